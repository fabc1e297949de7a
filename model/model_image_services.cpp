// The kit's own image services for model textures.
#include "model/model_texture.h"
#include "platform/drawing.h"

namespace Kit {

namespace {

ObjectHandle CreateTextureImage(const RgbaImage& colour, bool background) {
  // Off the main thread the kit queues the texture upload and hands out the handle at once.
  return background ? CreateImageFromRgbaDeferred(colour) : CreateImageFromRgba(colour);
}

void ReleaseTextureImage(ObjectHandle image) { ReleaseHandle(image); }

const ModelImageServices kKitServices = {DecodeImageMemory,  ScaleImageBilinear,  RotateImage180, ClassifyImageAlpha,
                                         CreateTextureImage, ReleaseTextureImage, QueryImageSize};

}  // namespace

const ModelImageServices* DefaultModelImageServices() { return &kKitServices; }

}  // namespace Kit
