// Fuzz target: the Huffman decoder on arbitrary streams, and round trips through the encoder.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "archive/huffman_decoder.h"
#include "tools/lib/huffman_encoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t* body = data + 1;
  const size_t bodySize = size - 1;
  // The low bit of the first byte picks a round trip; otherwise the body is fed to the decoder as
  // a raw stream.
  if (data[0] & 1) {
    std::vector<uint8_t> stream = EncodeHuffmanStream(body, bodySize);
    // A null output of size 0 asks only for the decoded size, which must equal the input length.
    int64_t n = DecodeHuffmanStream(stream.data(), stream.size(), nullptr, 0);
    if (n != int64_t(bodySize)) abort();
    std::vector<uint8_t> out(bodySize);
    // Skipped for an empty body, where the output buffer has no storage.
    if (bodySize && DecodeHuffmanStream(stream.data(), stream.size(), out.data(), out.size()) != n) abort();
    if (bodySize && std::memcmp(out.data(), body, bodySize) != 0) abort();
    return 0;
  }
  int64_t n = DecodeHuffmanStream(body, bodySize, nullptr, 0);
  // A size of zero or less, or one above 4194304 bytes, is not decoded, which bounds the
  // allocation.
  if (n <= 0 || n > (1 << 22)) return 0;
  std::vector<uint8_t> out(static_cast<size_t>(n));
  int64_t r = DecodeHuffmanStream(body, bodySize, out.data(), out.size());
  // Decoding into exactly n bytes must either report -1 or return n.
  if (r != -1 && r != n) abort();
  return 0;
}
