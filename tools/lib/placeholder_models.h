// Placeholder models in the binary model format, made with the model writer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/placeholder_assets.h"

namespace Placeholder {

// The file bytes of the model at `path` (as the game names it) with the given shape; empty
// (with the reason in whyNot) when it cannot be made.
std::vector<uint8_t> MakeModelBytes(ModelShape shape, const std::string& path, std::string& whyNot);

// The picture a placeholder model's textures use, in the model's own folder: the floor
// texture for planes, "<model name>_tex.png" for the others.
std::string ModelTexturePath(const std::string& modelPath, ModelShape shape);

}  // namespace Placeholder
