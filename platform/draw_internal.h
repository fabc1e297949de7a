// Kit-internal: the image records, the current draw target and the sprite batch shared by
// the image store, the 2D drawing calls, text and the scene side. Main thread only unless
// a function says otherwise.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/image_codec.h"
#include "platform/kit_types.h"

namespace Kit {

// One GL texture (and, for render targets and blank images, the framebuffer that draws
// into it). `bottomUp` textures hold the picture's top row in their last GL row, as
// everything rendered through a framebuffer does; pictures uploaded from memory hold it in
// row 0.
struct Texture {
  unsigned id = 0;
  unsigned fbo = 0;
  unsigned depth = 0;
  int width = 0;
  int height = 0;
  bool bottomUp = false;
  Texture() = default;
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;
  ~Texture();
};

// An image handle's record: a rectangle of a texture. Sub-images share their parent's
// texture. A record made by a background load has no texture until the main thread has
// made it (`loading`); a background load that failed stays `failed` and draws nothing.
struct Image {
  std::shared_ptr<Texture> texture;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool hasAlpha = true;
  bool renderTarget = false;
  bool loading = false;
  bool failed = false;
};

// The record behind a handle when it can be drawn (texture present), else nullptr.
Image* DrawableImage(ObjectHandle handle);
// The record behind a handle whatever its state (nullptr for -1 or stale handles).
Image* FindImage(ObjectHandle handle);
// Images released so far: a drawable record found before stays as it was while this
// stays the same (a record changes after it has a texture only by being released). Read
// for every billboard, so it is read in place (the counter is set while the kit's statics
// are made, before any image can be released).
extern const std::atomic<uint64_t>* imageReleaseCounter;
inline uint64_t ImageReleaseCount() {
  const std::atomic<uint64_t>* counter = imageReleaseCounter;
  return counter ? counter->load(std::memory_order_acquire) : 0;
}
// Changes of what QueryImageSize answers: images released and loads finished. While this
// stays, every handle's answer stays as it was.
uint64_t ImageSizeChanges();
// Images held now.
int LiveImageCount();

// Makes a texture from a picture (top row first). Main thread.
std::shared_ptr<Texture> MakeTextureFromPicture(const RgbaImage& picture);
// Makes an empty texture with a framebuffer (and a depth buffer when asked). Main thread.
std::shared_ptr<Texture> MakeTargetTexture(int width, int height, bool withDepth);
// A framebuffer that draws into the texture (its own, or a shared one it is attached to).
unsigned FramebufferForTexture(const Texture& texture);
// Reads an image's rectangle (picture top row first). Main thread.
bool ReadImageRect(const Image& image, RgbaImage& out);

// The current draw target: its framebuffer and size. The screen is handle -2.
ObjectHandle CurrentTargetHandle();
unsigned CurrentTargetFramebuffer();
int CurrentTargetWidth();
int CurrentTargetHeight();
bool CurrentTargetHasAlpha();
// Binds the current target again (after code that bound another framebuffer).
void RebindCurrentTarget();
// Called after every change of draw target (the scene side resets its camera there).
using RenderTargetListener = void (*)(ObjectHandle target);
void SetRenderTargetListener(RenderTargetListener listener);
// True on the thread that started the drawing back end (GL calls belong there).
bool OnGraphicsThread();
// Called by image release: a released target that is selected falls back to the screen.
void ForgetTargetIfSelected(const Texture* texture);

// ---- Sprite batch ---------------------------------------------------------------------

// Vertex shading: sample the texture with its alpha, sample ignoring alpha, plain colour,
// or sample the red channel as coverage (glyphs).
enum SpriteShade : uint8_t {
  SHADE_TEXTURE = 0,
  SHADE_TEXTURE_OPAQUE = 1,
  SHADE_COLOR = 2,
  SHADE_COVERAGE = 3,
};

struct SpriteVertex {
  float x, y;
  float u, v;
  uint8_t r, g, b, a;
  float shade;
};

// Colour of a vertex: `color` (0x00RRGGBB) times the tint, alpha the blend strength
// (255 for blend mode 0).
void TintedColor(uint32_t color, uint8_t out[4]);

// Queues triangles (three vertices each) on `texture` (0 for plain colour). The batch is
// flushed when the texture, blend mode or filter changes, when it is full, when 3D
// primitives are gathered next, and by FlushGraphicsBatch (draw_batch.h).
void BatchTriangles(unsigned texture, const SpriteVertex* vertices, int count);
void FlushSpriteBatch();
// GL draw calls the batch has issued since start (tests and benchmarks).
int SpriteBatchDrawCount();
// The texture of glyphs uses the coverage shade; text.cpp calls this before drawing.
unsigned WhiteTexture();

// Start and end of the sprite renderer (graphics module).
bool InitSpriteRenderer();
void ShutdownSpriteRenderer();
bool InitTextRenderer();
// Line height of the default font at its current size, in pixels (0 without a font).
int DefaultFontLineHeight();
void ShutdownTextRenderer();
void ReleaseAllImageRecords();
void ShutdownImageFilters();
bool GraphicsAlive();

// Compiles one GLSL shader; 0 on failure, with the compiler's message in the log under
// `what` (which program it belongs to).
unsigned CompileGlShader(unsigned kind, const char* source, const char* what);

}  // namespace Kit
