// Attaching animations, the play time, the key-index search and the key evaluation,
// checked against values worked out here from the key data.
#include <cmath>

#include "model/animation.h"
#include "model/frame_update.h"
#include "model/model_settings.h"
#include "tests/model/model_fixture.h"

using namespace model_test;
using namespace ModelWriter;

namespace {

double Quantised(float a) { return std::nearbyint(double(a * 10430.378f)) * 2.0 * M_PI / 65536.0; }

KeySet Keys(uint8_t type, uint8_t target, std::vector<float> times, std::vector<float> values) {
  KeySet k;
  k.keyType = type;
  k.target = target;
  k.times = std::move(times);
  k.values = std::move(values);
  return k;
}

KeySet FixedStep(uint8_t type, uint8_t target, float start, float step, std::vector<float> values) {
  KeySet k;
  k.keyType = type;
  k.target = target;
  k.startTime = start;
  k.step = step;
  k.values = std::move(values);
  return k;
}

// One frame with a quad, animated by the given sets (each one track on frame 0).
Description Animated(std::vector<AnimSet> sets, Kit::Vector3 translation = {0, 0, 0}, Kit::Vector3 rotation = {0, 0, 0}) {
  Description d;
  Frame f;
  f.name = "root";
  f.translation = translation;
  f.rotation = rotation;
  f.positions = {{0, 0, 0, {}}, {1, 0, 0, {}}, {1, 1, 0, {}}};
  f.normals = {{{0, 0, 1}}};
  d.frames.push_back(f);
  Mesh m;
  for (int v = 0; v < 3; ++v) {
    Vertex vx;
    vx.position = v;
    vx.uv = {0, 0};
    m.vertices.push_back(vx);
  }
  TriangleList l;
  l.map = {0, 1, 2};
  l.indices = {0, 1, 2};
  m.lists.push_back(l);
  d.meshes.push_back(m);
  d.materials.push_back(Material{});
  d.animSets = std::move(sets);
  return d;
}

AnimSet OneTrack(std::vector<KeySet> keySets, float total, bool additive = false, bool slow = false) {
  AnimSet s;
  s.name = "motion";
  s.totalTime = total;
  Track t;
  t.frame = 0;
  t.keySets = std::move(keySets);
  s.tracks.push_back(t);
  s.additive = additive;
  s.slowPath = slow;
  return s;
}

class AnimTest : public ModelTest {
 protected:
  Kit::Model* Load(const Description& d, const char* name = "anim.mv1") {
    handle_ = Kit::LoadModelFile(WriteModel(name, d).c_str());
    return handle_ < 0 ? nullptr : Kit::FindModel(handle_);
  }
  // The frame's world matrix at a time (the model itself stays at the origin).
  const Kit::Transform3x4& At(Kit::Model* m, int slot, float time) {
    EXPECT_EQ(Kit::SetAttachedAnimTime(handle_, slot, time), 0);
    Kit::UpdateFrameMatrices(*m);
    return m->frames[0].worldMatrix;
  }
  Kit::ObjectHandle handle_ = -1;
};

}  // namespace

TEST_F(AnimTest, TimeTableKeysAndTimeClamp) {
  Kit::Model* m = Load(Animated({OneTrack({Keys(1, 10, {0, 10, 20}, {0, 0, 0, 10, 0, 0, 30, 0, 0})}, 20)}));
  ASSERT_NE(m, nullptr) << Log();
  int slot = Kit::AttachAnimation(handle_, 0, -1, 0);
  ASSERT_EQ(slot, 0);
  EXPECT_EQ(Kit::GetAttachedAnimTotalTime(handle_, slot), 20.0f);
  struct Case {
    float time;
    int key;
    float x;
    float storedTime;
  } cases[] = {
      {15, 1, 20, 15},   // estimate trunc(3 x 0.75) = 2, steps back to key 1, half way
      {20, 2, 30, 20},   // the last key holds
      {5, 0, 5, 5},
      {0, 0, 0, 0},
      {-5, 0, 0, 0},     // before the start: stored as 0
      {21, 2, 30, 20},   // past the end: stored as the total time
      {10, 1, 10, 10},
  };
  Kit::AttachedAnimState* state = m->attachSlots[slot].state;
  for (auto c : cases) {
    const Kit::Transform3x4& w = At(m, slot, c.time);
    EXPECT_EQ(state->time, c.storedTime) << c.time;
    EXPECT_EQ(state->tracks[0].cursors[0].keyIndex, c.key) << c.time;
    EXPECT_FLOAT_EQ(w.m[0][3], c.x) << c.time;
  }
}

TEST_F(AnimTest, FixedStepKeys) {
  struct Case {
    float start, step, time;
    int key;
    float x;
  } cases[] = {
      {0, 10, 15, 1, 20},
      {0, 10, 25, 2, 30},
      {5, 10, 10, 0, 5},
      {0, 0, 15, 0, 0},      // a zero step always picks key 0 (towards key 1)
      {0, 1e-8f, 15, 0, 0},
  };
  int n = 0;
  for (auto c : cases) {
    Kit::Model* m = Load(Animated({OneTrack({FixedStep(1, 10, c.start, c.step, {0, 0, 0, 10, 0, 0, 30, 0, 0})}, 30)}),
                         ("fixed" + std::to_string(n++) + ".mv1").c_str());
    ASSERT_NE(m, nullptr) << Log();
    int slot = Kit::AttachAnimation(handle_, 0, -1, 0);
    const Kit::Transform3x4& w = At(m, slot, c.time);
    EXPECT_EQ(m->attachSlots[slot].state->tracks[0].cursors[0].keyIndex, c.key) << c.step;
    if (c.step >= 1.0f) EXPECT_FLOAT_EQ(w.m[0][3], c.x) << c.time;
    Kit::ReleaseModel(handle_);
  }
}

TEST_F(AnimTest, QuaternionKeysInBothFormsAndSlerp) {
  // Turns of 0 and 1.0 about Y; half way is a turn of 0.5.
  std::vector<float> q = {0, 0, 0, 1, 0, float(std::sin(0.5)), 0, float(std::cos(0.5))};
  struct Case {
    uint8_t type;
    double turn;  // the turn the frame gets at time 5
  } cases[] = {{7, 0.5}, {0, -0.5}};
  int n = 0;
  for (auto c : cases) {
    Kit::Model* m = Load(Animated({OneTrack({Keys(c.type, 0, {0, 10}, q)}, 10)}), ("q" + std::to_string(n++) + ".mv1").c_str());
    ASSERT_NE(m, nullptr) << Log();
    int slot = Kit::AttachAnimation(handle_, 0, -1, 0);
    const Kit::Transform3x4& w = At(m, slot, 5);
    // Column-vector turn about Y: m02 = sin, m20 = -sin.
    EXPECT_NEAR(w.m[0][2], std::sin(c.turn), 1e-5) << int(c.type);
    EXPECT_NEAR(w.m[2][0], -std::sin(c.turn), 1e-5);
    EXPECT_NEAR(w.m[0][0], std::cos(c.turn), 1e-5);
    uint32_t flags = m->attachSlots[slot].state->tracks[0].resultFlags;
    EXPECT_EQ(flags, c.type == 7 ? Kit::TRACK_QUATERNION_STANDARD : Kit::TRACK_QUATERNION_TRANSPOSED);
    Kit::ReleaseModel(handle_);
  }
}

TEST_F(AnimTest, LargeRotationStepTakesTheMatrixPath) {
  // Vector rotation keys (0, 0, 0) -> (0, 2, 0): too far apart for angles, so the Euler
  // matrices are blended element by element and the block is not orthonormal.
  Kit::Model* m = Load(Animated({OneTrack({Keys(1, 0, {0, 10}, {0, 0, 0, 0, 2, 0})}, 10)}));
  ASSERT_NE(m, nullptr) << Log();
  int slot = Kit::AttachAnimation(handle_, 0, -1, 0);
  const Kit::Transform3x4& w = At(m, slot, 5);
  double c = std::cos(Quantised(2.0f)), s = std::sin(Quantised(2.0f));
  EXPECT_EQ(m->attachSlots[slot].state->tracks[0].resultFlags, Kit::TRACK_MATRIX);
  EXPECT_NEAR(w.m[0][0], (1 + c) / 2, 1e-6);
  EXPECT_NEAR(w.m[0][2], s / 2, 1e-6);
  EXPECT_NEAR(w.m[2][2], (1 + c) / 2, 1e-6);
  double rowLength = std::sqrt(w.m[0][0] * w.m[0][0] + w.m[0][2] * w.m[0][2]);
  EXPECT_LT(rowLength, 0.9);

  // A float rotation about X from 0 to 1.5 stays in the angle path: 0.75 at half time.
  Kit::ReleaseModel(handle_);
  m = Load(Animated({OneTrack({Keys(5, 1, {0, 10}, {0, 1.5f})}, 10)}), "rx.mv1");
  ASSERT_NE(m, nullptr) << Log();
  slot = Kit::AttachAnimation(handle_, 0, -1, 0);
  const Kit::Transform3x4& r = At(m, slot, 5);
  EXPECT_EQ(m->attachSlots[slot].state->tracks[0].resultFlags, Kit::TRACK_EULER);
  EXPECT_NEAR(r.m[1][1], std::cos(Quantised(0.75f)), 1e-6);
  EXPECT_NEAR(r.m[2][1], std::sin(Quantised(0.75f)), 1e-6);
}

TEST_F(AnimTest, AdditiveSetsAddToTheDefaultPoseOnlyInTheAnglePath) {
  struct Case {
    bool slow;
    float x;
  } cases[] = {{false, 15}, {true, 10}};
  int n = 0;
  for (auto c : cases) {
    Kit::Model* m = Load(Animated({OneTrack({Keys(1, 10, {0}, {10, 0, 0})}, 10, true, c.slow)}, {5, 0, 0}),
                         ("add" + std::to_string(n++) + ".mv1").c_str());
    ASSERT_NE(m, nullptr) << Log();
    int slot = Kit::AttachAnimation(handle_, 0, -1, 0);
    EXPECT_FLOAT_EQ(At(m, slot, 3).m[0][3], c.x) << c.slow;
    Kit::ReleaseModel(handle_);
  }
}

TEST_F(AnimTest, BlendOfTwoAttachmentsRescalesRows) {
  // Two sets turn the frame by its default 0.3 about Z, scaled 2 and 4.
  auto set = [](float s) { return OneTrack({Keys(1, 0, {0}, {0, 0, 0.3f}), Keys(1, 5, {0}, {s, s, s})}, 10); };
  Kit::Model* m = Load(Animated({set(2), set(4)}, {0, 0, 0}, {0, 0, 0.3f}));
  ASSERT_NE(m, nullptr) << Log();
  int a = Kit::AttachAnimation(handle_, 0, -1, 0);
  int b = Kit::AttachAnimation(handle_, 1, -1, 0);
  ASSERT_EQ(a, 0);
  ASSERT_EQ(b, 1);
  double c = std::cos(Quantised(0.3f)), s = std::sin(Quantised(0.3f));
  struct Case {
    float rateA, rateB;
    double scale;  // of the rotation block
  } cases[] = {
      {1, 1, 6},        // rows rescaled to 1 x 2 + 1 x 4
      {0.5f, 0.5f, 3},  // 0.5 x 2 + 0.5 x 4
      {1, 0, 2},        // a zero rate does not count: the first set alone, fully
      {0.3f, 0, 2},     // a single counted link is not weighted
  };
  for (auto cs : cases) {
    Kit::FrameLink(*m, 0, a).rate = cs.rateA;
    Kit::FrameLink(*m, 0, b).rate = cs.rateB;
    const Kit::Transform3x4& w = At(m, a, 0);
    // The default local matrix has exact sines, the tracks table sines: 1e-4 covers both.
    EXPECT_NEAR(w.m[0][0], cs.scale * c, 1e-4) << cs.rateA << " " << cs.rateB;
    EXPECT_NEAR(w.m[1][0], cs.scale * s, 1e-4) << cs.rateA << " " << cs.rateB;
  }
}

TEST_F(AnimTest, AttachSlotsGrowAndDetach) {
  Kit::Model* m = Load(Animated({OneTrack({Keys(1, 10, {0, 10}, {0, 0, 0, 10, 0, 0})}, 10)}));
  ASSERT_NE(m, nullptr) << Log();
  // Another model of the same file as the source.
  Kit::ObjectHandle source = Kit::DuplicateModel(handle_);
  ASSERT_GE(source, 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Kit::AttachAnimation(handle_, 0, source, 0), i);
  EXPECT_EQ(m->attachCapacity, 4);
  Kit::TrackState* firstFour[4];
  for (int s = 0; s < 4; ++s) firstFour[s] = Kit::FrameLink(*m, 0, s).track;
  EXPECT_EQ(Kit::AttachAnimation(handle_, 0, source, 0), 4);
  EXPECT_EQ(m->attachCapacity, 8);
  for (int s = 0; s < 4; ++s) {
    EXPECT_EQ(Kit::FrameLink(*m, 0, s).track, firstFour[s]);
    EXPECT_EQ(Kit::FrameLink(*m, 0, s).bound, 1);
  }
  // A detached slot is the first candidate again; detaching reports no change of state
  // for unused slots but fails outside the capacity.
  EXPECT_EQ(Kit::DetachAnimation(handle_, 2), 0);
  EXPECT_EQ(Kit::GetAttachedAnimTotalTime(handle_, 2), -1.0f);
  EXPECT_EQ(Kit::SetAttachedAnimTime(handle_, 2, 1.0f), -1);
  EXPECT_EQ(Kit::DetachAnimation(handle_, 2), 0);
  EXPECT_EQ(Kit::DetachAnimation(handle_, 8), -1);
  EXPECT_EQ(Kit::AttachAnimation(handle_, 0, source, 0), 2);
  // Bad set index, bad source.
  EXPECT_EQ(Kit::AttachAnimation(handle_, 1, source, 0), -1);
  EXPECT_EQ(Kit::AttachAnimation(handle_, 0, source + 1, 0), -1);
  EXPECT_EQ(Kit::AttachAnimation(-1, 0, source, 0), -1);
  EXPECT_EQ(Kit::GetAttachedAnimTotalTime(handle_, 0), 10.0f);
  // Releasing the model with its attachments is clean (the sanitizers watch it).
  EXPECT_EQ(Kit::ReleaseModel(handle_), 0);
  EXPECT_EQ(Kit::ReleaseModel(source), 0);
}

TEST_F(AnimTest, SourceWithFewerTopFramesBindsTheCommonPrefix) {
  // The model has two top frames; the source one. The second stays in its default pose.
  Description two = Animated({});
  Frame second = two.frames[0];
  second.name = "second";
  second.translation = {0, 3, 0};
  second.positions.clear();
  second.normals.clear();
  two.frames.push_back(second);
  Kit::Model* m = Load(two, "two.mv1");
  ASSERT_NE(m, nullptr) << Log();
  Kit::ObjectHandle target = handle_;
  Kit::Model* src = Load(Animated({OneTrack({Keys(1, 10, {0, 10}, {0, 0, 0, 10, 0, 0})}, 10)}), "src.mv1");
  ASSERT_NE(src, nullptr) << Log();
  Kit::ObjectHandle source = handle_;
  handle_ = target;
  int slot = Kit::AttachAnimation(target, 0, source, 0);
  ASSERT_EQ(slot, 0);
  EXPECT_EQ(m->attachSlots[slot].boundCount, 1);
  EXPECT_FLOAT_EQ(At(m, slot, 5).m[0][3], 5.0f);
  EXPECT_FLOAT_EQ(m->frames[1].worldMatrix.m[1][3], 3.0f);
  EXPECT_EQ(Kit::FrameLink(*m, 1, slot).bound, 0);
}
