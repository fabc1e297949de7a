/*
 * Replaces the play's kit table with fakes that each append one Call to a file-level log and
 * return 0, so a test can read back, in order, what a pass asked the kit to do. Install wipes the
 * log and swaps in the whole Ops table. Named and Count scan the log by name, and Clear empties it
 * between steps. The projection fake logs its input and answers that point moved by projectShift,
 * so a test can put screen positions where it wants. Uninstall puts the default table back but
 * leaves the log readable until the next Install.
 */
#include "tests/support/fake_play_kit.h"

#include "action/play_kit.h"

namespace FakePlayKit {

namespace {

using Kit::FloatColor;
using Kit::ObjectHandle;
using Kit::Vector3;

// The one log shared by every fake below. Install replaces it with a fresh State, so calls and
// projectShift from an earlier test are gone after each Install.
State state;

// Every fake goes through here. Numbers are cast to double in argument order, so handles, flags
// and colours are all compared as doubles. The text stays empty except for DrawText.
void Log(const char* name, std::vector<double> args, std::string text = {}) {
  state.calls.push_back(Call{name, std::move(args), std::move(text)});
}

int SetBlendMode(int mode, int strength) {
  Log("SetBlendMode", {double(mode), double(strength)});
  return 0;
}
int SetDrawTint(int r, int g, int b) {
  Log("SetDrawTint", {double(r), double(g), double(b)});
  return 0;
}
int DrawImage(int x, int y, ObjectHandle image, int transparent) {
  Log("DrawImage", {double(x), double(y), double(image), double(transparent)});
  return 0;
}
int DrawImageRotated(int x, int y, double scale, double angle, ObjectHandle image, int transparent) {
  Log("DrawImageRotated", {double(x), double(y), scale, angle, double(image), double(transparent)});
  return 0;
}
// The colour goes into args as the double of its 32-bit value, and the string goes into Call::text
// rather than args.
int DrawText(int x, int y, uint32_t colour, const char* text) {
  Log("DrawText", {double(x), double(y), double(colour)}, text);
  return 0;
}
int EnableDepthTest3D(int enabled) {
  Log("EnableDepthTest3D", {double(enabled)});
  return 0;
}
int EnableDepthWrite3D(int enabled) {
  Log("EnableDepthWrite3D", {double(enabled)});
  return 0;
}
// The logged args are the input point and the answer is that point plus the shift. For example,
// (1,2,3) with shift (10,0,0) logs 1,2,3 and returns (11,2,3).
Vector3 Project(Vector3 p) {
  Log("ProjectWorldToScreen", {p.x, p.y, p.z});
  return Vector3{p.x + state.projectShift.x, p.y + state.projectShift.y, p.z + state.projectShift.z};
}
// The point is spread into three numbers, so args holds nine entries: x, y, z, cx, cy, size,
// angle, image, transparent.
int DrawBillboard(Vector3 p, float cx, float cy, float size, float angle, ObjectHandle image, int transparent) {
  Log("DrawBillboard", {p.x, p.y, p.z, cx, cy, size, angle, double(image), double(transparent)});
  return 0;
}
// Thirteen entries: the point, then the four corner pairs in order, then image and transparent.
int DrawBillboardQuad(Vector3 p, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                      ObjectHandle image, int transparent) {
  Log("DrawBillboardQuad", {p.x, p.y, p.z, x1, y1, x2, y2, x3, y3, x4, y4, double(image), double(transparent)});
  return 0;
}
// Eleven entries: the three points spread out, then colour and filled.
int DrawTriangleInSpace(Vector3 a, Vector3 b, Vector3 c, uint32_t colour, int filled) {
  Log("DrawTriangleInSpace", {a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z, double(colour), double(filled)});
  return 0;
}
int SetModelPosition(ObjectHandle m, Vector3 p) {
  Log("SetModelPosition", {double(m), p.x, p.y, p.z});
  return 0;
}
int SetModelScale(ObjectHandle m, Vector3 s) {
  Log("SetModelScale", {double(m), s.x, s.y, s.z});
  return 0;
}
int SetModelRotationXYZ(ObjectHandle m, Vector3 r) {
  Log("SetModelRotationXYZ", {double(m), r.x, r.y, r.z});
  return 0;
}
int SetMaterialBlendMode(ObjectHandle m, int material, int mode) {
  Log("SetMaterialBlendMode", {double(m), double(material), double(mode)});
  return 0;
}
int SetModelTextureFilter(ObjectHandle m, int texture, int mode) {
  Log("SetModelTextureFilter", {double(m), double(texture), double(mode)});
  return 0;
}
// The model handle comes first, then the colour as r, g, b, a.
int SetModelEmissiveScale(ObjectHandle m, FloatColor c) {
  Log("SetModelEmissiveScale", {double(m), c.r, c.g, c.b, c.a});
  return 0;
}
int SetModelOpacity(ObjectHandle m, float rate) {
  Log("SetModelOpacity", {double(m), rate});
  return 0;
}
int SetModelTextureImage(ObjectHandle m, int texture, ObjectHandle image, int semiTransparent) {
  Log("SetModelTextureImage", {double(m), double(texture), double(image), double(semiTransparent)});
  return 0;
}
int DrawModel(ObjectHandle m) {
  Log("DrawModel", {double(m)});
  return 0;
}

}  // namespace

// Any Ops member not named here takes its default member initialiser or is value-initialised; it
// does not keep the entry of the previous table.
void Install() {
  // The state is reset before the table is swapped, so the first logged call of a test is its own.
  state = State{};
  PlayKit::CurrentOps() = PlayKit::Ops{
      .SetBlendMode = SetBlendMode,
      .SetDrawTint = SetDrawTint,
      .DrawImage = DrawImage,
      .DrawImageRotated = DrawImageRotated,
      .DrawText = DrawText,
      .EnableDepthTest3D = EnableDepthTest3D,
      .EnableDepthWrite3D = EnableDepthWrite3D,
      .ProjectWorldToScreen = Project,
      .DrawBillboard = DrawBillboard,
      .DrawBillboardQuad = DrawBillboardQuad,
      .DrawTriangleInSpace = DrawTriangleInSpace,
      .SetModelPosition = SetModelPosition,
      .SetModelScale = SetModelScale,
      .SetModelRotationXYZ = SetModelRotationXYZ,
      .SetMaterialBlendMode = SetMaterialBlendMode,
      .SetModelTextureFilter = SetModelTextureFilter,
      .SetModelEmissiveScale = SetModelEmissiveScale,
      .SetModelOpacity = SetModelOpacity,
      .SetModelTextureImage = SetModelTextureImage,
      .DrawModel = DrawModel,
  };
}

void Uninstall() { PlayKit::RestoreDefaultOps(); }
State& Get() { return state; }
// Empties only the log; projectShift keeps whatever the test set.
void Clear() { state.calls.clear(); }

// Returns copies in log order, or an empty vector when no call had that name.
std::vector<Call> Named(const std::string& name) {
  std::vector<Call> out;
  for (const Call& c : state.calls) {
    if (c.name == name) out.push_back(c);
  }
  return out;
}

// Same scan as Named without copying, so Count(n) always equals Named(n).size().
size_t Count(const std::string& name) {
  size_t n = 0;
  for (const Call& c : state.calls) n += c.name == name ? 1 : 0;
  return n;
}

}  // namespace FakePlayKit
