// The batched sprite renderer behind every 2D draw call: one shader, one stream of
// triangles, a GL draw only when the texture, blend mode or filter changes.
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/test_driver.h"
#include "platform/draw_batch.h"
#include "platform/draw_internal.h"
#include "platform/drawing.h"
#include "platform/kit_modules.h"
#include "platform/scene_internal.h"
#include "platform/services.h"
#include "platform/system.h"

namespace Kit {

namespace {

// Room for 16384 quads of six vertices each, 98304 vertices in all; InitSpriteRenderer sizes the
// first vertex store to this count.
constexpr int MAX_BATCH_VERTICES = 6 * 16384;

// What a run of sprites shares.
struct SpriteRunState {
  // The texture, blend mode and filter shared by a run; the defaulted == compares all three
  // fields. Tint and strength are not here because TintedColor bakes them into each vertex colour,
  // so changing them does not split a run.
  unsigned texture = 0;
  int blend = -1;
  int filter = -1;
  bool operator==(const SpriteRunState&) const = default;
};

// GL objects made by InitSpriteRenderer and deleted by ShutdownSpriteRenderer, which resets every
// field to the zero and -1 values below.
struct Renderer {
  GLuint program = 0;
  GLuint vao = 0;
  GLuint vbo = 0;
  // Indexed by the clamped filter mode: 0 nearest, 1 bilinear, 2 bilinear with anisotropy when the
  // driver offers it.
  GLuint samplers[3] = {0, 0, 0};
  // A 1x1 opaque white texture. It stands in for texture 0, so untextured shapes sample white and
  // show just their vertex colour.
  GLuint white = 0;
  GLint targetSizeLocation = -1;
  bool anisotropy = false;
};

Renderer renderer;
DrawBatch<SpriteRunState, SpriteVertex> batch(FlushSpriteBatch, MAX_BATCH_VERTICES);
// Kept apart from the renderer so that it stays readable while statics are torn down.
bool rendererAlive = false;
// Only FlushSpriteBatch raises it, once per glDrawArrays it issues.
int drawCount = 0;

int blendMode = BLEND_NONE;
int blendStrength = 255;
int tintR = 255, tintG = 255, tintB = 255;
int textureFilter = 1;
// Counts the changes of the four above (the 3D side keeps what it read while it stays).
uint64_t blendTintChangeCount = 0;

// Maps pixel coordinates to clip space with y flipped so the origin is top left. For an 800x600
// target, (400, 0) becomes (0, 1). The shade arrives as a float and is rounded to an int, and flat
// keeps it from being interpolated.
const char* VERTEX_SHADER = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aShade;
uniform vec2 uTargetSize;
out vec2 vUv;
out vec4 vColor;
flat out int vShade;
void main() {
  gl_Position = vec4(aPos.x / uTargetSize.x * 2.0 - 1.0, 1.0 - aPos.y / uTargetSize.y * 2.0, 0.0, 1.0);
  vUv = aUv;
  vColor = aColor;
  vShade = int(aShade + 0.5);
}
)";

// The shade values are 1 (ignore texture alpha), 2 (ignore the texture) and 3 (coverage: white,
// alpha taken from the red channel). Any other value uses the texel as it is. A coverage texel
// with red 0.5 gives (1, 1, 1, 0.5) times the vertex colour.
const char* FRAGMENT_SHADER = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
flat in int vShade;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
  // Branch-free: software renderers shade whole blocks of pixels at once.
  vec4 t = texture(uTexture, vUv);
  float opaque = float(vShade == 1);
  float plain = float(vShade == 2);
  float coverage = float(vShade == 3);
  t.a = mix(t.a, 1.0, opaque);
  t = mix(t, vec4(1.0, 1.0, 1.0, t.r), coverage);
  t = mix(t, vec4(1.0), plain);
  fragColor = t * vColor;
}
)";

// Blending stays enabled even for BLEND_NONE; in that case TintedColor sets vertex alpha to 255,
// so only the picture's own alpha can let the background through.
void ApplyBlend(int mode) {
  glEnable(GL_BLEND);
  switch (mode) {
    // The source is scaled by its alpha, which carries strength/255, and added to the destination.
    // The alpha factors (zero, one) leave the destination's alpha untouched. At strength 128 on an
    // opaque texel, about half of the source colour is added.
    case BLEND_ADD:
      glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
      break;
    // Reverse subtract gives destination minus source times alpha, so the picture darkens what is
    // beneath it; the alpha channel keeps the destination value as in the add case.
    case BLEND_SUBTRACT:
      glBlendEquationSeparate(GL_FUNC_REVERSE_SUBTRACT, GL_FUNC_ADD);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
      break;
    default:
      // Mode 0 draws at full strength but still honours the picture's own alpha.
      glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      break;
  }
}

// Clamps a tint channel so an out-of-range argument saturates instead of wrapping when stored.
uint8_t Channel(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

}  // namespace

bool GraphicsAlive() { return rendererAlive; }

bool InitSpriteRenderer() {
  GLuint vs = CompileGlShader(GL_VERTEX_SHADER, VERTEX_SHADER, "sprite");
  GLuint fs = CompileGlShader(GL_FRAGMENT_SHADER, FRAGMENT_SHADER, "sprite");
  // A failed compile has already logged through CompileGlShader.
  if (!vs || !fs) return false;
  renderer.program = glCreateProgram();
  glAttachShader(renderer.program, vs);
  glAttachShader(renderer.program, fs);
  glLinkProgram(renderer.program);
  // The linked program keeps its own copy of the shaders, so they can be flagged for deletion at
  // once.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(renderer.program, GL_LINK_STATUS, &ok);
  if (!ok) {
    LogLine("sprite shader link failed");
    return false;
  }
  renderer.targetSizeLocation = glGetUniformLocation(renderer.program, "uTargetSize");
  glUseProgram(renderer.program);
  // The sampler uniform is set once to unit 0; FlushSpriteBatch always binds its texture to
  // GL_TEXTURE0 to match.
  glUniform1i(glGetUniformLocation(renderer.program, "uTexture"), 0);

  glGenVertexArrays(1, &renderer.vao);
  glGenBuffers(1, &renderer.vbo);
  glBindVertexArray(renderer.vao);
  glBindBuffer(GL_ARRAY_BUFFER, renderer.vbo);
  // The initial store holds a full batch. Each flush later respecifies it at the batch's own size.
  glBufferData(GL_ARRAY_BUFFER, sizeof(SpriteVertex) * MAX_BATCH_VERTICES, nullptr, GL_STREAM_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                        reinterpret_cast<void*>(offsetof(SpriteVertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                        reinterpret_cast<void*>(offsetof(SpriteVertex, u)));
  glEnableVertexAttribArray(2);
  // The colour attribute is four normalized unsigned bytes, so 255 reaches the shader as 1.0.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SpriteVertex),
                        reinterpret_cast<void*>(offsetof(SpriteVertex, r)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                        reinterpret_cast<void*>(offsetof(SpriteVertex, shade)));
  glBindVertexArray(0);

  // Anisotropic filtering is core from GL 4.6 (epoxy reports it as 46); before that it needs one
  // of the two extensions.
  renderer.anisotropy = epoxy_gl_version() >= 46 || epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                        epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
  glGenSamplers(3, renderer.samplers);
  for (int i = 0; i < 3; ++i) {
    GLuint s = renderer.samplers[i];
    // Clamping to the edge keeps a sub-image from sampling texels across the opposite border of
    // its texture.
    glSamplerParameteri(s, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(s, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    GLint f = i == 0 ? GL_NEAREST : GL_LINEAR;
    glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, f);
    glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, f);
  }
  if (renderer.anisotropy) {
    GLfloat maxAniso = 1.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAniso);
    // The device maximum is capped at 16x.
    glSamplerParameterf(renderer.samplers[2], GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(maxAniso, 16.0f));
  }

  const uint8_t whitePixel[4] = {255, 255, 255, 255};
  glGenTextures(1, &renderer.white);
  glBindTexture(GL_TEXTURE_2D, renderer.white);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, whitePixel);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);
  glUseProgram(0);

  // The 2D draw state returns to its defaults on each init. The counter is raised so the 3D side
  // re-reads the state instead of keeping stale values.
  rendererAlive = true;
  blendMode = BLEND_NONE;
  blendStrength = 255;
  tintR = tintG = tintB = 255;
  ++blendTintChangeCount;
  return true;
}

void ShutdownSpriteRenderer() {
  if (!rendererAlive) return;
  // Pending vertices are drawn out while the program, buffer and textures still exist.
  FlushSpriteBatch();
  glDeleteProgram(renderer.program);
  glDeleteVertexArrays(1, &renderer.vao);
  glDeleteBuffers(1, &renderer.vbo);
  glDeleteSamplers(3, renderer.samplers);
  glDeleteTextures(1, &renderer.white);
  renderer = Renderer{};
  rendererAlive = false;
}

unsigned WhiteTexture() { return renderer.white; }

int SpriteBatchDrawCount() { return drawCount; }

void FlushSpriteBatch() {
  // Nothing to draw, so only ReleasePendingBatch is called and no GL state is touched.
  if (batch.Empty()) {
    ReleasePendingBatch(FlushSpriteBatch);
    return;
  }
  // With no renderer, or with drawing suppressed, the gathered vertices are discarded so the batch
  // starts empty.
  if (!rendererAlive || TestDriver::DrawingSuppressed()) {
    batch.Drawn();
    return;
  }
  const SpriteRunState& run = batch.RunState();
  const GrowingBuffer<SpriteVertex>& vertices = batch.Vertices();
  GLint previousProgram = 0;
  // The current program is saved here and restored at the end, so a program bound by other code
  // survives a sprite flush.
  glGetIntegerv(GL_CURRENT_PROGRAM, &previousProgram);
  RebindCurrentTarget();
  // 2D sprites ignore the depth, culling, scissor and stencil state other drawing may have left
  // behind, and they write no depth.
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_STENCIL_TEST);
  ApplyBlend(run.blend);
  glUseProgram(renderer.program);
  glUniform2f(renderer.targetSizeLocation, static_cast<float>(CurrentTargetWidth()),
              static_cast<float>(CurrentTargetHeight()));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, run.texture ? run.texture : renderer.white);
  // An out-of-range filter is clamped, and anisotropic falls back to bilinear when the sampler has
  // no anisotropy set.
  int filter = std::clamp(run.filter, 0, 2);
  if (filter == 2 && !renderer.anisotropy) filter = 1;
  glBindSampler(0, renderer.samplers[filter]);
  glBindVertexArray(renderer.vao);
  glBindBuffer(GL_ARRAY_BUFFER, renderer.vbo);
  // A fresh store of just the batch's size: the driver need not wait for the previous
  // batch, and nothing larger than the batch is cleared or copied.
  glBufferData(GL_ARRAY_BUFFER, sizeof(SpriteVertex) * vertices.Size(), vertices.Data(), GL_STREAM_DRAW);
  // Only the first vertex's shade decides whether the draw is counted in the profile as text or as
  // pictures.
  const bool text = vertices.Data()[0].shade == static_cast<float>(SHADE_COVERAGE);
  BeginProfiledDraw(text ? TestDriver::DRAW_KIND_TEXT : TestDriver::DRAW_KIND_PICTURES);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.Size()));
  EndProfiledDraw();
  ++drawCount;
  CountGlDrawCall();
  glBindVertexArray(0);
  glBindSampler(0, 0);
  glUseProgram(static_cast<GLuint>(previousProgram));
  // Drawn is called after the GL draw has been issued, so the batch can refill at once.
  batch.Drawn();
}

void BatchTriangles(unsigned texture, const SpriteVertex* vertices, int count) {
  if (!rendererAlive || count <= 0) return;
  // Texture 0 is replaced by the white texture, so every untextured shape shares one texture and
  // can join the same run. The blend mode and filter are captured now, at append time, not at
  // flush.
  SpriteRunState run{texture ? texture : renderer.white, blendMode, textureFilter};
  // The run state and count go to the batch, which hands back room for exactly count vertices;
  // they are filled by the memcpy below.
  SpriteVertex* room = batch.Append(run, static_cast<size_t>(count)).vertices;
  std::memcpy(room, vertices, sizeof(SpriteVertex) * static_cast<size_t>(count));
}

// The 3D side reads the 2D draw state for every primitive and model it draws (scene_bridge
// holds the rest of its view of the 2D side).
void Scene::KitBlendTint(BlendTint& out) {
  // Copies the current values. The 3D side pairs this call with the counter below to know when to
  // read again.
  out.mode = blendMode;
  out.param = blendStrength;
  out.r = tintR;
  out.g = tintG;
  out.b = tintB;
  out.filter = textureFilter;
}

// Returns a pointer, so the reader can keep it and compare the live count with the one it last
// saw.
const uint64_t* Scene::KitBlendTintChanges() { return &blendTintChangeCount; }

// The colour is 0x00RRGGBB. Each channel is multiplied by the tint with rounding, for example red
// 200 with tint 128 gives (25600 + 127) / 255 = 100. Alpha carries the blend strength, except that
// BLEND_NONE always gets 255.
void TintedColor(uint32_t color, uint8_t out[4]) {
  int r = static_cast<int>((color >> 16) & 0xFF), g = static_cast<int>((color >> 8) & 0xFF),
      b = static_cast<int>(color & 0xFF);
  out[0] = static_cast<uint8_t>((r * tintR + 127) / 255);
  out[1] = static_cast<uint8_t>((g * tintG + 127) / 255);
  out[2] = static_cast<uint8_t>((b * tintB + 127) / 255);
  out[3] = static_cast<uint8_t>(blendMode == BLEND_NONE ? 255 : blendStrength);
}

int SetBlendMode(int mode, int strength) {
  // Accepts only modes 0 to 3, BLEND_NONE through BLEND_SUBTRACT; the state is left unchanged on
  // refusal.
  if (mode < BLEND_NONE || mode > BLEND_SUBTRACT) return -1;
  blendMode = mode;
  blendStrength = std::clamp(strength, 0, 255);
  ++blendTintChangeCount;
  return 0;
}

int SetDrawTint(int r, int g, int b) {
  tintR = Channel(r);
  tintG = Channel(g);
  tintB = Channel(b);
  ++blendTintChangeCount;
  return 0;
}

int SetTextureFilter(int mode) {
  if (mode < 0 || mode > 2) return -1;
  textureFilter = mode;
  ++blendTintChangeCount;
  return 0;
}

// ---- Draw calls -----------------------------------------------------------------------

namespace {

// Screen corners and their texture coordinates, in the same corner order.
struct Quad {
  float x[4], y[4];  // corners: top-left, top-right, bottom-right, bottom-left
  float u[4], v[4];
};

// Texture coordinates of the image pixel (px, py), px and py in image pixels.
void ImageUv(const Image& image, float px, float py, float& u, float& v) {
  // image.x and image.y place a sub-image inside the shared texture, so u and v are relative to
  // the whole texture.
  const Texture& t = *image.texture;
  u = (image.x + px) / static_cast<float>(t.width);
  float ty = image.y + py;
  // For a bottom-up texture v is flipped: with height 256, picture row 0 maps to v = 1.
  v = t.bottomUp ? (t.height - ty) / static_cast<float>(t.height) : ty / static_cast<float>(t.height);
}

uint8_t ShadeOf(const Image& image, int transparent) {
  // The transparent flag matters only for a picture that has alpha; otherwise the shader ignores
  // texture alpha.
  return (transparent && image.hasAlpha) ? SHADE_TEXTURE : SHADE_TEXTURE_OPAQUE;
}

void EmitQuad(unsigned texture, const Quad& q, const uint8_t color[4], uint8_t shade) {
  SpriteVertex v[6];
  // Splits the quad into the triangles top-left, top-right, bottom-right and top-left,
  // bottom-right, bottom-left.
  const int order[6] = {0, 1, 2, 0, 2, 3};
  for (int i = 0; i < 6; ++i) {
    int k = order[i];
    v[i] = SpriteVertex{q.x[k], q.y[k], q.u[k], q.v[k], color[0], color[1], color[2], color[3],
                        static_cast<float>(shade)};
  }
  BatchTriangles(texture, v, 6);
}

// Draws the source rectangle (sx, sy, sw, sh) of the image with its corners placed by
// `place` (image-local corner offsets -> screen), honouring the mirror flags.
template <typename Place>
int DrawImagePart(Image* image, float sx, float sy, float sw, float sh, int transparent, bool mirrorX,
                  bool mirrorY, Place place) {
  if (!image) return -1;
  if (!image->texture) return 0;  // still loading or failed: nothing to draw
  // A render target cannot be drawn while it is itself the current target's framebuffer.
  if (image->texture->fbo && image->texture->fbo == CurrentTargetFramebuffer()) return -1;  // into itself
  // The quad's local corners; place turns each into screen coordinates.
  const float lx[4] = {0, sw, sw, 0};
  const float ly[4] = {0, 0, sh, sh};
  Quad q;
  for (int i = 0; i < 4; ++i) {
    place(lx[i], ly[i], q.x[i], q.y[i]);
    // Mirroring swaps which source edge each corner samples while the screen corners stay put.
    float px = mirrorX ? sx + sw - lx[i] : sx + lx[i];
    float py = mirrorY ? sy + sh - ly[i] : sy + ly[i];
    ImageUv(*image, px, py, q.u[i], q.v[i]);
  }
  uint8_t color[4];
  // The tint alone colours an image, since white times the tint is the tint.
  TintedColor(0xFFFFFF, color);
  EmitQuad(image->texture->id, q, color, ShadeOf(*image, transparent));
  return 0;
}

int RotatedAbout(int x, int y, double pivotX, double pivotY, double scaleX, double scaleY, double angle,
                 Image* image, int transparent, int mirrorX, int mirrorY) {
  if (!image) return -1;
  double c = std::cos(angle), s = std::sin(angle);
  // The pivot is mirrored too, so it stays under the same picture point after the flip.
  double px = mirrorX ? image->width - pivotX : pivotX;
  double py = mirrorY ? image->height - pivotY : pivotY;
  return DrawImagePart(image, 0, 0, static_cast<float>(image->width), static_cast<float>(image->height),
                       transparent, mirrorX != 0, mirrorY != 0, [&](float lx, float ly, float& ox, float& oy) {
                         // Scaling is applied before rotation. With y pointing down, a positive
                         // angle turns clockwise on screen: at angle pi/2 the offset (1, 0) moves
                         // to (0, 1).
                         double dx = (lx - px) * scaleX, dy = (ly - py) * scaleY;
                         ox = static_cast<float>(x + dx * c - dy * s);
                         oy = static_cast<float>(y + dx * s + dy * c);
                       });
}

void EmitColorTriangle(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t color) {
  uint8_t c[4];
  TintedColor(color, c);
  SpriteVertex v[3] = {
      {x1, y1, 0, 0, c[0], c[1], c[2], c[3], SHADE_COLOR},
      {x2, y2, 0, 0, c[0], c[1], c[2], c[3], SHADE_COLOR},
      {x3, y3, 0, 0, c[0], c[1], c[2], c[3], SHADE_COLOR},
  };
  BatchTriangles(0, v, 3);
}

void EmitColorRect(float x1, float y1, float x2, float y2, uint32_t color) {
  // An empty or inverted rectangle emits nothing.
  if (x2 <= x1 || y2 <= y1) return;
  EmitColorTriangle(x1, y1, x2, y1, x2, y2, color);
  EmitColorTriangle(x1, y1, x2, y2, x1, y2, color);
}

// A line as a quad of the given width along the segment through the pixel centres.
void EmitLine(float x1, float y1, float x2, float y2, float width, uint32_t color) {
  float dx = x2 - x1, dy = y2 - y1;
  float len = std::sqrt(dx * dx + dy * dy);
  if (len <= 0.0f) return;
  // The unit normal is scaled to half the width. For (0,0)-(10,0) with width 2 this gives (0, 1),
  // so the quad spans y from -1 to 1.
  float nx = -dy / len * width * 0.5f, ny = dx / len * width * 0.5f;
  EmitColorTriangle(x1 + nx, y1 + ny, x2 + nx, y2 + ny, x2 - nx, y2 - ny, color);
  EmitColorTriangle(x1 + nx, y1 + ny, x2 - nx, y2 - ny, x1 - nx, y1 - ny, color);
}

void EmitRectOutline(float x1, float y1, float x2, float y2, float t, uint32_t color) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  // When the border would fill the whole rectangle, a filled rectangle is drawn instead.
  if (x2 - x1 <= 2 * t || y2 - y1 <= 2 * t) {
    EmitColorRect(x1, y1, x2, y2, color);
    return;
  }
  // The top and bottom strips span the full width, and the side strips fit between them, so no
  // pixel is covered twice under blending. For (0,0)-(10,10) with t=1, the left strip covers x
  // 0..1 and y 1..9.
  EmitColorRect(x1, y1, x2, y1 + t, color);
  EmitColorRect(x1, y2 - t, x2, y2, color);
  EmitColorRect(x1, y1 + t, x1 + t, y2 - t, color);
  EmitColorRect(x2 - t, y1 + t, x2, y2 - t, color);
}

}  // namespace

int DrawImage(int x, int y, ObjectHandle image, int transparent) {
  Image* rec = FindImage(image);
  if (!rec) return -1;
  return DrawImagePart(rec, 0, 0, static_cast<float>(rec->width), static_cast<float>(rec->height), transparent,
                       false, false, [&](float lx, float ly, float& ox, float& oy) {
                         ox = x + lx;
                         oy = y + ly;
                       });
}

int DrawImageMirrored(int x, int y, ObjectHandle image, int transparent) {
  Image* rec = FindImage(image);
  if (!rec) return -1;
  return DrawImagePart(rec, 0, 0, static_cast<float>(rec->width), static_cast<float>(rec->height), transparent,
                       true, false, [&](float lx, float ly, float& ox, float& oy) {
                         ox = x + lx;
                         oy = y + ly;
                       });
}

int DrawImageRegion(int x, int y, int srcX, int srcY, int width, int height, ObjectHandle image, int transparent) {
  Image* rec = FindImage(image);
  if (!rec) return -1;
  // Only the part inside the picture is drawn.
  int x0 = std::max(srcX, 0), y0 = std::max(srcY, 0);
  int x1 = std::min(srcX + width, rec->width), y1 = std::min(srcY + height, rec->height);
  if (x1 <= x0 || y1 <= y0) return 0;
  int dx = x + (x0 - srcX), dy = y + (y0 - srcY);
  return DrawImagePart(rec, static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0),
                       static_cast<float>(y1 - y0), transparent, false, false,
                       [&](float lx, float ly, float& ox, float& oy) {
                         ox = dx + lx;
                         oy = dy + ly;
                       });
}

int DrawImageStretched(int x1, int y1, int x2, int y2, ObjectHandle image, int transparent) {
  Image* rec = FindImage(image);
  if (!rec) return -1;
  float w = static_cast<float>(rec->width), h = static_cast<float>(rec->height);
  return DrawImagePart(rec, 0, 0, w, h, transparent, false, false, [&](float lx, float ly, float& ox, float& oy) {
    // Each local corner is mapped proportionally, so x2 < x1 makes the picture run leftwards,
    // which mirrors it.
    ox = x1 + (x2 - x1) * (lx / w);
    oy = y1 + (y2 - y1) * (ly / h);
  });
}

int DrawImageRotated(int x, int y, double scale, double angle, ObjectHandle image, int transparent, int mirrorX,
                     int mirrorY) {
  Image* rec = FindImage(image);
  if (!rec) return -1;
  // Rotation is about the picture's centre.
  return RotatedAbout(x, y, rec->width / 2.0, rec->height / 2.0, scale, scale, angle, rec, transparent, mirrorX,
                      mirrorY);
}

int DrawImageRotatedAboutPoint(int x, int y, int pivotX, int pivotY, double scale, double angle, ObjectHandle image,
                               int transparent, int mirrorX, int mirrorY) {
  // FindImage may return null; RotatedAbout answers that with -1.
  return RotatedAbout(x, y, pivotX, pivotY, scale, scale, angle, FindImage(image), transparent, mirrorX, mirrorY);
}

int DrawImageRotatedScaledXY(int x, int y, int pivotX, int pivotY, double scaleX, double scaleY, double angle,
                             ObjectHandle image, int transparent, int mirrorX, int mirrorY) {
  return RotatedAbout(x, y, pivotX, pivotY, scaleX, scaleY, angle, FindImage(image), transparent, mirrorX,
                      mirrorY);
}

int DrawRadialGauge(int x, int y, double percent, ObjectHandle handle, double startPercent, double scale, int mirrorX,
                    int mirrorY) {
  Image* image = FindImage(handle);
  if (!image) return -1;
  // The checks of DrawImagePart are repeated because this path builds its own triangle fan.
  if (!image->texture) return 0;
  if (image->texture->fbo && image->texture->fbo == CurrentTargetFramebuffer()) return -1;  // into itself
  double from = std::clamp(startPercent, 0.0, 100.0) / 100.0;
  double to = std::clamp(percent, 0.0, 100.0) / 100.0;
  // An empty or reversed sweep draws nothing and still succeeds.
  if (to <= from) return 0;
  const double w = image->width, h = image->height;
  const double hw = w / 2.0, hh = h / 2.0;
  const double kTurn = 2.0 * 3.14159265358979323846;
  // Where the ray at turn fraction t (0 = 12 o'clock, clockwise on screen) leaves the
  // picture's rectangle, in picture-local offsets from the centre.
  auto edgePoint = [&](double t, double& ex, double& ey) {
    // The ray direction in screen terms: t 0 points up, t 0.25 points right.
    double a = t * kTurn;
    double dx = std::sin(a), dy = -std::cos(a);
    double k = 1e30;
    // The distance to the nearer of the two edges the ray can hit. For a 100x50 picture at t
    // 0.125, k = min(70.7, 35.4), giving (25, -25).
    if (std::fabs(dx) > 1e-12) k = std::min(k, hw / std::fabs(dx));
    if (std::fabs(dy) > 1e-12) k = std::min(k, hh / std::fabs(dy));
    ex = dx * k;
    ey = dy * k;
  };
  // Break points: the ends and every corner of the rectangle in between, so each fan
  // triangle lies along one edge.
  double cornerT[4];
  // The turn fraction of the top-right corner; a square picture gives 1/8, and the other three
  // corners follow by symmetry.
  cornerT[0] = std::atan2(hw, hh) / kTurn;                       // top-right
  cornerT[1] = 0.5 - cornerT[0];                                 // bottom-right
  cornerT[2] = 0.5 + cornerT[0];                                 // bottom-left
  cornerT[3] = 1.0 - cornerT[0];                                 // top-left
  std::vector<double> stops = {from};
  for (double c : cornerT) {
    if (c > from && c < to) stops.push_back(c);
  }
  stops.push_back(to);
  std::sort(stops.begin(), stops.end());
  const Texture& tex = *image->texture;
  uint8_t color[4];
  TintedColor(0xFFFFFF, color);
  // Unlike the other image draws, the gauge always honours the picture's alpha; it has no
  // transparent flag.
  uint8_t shade = image->hasAlpha ? SHADE_TEXTURE : SHADE_TEXTURE_OPAQUE;
  auto vertex = [&](double lx, double ly) {
    // lx, ly: offsets from the centre in picture pixels.
    double px = hw + lx, py = hh + ly;
    double tx = mirrorX ? w - px : px, ty = mirrorY ? h - py : py;
    float u, v;
    ImageUv(*image, static_cast<float>(tx), static_cast<float>(ty), u, v);
    return SpriteVertex{static_cast<float>(x + lx * scale), static_cast<float>(y + ly * scale), u, v,
                        color[0], color[1], color[2], color[3], static_cast<float>(shade)};
  };
  std::vector<SpriteVertex> tris;
  for (size_t i = 0; i + 1 < stops.size(); ++i) {
    double ax, ay, bx, by;
    edgePoint(stops[i], ax, ay);
    edgePoint(stops[i + 1], bx, by);
    // Each fan triangle runs from the centre to two neighbouring stops. Since no corner lies
    // between two stops, its outer side lies on a single edge.
    tris.push_back(vertex(0, 0));
    tris.push_back(vertex(ax, ay));
    tris.push_back(vertex(bx, by));
  }
  // The whole sweep is appended in one call, so it joins a single run.
  BatchTriangles(tex.id, tris.data(), static_cast<int>(tris.size()));
  return 0;
}

int DrawRectangle(int x1, int y1, int x2, int y2, uint32_t color, int filled) {
  if (!GraphicsAlive()) return -1;
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  // Pixel centres sit at half-integers, so the span x1..x2 covers pixels x1 to x2-1, which gives
  // the exclusive right and bottom edges.
  if (filled) {
    EmitColorRect(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2),
                  color);
  } else {
    EmitRectOutline(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2),
                    1.0f, color);
  }
  return 0;
}

int DrawRectangleSubpixel(float x1, float y1, float x2, float y2, uint32_t color, int filled, float thickness) {
  if (!GraphicsAlive()) return -1;
  // NaN or infinite corners are refused before they reach the vertex stream.
  if (!(std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2))) return -1;
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  if (filled) {
    EmitColorRect(x1, y1, x2, y2, color);
  } else {
    EmitRectOutline(x1, y1, x2, y2, std::max(thickness, 0.0f), color);
  }
  return 0;
}

int DrawLineSegment(int x1, int y1, int x2, int y2, uint32_t color, int thickness) {
  if (!GraphicsAlive()) return -1;
  // A thickness below 1 is raised to 1.
  float t = static_cast<float>(std::max(thickness, 1));
  // With y 10 and thickness 1 the strip spans 10..11, exactly row 10. The end point x is excluded
  // because of the pixel-centre rule.
  if (y1 == y2) {
    // Horizontal and vertical lines cover exactly their pixels (end point excluded).
    EmitColorRect(static_cast<float>(std::min(x1, x2)), y1 + 0.5f - t / 2, static_cast<float>(std::max(x1, x2)),
                  y1 + 0.5f + t / 2, color);
    return 0;
  }
  if (x1 == x2) {
    EmitColorRect(x1 + 0.5f - t / 2, static_cast<float>(std::min(y1, y2)), x1 + 0.5f + t / 2,
                  static_cast<float>(std::max(y1, y2)), color);
    return 0;
  }
  // Both ends are moved to pixel centres so a 1-pixel line runs through the middle of the pixels
  // it joins.
  EmitLine(x1 + 0.5f, y1 + 0.5f, x2 + 0.5f, y2 + 0.5f, t, color);
  return 0;
}

int DrawScreenTriangle(int x1, int y1, int x2, int y2, int x3, int y3, uint32_t color, int filled) {
  if (!GraphicsAlive()) return -1;
  if (filled) {
    EmitColorTriangle(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2),
                      static_cast<float>(x3), static_cast<float>(y3), color);
  } else {
    // Each edge is a 1-pixel line between the vertices' pixel centres.
    EmitLine(x1 + 0.5f, y1 + 0.5f, x2 + 0.5f, y2 + 0.5f, 1.0f, color);
    EmitLine(x2 + 0.5f, y2 + 0.5f, x3 + 0.5f, y3 + 0.5f, 1.0f, color);
    EmitLine(x3 + 0.5f, y3 + 0.5f, x1 + 0.5f, y1 + 0.5f, 1.0f, color);
  }
  return 0;
}

// Returns 0 on a failed compile after logging the info log under the given label; callers must
// check for 0.
unsigned CompileGlShader(unsigned kind, const char* source, const char* what) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    // GL writes at most 2048 characters and ends them with a terminator, so a longer log is cut
    // short.
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    LogLine("%s shader failed: %s", what, log);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace Kit
