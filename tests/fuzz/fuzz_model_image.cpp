// Fuzz target: the decoded image of a file of the kit's model format, packed into a file and
// run through the whole chain a model file goes through in the game (see
// model_chain.h). Mutations reach the records themselves rather than the compressed stream
// around them, where a byte changed seldom decodes at all.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "tests/fuzz/model_chain.h"
#include "tools/lib/lz_encoder.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

// Half the mutations set one aligned 32-bit word to a value counts, sizes and offsets are
// often wrong with (0, 1, -1, huge) or to another word of the image: most fields of the image
// are such words, and byte-level mutations seldom make one of them fit a fault.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
  std::minstd_rand rng(seed);
  if (size < 8 || rng() % 2 == 0) return LLVMFuzzerMutate(data, size, maxSize);
  static const uint32_t kValues[] = {0, 1, 0xFFFFFFFFu, 0x10000000u};
  const size_t words = size / 4;
  uint32_t value = kValues[rng() % (sizeof kValues / sizeof kValues[0])];
  if (rng() % 4 == 0) std::memcpy(&value, data + 4 * (rng() % words), 4);
  std::memcpy(data + 4 * (rng() % words), &value, 4);
  return size;
}

// The image as a file: the magic, then an LZ stream of literals alone (escape bytes sent
// twice), the quickest packing the reader takes.
std::vector<uint8_t> PackAsLiterals(const uint8_t* image, size_t size) {
  const uint8_t escape = 0xFE;
  std::vector<uint8_t> code;
  code.reserve(size);
  for (size_t i = 4; i < size; ++i) {
    code.push_back(image[i]);
    if (image[i] == escape) code.push_back(escape);
  }
  std::vector<uint8_t> file = {'M', 'V', '1', '1'};
  std::vector<uint8_t> stream = MakeLzStream(static_cast<uint32_t>(size - 4), escape, code);
  file.insert(file.end(), stream.begin(), stream.end());
  return file;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  model_fuzz::RunModelChain(PackAsLiterals(data, size));
  return 0;
}
