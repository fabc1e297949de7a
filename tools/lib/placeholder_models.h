// Placeholder models in the binary model format, made with the model writer of the tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/placeholder_assets.h"

namespace Placeholder {

// The file bytes of a model of the given shape named `name`; empty (with the reason in
// whyNot) when this build has no model writer.
std::vector<uint8_t> MakeModelBytes(ModelShape shape, const std::string& name, std::string& whyNot);

}  // namespace Placeholder
