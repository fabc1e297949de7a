// Fuzz target: model files of every format the kit reads, through the whole chain a model
// file goes through in the game (see model_chain.h).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/fuzz/model_chain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  model_fuzz::RunModelChain(std::vector<uint8_t>(data, data + size));
  return 0;
}
