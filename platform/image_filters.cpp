// Image filters on the GPU: monochrome, Gaussian blur, downscale and bright clip. Each
// pass draws one rectangle into the target image with a shader that fetches the source
// texels; a filter whose source and target share a texture goes through a scratch texture.
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/test_driver.h"
#include "platform/draw_batch.h"
#include "platform/draw_internal.h"
#include "platform/drawing.h"
#include "platform/gl_screen.h"
#include "platform/kit_modules.h"
#include "platform/services.h"

namespace Kit {

namespace {

// Upper bound on the blur radius. The shader's uWeights array holds 2 * 16 + 1 = 33 taps, so a
// larger radius would index past it.
constexpr int MAX_BLUR_RADIUS = 16;

// Pass numbers serve two purposes: each is the PASS value defined at the head of its compiled
// fragment program, and each indexes FilterRenderer's arrays. PASS_COPY is the shader's #else
// branch.
enum FilterPass : int {
  PASS_MONOCHROME = 0,
  PASS_BLUR = 1,
  PASS_DOWNSCALE = 2,
  PASS_BRIGHT_CLIP = 3,
  PASS_COPY = 4,
  PASS_COUNT = 5
};

// Draws with no vertex attributes. gl_VertexID 0, 1 and 2 give (-1,-1), (3,-1) and (-1,3), a
// triangle whose clipped part is exactly the viewport, so the viewport set in RunPass picks which
// pixels are written.
const char* FILTER_VERTEX_SHADER = R"(#version 330 core
void main() {
  // One triangle that covers the viewport.
  vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Each fragment maps its framebuffer pixel to a pixel of the destination rectangle, flipping rows
// for bottom-up textures. Fetch reads the source rectangle the same way and clamps coordinates to
// its edges, so blur taps past the border repeat the edge texel. Compare codes 2 to 8 pick the
// test against uThreshold; any other code matches nothing and leaves pixels unchanged.
const char* FILTER_FRAGMENT_SHADER = R"(#version 330 core
uniform sampler2D uSource;
uniform ivec2 uSrcOrigin;
uniform ivec2 uSrcSize;
uniform int uSrcTexHeight;
uniform int uSrcBottomUp;
uniform ivec2 uDstOrigin;
uniform int uDstTexHeight;
uniform int uDstBottomUp;
uniform ivec2 uDirection;
uniform int uRadius;
uniform float uWeights[33];
uniform int uFactor;
uniform vec2 uChroma;
uniform int uCompare;
uniform int uThreshold;
uniform int uFill;
uniform vec4 uFillColor;
out vec4 fragColor;

vec4 Fetch(ivec2 p) {
  p = clamp(p, ivec2(0), uSrcSize - 1);
  int ty = uSrcOrigin.y + p.y;
  if (uSrcBottomUp != 0) ty = uSrcTexHeight - 1 - ty;
  return texelFetch(uSource, ivec2(uSrcOrigin.x + p.x, ty), 0);
}

bool Compare(int v) {
  if (uCompare == 2) return v < uThreshold;
  if (uCompare == 3) return v == uThreshold;
  if (uCompare == 4) return v <= uThreshold;
  if (uCompare == 5) return v > uThreshold;
  if (uCompare == 6) return v != uThreshold;
  if (uCompare == 7) return v >= uThreshold;
  if (uCompare == 8) return true;
  return false;
}

void main() {
  ivec2 g = ivec2(gl_FragCoord.xy);
  int py = (uDstBottomUp != 0) ? (uDstTexHeight - 1 - g.y) : g.y;
  ivec2 p = ivec2(g.x - uDstOrigin.x, py - uDstOrigin.y);
  // One program per pass (PASS is defined at its head): a software renderer would
  // otherwise run every pass's code, masked, for each pixel of every pass.
#if PASS == 0
  {
    vec4 c = Fetch(p);
    float y = dot(c.rgb * 255.0, vec3(0.299, 0.587, 0.114));
    vec3 rgb = vec3(y + 1.402 * uChroma.y, y - 0.344136 * uChroma.x - 0.714136 * uChroma.y, y + 1.772 * uChroma.x);
    fragColor = vec4(clamp(rgb / 255.0, 0.0, 1.0), c.a);
  }
#elif PASS == 1
  {
    vec4 sum = vec4(0.0);
    for (int i = -uRadius; i <= uRadius; ++i) sum += uWeights[i + uRadius] * Fetch(p + uDirection * i);
    fragColor = sum;
  }
#elif PASS == 2
  {
    vec4 sum = vec4(0.0);
    int n = 0;
    for (int j = 0; j < uFactor; ++j) {
      for (int i = 0; i < uFactor; ++i) {
        ivec2 s = p * uFactor + ivec2(i, j);
        if (s.x < uSrcSize.x && s.y < uSrcSize.y) {
          sum += Fetch(s);
          ++n;
        }
      }
    }
    fragColor = sum / float(max(n, 1));
  }
#elif PASS == 3
  {
    vec4 c = Fetch(p);
    ivec3 v = ivec3(c.rgb * 255.0 + 0.5);
    int bright = (v.r * 299 + v.g * 587 + v.b * 114) / 1000;
    if (Compare(bright)) c = (uFill != 0) ? uFillColor : vec4(0.0);
    fragColor = c;
  }
#else
  fragColor = Fetch(p);
#endif
}
)";

// Holds the per-pass programs and uniform locations, one shared empty vertex array, and a small
// cache of scratch targets, all made lazily on the drawing thread. loc has room for 20 uniforms
// per pass, of which U_COUNT are filled.
struct FilterRenderer {
  GLuint programs[PASS_COUNT] = {};
  GLuint vao = 0;
  GLint loc[PASS_COUNT][20] = {};
  std::vector<std::shared_ptr<Texture>> scratch;
};

// Single instance for the module; ShutdownImageFilters resets it.
FilterRenderer filters;

// Indexes into loc and UNIFORM_NAMES; the two must stay in the same order.
enum Uniform {
  U_SRC_ORIGIN, U_SRC_SIZE, U_SRC_TEX_HEIGHT, U_SRC_BOTTOM_UP, U_DST_ORIGIN, U_DST_TEX_HEIGHT, U_DST_BOTTOM_UP,
  U_DIRECTION, U_RADIUS, U_WEIGHTS, U_FACTOR, U_CHROMA, U_COMPARE, U_THRESHOLD, U_FILL, U_FILL_COLOR,
  U_COUNT
};

const char* UNIFORM_NAMES[U_COUNT] = {
    "uSrcOrigin", "uSrcSize", "uSrcTexHeight", "uSrcBottomUp", "uDstOrigin", "uDstTexHeight", "uDstBottomUp",
    "uDirection", "uRadius", "uWeights", "uFactor", "uChroma", "uCompare", "uThreshold", "uFill",
    "uFillColor"};

// The program of one pass, made at the pass's first use.
bool EnsureFilterProgram(int pass) {
  // A nonzero name means the pass is already built and loc holds its locations.
  if (filters.programs[pass]) return true;
  if (!GraphicsAlive()) return false;
  std::string source = FILTER_FRAGMENT_SHADER;
  // The define goes right after the first line because #version must stay the first line of the
  // source.
  source.insert(source.find('\n') + 1, "#define PASS " + std::to_string(pass) + "\n");
  GLuint vs = CompileGlShader(GL_VERTEX_SHADER, FILTER_VERTEX_SHADER, "filter");
  GLuint fs = CompileGlShader(GL_FRAGMENT_SHADER, source.c_str(), "filter");
  // If either shader fails to compile, nothing is stored, so the next call tries again.
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return false;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // The shaders can be deleted once linked; the program keeps what it needs.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    LogLine("filter shader link failed");
    glDeleteProgram(program);
    return false;
  }
  filters.programs[pass] = program;
  // A uniform that the pass's program doesn't use gets location -1, and GL ignores glUniform calls
  // on -1. This lets RunPass set every uniform for every pass.
  for (int i = 0; i < U_COUNT; ++i) filters.loc[pass][i] = glGetUniformLocation(program, UNIFORM_NAMES[i]);
  // Core profile drawing needs a vertex array bound even with no attributes.
  if (!filters.vao) glGenVertexArrays(1, &filters.vao);
  return true;
}

// A scratch texture of at least the given size, kept for later filters.
std::shared_ptr<Texture> ScratchTexture(int width, int height) {
  // Matches on exact size only, so a filter on a new size always makes a new texture.
  for (auto& t : filters.scratch) {
    if (t->width == width && t->height == height) return t;
  }
  auto t = MakeTargetTexture(width, height, false);
  if (!t) return nullptr;
  // At most four textures are kept, and the oldest goes first. A caller's shared_ptr keeps an
  // evicted texture alive until it is done with it.
  if (filters.scratch.size() >= 4) filters.scratch.erase(filters.scratch.begin());
  filters.scratch.push_back(t);
  return t;
}

// A rectangle of a texture in picture terms.
struct Rect {
  // x and y count from the picture's top row, whatever the texture's storage order; the shader
  // flips rows using bottomUp.
  const Texture* texture;
  int x, y, width, height;
};

// The defaults describe a plain copy, since PASS_COPY reads only the source rectangle uniforms.
struct PassParams {
  int pass = PASS_COPY;
  int dirX = 0, dirY = 0, radius = 0;
  const float* weights = nullptr;
  int factor = 1;
  float chromaB = 0, chromaR = 0;
  int compare = 0, threshold = 0, fill = 0;
  float fillColor[4] = {0, 0, 0, 0};
};

// Draws the pass into dst (its width x height pixels from its origin), reading src.
void RunPass(const Rect& src, const Rect& dst, int width, int height, const PassParams& p) {
  // Returns without drawing when the pass's program can't be built.
  if (!EnsureFilterProgram(p.pass)) return;
  const GLint* loc = filters.loc[p.pass];
  glUseProgram(filters.programs[p.pass]);
  const Texture& dt = *dst.texture;
  glBindFramebuffer(GL_FRAMEBUFFER, FramebufferForTexture(dt));
  // Converts the top-based rectangle to GL's bottom-based viewport. Example: a 64-high bottom-up
  // target with dst.y 10 and height 20 gives glY = 64 - 30 = 34.
  int glY = dt.bottomUp ? dt.height - (dst.y + height) : dst.y;
  SetGlViewport(dst.x, glY, width, height);
  glUniform2i(loc[U_SRC_ORIGIN], src.x, src.y);
  glUniform2i(loc[U_SRC_SIZE], src.width, src.height);
  glUniform1i(loc[U_SRC_TEX_HEIGHT], src.texture->height);
  glUniform1i(loc[U_SRC_BOTTOM_UP], src.texture->bottomUp ? 1 : 0);
  glUniform2i(loc[U_DST_ORIGIN], dst.x, dst.y);
  glUniform1i(loc[U_DST_TEX_HEIGHT], dt.height);
  glUniform1i(loc[U_DST_BOTTOM_UP], dt.bottomUp ? 1 : 0);
  glUniform2i(loc[U_DIRECTION], p.dirX, p.dirY);
  glUniform1i(loc[U_RADIUS], p.radius);
  // Uploads exactly 2 * radius + 1 weights, the count the blur loop reads.
  if (p.weights) glUniform1fv(loc[U_WEIGHTS], 2 * p.radius + 1, p.weights);
  glUniform1i(loc[U_FACTOR], p.factor);
  glUniform2f(loc[U_CHROMA], p.chromaB, p.chromaR);
  glUniform1i(loc[U_COMPARE], p.compare);
  glUniform1i(loc[U_THRESHOLD], p.threshold);
  glUniform1i(loc[U_FILL], p.fill);
  glUniform4fv(loc[U_FILL_COLOR], 1, p.fillColor);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, src.texture->id);
  BeginProfiledDraw(TestDriver::DRAW_KIND_FILTERS);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  EndProfiledDraw();
  CountGlDrawCall();
}

// Applies one filter from source's rectangle into target's; p0 to p4 mean different things per
// kind (see the switch). Returns -1 for missing or unloaded images, an unknown kind, a copy
// program that can't be built, or a failed scratch texture. Otherwise returns 0, including when
// drawing is suppressed.
int RunFilter(Image* source, Image* target, int kind, int p0, int p1, int p2, int p3, int p4) {
  if (!source || !target || !source->texture || !target->texture) return -1;
  if (kind < IMAGE_FILTER_MONOCHROME || kind > IMAGE_FILTER_BRIGHT_CLIP) return -1;
  // Queued drawing is flushed first so it lands in the target before the filter reads or
  // overwrites it.
  FlushGraphicsBatch();
  if (TestDriver::DrawingSuppressed()) return 0;
  // Checked up front because the same-texture path always ends with a copy pass.
  if (!EnsureFilterProgram(PASS_COPY)) return -1;

  Rect src{source->texture.get(), source->x, source->y, source->width, source->height};
  Rect dst{target->texture.get(), target->x, target->y, target->width, target->height};
  int outW = src.width, outH = src.height;
  PassParams params;
  std::vector<float> weights;
  switch (kind) {
    case IMAGE_FILTER_MONOCHROME:
      params.pass = PASS_MONOCHROME;
      // p0 and p1 are chroma offsets added to the luma, on the 0 to 255 scale; 0 and 0 give plain
      // grey.
      params.chromaB = static_cast<float>(p0);
      params.chromaR = static_cast<float>(p1);
      break;
    case IMAGE_FILTER_GAUSSIAN: {
      // `p0` taps (8, 16 or 32) with sigma = strength / 100 pixels.
      int taps = p0 <= 8 ? 8 : (p0 <= 16 ? 16 : 32);
      // Example: p0 = 8 and p1 = 150 give taps 8, radius 4 and sigma 1.5. The raw weights run 1,
      // 0.80, 0.41, 0.14, 0.03 outward and sum to about 3.75, which normalises the centre weight
      // to about 0.27.
      int radius = std::min(taps / 2, MAX_BLUR_RADIUS);
      // A strength below 1 is raised to 1, so sigma never reaches zero.
      double sigma = std::max(p1, 1) / 100.0;
      weights.resize(2 * radius + 1);
      double sum = 0;
      for (int i = -radius; i <= radius; ++i) sum += weights[i + radius] = static_cast<float>(std::exp(-(i * i) / (2 * sigma * sigma)));
      // Normalising makes the weights sum to 1, so a flat picture stays unchanged.
      for (float& w : weights) w = static_cast<float>(w / sum);
      params.pass = PASS_BLUR;
      params.radius = radius;
      // Points into the local vector, which outlives both blur passes below.
      params.weights = weights.data();
      break;
    }
    case IMAGE_FILTER_DOWNSCALE:
      params.pass = PASS_DOWNSCALE;
      // p0 is rounded up to 2, 4 or 8, and anything above 4 gives 8. Example: a 100x30 source with
      // factor 8 yields 12x3. The max keeps each side at least 1, and the shader then averages
      // only the texels that exist.
      params.factor = p0 <= 2 ? 2 : (p0 <= 4 ? 4 : 8);
      outW = std::max(1, src.width / params.factor);
      outH = std::max(1, src.height / params.factor);
      break;
    case IMAGE_FILTER_BRIGHT_CLIP:
      params.pass = PASS_BRIGHT_CLIP;
      // p0 picks the comparison against p1, applied to the 0 to 255 brightness (r*299 + g*587 +
      // b*114) / 1000. Matching pixels become the fill colour when p2 is nonzero, otherwise
      // transparent black.
      params.compare = p0;
      params.threshold = p1;
      params.fill = p2;
      // p3 packs the fill colour as 0xRRGGBB; p4 is its alpha, clamped to 0..255.
      params.fillColor[0] = ((static_cast<uint32_t>(p3) >> 16) & 0xFF) / 255.0f;
      params.fillColor[1] = ((static_cast<uint32_t>(p3) >> 8) & 0xFF) / 255.0f;
      params.fillColor[2] = (static_cast<uint32_t>(p3) & 0xFF) / 255.0f;
      params.fillColor[3] = std::clamp(p4, 0, 255) / 255.0f;
      break;
  }
  // The result is cut to the target rectangle's size, and pixels outside it stay as they were.
  // Example: a 100x30 downscale by 2 into a 40x40 target writes 40x15.
  int w = std::min(outW, dst.width), h = std::min(outH, dst.height);

  // The previous program is restored at the end. Blending, depth, scissor and culling are turned
  // off so each pass writes its values unchanged.
  GLint previousProgram = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &previousProgram);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(filters.vao);
  // Unbinds any sampler object on unit 0 so the texture's own state applies.
  glBindSampler(0, 0);

  bool ok = true;
  // The blur is separable: a horizontal pass followed by a vertical one gives the 2D Gaussian with
  // 2 * (2r + 1) fetches per pixel instead of (2r + 1)^2. Because this path already reads and
  // writes different textures, it also covers filtering an image into itself.
  if (params.pass == PASS_BLUR) {
    // Across into a scratch texture, then down into the target.
    auto scratch = ScratchTexture(src.width, src.height);
    if (!scratch) {
      ok = false;
    } else {
      Rect mid{scratch.get(), 0, 0, src.width, src.height};
      PassParams across = params;
      across.dirX = 1;
      RunPass(src, mid, src.width, src.height, across);
      PassParams down = params;
      down.dirY = 1;
      RunPass(mid, dst, w, h, down);
    }
  } else if (src.texture == dst.texture) {
    // Reading and writing one texture at once is undefined: go through a scratch copy.
    auto scratch = ScratchTexture(outW, outH);
    if (!scratch) {
      ok = false;
    } else {
      Rect mid{scratch.get(), 0, 0, outW, outH};
      RunPass(src, mid, outW, outH, params);
      PassParams copy;
      // A default PassParams is a plain copy of the scratch into the target rectangle.
      RunPass(mid, dst, w, h, copy);
    }
  } else {
    RunPass(src, dst, w, h, params);
  }

  glBindVertexArray(0);
  glUseProgram(static_cast<GLuint>(previousProgram));
  glBindTexture(GL_TEXTURE_2D, 0);
  // Puts back the framebuffer that drawing had selected, since each pass bound its own.
  RebindCurrentTarget();
  return ok ? 0 : -1;
}

}  // namespace

// Filters an image onto itself. Either the same-texture path or the blur's scratch keeps reads and
// writes apart.
int FilterImage(ObjectHandle image, int kind, int p0, int p1, int p2, int p3, int p4) {
  Image* record = DrawableImage(image);
  return RunFilter(record, record, kind, p0, p1, p2, p3, p4);
}

// Either handle may be a sub-image. Sub-images of one parent share a texture and take the scratch
// path.
int FilterImageInto(ObjectHandle source, ObjectHandle target, int kind, int p0, int p1, int p2, int p3, int p4) {
  return RunFilter(DrawableImage(source), DrawableImage(target), kind, p0, p1, p2, p3, p4);
}

// The scratch textures go first, while the context may still be alive to delete them.
void ShutdownImageFilters() {
  filters.scratch.clear();
  if (GraphicsAlive()) {
    for (GLuint program : filters.programs) {
      if (program) glDeleteProgram(program);
    }
    if (filters.vao) glDeleteVertexArrays(1, &filters.vao);
  }
  // Names are zeroed even when the context is gone, so a later filter builds fresh programs
  // instead of using dead names.
  for (GLuint& program : filters.programs) program = 0;
  filters.vao = 0;
}

}  // namespace Kit
