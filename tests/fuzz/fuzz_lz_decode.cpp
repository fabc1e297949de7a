// Fuzz target: the LZ decoder on arbitrary streams (it must stay in bounds and report damage),
// and encode-then-decode round trips of arbitrary data.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "archive/lz_decoder.h"
#include "tools/lib/lz_encoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t* body = data + 1;
  const size_t bodySize = size - 1;
  if (data[0] & 1) {
    // Round trip, with the escape byte taken from the input.
    LzEncodeOptions options;
    options.escape = data[0] >> 1 & 1 ? int(data[0]) : -1;
    options.maxChain = 8;
    std::vector<uint8_t> stream = EncodeLzStream(body, bodySize, options);
    std::vector<uint8_t> out;
    if (!DecodeLzStreamToVector(stream.data(), stream.size(), out)) abort();
    if (out.size() != bodySize || (bodySize && std::memcmp(out.data(), body, bodySize) != 0)) abort();
    return 0;
  }
  // Arbitrary stream: decode into a buffer of exactly the stated size, capped.
  LzHeader header;
  if (!ReadLzHeader(body, bodySize, header)) return 0;
  if (header.decodedSize > (1u << 22)) return 0;
  std::vector<uint8_t> out(header.decodedSize);
  int64_t r = DecodeLzStream(body, bodySize, out.data(), out.size());
  if (r != -1 && r != int64_t(header.decodedSize)) abort();
  return 0;
}
