// Texture loading for model files: colour and alpha picture files read through the asset
// reader, optional height-map to normal-map conversion, power-of-two sizes, and one image
// handle per texture. A missing colour file gives the built-in 8 x 8 white picture.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/model_types.h"
#include "platform/image_codec.h"

namespace Kit {

// The image services the texture loader uses.
struct ModelImageServices {
  bool (*decode)(const uint8_t* data, size_t size, RgbaImage& out, std::string* error);
  RgbaImage (*scale)(const RgbaImage& source, int width, int height);
  void (*rotate180)(RgbaImage& image);
  AlphaClass (*classifyAlpha)(const RgbaImage& image);
  // Makes an image handle from the colour picture whose alpha is already final.
  ObjectHandle (*createImage)(const RgbaImage& colour, bool background);
  void (*releaseImage)(ObjectHandle image);
  int (*querySize)(ObjectHandle image, int* width, int* height);
};
// The services in use: the ones installed with SetModelImageServices, else the kit's own.
const ModelImageServices* GetModelImageServices();
void SetModelImageServices(const ModelImageServices* services);
// The kit's own image services.
const ModelImageServices* DefaultModelImageServices();

// The built-in fallback picture: an 8 x 8 opaque white run-length TGA file (84 bytes).
extern const uint8_t FALLBACK_TEXTURE_TGA[84];

// Reads a whole file through the asset reader; when that fails, retries with the bare
// file name. False when neither can be read.
bool ReadWholeFileWithNameFallback(const std::string& path, std::vector<uint8_t>& out);

// The pictures a texture is made of.
struct TexturePictures {
  RgbaImage colour;
  RgbaImage alpha;
  bool hasAlphaPicture = false;
  bool colourDecoded = false;
};
// Decodes and prepares the two pictures: normal map from a height map, power-of-two sizes,
// half turn, and matching sizes. 0, or -1 after logging which step failed.
int CreateTextureColorBaseImage(TexturePictures& out, const std::vector<uint8_t>* colourFile,
                                const std::vector<uint8_t>* alphaFile, bool bumpMap, float bumpHeight,
                                bool rotateHalfTurn);

struct ModelTextureResult {
  std::vector<uint8_t> colourFile;
  std::vector<uint8_t> alphaFile;
  ObjectHandle image = -1;
  int32_t hasAlpha = 0;
  int32_t usesFallback = 0;
  bool colourRead = false;
  bool alphaRead = false;
};
// Loads one texture from its absolute colour path and optional alpha path (UTF-8). 0, or -1.
int LoadModelTexture(ModelTextureResult& result, const std::string& colourPath, const std::string* alphaPath,
                     bool bumpMap, float bumpHeight, bool rotateHalfTurn, bool zeroAlphaAsOpaque, bool background);

// Loads the texture of a texture record against the model's folder and fills the record.
int LoadBaseTexture(BaseTexture& texture, const std::u16string& folder, bool background);
// Releases the pictures of a base's textures (each image set to -1): when the base goes, or
// when a load gives up on it.
void ReleaseBaseTextureImages(ModelBase& base);

// Joins a texture path stored in a model file (either slash) to the model's folder.
std::string JoinModelPath(const std::u16string& folder, const char16_t* relative);

}  // namespace Kit
