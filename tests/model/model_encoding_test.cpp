// The packed data areas of model files: every encoding the writer can produce decodes to
// the values it was given.
#include <cmath>

#include "model/model_reader.h"
#include "tests/model/model_fixture.h"

using namespace model_test;
using namespace ModelWriter;

namespace {

// One frame with three positions carrying two weights each, one mesh, one list.
Description SkinnedTriangle() {
  // The two skin bones target frames 1 and 2, the frame carries two normals, and one mesh has one
  // triangle list; the encoding tests below rewrite only the flags and codes on this base.
  Description d;
  Frame f;
  f.name = "f";
  f.maxWeights = 2;
  // Positions 0 and 2 have two weights that sum to 1, and position 1 has a single full weight on
  // bone 1, so each test sees both a full two-entry list and a list that ends early.
  f.positions = {{0, 0, 0, {{0, 0.6f}, {1, 0.4f}}}, {2, 0, 0, {{1, 1.0f}}}, {0, 3, 1, {{0, 0.2f}, {1, 0.8f}}}};
  // The test later checks normals[0].normal.z and normals[1].normal.y against 1; those are the
  // first vectors of these two triples, {0,0,1} and {0,1,0}.
  f.normals = {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}};
  f.usesBones = {0, 1};
  d.frames.push_back(f);
  Frame b0, b1;
  b0.name = "b0", b0.parent = 0;
  b1.name = "b1", b1.parent = 0;
  d.frames.push_back(b0);
  d.frames.push_back(b1);
  d.skinBones = {SkinBone{}, SkinBone{}};
  d.skinBones[0].frame = 1;
  d.skinBones[1].frame = 2;
  Mesh m;
  // Every attribute differs per vertex: position v, normal v%2 (0,1,0), u 0.25v (0, 0.25, 0.5) and
  // red 10+v; vertex 1 alone is out of the outline. A shared, dropped or collapsed field therefore
  // shows up in MeshEncoding.
  for (uint32_t v = 0; v < 3; ++v) {
    Vertex vx;
    vx.position = v;
    vx.normal = v % 2;
    vx.uv = {0.25f * v, 0.5f};
    vx.diffuse[0] = static_cast<uint8_t>(10 + v);
    vx.outline = v != 1;
    m.vertices.push_back(vx);
  }
  TriangleList l;
  l.vertexType = 1;
  l.usedBones = {0, 1};
  // The map and indices are the identity 0,1,2, so MeshEncoding can tell a collapsed map or index,
  // which reads all zero, from an intact one.
  l.map = {0, 1, 2};
  l.indices = {0, 1, 2};
  m.lists.push_back(l);
  d.meshes.push_back(m);
  d.materials.push_back(Material{});
  return d;
}

// One row of the frame table: the flags copied onto frame 0, plus the normal tolerance, which
// widens as the code narrows (1e-6 for code 3, 1e-4 for code 2, 1e-2 for code 1).
struct FrameCase {
  const char* name;
  bool compress, wideBones, wideWeights, tangents;
  int normalCode;
  float tolerance;
};

class FrameEncoding : public ModelTest, public ::testing::WithParamInterface<FrameCase> {};

// Whatever the layout on disk, the decoded positions must match within 1e-3, bone ids must match
// exactly and weights within 0.005; the position unit must stay 28 in every case.
TEST_P(FrameEncoding, PositionsWeightsAndNormalsDecode) {
  const FrameCase& c = GetParam();
  Description d = SkinnedTriangle();
  Frame& f = d.frames[0];
  f.compressPositions = c.compress;
  f.wideBones = c.wideBones;
  f.wideWeights = c.wideWeights;
  f.tangents = c.tangents;
  f.normalCode = c.normalCode;
  Kit::ObjectHandle h = Kit::LoadModelFile(WriteModel("m.mv1", d).c_str());
  // A negative handle means the load failed; Log() attaches the kit's log file to the failure
  // message.
  ASSERT_GE(h, 0) << Log();
  const Kit::BaseFrame& bf = BaseOf(h)->frames[0];
  ASSERT_EQ(bf.positionCount, 3);
  EXPECT_EQ(bf.positionUnit, 28);
  for (int i = 0; i < 3; ++i) {
    const Kit::FramePosition* p = bf.Position(i);
    EXPECT_NEAR(p->x, f.positions[i].x, 1e-3) << i;
    EXPECT_NEAR(p->y, f.positions[i].y, 1e-3) << i;
    EXPECT_NEAR(p->z, f.positions[i].z, 1e-3) << i;
    const Kit::BoneWeight* w = p->Weights();
    float sum = 0;
    for (size_t k = 0; k < f.positions[i].weights.size(); ++k) {
      EXPECT_EQ(w[k].bone, f.positions[i].weights[k].bone);
      EXPECT_NEAR(w[k].weight, f.positions[i].weights[k].weight, 0.005f);
      sum += w[k].weight;
    }
    // A lone weight must be followed by an end entry with bone -1. Two weights must sum to exactly
    // 1 under float equality, which is stricter than the 0.005 allowed per weight.
    if (f.positions[i].weights.size() == 1) EXPECT_EQ(w[1].bone, -1);
    else EXPECT_FLOAT_EQ(sum, 1.0f) << "the last weight takes up what the rounding lost";
  }
  // Of the frame flags, only the tangents bit is compared. Normals are checked by their single
  // unit component, at the case's tolerance.
  EXPECT_EQ((bf.flags & Kit::FRAME_FLAG_TANGENTS) != 0, c.tangents);
  EXPECT_NEAR(bf.normals[0].normal.z, 1.0f, c.tolerance);
  EXPECT_NEAR(bf.normals[1].normal.y, 1.0f, c.tolerance);
}

// The name lambda turns each row's name into the test suffix, e.g.
// Encodings/FrameEncoding.PositionsWeightsAndNormalsDecode/s8normals.
INSTANTIATE_TEST_SUITE_P(
    Encodings, FrameEncoding,
    ::testing::Values(FrameCase{"plain", false, false, false, false, 3, 1e-6f},
                      FrameCase{"compressed", true, false, false, false, 3, 1e-6f},
                      FrameCase{"wide", false, true, true, false, 3, 1e-6f},
                      FrameCase{"s8normals", false, false, true, false, 1, 1e-2f},
                      FrameCase{"s16normals", true, true, false, false, 2, 1e-4f},
                      FrameCase{"tangents", false, false, false, true, 3, 1e-6f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModelTest, CompressedPositionsUseSixtyThousandSteps) {
  // 60000 lands exactly on min + size; 65535 lies beyond it.
  Description d = SkinnedTriangle();
  d.frames[0].compressPositions = true;
  std::vector<uint8_t> image = WriteModelImage(d);
  // The header gives the frame record's offset, and the u32 at 0xC4 in that record is read as the
  // offset of the packed position data.
  uint32_t frame = ReadU32(image, HEADER_FIRST_FRAME);
  uint32_t data = ReadU32(image, frame + 0xC4);
  // The head is {min x, size x, min y, size y, min z, size z}; x of position 1 is max.
  float minX, sizeX;
  std::memcpy(&minX, &image[data], 4);
  std::memcpy(&sizeX, &image[data + 4], 4);
  uint16_t u;
  // Skipping the 24-byte head of six floats, offset 6 past it holds x of position 1, the largest x
  // (2), which the writer stores as 60000.
  std::memcpy(&u, &image[data + 24 + 6], 2);
  EXPECT_EQ(u, 60000);
  uint16_t beyond = 65535;
  std::memcpy(&image[data + 24 + 6], &beyond, 2);
  // PackModelImage wraps the edited bytes back into a file before the reload.
  Kit::ObjectHandle h = Kit::LoadModelFile(Write("m.mv1", PackModelImage(image)).c_str());
  ASSERT_GE(h, 0) << Log();
  const Kit::BaseFrame& bf = BaseOf(h)->frames[0];
  EXPECT_EQ(bf.Position(0)->x, minX);
  EXPECT_GT(bf.Position(1)->x, minX + sizeX);
  // The decoder divides by 60000 and does not clamp. With min 0 and size 2, raw 65535 gives
  // 65535*2/60000 = 2.1845, past min + size = 2.
  EXPECT_FLOAT_EQ(bf.Position(1)->x, 65535.0f * sizeX / 60000.0f + minX);
}

// wideWeights is set, so the three list shapes are read with wide weights: a pair whose last entry
// is raised to fill 1, a lone 0.5 that is not raised, and an empty list read as a bare end entry.
TEST_F(ModelTest, WeightListsEndAndTopUpAsStored) {
  Description d = SkinnedTriangle();
  d.frames[0].positions[0].weights = {{0, 0.3f}, {1, 0.3f}};  // topped up to 0.3 / 0.7
  d.frames[0].positions[1].weights = {{1, 0.5f}};             // one weight below 1 stays
  d.frames[0].positions[2].weights = {};                      // end marker first
  d.frames[0].wideWeights = true;
  Kit::ObjectHandle h = Kit::LoadModelFile(WriteModel("m.mv1", d).c_str());
  ASSERT_GE(h, 0) << Log();
  const Kit::BaseFrame& bf = BaseOf(h)->frames[0];
  EXPECT_NEAR(bf.Position(0)->Weights()[0].weight, 0.3f, 1e-4);
  EXPECT_NEAR(bf.Position(0)->Weights()[1].weight, 0.7f, 1e-4);
  EXPECT_NEAR(bf.Position(1)->Weights()[0].weight, 0.5f, 1e-4);
  EXPECT_EQ(bf.Position(2)->Weights()[0].bone, -1);
  EXPECT_EQ(bf.Position(2)->Weights()[0].weight, 0.0f);
}

// One row of the mesh table. Index code 0 expects every position and normal index to read 0;
// shared colour expects every vertex to read vertex 0's red, 10; map code 3 and index code 2
// expect all-zero entries.
struct MeshCase {
  const char* name;
  int positionCode, normalCode;
  bool shared, compressUv, outline;
  int mapCode, indexCode;
};

class MeshEncoding : public ModelTest, public ::testing::WithParamInterface<MeshCase> {};

// Each row must decode the same three vertices, with the vertex unit fixed at 28 and the UVs
// within 1e-4 whether or not they were compressed.
TEST_P(MeshEncoding, VerticesMapsAndIndicesDecode) {
  const MeshCase& c = GetParam();
  Description d = SkinnedTriangle();
  Mesh& m = d.meshes[0];
  m.positionIndexCode = c.positionCode;
  m.normalIndexCode = c.normalCode;
  m.sharedColour = c.shared;
  m.compressUv = c.compressUv;
  m.outlineBits = c.outline;
  m.lists[0].mapCode = c.mapCode;
  m.lists[0].indexCode = c.indexCode;
  Kit::ObjectHandle h = Kit::LoadModelFile(WriteModel("m.mv1", d).c_str());
  ASSERT_GE(h, 0) << Log();
  const Kit::BaseMesh& bm = BaseOf(h)->meshes[0];
  ASSERT_EQ(bm.vertexCount, 3);
  EXPECT_EQ(bm.vertexUnit, 28);
  for (int v = 0; v < 3; ++v) {
    const Kit::MeshVertex* mv = bm.Vertex(v);
    EXPECT_EQ(mv->positionIndex, c.positionCode ? static_cast<uint32_t>(v) : 0u);
    EXPECT_EQ(mv->normalIndex, c.normalCode ? static_cast<uint32_t>(v % 2) : 0u);
    EXPECT_EQ(mv->diffuse[0], c.shared ? 10 : 10 + v);
    EXPECT_NEAR(mv->Uv()[0], 0.25f * v, 1e-4);
    EXPECT_NEAR(mv->Uv()[1], 0.5f, 1e-4);
    // With outline bits, vertices 0 and 2 read 1 and vertex 1 reads 0; without them every vertex
    // reads 0.
    float outline = c.outline ? (v != 1 ? 1.0f : 0.0f) : 0.0f;
    EXPECT_EQ(mv->outlineFactor, outline);
  }
  const Kit::BaseTriangleList& l = BaseOf(h)->triangleLists[0];
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(l.vertexIndexMap[k], c.mapCode == 3 ? 0u : static_cast<uint32_t>(k));
    EXPECT_EQ(l.indices[k], c.indexCode == 2 ? 0 : k);
  }
  // Vertex 1 is out of the outline, so the triangle enters the outline list only when
  // every corner collapsed onto vertex 0.
  bool collapsed = c.mapCode == 3 || c.indexCode == 2;
  // For example, "omitted" (outline on, map code 3) expects 3 outline indices, while "narrow"
  // (outline on, intact map) expects 0.
  EXPECT_EQ(l.outlineIndexCount, c.outline && collapsed ? 3 : 0);
}

INSTANTIATE_TEST_SUITE_P(Encodings, MeshEncoding,
                         ::testing::Values(MeshCase{"wide", 3, 3, false, false, false, 2, 1},
                                           MeshCase{"narrow", 1, 1, false, true, true, 0, 0},
                                           MeshCase{"shorts", 2, 2, true, true, false, 1, 1},
                                           MeshCase{"omitted", 0, 0, true, false, true, 3, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// Key sets: each case writes one key set on frame 0 and checks the decoded times/values.
struct KeyCase {
  // Each row's setup fills the KeySet, and the rest are the expected decoded key count, time kind
  // and times or values.
  const char* name;
  void (*setup)(KeySet&);
  int keyCount;
  int timeKind;
  float startTime, step;
  std::vector<float> times;
  std::vector<float> values;
};

class KeyEncoding : public ModelTest, public ::testing::WithParamInterface<KeyCase> {};

// One anim set (total time 10) holds one track on frame 1 with one key set, so the loaded base
// must hold exactly one key set.
TEST_P(KeyEncoding, KeysDecode) {
  const KeyCase& c = GetParam();
  Description d = SkinnedTriangle();
  AnimSet s;
  s.name = "a";
  s.totalTime = 10;
  Track t;
  t.frame = 1;
  KeySet k;
  c.setup(k);
  t.keySets.push_back(k);
  s.tracks.push_back(t);
  d.animSets.push_back(s);
  Kit::ObjectHandle h = Kit::LoadModelFile(WriteModel("m.mv1", d).c_str());
  ASSERT_GE(h, 0) << Log();
  Kit::ModelBase* b = BaseOf(h);
  ASSERT_EQ(b->keySetCount, 1);
  const Kit::AnimKeySet& ks = b->keySets[0];
  EXPECT_EQ(ks.keyCount, c.keyCount);
  EXPECT_EQ(ks.timeKind, c.timeKind);
  // Time kind 0 is checked by its exact start and step; any other kind is checked entry by entry
  // through the time table.
  if (c.timeKind == 0) {
    EXPECT_EQ(ks.startTime, c.startTime);
    EXPECT_EQ(ks.step, c.step);
  } else {
    for (size_t i = 0; i < c.times.size(); ++i) EXPECT_FLOAT_EQ(ks.timeTable[i], c.times[i]) << i;
  }
  // Values are compared as one flat array, keyCount times the floats per key: 2×3 in timeTable,
  // 1×3 in fixedStep, 2×4 in quaternions.
  for (size_t i = 0; i < c.values.size(); ++i) EXPECT_FLOAT_EQ(ks.keys[i], c.values[i]) << i;
  // The track table names the track for frame 1 only.
  EXPECT_EQ(b->trackTable[1], &b->tracks[0]);
  EXPECT_EQ(b->trackTable[0], nullptr);
  EXPECT_EQ(b->trackTable[2], nullptr);
  EXPECT_EQ(b->tracks[0].frame, &b->frames[1]);
  // The decoded pointers must link a track to its frame and an anim set to its first track.
  EXPECT_EQ(b->animSets[0].tracks, &b->tracks[0]);
}

// startOmitted expects a start of 0 despite startTime 9. compressedTimes turns raw 0,10,25 into
// 0,1,2.5 (×0.1). compressedValuesWithOffset uses the header from the second KeyScaleHeader row,
// so raw×2−10 turns 0,5 into −10,0.
INSTANTIATE_TEST_SUITE_P(
    Encodings, KeyEncoding,
    ::testing::Values(
        KeyCase{"timeTable", [](KeySet& k) { k.times = {0, 2.5f}; k.values = {1, 2, 3, 4, 5, 6}; }, 2, 1, 0, 0,
                {0, 2.5f}, {1, 2, 3, 4, 5, 6}},
        KeyCase{"fixedStep", [](KeySet& k) { k.startTime = 1.5f; k.step = 0.5f; k.values = {1, 2, 3}; k.countWidth = 1; },
                1, 0, 1.5f, 0.5f, {}, {1, 2, 3}},
        KeyCase{"fixedStepShorts",
                [](KeySet& k) { k.startTime = 3; k.step = 2; k.startAsU16 = true; k.stepAsU16 = true; k.countWidth = 2;
                                k.values = {1, 2, 3, 4, 5, 6}; },
                2, 0, 3, 2, {}, {1, 2, 3, 4, 5, 6}},
        KeyCase{"startOmitted", [](KeySet& k) { k.startTime = 9; k.startOmitted = true; k.step = 4; k.values = {7, 8, 9}; },
                1, 0, 0, 4, {}, {7, 8, 9}},
        KeyCase{"compressedTimes",
                [](KeySet& k) { k.compressTimes = true; k.timeHeader[0] = 0x80; k.timeHeader[1] = 0x91;
                                k.rawTimes = {0, 10, 25}; k.values = {0, 0, 0, 1, 1, 1, 2, 2, 2}; },
                3, 1, 0, 0, {0.0f, 1.0f, 2.5f}, {0, 0, 0, 1, 1, 1, 2, 2, 2}},
        KeyCase{"compressedValuesWithOffset",
                [](KeySet& k) { k.keyType = 5; k.target = 11; k.times = {0, 1}; k.compressValues = true;
                                k.valueHeader[0] = 0x41; k.valueHeader[1] = 0x02; k.rawValues = {0, 5}; },
                2, 1, 0, 0, {0, 1}, {-10.0f, 0.0f}},
        KeyCase{"anglesAroundZero",
                [](KeySet& k) { k.target = 0; k.times = {0}; k.compressValues = true; k.angleMode = 0x200;
                                // Mode 0x200 maps raw 0..65535 onto −π..π: raw×2π/65535 − π, so 0
                                // gives −π and 65535 gives π.
                                k.rawValues = {0, 65535, 32768}; },
                1, 1, 0, 0, {0}, {-3.1415927f, 3.1415927f, 32768.0f * 6.2831855f / 65535.0f - 3.1415927f}},
        KeyCase{"anglesFromZero",
                [](KeySet& k) { k.target = 0; k.times = {0}; k.compressValues = true; k.angleMode = 0x400;
                                // Mode 0x400 maps raw onto 0..2π: raw 1 gives 2π/65535.
                                k.rawValues = {0, 65535, 1}; },
                1, 1, 0, 0, {0}, {0.0f, 6.2831855f, 6.2831855f / 65535.0f}},
        KeyCase{"singleCompressedKeepsItsHeader",
                [](KeySet& k) { k.single = true; k.keyType = 5; k.target = 12; k.compressValues = true;
                                // A single key is still scaled by its header: raw 7 decodes to
                                // 1.4. It reads as time kind 0 with step 1.
                                k.valueHeader[0] = 0x80; k.valueHeader[1] = 0x92; k.rawValues = {7}; },
                1, 0, 0, 1, {}, {1.4f}},
        KeyCase{"quaternions", [](KeySet& k) { k.keyType = 7; k.target = 0; k.times = {0, 1};
                                             k.values = {0, 0, 0, 1, 0, 0.5f, 0, 0.5f}; },
                2, 1, 0, 0, {0, 1}, {0, 0, 0, 1, 0, 0.5f, 0, 0.5f}}),
    [](const auto& info) { return std::string(info.param.name); });

// DecodeKeyScaleHeader writes the scale and offset through its two pointers; each row is compared
// separately, and a failure prints both header bytes.
TEST(KeyScaleHeader, BitsGiveSignedPowerOffsetAndDigitScale) {
  struct Case {
    uint8_t b0, b1;
    float scale, offset;
  } cases[] = {
      {0x80, 0x91, 0.1f, 0.0f},      // offset off; 1 x 10^-1
      {0x41, 0x02, 2.0f, -10.0f},    // -10^1; 2 x 10^0
      {0x22, 0x3F, 15000.0f, 0.01f}, // +10^-2; 15 x 10^3
      {0x00, 0xF0, 0.0f, 1.0f},      // digit 0 gives scale 0
  };
  for (const Case& c : cases) {
    float s, o;
    Kit::DecodeKeyScaleHeader(c.b0, c.b1, &s, &o);
    EXPECT_FLOAT_EQ(s, c.scale) << int(c.b0) << "," << int(c.b1);
    EXPECT_FLOAT_EQ(o, c.offset) << int(c.b0) << "," << int(c.b1);
  }
}

TEST(DirtyBitRange, RangeSpanningWordsSetsEveryBitOnce) {
  uint32_t fill[3] = {0xFFFFFFFF, 0, 0};
  Kit::DirtyBitRange r;
  // Start 33, count 40 covers bits 33..72, which spans words 1 and 2, so the call returns 2 and
  // checkMask is bit 33 mod 32 = 1, i.e. 2.
  EXPECT_EQ(Kit::SetupDirtyBitRange(r, fill, 33, 40), 2);
  EXPECT_EQ(r.word, 1);
  EXPECT_EQ(r.checkMask, 2u);
  EXPECT_EQ(r.wordCount, 2);
  // fill[0] began as all ones but loses bit 0, so the range words are overwritten, not ORed. The
  // 31 bits here plus the 9 in fill[1] make up the 40.
  EXPECT_EQ(fill[0], 0xFFFFFFFEu);  // bits 33..63 of the range's first word
  EXPECT_EQ(fill[1], 0x1FFu);       // bits 64..72
  Kit::DirtyBitRange q;
  // With a null fill, a one-bit range at 5 needs one word, sets mask 1<<5 and keeps no fill
  // pointer.
  EXPECT_EQ(Kit::SetupDirtyBitRange(q, nullptr, 5, 1), 1);
  EXPECT_EQ(q.checkMask, 1u << 5);
  EXPECT_EQ(q.fillWords, nullptr);
}

}  // namespace
