// 3D primitives: billboards, spheres, capsules and triangles in space. Each call writes
// its vertices straight into a batch (shapes have one, pictures a few); a run of calls
// that share texture, blend mode, filter, material and kind is drawn with one GL call
// (draw_batch.h). The draw tint and blend strength travel with each primitive's
// vertices, so effects that fade or tint every particle differently still make one run.
#include <epoxy/gl.h>

#include <cmath>
#include <cstddef>
#include <cstring>

#include "platform/draw_batch.h"
#include "platform/draw_internal.h"
#include "platform/kit_math.h"
#include "platform/kit_modules.h"
#include "platform/scene.h"
#include "platform/scene_internal.h"
#include "platform/test_driver.h"

namespace Kit {
namespace {

// Pictures (billboards) and shapes (spheres, capsules, triangles) are gathered apart,
// each with only what it needs. A picture's tint and strength are whole numbers 0 to 255
// and travel as bytes (the shader reads each as n / 255); the shapes' colours stay floats.
struct PictureVertex {
  float pos[3];
  float uv[2];
  uint8_t tint[4];  // draw tint and blend strength
};
struct ShapeVertex {
  float pos[3];
  float normal[3];
  float diffuse[3];
  float specular[3];
  float tint[4];
};

// What a run of primitives shares: everything the draw sets apart from the vertices.
// Unused parts stay at their defaults so that equal runs compare equal.
struct PrimitiveRun {
  GLenum mode = GL_TRIANGLES;
  bool wire = false;
  bool lit = false;
  bool useMaterial = false;
  PrimitiveMaterial material{};
  unsigned texture = 0;
  bool textureAlpha = false;
  int filter = 0;
  int blendMode = 0;
  bool operator==(const PrimitiveRun& o) const {
    return mode == o.mode && wire == o.wire && lit == o.lit && useMaterial == o.useMaterial && texture == o.texture &&
           textureAlpha == o.textureAlpha && filter == o.filter && blendMode == o.blendMode &&
           (!useMaterial || std::memcmp(&material, &o.material, sizeof(material)) == 0);
  }
};

// A run never grows past this many vertices (the largest sphere has 34,452).
constexpr size_t MAX_RUN_VERTICES = 1u << 18;

// Sparkles often switch between a few pictures (a flare and its glow, drawn in turn).
// While their runs are order-free (draw_batch.h) each picture's run is held in a batch of
// its own, so that the switches draw nothing out. A run whose order matters uses the
// first batch, and any other run is drawn out first.
constexpr int PICTURE_BATCHES = 4;
using PictureBatch = DrawBatch<PrimitiveRun, PictureVertex>;
template <int I>
void DrawPictureRun();
void DrawShapeRun();
const BatchFlush pictureFlush[PICTURE_BATCHES] = {DrawPictureRun<0>, DrawPictureRun<1>, DrawPictureRun<2>,
                                                  DrawPictureRun<3>};
PictureBatch pictures[PICTURE_BATCHES] = {{DrawPictureRun<0>, MAX_RUN_VERTICES},
                                          {DrawPictureRun<1>, MAX_RUN_VERTICES},
                                          {DrawPictureRun<2>, MAX_RUN_VERTICES},
                                          {DrawPictureRun<3>, MAX_RUN_VERTICES}};
// When each picture batch last took a run, for drawing out the one left longest.
uint64_t pictureBatchUse[PICTURE_BATCHES] = {};
uint64_t pictureBatchClock = 0;
DrawBatch<PrimitiveRun, ShapeVertex> shapes(DrawShapeRun, MAX_RUN_VERTICES);
bool batching = true;

// What the quads of the run the last picture went to share, kept from quad to quad. The
// camera cannot change while runs are pending (a camera, target or depth change draws them
// all out first), so its axes and clip rows are found once; the run's own state is
// compared only on the parts a picture sets. Drawing any run of pictures out
// (DrawPictureRun) forgets both; while no run is known the camera is found anew.
using Lanes = float __attribute__((vector_size(16)));
struct PendingPictures {
  bool known = false;
  int batch = 0;    // the picture batch holding the run
  Lanes right, up;  // x, y, z and 0
  Lanes clip[4];    // the rows of the view and projection's product
  unsigned texture = 0;
  bool textureAlpha = false;
  int filter = 0;
  int blendMode = 0;
};
PendingPictures pendingPictures;

Vector3 Add(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector3 Sub(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3 Scale(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
Vector3 Cross(Vector3 a, Vector3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3 Normalize(Vector3 v) {
  float l = std::sqrt(Dot(v, v));
  return l > 0 ? Scale(v, 1.0f / l) : Vector3{0, 0, 0};
}

float Unit255(int v) { return (v < 0 ? 0 : (v > 255 ? 255 : v)) / 255.0f; }

// The colour of a packed colour (0x00RRGGBB).
struct Rgb {
  float c[3];
};
Rgb Unpack(uint32_t c) { return Rgb{{((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f}}; }

// The draw tint with the blend strength as alpha; without blending the strength does
// not apply.
struct Tint {
  float c[4];
};
Tint TintOf(const Scene::BlendTint& bt) {
  bool blends = bt.mode >= 1 && bt.mode <= 3;
  return Tint{{Unit255(bt.r), Unit255(bt.g), Unit255(bt.b), blends ? Unit255(bt.param) : 1.0f}};
}

void SetShapeVertex(ShapeVertex& out, Vector3 p, Vector3 n, const Rgb& diffuse, const Rgb& specular, const Tint& tint) {
  out.pos[0] = p.x, out.pos[1] = p.y, out.pos[2] = p.z;
  out.normal[0] = n.x, out.normal[1] = n.y, out.normal[2] = n.z;
  std::memcpy(out.diffuse, diffuse.c, sizeof(out.diffuse));
  std::memcpy(out.specular, specular.c, sizeof(out.specular));
  std::memcpy(out.tint, tint.c, sizeof(out.tint));
}

// The run of a shape: lit ones take the primitive material.
PrimitiveRun ShapeRun(bool lit, bool wire, GLenum mode, const Scene::BlendTint& bt) {
  PrimitiveRun run;
  run.mode = mode;
  run.wire = wire;
  run.lit = lit;
  run.useMaterial = lit;
  if (lit) run.material = Scene::CurrentPrimitiveMaterial();
  run.blendMode = bt.mode;
  return run;
}

// Without batching (tests) every primitive is drawn out as soon as it is gathered.
void EndPrimitive(BatchFlush flush) {
  if (!batching) flush();
}

// One float attribute of a vertex layout; attributes a layout leaves out take a constant.
struct Attribute {
  unsigned index;
  int count;
  size_t offset;
  GLenum type = GL_FLOAT;  // bytes are read as n / 255
};
struct Constant {
  unsigned index;
  float value[4];
};

// Draws out one gathered run with one GL call.
// Quads (the pictures) gather no indices: each four vertices are one quad.
template <typename Vertex, size_t A, size_t C>
void DrawRun(DrawBatch<PrimitiveRun, Vertex>& batch, const Attribute (&attributes)[A], const Constant (&constants)[C],
             bool quads) {
  const Scene::ShaderLocations* l = nullptr;
  if (!batch.Empty() && !TestDriver::DrawingSuppressed()) {
    RebindCurrentTarget();
    const PrimitiveRun& run = batch.RunState();
    Scene::LitVariant variant;
    variant.textured = run.texture != 0;
    variant.textureAlpha = run.textureAlpha;
    variant.blendMode = run.blendMode;
    variant.specular = run.useMaterial && run.material.power > 0.0f;
    l = Scene::BeginLitDraw(run.lit, variant);
  }
  if (!l) {
    batch.Drawn();
    return;
  }
  const PrimitiveRun& run = batch.RunState();
  bool fogToBlack = false;
  // The strength is in each vertex's tint; only the blend equation is set here.
  Scene::ApplyBlendState(run.blendMode, 255, fogToBlack);
  const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  glUniform4fv(l->world, 3, identity);
  if (run.useMaterial) {
    const PrimitiveMaterial& m = run.material;
    glUniform4f(l->matDiffuse, m.diffuse.r, m.diffuse.g, m.diffuse.b, 1.0f);
    glUniform4f(l->matAmbient, m.ambient.r, m.ambient.g, m.ambient.b, m.ambient.a);
    glUniform4f(l->matSpecular, m.specular.r, m.specular.g, m.specular.b, 1.0f);
    glUniform4f(l->matEmissive, m.emissive.r, m.emissive.g, m.emissive.b, m.emissive.a);
    glUniform1f(l->power, m.power);
  } else {
    glUniform4f(l->matDiffuse, 1, 1, 1, 1);
    glUniform4f(l->matAmbient, 0, 0, 0, 0);
    glUniform4f(l->matSpecular, 0, 0, 0, 0);
    glUniform4f(l->matEmissive, 0, 0, 0, 0);
    glUniform1f(l->power, 0);
  }
  if (run.texture) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, run.texture);
    glBindSampler(0, Scene::SamplerFor(run.filter, 3, 3));
  }
  const GrowingBuffer<Vertex>& vertices = batch.Vertices();
  const GrowingBuffer<uint32_t>& indices = batch.Indices();
  glBindVertexArray(Scene::PrimitiveVertexArray());
  glBindBuffer(GL_ARRAY_BUFFER, Scene::PrimitiveVertexBuffer());
  glBufferData(GL_ARRAY_BUFFER, vertices.Size() * sizeof(Vertex), vertices.Data(), GL_STREAM_DRAW);
  size_t indexCount = indices.Size();
  if (quads) {
    Scene::BindQuadIndices(vertices.Size() / 4);
    indexCount = vertices.Size() / 4 * 6;
  } else {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, Scene::PrimitiveIndexBuffer());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, indices.Size() * sizeof(uint32_t), indices.Data(), GL_STREAM_DRAW);
  }
  for (const Attribute& a : attributes) {
    glEnableVertexAttribArray(a.index);
    glVertexAttribPointer(a.index, a.count, a.type, a.type == GL_FLOAT ? GL_FALSE : GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<void*>(a.offset));
  }
  for (const Constant& c : constants) {
    glDisableVertexAttribArray(c.index);
    glVertexAttrib4fv(c.index, c.value);
  }
  for (unsigned a = Scene::ATTR_WEIGHTS0; a <= Scene::ATTR_BONES1; ++a) {
    glDisableVertexAttribArray(a);
    glVertexAttrib4f(a, 0, 0, 0, 0);
  }
  if (run.wire) glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  BeginProfiledDraw(TestDriver::DRAW_KIND_EFFECTS);
  glDrawElements(run.mode, static_cast<GLsizei>(indexCount), GL_UNSIGNED_INT, nullptr);
  EndProfiledDraw();
  CountGlDrawCall();
  if (run.wire) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glBindVertexArray(0);
  glBindSampler(0, 0);
  batch.Drawn();
}

// Attributes the primitives never use: no skinning.
#define NO_SKINNING                                                                        \
  {Scene::ATTR_WEIGHTS0, {0, 0, 0, 0}}, {Scene::ATTR_WEIGHTS1, {0, 0, 0, 0}},            \
      {Scene::ATTR_BONES0, {0, 0, 0, 0}}, {Scene::ATTR_BONES1, {0, 0, 0, 0}}

template <int I>
void DrawPictureRun() {
  static const Attribute attributes[] = {{Scene::ATTR_POSITION, 3, offsetof(PictureVertex, pos)},
                                         {Scene::ATTR_UV, 2, offsetof(PictureVertex, uv)},
                                         {Scene::ATTR_TINT, 4, offsetof(PictureVertex, tint), GL_UNSIGNED_BYTE}};
  // Pictures are unlit and white: the texture and the tint make their colour.
  static const Constant constants[] = {{Scene::ATTR_NORMAL, {0, 0, 0, 1}},
                                       {Scene::ATTR_DIFFUSE, {1, 1, 1, 1}},
                                       {Scene::ATTR_SPECULAR, {1, 1, 1, 1}}};
  DrawRun(pictures[I], attributes, constants, true);
  pendingPictures.known = false;
}

void DrawShapeRun() {
  static const Attribute attributes[] = {{Scene::ATTR_POSITION, 3, offsetof(ShapeVertex, pos)},
                                         {Scene::ATTR_NORMAL, 3, offsetof(ShapeVertex, normal)},
                                         {Scene::ATTR_DIFFUSE, 3, offsetof(ShapeVertex, diffuse)},
                                         {Scene::ATTR_SPECULAR, 3, offsetof(ShapeVertex, specular)},
                                         {Scene::ATTR_TINT, 4, offsetof(ShapeVertex, tint)}};
  static const Constant constants[] = {{Scene::ATTR_UV, {0, 0, 0, 1}}};
  DrawRun(shapes, attributes, constants, false);
}

// Sines and cosines of a capsule's longitudes and ring latitudes for one division count;
// the last count's table is kept, as runs of capsules mostly share it.
struct RingTable {
  int divisions = 0;
  float cosLon[4 * 65 + 1], sinLon[4 * 65 + 1];
  float cosLat[2 * 66], sinLat[2 * 66];
};
const RingTable& RingTableFor(int divisions, int slices, int half) {
  static RingTable t;
  if (t.divisions == divisions) return t;
  t.divisions = divisions;
  for (int s = 0; s <= slices; ++s) {
    float lon = 6.2831855f * s / slices;
    t.cosLon[s] = std::cos(lon);
    t.sinLon[s] = std::sin(lon);
  }
  // Rings from the pole below a (latitude -pi/2) to the pole above b.
  const float halfPi = 1.5707964f;
  for (int r = 0; r < 2 * (half + 1); ++r) {
    float lat = r <= half ? -halfPi + halfPi * r / half : halfPi * (r - half - 1) / half;
    t.cosLat[r] = std::cos(lat);
    t.sinLat[r] = std::sin(lat);
  }
  return t;
}

// A capsule from a to b (a sphere when they meet), as triangles with outward normals:
// rings of points from the pole below a to the pole above b.
void GatherCapsule(Vector3 a, Vector3 b, float radius, int divisions, uint32_t diffuseColour, uint32_t specularColour,
                   int filled) {
  Vector3 axis = Sub(b, a);
  Vector3 w = Normalize(axis);
  if (Dot(w, w) == 0.0f) w = {0, 1, 0};
  Vector3 helper = std::fabs(w.y) < 0.9f ? Vector3{0, 1, 0} : Vector3{1, 0, 0};
  Vector3 u = Normalize(Cross(helper, w));
  Vector3 v = Cross(w, u);
  int d = divisions < 1 ? 1 : (divisions > 64 ? 64 : divisions);
  int slices = 4 * (d + 1) < 8 ? 8 : 4 * (d + 1);
  int half = d + 1 < 3 ? 3 : d + 1;  // latitude steps per hemisphere
  const int rings = 2 * (half + 1);
  const int perRing = slices + 1;  // the seam's point is made twice, as the last turn gives it
  Scene::BlendTint bt = Scene::CurrentBlendTint();
  auto room = shapes.Append(ShapeRun(true, filled == 0, GL_TRIANGLES, bt), size_t(rings) * perRing,
                            size_t(rings - 1) * slices * 6, OrderFreeKindOf(bt.mode));
  Rgb dif = Unpack(diffuseColour), spc = Unpack(specularColour);
  Tint tint = TintOf(bt);
  const RingTable& t = RingTableFor(d, slices, half);
  ShapeVertex* out = room.vertices;
  for (int r = 0; r < rings; ++r) {
    Vector3 centre = r <= half ? a : b;
    float cl = t.cosLat[r], sl = t.sinLat[r];
    const float* cosLon = t.cosLon;
    const float* sinLon = t.sinLon;
    for (int s = 0; s <= slices; ++s) {
      Vector3 normal = Add(Add(Scale(u, cl * cosLon[s]), Scale(v, cl * sinLon[s])), Scale(w, sl));
      SetShapeVertex(*out++, Add(centre, Scale(normal, radius)), normal, dif, spc, tint);
    }
  }
  uint32_t* index = room.indices;
  for (int r = 0; r + 1 < rings; ++r) {
    for (int s = 0; s < slices; ++s) {
      uint32_t p00 = room.firstVertex + uint32_t(r * perRing + s), p01 = p00 + 1;
      uint32_t p10 = p00 + uint32_t(perRing), p11 = p10 + 1;
      *index++ = p00, *index++ = p10, *index++ = p11;
      *index++ = p00, *index++ = p11, *index++ = p01;
    }
  }
  EndPrimitive(DrawShapeRun);
}

// The blend and tint last read with their vertex tint, kept while the source's count of
// changes stays (a source that keeps none is read every time).
struct SeenBlendTint {
  const uint64_t* counter = nullptr;
  uint64_t count = 0;
  Scene::BlendTint blendTint;
  uint8_t tint[4] = {};  // as the vertices carry it
};

uint8_t Byte255(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }
SeenBlendTint seenBlendTint;

// Reads the blend and tint anew (kept out of the billboards' common path).
[[gnu::noinline]] void ReadPictureTint(const uint64_t* counter) {
  SeenBlendTint& seen = seenBlendTint;
  {
    seen.blendTint = Scene::CurrentBlendTint();
    // As TintOf: without blending the strength does not apply.
    const Scene::BlendTint& bt = seen.blendTint;
    const bool blends = bt.mode >= 1 && bt.mode <= 3;
    seen.tint[0] = Byte255(bt.r);
    seen.tint[1] = Byte255(bt.g);
    seen.tint[2] = Byte255(bt.b);
    seen.tint[3] = blends ? Byte255(bt.param) : 255;
    seen.counter = counter;
    seen.count = counter ? *counter : 0;
  }
}

[[gnu::always_inline]] inline const SeenBlendTint& CurrentPictureTint() {
  const SeenBlendTint& seen = seenBlendTint;
  const uint64_t* counter = Scene::blendTintChanges;
  if (!counter || counter != seen.counter || *counter != seen.count) ReadPictureTint(counter);
  return seen;
}

// The picture batch for a quad in `state` of the given kind: the one holding a run the quad
// continues; for an order-free quad a free one, or else the one left longest, drawn out.
int PictureBatchFor(const PrimitiveRun& state, int kind) {
  int free = -1, oldest = -1;
  for (int i = 0; i < PICTURE_BATCHES; ++i) {
    const PictureBatch& batch = pictures[i];
    if (batch.Empty()) {
      if (free < 0) free = i;
    } else if (batch.RunKind() == kind && batch.RunState() == state) {
      return i;
    } else if (oldest < 0 || pictureBatchUse[i] < pictureBatchUse[oldest]) {
      oldest = i;
    }
  }
  if (kind == ORDER_MATTERS) return 0;
  if (free >= 0) return free;
  pictureFlush[oldest]();
  return oldest;
}

// Room for a quad that starts a run of pictures (or goes on with one the quad cannot simply
// continue), with the run's camera axes found.
[[gnu::noinline]] PictureVertex* StartPictureQuad(unsigned texture, bool alpha, const Scene::BlendTint& bt) {
  PendingPictures& run = pendingPictures;
  PrimitiveRun state;
  state.texture = texture;
  state.textureAlpha = alpha;
  state.filter = bt.filter;
  state.blendMode = bt.mode;
  const int kind = OrderFreeKindOf(state.blendMode);
  const int batch = PictureBatchFor(state, kind);
  PictureVertex* out = pictures[batch].Append(state, 4, 0, kind).vertices;
  pictureBatchUse[batch] = ++pictureBatchClock;
  run.batch = batch;
  run.known = true;
  run.texture = texture;
  run.textureAlpha = alpha;
  run.filter = bt.filter;
  run.blendMode = bt.mode;
  return out;
}

// The camera of the current target, as the next run will be drawn with it: its axes and
// the clip rows.
[[gnu::noinline]] void FindPictureCamera(PendingPictures& run) {
  Scene::SyncCameraWithDrawTarget();
  const Matrix4x4& view = Scene::ViewMatrix();
  run.right = Lanes{view.m[0][0], view.m[1][0], view.m[2][0], 0};
  run.up = Lanes{view.m[0][1], view.m[1][1], view.m[2][1], 0};
  const Matrix4x4& vp = Scene::ViewProjectionMatrix();
  for (int j = 0; j < 4; ++j) run.clip[j] = Lanes{vp.m[j][0], vp.m[j][1], vp.m[j][2], vp.m[j][3]};
}

Lanes Abs(Lanes a) { return a < 0 ? -a : a; }

// Whether a quad lies wholly outside the view: its four corners all beyond one of the six
// clip planes, by more than rounding could account for, so that the GL would clip it away
// whole. Most sparkles of a busy fight are behind the camera or off to a side.
bool QuadOutsideView(const Lanes corners[4], const PendingPictures& run) {
  constexpr float kMargin = 1e-5f;  // of the sums' magnitudes; float rounding is far below it
  int outside = 0x3F;
  for (int i = 0; i < 4; ++i) {
    const Lanes& p = corners[i];
    const Lanes c = run.clip[0] * p[0] + run.clip[1] * p[1] + run.clip[2] * p[2] + run.clip[3];
    const Lanes m = (Abs(run.clip[0]) * std::fabs(p[0]) + Abs(run.clip[1]) * std::fabs(p[1]) +
                     Abs(run.clip[2]) * std::fabs(p[2]) + Abs(run.clip[3])) *
                    kMargin;
    const float w = c[3], mw = m[3];
    const int beyond = (c[0] < -w - m[0] - mw) | (c[0] > w + m[0] + mw) << 1 | (c[1] < -w - m[1] - mw) << 2 |
                       (c[1] > w + m[1] + mw) << 3 | (c[2] < -w - m[2] - mw) << 4 | (c[2] > w + m[2] + mw) << 5;
    outside &= beyond;
    if (outside == 0) return false;
  }
  return true;
}

// A camera-facing quad: corners at (right, up) offsets from position, showing the picture
// corners u, v. A quad that leaves no mark (drawn at strength 0 in a blend mode, or wholly
// outside the view) is not sent.
[[gnu::always_inline]] inline void GatherPictureQuad(Vector3 position, const float offsets[4][2], const float u[4],
                                                     const float v[4], unsigned texture, int transparent) {
  const SeenBlendTint& seen = CurrentPictureTint();
  // The strength is 0 only in a blend mode (without blending the tint's alpha is 255), and
  // there a fragment at strength 0 changes nothing.
  if (seen.tint[3] == 0) return;
  const Scene::BlendTint& bt = seen.blendTint;
  PendingPictures& run = pendingPictures;
  if (!run.known) FindPictureCamera(run);
  // x, y and z side by side: each lane is summed as position + (right x ox + up x oy).
  const Lanes right = run.right;
  const Lanes up = run.up;
  const Lanes at = {position.x, position.y, position.z, 0};
  Lanes corners[4];
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) corners[i] = at + (right * offsets[i][0] + up * offsets[i][1]);
  if (QuadOutsideView(corners, run)) return;
  const bool alpha = transparent != 0;
  PictureVertex* out;
  if (run.known && run.texture == texture && run.textureAlpha == alpha && run.filter == bt.filter &&
      run.blendMode == bt.mode && pictures[run.batch].HasRoom(4)) {
    out = pictures[run.batch].Continue(4).vertices;
  } else {
    out = StartPictureQuad(texture, alpha, bt);
  }
  uint32_t tint;
  std::memcpy(&tint, seen.tint, sizeof(tint));
  // A vertex is written as four floats (position and u), then v and the tint together.
  static_assert(offsetof(PictureVertex, uv) == 3 * sizeof(float) && offsetof(PictureVertex, tint) == 5 * sizeof(float) &&
                sizeof(PictureVertex) == 6 * sizeof(float));
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) {
    Lanes p = corners[i];
    p[3] = u[i];
    char* vertex = reinterpret_cast<char*>(&out[i]);
    std::memcpy(vertex, &p, sizeof(p));
    std::memcpy(vertex + sizeof(p), &v[i], sizeof(float));
    std::memcpy(vertex + sizeof(p) + sizeof(float), &tint, sizeof(tint));
  }
  EndPrimitive(pictureFlush[run.batch]);
}

const float kWholePicture[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// A picture as the billboards show it: its texture and the texture coordinates of its
// corners. Runs of billboards show one picture again and again: the last one looked up is
// kept while the image source, the scene and the kit's images stay as they were.
struct PictureLook {
  ObjectHandle image = -1;
  uint64_t sourceChanges = 0;
  uint64_t imageReleases = 0;
  Scene::ImageTexture tex;
  float u[4], v[4];
};

PictureLook lastLook;

// Looks the picture up anew (kept out of the billboards' common path).
[[gnu::noinline]] const PictureLook* LookUpPictureAnew(ObjectHandle image, uint64_t sources, uint64_t releases) {
  PictureLook& last = lastLook;
  Scene::ImageTexture tex;
  if (!Scene::LookupImageTexture(image, tex) || !Scene::LitProgramReady()) return nullptr;
  last.image = image;
  last.sourceChanges = sources;
  last.imageReleases = releases;
  last.tex = tex;
  for (int i = 0; i < 4; ++i) {
    float pu = kWholePicture[i][0], pv = kWholePicture[i][1];
    last.u[i] = tex.u0 + pu * (tex.u1 - tex.u0);
    last.v[i] = tex.flippedRows ? tex.v1 - pv * (tex.v1 - tex.v0) : tex.v0 + pv * (tex.v1 - tex.v0);
  }
  return &last;
}

[[gnu::always_inline]] inline const PictureLook* LookUpPicture(ObjectHandle image) {
  const PictureLook& last = lastLook;
  const uint64_t sources = Scene::ImageTextureSourceChanges();
  const uint64_t releases = ImageReleaseCount();
  // An answer kept was given while the scene ran, and the scene has not ended since.
  if (image == last.image && sources == last.sourceChanges && releases == last.imageReleases && image != -1) {
    return &last;
  }
  return LookUpPictureAnew(image, sources, releases);
}

}  // namespace

namespace Scene {
void SetPrimitiveBatching(bool on) {
  FlushGraphicsBatch();
  batching = on;
}
}  // namespace Scene

int DrawBillboard(Vector3 position, float centreX, float centreY, float size, float angle, ObjectHandle image,
                  int transparent) {
  const PictureLook* look = LookUpPicture(image);
  if (!look) return -1;
  const Scene::ImageTexture& tex = look->tex;
  float width = size;
  float height = tex.width > 0 ? size * float(tex.height) / float(tex.width) : size;
  // The corners take one of two x and one of two y offsets each.
  const float dx[2] = {(0 - centreX) * width, (1 - centreX) * width};
  const float dy[2] = {(centreY - 0) * height, (centreY - 1) * height};
  float offsets[4][2];
  if (angle == 0.0f) {
    // Most sparkles are not turned.
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
      offsets[i][0] = dx[kWholePicture[i][0] != 0];
      offsets[i][1] = dy[kWholePicture[i][1] != 0];
    }
  } else {
    // The turn only places the picture's corners: single precision is close enough.
    const float s = std::sin(angle), c = std::cos(angle);
    const float dxc[2] = {dx[0] * c, dx[1] * c}, dxs[2] = {-dx[0] * s, -dx[1] * s};
    const float dyc[2] = {dy[0] * c, dy[1] * c}, dys[2] = {dy[0] * s, dy[1] * s};
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
      const int x = kWholePicture[i][0] != 0, y = kWholePicture[i][1] != 0;
      // A positive angle turns the picture clockwise on the screen.
      offsets[i][0] = dxc[x] + dys[y];
      offsets[i][1] = dxs[x] + dyc[y];
    }
  }
  GatherPictureQuad(position, offsets, look->u, look->v, tex.texture, transparent);
  return 0;
}

int DrawBillboardQuad(Vector3 position, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                      ObjectHandle image, int transparent) {
  const PictureLook* look = LookUpPicture(image);
  if (!look) return -1;
  const float offsets[4][2] = {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}};
  GatherPictureQuad(position, offsets, look->u, look->v, look->tex.texture, transparent);
  return 0;
}

int DrawSphere(Vector3 centre, float radius, int divisions, uint32_t diffuseColour, uint32_t specularColour,
               int filled) {
  if (!Scene::LitProgramReady()) return -1;
  GatherCapsule(centre, centre, radius, divisions, diffuseColour, specularColour, filled);
  return 0;
}

int DrawCapsule(Vector3 a, Vector3 b, float radius, int divisions, uint32_t diffuseColour, uint32_t specularColour,
                int filled) {
  if (!Scene::LitProgramReady()) return -1;
  GatherCapsule(a, b, radius, divisions, diffuseColour, specularColour, filled);
  return 0;
}

int DrawTriangleInSpace(Vector3 a, Vector3 b, Vector3 c, uint32_t colour, int filled) {
  if (!Scene::LitProgramReady()) return -1;
  Rgb col = Unpack(colour);
  Vector3 n = Normalize(Cross(Sub(b, a), Sub(c, a)));
  Scene::BlendTint bt = Scene::CurrentBlendTint();
  Tint tint = TintOf(bt);
  // Filled: one triangle; otherwise its three edges as lines.
  auto room = shapes.Append(ShapeRun(false, false, filled ? GL_TRIANGLES : GL_LINES, bt), 3, filled ? 3 : 6,
                            OrderFreeKindOf(bt.mode));
  SetShapeVertex(room.vertices[0], a, n, col, col, tint);
  SetShapeVertex(room.vertices[1], b, n, col, col, tint);
  SetShapeVertex(room.vertices[2], c, n, col, col, tint);
  const uint32_t filledOrder[3] = {0, 1, 2}, edgeOrder[6] = {0, 1, 1, 2, 2, 0};
  const uint32_t* order = filled ? filledOrder : edgeOrder;
  for (int i = 0; i < (filled ? 3 : 6); ++i) room.indices[i] = room.firstVertex + order[i];
  EndPrimitive(DrawShapeRun);
  return 0;
}

}  // namespace Kit
