// Image handles: loading (in the background on the loader threads when asked), blank
// images and render targets, sub-images, screen copies, filters and release.
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/draw_internal.h"
#include "platform/drawing.h"
#include "platform/handle_table.h"
#include "platform/kit_modules.h"
#include "platform/services.h"
#include "platform/system.h"

namespace Kit {

namespace {

HandleTable<Image>& Images() {
  static HandleTable<Image> table(HANDLE_KIND_IMAGE);
  return table;
}

std::mutex releaserMutex;
HandleReleaser releasers[HANDLE_KIND_MASK + 1] = {};

GLuint scratchFbo = 0;

// A framebuffer with the texture attached, for reading from or blitting into it.
GLuint ScratchFramebufferFor(const Texture& texture) {
  if (texture.fbo) return texture.fbo;
  if (!scratchFbo) glGenFramebuffers(1, &scratchFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, scratchFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.id, 0);
  return scratchFbo;
}

ObjectHandle AddImage(std::unique_ptr<Image> image) {
  ObjectHandle h = Images().Add(std::move(image));
  if (h == -1) LogLine("image table full");
  return h;
}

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

Image* DrawableImage(ObjectHandle handle) {
  Image* image = Images().Get(handle);
  return image && image->texture ? image : nullptr;
}

std::shared_ptr<Texture> MakeTextureFromPicture(const RgbaImage& picture) {
  if (picture.Empty() || !GraphicsAlive()) return nullptr;
  auto texture = std::make_shared<Texture>();
  texture->width = picture.width;
  texture->height = picture.height;
  texture->bottomUp = false;
  glGenTextures(1, &texture->id);
  glBindTexture(GL_TEXTURE_2D, texture->id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture.width, picture.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               picture.pixels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  return texture;
}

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
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    LogLine("image target %dx%d incomplete: 0x%x", width, height, status);
    RebindCurrentTarget();
    return nullptr;
  }
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 0);
  glClearDepth(1.0);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | (withDepth ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : 0));
  RebindCurrentTarget();
  return texture;
}

bool ReadImageRect(const Image& image, RgbaImage& out) {
  out = RgbaImage{};
  if (!image.texture || !GraphicsAlive()) return false;
  FlushGraphicsBatch();
  const Texture& t = *image.texture;
  out.width = image.width;
  out.height = image.height;
  out.pixels.assign(static_cast<size_t>(image.width) * image.height * 4, 0);
  GLuint fbo = ScratchFramebufferFor(t);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  int glY = t.bottomUp ? t.height - (image.y + image.height) : image.y;
  glReadPixels(image.x, glY, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, out.pixels.data());
  RebindCurrentTarget();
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

bool WriteImageRect(const Image& image, const RgbaImage& picture) {
  if (!image.texture || !GraphicsAlive() || picture.Empty()) return false;
  FlushGraphicsBatch();
  const Texture& t = *image.texture;
  int w = std::min(picture.width, image.width), h = std::min(picture.height, image.height);
  std::vector<uint8_t> rows(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    int sy = t.bottomUp ? h - 1 - y : y;  // GL rows run upward in bottom-up textures
    std::memcpy(&rows[static_cast<size_t>(y) * w * 4], picture.Pixel(0, sy), static_cast<size_t>(w) * 4);
  }
  int glY = t.bottomUp ? t.height - (image.y + h) : image.y;
  glBindTexture(GL_TEXTURE_2D, t.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, image.x, glY, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return true;
}

// ---- Loading --------------------------------------------------------------------------

namespace {

struct PendingDecode {
  RgbaImage picture;
  std::string error;
  bool ok = false;
};

}  // namespace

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
  image->loading = true;
  ObjectHandle handle = AddImage(std::move(image));
  if (handle == -1) return -1;
  auto pending = std::make_shared<PendingDecode>();
  std::string name = path;
  SubmitLoadJob([pending, name] { pending->ok = DecodeImageFile(name.c_str(), pending->picture, &pending->error); },
                [pending, name, handle] {
                  Image* record = FindImage(handle);
                  if (!record) return;  // released while loading
                  record->loading = false;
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
                  record->width = pending->picture.width;
                  record->height = pending->picture.height;
                });
  return handle;
}

ObjectHandle CreateImageFromRgba(const RgbaImage& colour, const RgbaImage* alpha) {
  if (colour.Empty() || !ValidSize(colour.width, colour.height)) return -1;
  if (!OnGraphicsThread()) return CreateImageFromRgbaDeferred(colour, alpha);
  const RgbaImage* source = &colour;
  RgbaImage combined;
  if (alpha && !alpha->Empty()) {
    combined = colour;
    ApplyAlphaPicture(combined, *alpha);
    source = &combined;
  }
  auto texture = MakeTextureFromPicture(*source);
  if (!texture) return -1;
  auto image = std::make_unique<Image>();
  image->texture = std::move(texture);
  image->width = colour.width;
  image->height = colour.height;
  return AddImage(std::move(image));
}

ObjectHandle CreateImageFromRgbaDeferred(RgbaImage colour, const RgbaImage* alpha) {
  if (colour.Empty() || !ValidSize(colour.width, colour.height)) return -1;
  if (alpha && !alpha->Empty()) ApplyAlphaPicture(colour, *alpha);
  auto image = std::make_unique<Image>();
  image->width = colour.width;
  image->height = colour.height;
  image->loading = true;
  ObjectHandle handle = AddImage(std::move(image));
  if (handle == -1) return -1;
  auto picture = std::make_shared<RgbaImage>(std::move(colour));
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

ObjectHandle CreateSubImage(int x, int y, int width, int height, ObjectHandle source) {
  Image* parent = DrawableImage(source);
  if (!parent) return -1;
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
  if (!image || image->failed || image->width <= 0) return -1;
  if (width) *width = image->width;
  if (height) *height = image->height;
  return 0;
}

int CopyScreenToImage(int x1, int y1, int x2, int y2, ObjectHandle handle) {
  Image* image = DrawableImage(handle);
  if (!image || !GraphicsAlive()) return -1;
  FlushGraphicsBatch();
  int tw = CurrentTargetWidth(), th = CurrentTargetHeight();
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min({x2, tw, x1 + image->width});
  y2 = std::min({y2, th, y1 + image->height});
  if (x2 <= x1 || y2 <= y1) return -1;
  int w = x2 - x1, h = y2 - y1;
  const Texture& t = *image->texture;
  if (CurrentTargetFramebuffer() == t.fbo && t.fbo) return -1;  // copying a target into itself
  GLuint dst = ScratchFramebufferFor(t);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, CurrentTargetFramebuffer());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dst);
  glDisable(GL_SCISSOR_TEST);
  // Targets hold their top row last; so do bottom-up images. Others are flipped.
  int srcY0 = th - y2, srcY1 = th - y1;
  int dstX0 = image->x, dstX1 = image->x + w;
  int dstY0, dstY1;
  if (t.bottomUp) {
    dstY0 = t.height - (image->y + h);
    dstY1 = t.height - image->y;
  } else {
    dstY0 = image->y + h;
    dstY1 = image->y;
  }
  glBlitFramebuffer(x1, srcY0, x2, srcY1, dstX0, dstY0, dstX1, dstY1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  RebindCurrentTarget();
  return 0;
}

// ---- Filters --------------------------------------------------------------------------

namespace {

uint8_t Clamp255(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0l, 255l)); }

void FilterMonochrome(RgbaImage& p, int cb, int cr) {
  for (size_t i = 0; i < p.pixels.size(); i += 4) {
    uint8_t* q = &p.pixels[i];
    double y = 0.299 * q[0] + 0.587 * q[1] + 0.114 * q[2];
    q[0] = Clamp255(y + 1.402 * cr);
    q[1] = Clamp255(y - 0.344136 * cb - 0.714136 * cr);
    q[2] = Clamp255(y + 1.772 * cb);
  }
}

// Separable Gaussian over `width` taps (8, 16 or 32) with sigma = strength / 100 pixels;
// edges repeat the border pixel.
void FilterGaussian(RgbaImage& p, int width, int strength) {
  int taps = width <= 8 ? 8 : (width <= 16 ? 16 : 32);
  int radius = taps / 2;
  double sigma = std::max(strength, 1) / 100.0;
  std::vector<float> kernel(2 * radius + 1);
  double sum = 0;
  for (int i = -radius; i <= radius; ++i) {
    double w = std::exp(-(i * i) / (2 * sigma * sigma));
    kernel[i + radius] = static_cast<float>(w);
    sum += w;
  }
  for (float& k : kernel) k = static_cast<float>(k / sum);
  int w = p.width, h = p.height;
  std::vector<float> tmp(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (int i = -radius; i <= radius; ++i) {
        const uint8_t* s = p.Pixel(std::clamp(x + i, 0, w - 1), y);
        float k = kernel[i + radius];
        for (int c = 0; c < 4; ++c) acc[c] += s[c] * k;
      }
      std::memcpy(&tmp[(static_cast<size_t>(y) * w + x) * 4], acc, sizeof acc);
    }
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (int i = -radius; i <= radius; ++i) {
        const float* s = &tmp[(static_cast<size_t>(std::clamp(y + i, 0, h - 1)) * w + x) * 4];
        float k = kernel[i + radius];
        for (int c = 0; c < 4; ++c) acc[c] += s[c] * k;
      }
      uint8_t* q = p.Pixel(x, y);
      for (int c = 0; c < 4; ++c) q[c] = Clamp255(acc[c]);
    }
  }
}

RgbaImage FilterDownscale(const RgbaImage& p, int factor) {
  int f = factor <= 2 ? 2 : (factor <= 4 ? 4 : 8);
  RgbaImage out;
  out.width = std::max(1, p.width / f);
  out.height = std::max(1, p.height / f);
  out.pixels.assign(static_cast<size_t>(out.width) * out.height * 4, 0);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      int acc[4] = {0, 0, 0, 0}, n = 0;
      for (int j = 0; j < f; ++j) {
        for (int i = 0; i < f; ++i) {
          int sx = x * f + i, sy = y * f + j;
          if (sx >= p.width || sy >= p.height) continue;
          const uint8_t* s = p.Pixel(sx, sy);
          for (int c = 0; c < 4; ++c) acc[c] += s[c];
          ++n;
        }
      }
      uint8_t* q = out.Pixel(x, y);
      for (int c = 0; c < 4; ++c) q[c] = static_cast<uint8_t>(n ? (acc[c] + n / 2) / n : 0);
    }
  }
  return out;
}

bool Compare(int code, int value, int threshold) {
  switch (code) {
    case IMAGE_COMPARE_NEVER: return false;
    case IMAGE_COMPARE_LESS: return value < threshold;
    case IMAGE_COMPARE_EQUAL: return value == threshold;
    case IMAGE_COMPARE_LESS_EQUAL: return value <= threshold;
    case IMAGE_COMPARE_GREATER: return value > threshold;
    case IMAGE_COMPARE_NOT_EQUAL: return value != threshold;
    case IMAGE_COMPARE_GREATER_EQUAL: return value >= threshold;
    case IMAGE_COMPARE_ALWAYS: return true;
    default: return false;
  }
}

void FilterBrightClip(RgbaImage& p, int compare, int threshold, int fill, uint32_t fillColor, int fillAlpha) {
  uint8_t r = static_cast<uint8_t>(fillColor >> 16), g = static_cast<uint8_t>(fillColor >> 8),
          b = static_cast<uint8_t>(fillColor), a = static_cast<uint8_t>(std::clamp(fillAlpha, 0, 255));
  for (size_t i = 0; i < p.pixels.size(); i += 4) {
    uint8_t* q = &p.pixels[i];
    int bright = (q[0] * 299 + q[1] * 587 + q[2] * 114) / 1000;
    if (!Compare(compare, bright, threshold)) continue;
    if (fill) {
      q[0] = r;
      q[1] = g;
      q[2] = b;
      q[3] = a;
    } else {
      q[0] = q[1] = q[2] = q[3] = 0;
    }
  }
}

int RunFilter(Image* source, Image* target, int kind, int p0, int p1, int p2, int p3, int p4) {
  if (!source || !target) return -1;
  if (kind < IMAGE_FILTER_MONOCHROME || kind > IMAGE_FILTER_BRIGHT_CLIP) return -1;
  RgbaImage picture;
  if (!ReadImageRect(*source, picture)) return -1;
  switch (kind) {
    case IMAGE_FILTER_MONOCHROME: FilterMonochrome(picture, p0, p1); break;
    case IMAGE_FILTER_GAUSSIAN: FilterGaussian(picture, p0, p1); break;
    case IMAGE_FILTER_DOWNSCALE: picture = FilterDownscale(picture, p0); break;
    case IMAGE_FILTER_BRIGHT_CLIP: FilterBrightClip(picture, p0, p1, p2, static_cast<uint32_t>(p3), p4); break;
  }
  return WriteImageRect(*target, picture) ? 0 : -1;
}

}  // namespace

int FilterImage(ObjectHandle image, int kind, int p0, int p1, int p2, int p3, int p4) {
  Image* record = DrawableImage(image);
  return RunFilter(record, record, kind, p0, p1, p2, p3, p4);
}

int FilterImageInto(ObjectHandle source, ObjectHandle target, int kind, int p0, int p1, int p2, int p3, int p4) {
  return RunFilter(DrawableImage(source), DrawableImage(target), kind, p0, p1, p2, p3, p4);
}

// ---- Release --------------------------------------------------------------------------

void SetHandleReleaser(int kind, HandleReleaser releaser) {
  if (kind < 0 || kind > HANDLE_KIND_MASK) return;
  std::lock_guard<std::mutex> lock(releaserMutex);
  releasers[kind] = releaser;
}

int ReleaseHandle(ObjectHandle handle) {
  if (handle < 0) return -1;
  int kind = HandleKindOf(handle);
  if (kind == HANDLE_KIND_IMAGE) {
    if (!OnGraphicsThread()) {
      // A loader thread gives up an image (a model load that failed): the record goes
      // now, the texture with its last reference on the drawing thread.
      Image* image = FindImage(handle);
      if (!image) return -1;
      std::shared_ptr<Texture> keep = image->texture;
      if (!Images().Release(handle)) return -1;
      if (keep) SubmitLoadJob(nullptr, [keep]() mutable { keep.reset(); });
      return 0;
    }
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

int ReleaseAllImages() {
  FlushGraphicsBatch();
  Images().ReleaseAll();
  return 0;
}

void ReleaseAllImageRecords() {
  Images().ReleaseAll();
  if (scratchFbo && GraphicsAlive()) glDeleteFramebuffers(1, &scratchFbo);
  scratchFbo = 0;
}

}  // namespace Kit
