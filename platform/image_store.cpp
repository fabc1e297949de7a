// Image handles: loading (in the background on the loader threads when asked), blank
// images and render targets, sub-images, screen copies, filters and release.
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/test_driver.h"
#include "platform/draw_batch.h"
#include "platform/draw_internal.h"
#include "platform/drawing.h"
#include "platform/handle_table.h"
#include "platform/kit_modules.h"
#include "platform/services.h"
#include "platform/system.h"

namespace Kit {

namespace {

// Constructed on first use, so code run during static initialisation, such as imageReleaseCounter
// below, can reach it.
HandleTable<Image>& Images() {
  static HandleTable<Image> table(HANDLE_KIND_IMAGE);
  return table;
}

// Guards releasers, which ReleaseHandle may read from any thread.
std::mutex releaserMutex;
// One releaser per handle kind, indexed by HandleKindOf; an empty slot makes ReleaseHandle return
// -1.
HandleReleaser releasers[HANDLE_KIND_MASK + 1] = {};

// Shared framebuffer for textures without their own, made on first need and deleted by
// ReleaseAllImageRecords.
GLuint scratchFbo = 0;

}  // namespace

// A framebuffer with the texture attached, for reading from or drawing into it.
unsigned FramebufferForTexture(const Texture& texture) {
  // Render targets own a framebuffer, which is returned unbound for the caller to bind.
  if (texture.fbo) return texture.fbo;
  if (!scratchFbo) glGenFramebuffers(1, &scratchFbo);
  // Other textures are attached to the shared framebuffer, which is left bound. The next call for
  // another texture replaces the attachment, so use the result before asking again.
  glBindFramebuffer(GL_FRAMEBUFFER, scratchFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.id, 0);
  return scratchFbo;
}

namespace {

ObjectHandle AddImage(std::unique_ptr<Image> image) {
  ObjectHandle h = Images().Add(std::move(image));
  // The table returns -1 when it has no free slot.
  if (h == -1) LogLine("image table full");
  return h;
}

// Both sides must be in 1..MAX_IMAGE_SIDE.
bool ValidSize(int width, int height) {
  return width > 0 && height > 0 && width <= MAX_IMAGE_SIDE && height <= MAX_IMAGE_SIDE;
}

}  // namespace

Texture::~Texture() {
  if (!GraphicsAlive()) return;  // the context is gone and took its objects with it
  if (!OnGraphicsThread()) {
    LogLine("image texture released off the drawing thread; its GL objects are kept");
    return;
  }
  ForgetTargetIfSelected(this);
  if (fbo) glDeleteFramebuffers(1, &fbo);
  if (depth) glDeleteRenderbuffers(1, &depth);
  if (id) glDeleteTextures(1, &id);
}

Image* FindImage(ObjectHandle handle) { return Images().Get(handle); }

// Pointer to the table's release counter, taken during static initialisation; Images() makes the
// table if needed.
const std::atomic<uint64_t>* imageReleaseCounter = &Images().ReleaseCounter();

namespace {
// Counts background loads whose finish step has run, whether they succeeded or not.
std::atomic<uint64_t> loadsFinished{0};
}  // namespace

// Grows whenever an image is released or a background load finishes. A caller that kept an earlier
// value can tell from a change that image sizes may have changed.
uint64_t ImageSizeChanges() { return ImageReleaseCount() + loadsFinished.load(std::memory_order_relaxed); }
int LiveImageCount() { return Images().Count(); }

// Null for unknown handles and for images with no texture yet or a failed one, so callers never
// draw a pending load.
Image* DrawableImage(ObjectHandle handle) {
  Image* image = Images().Get(handle);
  return image && image->texture ? image : nullptr;
}

// Uploads a picture stored top row first. bottomUp false records that row 0 of the texture is the
// picture's top row.
std::shared_ptr<Texture> MakeTextureFromPicture(const RgbaImage& picture) {
  if (picture.Empty() || !GraphicsAlive()) return nullptr;
  auto texture = std::make_shared<Texture>();
  texture->width = picture.width;
  texture->height = picture.height;
  texture->bottomUp = false;
  glGenTextures(1, &texture->id);
  glBindTexture(GL_TEXTURE_2D, texture->id);
  // Alignment 1 lets GL read the rows exactly as packed.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture.width, picture.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               picture.pixels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // One level only, so the texture is complete with linear filtering and no mipmaps.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  return texture;
}

// Storage for drawing into. bottomUp is true because rendering puts the picture's top row at the
// texture's last row. withDepth adds a combined depth/stencil buffer.
std::shared_ptr<Texture> MakeTargetTexture(int width, int height, bool withDepth) {
  if (!ValidSize(width, height) || !GraphicsAlive()) return nullptr;
  auto texture = std::make_shared<Texture>();
  texture->width = width;
  texture->height = height;
  texture->bottomUp = true;
  glGenTextures(1, &texture->id);
  glBindTexture(GL_TEXTURE_2D, texture->id);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenFramebuffers(1, &texture->fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, texture->fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->id, 0);
  if (withDepth) {
    glGenRenderbuffers(1, &texture->depth);
    glBindRenderbuffer(GL_RENDERBUFFER, texture->depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, texture->depth);
  }
  // On failure the shared_ptr's last reference goes here, and the destructor deletes the texture,
  // framebuffer and any depth buffer.
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    LogLine("image target %dx%d incomplete: 0x%x", width, height, status);
    RebindCurrentTarget();
    return nullptr;
  }
  // The new target starts transparent black, with depth 1 when present. Scissor is off and depth
  // writes are on so the clear reaches every pixel.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 0);
  glClearDepth(1.0);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | (withDepth ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : 0));
  RebindCurrentTarget();
  return texture;
}

// Reads only the image's rectangle, so a sub-image returns its own pixels. out is emptied first,
// so it is empty on failure.
bool ReadImageRect(const Image& image, RgbaImage& out) {
  out = RgbaImage{};
  if (!image.texture || !GraphicsAlive()) return false;
  // Queued drawing is flushed so the read sees it.
  FlushGraphicsBatch();
  const Texture& t = *image.texture;
  out.width = image.width;
  out.height = image.height;
  out.pixels.assign(static_cast<size_t>(image.width) * image.height * 4, 0);
  GLuint fbo = FramebufferForTexture(t);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Example: a bottom-up texture 256 high with image y 10 and height 20 reads from GL row 226.
  int glY = t.bottomUp ? t.height - (image.y + image.height) : image.y;
  glReadPixels(image.x, glY, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, out.pixels.data());
  RebindCurrentTarget();
  // glReadPixels returns the lowest GL row first, which for bottom-up textures is the picture's
  // bottom row. The rows are swapped so the result is top row first.
  if (t.bottomUp) {
    size_t row = static_cast<size_t>(image.width) * 4;
    std::vector<uint8_t> tmp(row);
    for (int y = 0; y < image.height / 2; ++y) {
      uint8_t* a = &out.pixels[y * row];
      uint8_t* b = &out.pixels[(image.height - 1 - y) * row];
      std::memcpy(tmp.data(), a, row);
      std::memcpy(a, b, row);
      std::memcpy(b, tmp.data(), row);
    }
  }
  return true;
}

// ---- Loading --------------------------------------------------------------------------

namespace {

// Written by the decode job on the loader thread and read by the finish step.
struct PendingDecode {
  RgbaImage picture;
  std::string error;
  bool ok = false;
};

}  // namespace

// There are three paths. Off the drawing thread, the file is decoded now and uploaded later. On it
// without background loading, the file is decoded and uploaded at once. With background loading, a
// placeholder handle is returned at once and filled when the job finishes. flags is unused. The
// first two paths return -1 on failure; in the third, failure shows as QueryImageSize returning
// -1.
ObjectHandle LoadImageFile(const char* path, int flags) {
  (void)flags;
  if (!path) return -1;
  if (!OnGraphicsThread()) {
    // Called from a loader thread (a model's textures): decode here, upload later.
    RgbaImage picture;
    std::string error;
    if (!DecodeImageFile(path, picture, &error)) {
      LogLine("LoadImageFile: %s: %s", path, error.c_str());
      return -1;
    }
    // The handle's size is known right away, but it draws nothing until the upload runs.
    return CreateImageFromRgbaDeferred(std::move(picture));
  }
  if (!IsBackgroundLoading()) {
    RgbaImage picture;
    std::string error;
    if (!DecodeImageFile(path, picture, &error)) {
      LogLine("LoadImageFile: %s: %s", path, error.c_str());
      return -1;
    }
    auto texture = MakeTextureFromPicture(picture);
    if (!texture) {
      LogLine("LoadImageFile: %s: texture could not be made", path);
      return -1;
    }
    auto image = std::make_unique<Image>();
    image->texture = std::move(texture);
    image->width = picture.width;
    image->height = picture.height;
    return AddImage(std::move(image));
  }
  auto image = std::make_unique<Image>();
  // The placeholder has no texture and width 0, so DrawableImage and QueryImageSize refuse it
  // until the finish step fills it.
  image->loading = true;
  ObjectHandle handle = AddImage(std::move(image));
  if (handle == -1) return -1;
  auto pending = std::make_shared<PendingDecode>();
  // The path is copied into the jobs so they don't rely on the caller's pointer.
  std::string name = path;
  SubmitLoadJob([pending, name] { pending->ok = DecodeImageFile(name.c_str(), pending->picture, &pending->error); },
                [pending, name, handle] {
                  Image* record = FindImage(handle);
                  if (!record) return;  // released while loading
                  record->loading = false;
                  // Counted on success and failure alike, so ImageSizeChanges moves whenever a
                  // load settles.
                  loadsFinished.fetch_add(1, std::memory_order_relaxed);
                  if (!pending->ok) {
                    LogLine("LoadImageFile: %s: %s", name.c_str(), pending->error.c_str());
                    record->failed = true;
                    return;
                  }
                  record->texture = MakeTextureFromPicture(pending->picture);
                  if (!record->texture) {
                    LogLine("LoadImageFile: %s: texture could not be made", name.c_str());
                    record->failed = true;
                    return;
                  }
                  // The size is set only after the texture exists, so it appears together with the
                  // drawable image.
                  record->width = pending->picture.width;
                  record->height = pending->picture.height;
                });
  return handle;
}

ObjectHandle CreateImageFromRgba(const RgbaImage& colour, const RgbaImage* alpha) {
  if (colour.Empty() || !ValidSize(colour.width, colour.height)) return -1;
  // Off the drawing thread this takes the deferred path, which takes its own copy of colour.
  if (!OnGraphicsThread()) return CreateImageFromRgbaDeferred(colour, alpha);
  const RgbaImage* source = &colour;
  RgbaImage combined;
  // The colour picture is copied so the caller's picture keeps its own alpha.
  if (alpha && !alpha->Empty()) {
    combined = colour;
    ApplyAlphaPicture(combined, *alpha);
    source = &combined;
  }
  auto texture = MakeTextureFromPicture(*source);
  if (!texture) return -1;
  auto image = std::make_unique<Image>();
  image->texture = std::move(texture);
  // The size comes from the colour picture; ApplyAlphaPicture scales the alpha picture to it.
  image->width = colour.width;
  image->height = colour.height;
  return AddImage(std::move(image));
}

ObjectHandle CreateImageFromRgbaDeferred(RgbaImage colour, const RgbaImage* alpha) {
  if (colour.Empty() || !ValidSize(colour.width, colour.height)) return -1;
  // Alpha is merged on the calling thread, so the queued step only uploads.
  if (alpha && !alpha->Empty()) ApplyAlphaPicture(colour, *alpha);
  auto image = std::make_unique<Image>();
  image->width = colour.width;
  image->height = colour.height;
  // Width and height are set now, so QueryImageSize succeeds at once while DrawableImage still
  // refuses the handle.
  image->loading = true;
  ObjectHandle handle = AddImage(std::move(image));
  if (handle == -1) return -1;
  // The pixels move into shared ownership, so the step holds them without another copy.
  auto picture = std::make_shared<RgbaImage>(std::move(colour));
  // There is no work step, only the finish step, which uploads on the main thread.
  SubmitLoadJob(nullptr, [picture, handle] {
    Image* record = FindImage(handle);
    if (!record) return;
    record->loading = false;
    record->texture = MakeTextureFromPicture(*picture);
    if (!record->texture) {
      LogLine("image texture could not be made (%dx%d)", picture->width, picture->height);
      record->failed = true;
    }
  });
  return handle;
}

// Returns false with an empty out for pending, failed or unknown handles.
bool ReadImagePixels(ObjectHandle handle, RgbaImage& out) {
  Image* image = DrawableImage(handle);
  if (!image) {
    out = RgbaImage{};
    return false;
  }
  return ReadImageRect(*image, out);
}

// ---- Blank images, targets, sub-images ------------------------------------------------

ObjectHandle CreateBlankImage(int width, int height, int hasAlpha) {
  if (!ValidSize(width, height)) {
    LogLine("CreateBlankImage: bad size %dx%d", width, height);
    return -1;
  }
  // A blank image is a target texture cleared to transparent black, with no depth buffer; hasAlpha
  // is only recorded.
  auto texture = MakeTargetTexture(width, height, false);
  if (!texture) return -1;
  auto image = std::make_unique<Image>();
  image->texture = std::move(texture);
  image->width = width;
  image->height = height;
  image->hasAlpha = hasAlpha != 0;
  return AddImage(std::move(image));
}

ObjectHandle CreateRenderTarget(int width, int height, int hasAlpha) {
  if (!ValidSize(width, height)) {
    LogLine("CreateRenderTarget: bad size %dx%d", width, height);
    return -1;
  }
  // Same as a blank image, but with a depth/stencil buffer and marked renderTarget.
  auto texture = MakeTargetTexture(width, height, true);
  if (!texture) return -1;
  auto image = std::make_unique<Image>();
  image->texture = std::move(texture);
  image->width = width;
  image->height = height;
  image->hasAlpha = hasAlpha != 0;
  image->renderTarget = true;
  return AddImage(std::move(image));
}

// The sub-image shares the parent's texture, so drawing into either shows in both, and the texture
// lives while either handle does. Offsets add up, so a sub-image of a sub-image still points at
// the right texels.
ObjectHandle CreateSubImage(int x, int y, int width, int height, ObjectHandle source) {
  Image* parent = DrawableImage(source);
  if (!parent) return -1;
  // Written as x > parent->width - width so large values can't overflow. Example: a 64-wide parent
  // with x 60 and width 8 fails, since 60 > 56.
  if (x < 0 || y < 0 || width <= 0 || height <= 0 || x > parent->width - width || y > parent->height - height) {
    LogLine("CreateSubImage: (%d, %d, %d, %d) outside a %dx%d image", x, y, width, height, parent->width,
            parent->height);
    return -1;
  }
  auto image = std::make_unique<Image>();
  image->texture = parent->texture;
  image->x = parent->x + x;
  image->y = parent->y + y;
  image->width = width;
  image->height = height;
  image->hasAlpha = parent->hasAlpha;
  return AddImage(std::move(image));
}

int QueryImageSize(ObjectHandle handle, int* width, int* height) {
  Image* image = FindImage(handle);
  // Refuses failed loads and background loads still pending, whose width is still 0.
  if (!image || image->failed || image->width <= 0) return -1;
  if (width) *width = image->width;
  if (height) *height = image->height;
  return 0;
}

// Copies pixels [x1, x2) x [y1, y2) of the current target, in top-based coordinates, to the
// image's top-left corner. Returns -1 when nothing is left after clipping.
int CopyScreenToImage(int x1, int y1, int x2, int y2, ObjectHandle handle) {
  Image* image = DrawableImage(handle);
  if (!image || !GraphicsAlive()) return -1;
  FlushGraphicsBatch();
  int tw = CurrentTargetWidth(), th = CurrentTargetHeight();
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  // Clipped to the target and to the image's size. Example: a 640x480 target, a 100x50 image, x1
  // -10 and x2 300 give x1 0 and x2 100.
  x2 = std::min({x2, tw, x1 + image->width});
  y2 = std::min({y2, th, y1 + image->height});
  if (x2 <= x1 || y2 <= y1) return -1;
  int w = x2 - x1, h = y2 - y1;
  const Texture& t = *image->texture;
  // A target's framebuffer can't be both the read and the draw side of the blit.
  if (CurrentTargetFramebuffer() == t.fbo && t.fbo) return -1;  // copying a target into itself
  // Suppressed drawing still reports success.
  if (TestDriver::DrawingSuppressed()) return 0;
  // Must come before the binds below, since for images without their own framebuffer it binds the
  // shared one to GL_FRAMEBUFFER.
  GLuint dst = FramebufferForTexture(t);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, CurrentTargetFramebuffer());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dst);
  glDisable(GL_SCISSOR_TEST);
  // Targets hold their top row last; so do bottom-up images. Others are flipped.
  int srcY0 = th - y2, srcY1 = th - y1;
  int dstX0 = image->x, dstX1 = image->x + w;
  int dstY0, dstY1;
  // For top-down textures the destination Y pair is given in reverse, so the blit flips the rows.
  if (t.bottomUp) {
    dstY0 = t.height - (image->y + h);
    dstY1 = t.height - image->y;
  } else {
    dstY0 = image->y + h;
    dstY1 = image->y;
  }
  BeginProfiledDraw(TestDriver::DRAW_KIND_FILTERS);
  // GL_NEAREST is used because source and destination sizes are equal, so no scaling happens.
  glBlitFramebuffer(x1, srcY0, x2, srcY1, dstX0, dstY0, dstX1, dstY1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  EndProfiledDraw();
  RebindCurrentTarget();
  return 0;
}

// ---- Release --------------------------------------------------------------------------

void SetHandleReleaser(int kind, HandleReleaser releaser) {
  // Kinds outside 0..HANDLE_KIND_MASK are ignored.
  if (kind < 0 || kind > HANDLE_KIND_MASK) return;
  std::lock_guard<std::mutex> lock(releaserMutex);
  releasers[kind] = releaser;
}

int ReleaseHandle(ObjectHandle handle) {
  // Negative handles, -1 among them, are refused.
  if (handle < 0) return -1;
  int kind = HandleKindOf(handle);
  if (kind == HANDLE_KIND_IMAGE) {
    if (!OnGraphicsThread()) {
      // A loader thread gives up an image (a model load that failed): the record goes
      // now, the texture with its last reference on the drawing thread.
      Image* image = FindImage(handle);
      if (!image) return -1;
      // keep holds a reference so the texture outlives the record's release on the next line.
      std::shared_ptr<Texture> keep = image->texture;
      if (!Images().Release(handle)) return -1;
      // The last reference is dropped inside a main-thread finish step, so Texture's destructor
      // runs where it can delete GL names. mutable is needed to reset the captured copy.
      if (keep) SubmitLoadJob(nullptr, [keep]() mutable { keep.reset(); });
      return 0;
    }
    // Queued drawing may still use the texture, so it is flushed before the release.
    FlushGraphicsBatch();
    return Images().Release(handle) ? 0 : -1;
  }
  HandleReleaser releaser;
  {
    std::lock_guard<std::mutex> lock(releaserMutex);
    releaser = releasers[kind];
  }
  return releaser ? releaser(handle) : -1;
}

// Releases every image handle after flushing queued drawing.
int ReleaseAllImages() {
  FlushGraphicsBatch();
  Images().ReleaseAll();
  return 0;
}

// Like ReleaseAllImages but without the flush, and it also deletes the shared framebuffer. The
// name is zeroed even with no context, so it is made again on next need.
void ReleaseAllImageRecords() {
  Images().ReleaseAll();
  if (scratchFbo && GraphicsAlive()) glDeleteFramebuffers(1, &scratchFbo);
  scratchFbo = 0;
}

}  // namespace Kit
