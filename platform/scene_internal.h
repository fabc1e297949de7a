// Kit-internal side of the 3D scene: camera matrices, the shared lit shader, blend and
// depth state, and the bridges to the 2D side (image textures, blend mode and tint).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/kit_types.h"
#include "platform/scene.h"

namespace Kit::Scene {

// ---- Bridges to the 2D side ----
// A kit image as the 3D side samples it: its GL texture and the region of it the image
// covers (sub-images cover part of their parent's texture).
struct ImageTexture {
  unsigned texture = 0;
  int width = 0;
  int height = 0;
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  // The texture's rows run bottom-up (a picture rendered into a render target).
  bool flippedRows = false;
};
using ImageTextureSource = bool (*)(ObjectHandle image, ImageTexture& out);
void SetImageTextureSource(ImageTextureSource source);
bool LookupImageTexture(ObjectHandle image, ImageTexture& out);
// Counts the settings of the image source and the ends of the scene: answers kept from
// before no longer hold.
inline uint64_t imageTextureSourceChanges = 0;
inline uint64_t ImageTextureSourceChanges() { return imageTextureSourceChanges; }

// The 2D side's current blend mode (0 none, 1 alpha, 2 add, 3 subtract), strength, draw
// tint (0..255 each) and texture filter (0 nearest, 1 bilinear, 2 anisotropic).
struct BlendTint {
  int mode = 0;
  int param = 255;
  int r = 255, g = 255, b = 255;
  int filter = 0;
};
using BlendTintSource = void (*)(BlendTint& out);
// `changes`, where the source keeps one, counts the changes of what it gives: an answer
// read at one count holds while the count stays.
void SetBlendTintSource(BlendTintSource source, const uint64_t* changes = nullptr);
// Read for every primitive and model drawn: set by SetBlendTintSource only.
inline BlendTintSource blendTintSource = nullptr;
inline const uint64_t* blendTintChanges = nullptr;
inline BlendTint CurrentBlendTint() {
  BlendTint t;
  if (blendTintSource) blendTintSource(t);
  return t;
}

// The 2D side's own sources, installed when the scene starts.
bool KitImageTexture(ObjectHandle image, ImageTexture& out);
void KitBlendTint(BlendTint& out);
const uint64_t* KitBlendTintChanges();
ObjectHandle CurrentDrawTarget();
// Selecting the screen as the draw target puts the camera back to its screen default;
// every camera use checks for that change first.
void SyncCameraWithDrawTarget();
// The screen was selected as the draw target (again or anew): the next camera use puts the
// camera back to its screen default even though the target did not change.
void NoteScreenTargetSelected();

// ---- Camera ----
const Matrix4x4& ViewMatrix();
// For the current viewport's aspect.
Matrix4x4 ProjectionMatrix();
const Matrix4x4& ViewProjectionMatrix();
Vector3 CameraEye();
void CurrentViewport(int& width, int& height);
// All eight corners lie outside one plane of the current view volume.
bool IsBoxOutsideView(const Vector3 corners[8]);
// The same answer for the box (boxMin, boxMax) placed by `m`, found without its corners
// where it is clear: -1 outside (IsBoxOutsideView would say so), 1 not outside, 0 when the
// box lies so near a plane that only IsBoxOutsideView on its corners can tell.
int BoxSideOfView(const Transform3x4& m, Vector3 boxMin, Vector3 boxMax);

// ---- Lit shader shared by the primitives and the model renderer ----
constexpr int MAX_SHADER_BONES = 56;
// Sampler for a filter (0 nearest, 1 bilinear, 2 anisotropic) and the kit's address
// modes (1 wrap, 2 mirror, 3 clamp, 4 border; anything else wraps).
unsigned SamplerFor(int filter, int addressU, int addressV);
// The same sampler when it has been made, else 0 (no GL call).
unsigned SamplerIfMade(int filter, int addressU, int addressV);
constexpr int MAX_SHADER_LIGHTS = 8;

enum Attribute : unsigned {
  ATTR_POSITION = 0,
  ATTR_NORMAL = 1,
  ATTR_UV = 2,
  ATTR_DIFFUSE = 3,
  ATTR_SPECULAR = 4,
  ATTR_WEIGHTS0 = 5,
  ATTR_WEIGHTS1 = 6,
  ATTR_BONES0 = 7,
  ATTR_BONES1 = 8,
  // Draw tint and blend strength, taken flat from a triangle's last vertex (a constant for
  // models, per primitive for the batched primitives).
  ATTR_TINT = 9,
  // The world matrix rows of an instanced model mesh (skin mode 3), one set per instance.
  ATTR_WORLD0 = 10,
  ATTR_WORLD1 = 11,
  ATTR_WORLD2 = 12,
};

struct ShaderLocations {
  int viewProj, view, skinMode, world, bones, uvRow0, uvRow1, outlinePixels, outlineWorld, viewportSize;
  int matDiffuse, matAmbient, matSpecular, matEmissive, power, globalAmbient;
  int lightPos, lightDir, lightDiffuse, lightSpecular, lightAmbient, lightAtten, lightSpot, eye;
  int texture, fogColor, fogRange, outlineColor;
};

// What a draw's fragments use besides the scene's lighting and fog switches: each
// combination has a program of its own with only that code.
struct LitVariant {
  bool textured = false;
  bool textureAlpha = false;  // the texture's alpha multiplies the fragment's
  int blendMode = 0;          // BLEND_*: the fog's colour, and whether clear fragments count
  bool outline = false;       // a model's outline, in its colour
  bool specular = false;      // the material's highlights show (a power above 0)
};
// Whether fog fades toward black under a blend mode (additive and subtractive drawing).
bool FogsToBlack(int blendMode);

// Binds the program of the variant (lit: lighting when the scene's switch is on too; fog
// when the scene's is on) and sets the per-draw camera, light, fog and depth state;
// returns its uniform locations. nullptr when the program could not be made.
const ShaderLocations* BeginLitDraw(bool lit, const LitVariant& variant);
// Sets the GL blend state for a blend mode and strength (clamped to 0..255); returns the
// alpha factor the strength gives and whether fog fades toward black (additive and
// subtractive drawing).
float ApplyBlendState(int mode, int param, bool& fogToBlack);
// The alpha factor alone, with no GL state set.
float BlendStrengthAlpha(int mode, int param);
const PrimitiveMaterial& CurrentPrimitiveMaterial();
// The stream buffers and vertex array of the batched primitives.
unsigned PrimitiveVertexArray();
unsigned PrimitiveVertexBuffer();
unsigned PrimitiveIndexBuffer();
// Binds, to the bound vertex array, indices that draw `quads` quads of four vertices each
// as two triangles (0 1 2, 0 2 3), made once and kept.
void BindQuadIndices(size_t quads);
// Whether 3D drawing writes depth now.
bool DepthWriteOn();
// The usual program is made and the scene is running.
bool LitProgramReady();
// Extra lights held now.
int LiveLightCount();
// Tests: off draws every primitive out on its own, as unbatched drawing would.
void SetPrimitiveBatching(bool on);

}  // namespace Kit::Scene
