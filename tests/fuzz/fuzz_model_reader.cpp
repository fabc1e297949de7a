// Fuzz target: model files of every format the kit reads, through the whole chain a model
// file goes through in the game (see model_chain.h), then once more with the load option
// that recalculates normals (the game never sets it; the kit offers it).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/model.h"
#include "tests/fuzz/model_chain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> file(data, data + size);
  model_fuzz::RunModelChain(file);
  Kit::GlobalModelLoadOptions().recalcNormals = 1;
  model_fuzz::RunModelChain(file);
  Kit::GlobalModelLoadOptions().recalcNormals = 0;
  return 0;
}
