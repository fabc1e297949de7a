// Fuzz target: model files of every format the kit reads, through the whole chain a model
// file goes through in the game (see model_chain.h), then once more with each load option
// that rebuilds geometry (the game sets neither; the kit offers both): the recalculation of
// normals, the merge of equal positions, and the two together.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/model.h"
#include "tests/fuzz/model_chain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> file(data, data + size);
  Kit::ModelLoadOptions& options = Kit::GlobalModelLoadOptions();
  const struct {
    int recalcNormals, optimizePositions;
  } kRuns[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (const auto& run : kRuns) {
    options.recalcNormals = run.recalcNormals;
    options.optimizePositions = run.optimizePositions;
    model_fuzz::RunModelChain(file);
  }
  options.recalcNormals = 0;
  options.optimizePositions = 0;
  return 0;
}
