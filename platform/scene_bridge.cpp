// The 3D side's view of the 2D side: image textures and the draw target (selecting the
// screen puts the camera back to its screen default). The blend mode, tint and filter are
// read where the 2D side keeps them (draw_sprites.cpp).
#include "platform/draw_internal.h"
#include "platform/drawing.h"
#include "platform/scene.h"
#include "platform/scene_internal.h"

namespace Kit::Scene {

bool KitImageTexture(ObjectHandle handle, ImageTexture& out) {
  // Runs of billboards and effect planes ask for the same few pictures again and again (a
  // ring's plane, then its sparks, then the next ring's plane): the last answer for each of
  // a few slots holds until an image is released.
  struct Found {
    ObjectHandle handle = -1;
    uint64_t releases = 0;
    ImageTexture texture;
  };
  static Found found[16];
  Found& slot = found[static_cast<uint32_t>(handle) % 16];
  uint64_t releases = ImageReleaseCount();
  if (handle == slot.handle && releases == slot.releases) {
    out = slot.texture;
    return true;
  }
  Image* image = DrawableImage(handle);
  if (!image || !image->texture || !image->texture->id) return false;
  const Texture& t = *image->texture;
  if (t.width <= 0 || t.height <= 0) return false;
  out.texture = t.id;
  out.width = image->width;
  out.height = image->height;
  out.u0 = static_cast<float>(image->x) / t.width;
  out.u1 = static_cast<float>(image->x + image->width) / t.width;
  out.flippedRows = t.bottomUp;
  if (t.bottomUp) {
    out.v0 = static_cast<float>(t.height - (image->y + image->height)) / t.height;
    out.v1 = static_cast<float>(t.height - image->y) / t.height;
  } else {
    out.v0 = static_cast<float>(image->y) / t.height;
    out.v1 = static_cast<float>(image->y + image->height) / t.height;
  }
  slot = Found{handle, releases, out};
  return true;
}

ObjectHandle CurrentDrawTarget() { return CurrentTargetHandle(); }

}  // namespace Kit::Scene
