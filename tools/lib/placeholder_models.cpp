#include "tools/lib/placeholder_models.h"

namespace Placeholder {

std::vector<uint8_t> MakeModelBytes(ModelShape shape, const std::string& name, std::string& whyNot) {
  (void)shape;
  (void)name;
  whyNot = "the model writer is not in this build yet";
  return {};
}

}  // namespace Placeholder
