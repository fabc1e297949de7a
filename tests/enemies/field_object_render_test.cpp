// Field objects drawn by the real kit on the offscreen driver: one object of each drawn kind
// shows where it stands, the collision-only kinds draw nothing, and the settings each kind
// gives its model (blend strength, glow, scroll, opacity, place) follow its age.
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "model/model.h"
#include "model/model_settings.h"
#include "platform/drawing.h"
#include "platform/scene.h"
#include "platform/system.h"
#include "platform/test_driver.h"
#include "state/asset_tables.h"
#include "tests/enemies/field_object_fixture.h"
#include "tools/lib/image_files.h"
#include "tools/lib/placeholder_models.h"

using namespace field_test;

namespace {

namespace fs = std::filesystem;
constexpr Vector3 CENTRE = {12800, 10, 12800};

// Fixture that renders real pictures: each drawn kind gets its own model or image handle, so a
// test can read back the settings the last draw applied to that handle and count lit pixels in the
// presented frame.
class FieldObjectDrawTest : public FieldObjectTest {
 protected:
  void SetUp() override {
    FieldObjectTest::SetUp();
    FakeGameKit::DrawForReal();  // the pictures are the kit's own
    // The video driver is forced to offscreen, while the audio driver is set only when the
    // environment has none, since setenv's last argument 0 keeps an existing value.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("ALSOFT_DRIVERS", "null", 0);
    Kit::TestDriver::Enable();
    Kit::SetScreenMode(1280, 720, 32, 60);
    ASSERT_EQ(Kit::InitializeKit(), 0);
    dir_ = fs::path(::testing::TempDir()) / "field_object_draw";
    fs::create_directories(dir_);
    floorPlaneModel = LoadModel("floor.mv1", Placeholder::ModelShape::Plane);
    const ObjectHandle solid = LoadModel("solid.mv1", Placeholder::ModelShape::Solid);
    // The orb uses the loaded solid itself and every other kind a duplicate, so one kind's blend,
    // glow or scale never lands on another kind's model.
    orbModel = solid;
    pillarModel = Kit::DuplicateModel(solid);
    strikeModel = Kit::DuplicateModel(solid);
    domeModel = Kit::DuplicateModel(solid);
    starsModel = Kit::DuplicateModel(solid);
    enemyModels[1] = Kit::DuplicateModel(solid);
    backCircleImage = LoadImage("circle.png", 255, 255, 255);
    dangerZoneImage = LoadImage("zone.png", 255, 255, 255);
    bombTextureImage = LoadImage("bomb.png", 255, 200, 120);
    blockTextureImage = LoadImage("block.png", 200, 200, 255);
    for (int t = 9; t <= 11; ++t) enemyTextures[t] = LoadImage("tex" + std::to_string(t) + ".png", 255, 255, 255);
    bossRecords[0].pos = {12800, 0, 12800};
    Kit::SetCameraFieldOfView(1.0f);
    Kit::SetCameraClipRange(100.0f, 60000.0f);
    // The camera sits high and to the low-z side, looking down at the centre, so objects around x
    // 12800, z 12800 fall on screen.
    Kit::SetCameraLookAt({12800, 9000, 4000}, {12800, 0, 12800});
    Kit::EnableLighting(1);
    Kit::EnableDefaultLight(1);
    Kit::EnableDepthTest3D(1);
    Kit::EnableDepthWrite3D(0);
    Kit::SetClearColor(0, 0, 0);
  }
  void TearDown() override {
    Kit::ShutdownKit();
    Kit::TestDriver::Disable();
    FieldObjectTest::TearDown();
  }

  ObjectHandle LoadModel(const std::string& name, Placeholder::ModelShape shape) {
    const std::string path = (dir_ / name).string();
    std::string whyNot;
    // On failure whyNot receives the reason, which the EXPECT below prints when the handle comes
    // back negative.
    std::vector<uint8_t> bytes = Placeholder::MakeModelBytes(shape, path, whyNot);
    TestImages::WriteFile(path, bytes);
    // The model's texture file is written beside it as a plain white 8x8 PNG, so the load finds a
    // texture.
    TestImages::WriteFile(Placeholder::ModelTexturePath(path, shape),
                          TestImages::EncodePng(TestImages::Solid(8, 8, 255, 255, 255)));
    ObjectHandle h = Kit::LoadModelFile(path.c_str());
    EXPECT_GE(h, 0) << whyNot;
    return h;
  }
  ObjectHandle LoadImage(const std::string& name, int r, int g, int b) {
    const std::string path = (dir_ / name).string();
    TestImages::WriteFile(path, TestImages::EncodePng(TestImages::Solid(16, 16, uint8_t(r), uint8_t(g), uint8_t(b))));
    ObjectHandle h = Kit::LoadImageFile(path.c_str());
    EXPECT_GE(h, 0);
    return h;
  }
  // Runs frames until object 0 of the group is of the given age, then draws that frame
  // alone on a cleared screen and reads it back.
  void DrawAtAge(int g, int age) {
    // Catch-up frames run with drawing suppressed, so only the frame of the wanted age reaches the
    // screen.
    Kit::TestDriver::SetDrawingSuppressed(true);
    while (Obj(g, 0).age < age) Frame();
    Kit::TestDriver::SetDrawingSuppressed(false);
    Kit::ClearRenderTarget();
    // The fill and update are called by hand rather than through Frame so the present and readback
    // fit between the update and the timer pass.
    SpawnFieldObjectPatterns();
    UpdateFieldObjects();
    Kit::PresentFrame();
    Kit::TestDriver::ReadPresentedPicture(picture_, width_, height_);
    // Timers run after the readback, so a later call continues from age + 1 just as Frame would.
    AdvanceFieldTimers();
  }
  // Pixels that are not black within `radius` pixels of the screen point of `world`.
  int LitPixelsNear(Vector3 world, int radius) {
    const Vector3 s = Kit::ProjectWorldToScreen(world);
    int lit = 0;
    for (int y = int(s.y) - radius; y <= int(s.y) + radius; ++y)
      for (int x = int(s.x) - radius; x <= int(s.x) + radius; ++x) {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) continue;
        // The picture holds 4 bytes per pixel, row by row; only the first three channels are
        // checked, and a value above 8 counts as lit.
        const uint8_t* p = &picture_[(size_t(y) * width_ + x) * 4];
        lit += p[0] > 8 || p[1] > 8 || p[2] > 8;
      }
    return lit;
  }
  // A 2000-pixel half-width box around the centre's screen point covers, in effect, the whole
  // 1280x720 screen whenever the centre is in view.
  int LitPixels() { return LitPixelsNear({12800, 0, 12800}, 2000); }
  Kit::Model& M(ObjectHandle h) { return *Kit::FindModel(h); }

  fs::path dir_;
  std::vector<uint8_t> picture_;
  int width_ = 0, height_ = 0;
};

}  // namespace

TEST_F(FieldObjectDrawTest, OneObjectOfEachDrawnKindShowsWhereItStands) {
  struct Shown {
    const char* what;
    int pattern;
    Vector3 origin;
    float starter;  // object 0's yaw (122) or size (123, 124)
    int age;
    Vector3 at;  // where on the floor or in the air it should show
  } kinds[] = {
      {"110 orb", 110, CENTRE, 0, 0, CENTRE},
      {"112 bomb flash", 112, CENTRE, 0, 3, CENTRE},
      {"114 bobbing pillar", 114, {3200, 10, 12800}, 0, 0, {12800, -240, 12800}},
      {"115 circling pillar", 115, {3200, 10, 12800}, 0, 0, {12800, -240, 12800}},
      {"117 strike marker", 117, CENTRE, 0, 60, CENTRE},
      {"117 strike", 117, CENTRE, 0, 104, {12800, 1000, 12800}},
      {"118 blast flash", 118, CENTRE, 0, 5, CENTRE},
      {"118 dome", 118, CENTRE, 0, 60, CENTRE},
      {"119 blast sphere", 119, CENTRE, 0, 3, CENTRE},
      {"120 pillar marker", 120, CENTRE, 0, 60, CENTRE},
      {"120 pillar strike", 120, CENTRE, 0, 106, {12800, 2000, 12800}},
      {"121 fading pillar", 121, CENTRE, 0, 10, {12800, -240, 12800}},
      {"122 danger zone", 122, CENTRE, 0, 10, CENTRE},
      {"123 dazed stars", 123, CENTRE, 250, 5, {12800, 2000, 12800}},
      {"124 orbit ring", 124, CENTRE, 300, 10, {12800, 200, 12800}},
  };
  for (const Shown& k : kinds) {
    SCOPED_TRACE(k.what);
    ResetWorld();
    bossRecords[0].pos = {12800, 0, 12800};
    // A 121 row fades pillarModel's opacity, so it is restored each row to keep an earlier fade
    // from hiding a later pillar.
    Kit::SetModelOpacity(pillarModel, 1.0f);
    // Pattern 122 takes the starter as object 0's yaw, a positive starter is a size for 123 and
    // 124, and the rest start plainly.
    int g = k.pattern == 122   ? StartFieldObjectGroupFacing(k.pattern, 1, k.origin, k.starter)
            : k.starter > 0 ? StartFieldObjectGroupSized(k.pattern, 1, k.origin, k.starter)
                               : StartFieldObjectGroup(k.pattern, 1, k.origin);
    // This ends the start frame, as StartAndFill does, so the next fill creates objects of age 0.
    AdvanceFieldTimers();
    DrawAtAge(g, k.age);
    // The 25x25 box around the expected point holds at most 625 pixels; more than 100 must be lit.
    EXPECT_GT(LitPixelsNear(k.at, 12), 100);
  }
}

TEST_F(FieldObjectDrawTest, CollisionOnlyKindsDrawNothing) {
  // Boss parts and stage props are moved to the centre, so anything drawn at them would fall in
  // view.
  for (int n = 0; n < BOSS_PART_COUNT; ++n) bossParts[n].pos = {12800, 100, 12800};
  stageProps[0].pos = stageProps[1].pos = {12800, 0, 12800};
  const int patterns[] = {1, 2, 3, 11, 101, 102, 103, 104, 105, 106, 107, 108, 109, 111, 113, 116};
  for (int p : patterns) StartFieldObjectGroup(p, 3, CENTRE);
  AdvanceFieldTimers();
  // Group 0's object 0 is already age 0, so no catch-up frames run and exactly one frame is drawn.
  DrawAtAge(0, 0);
  EXPECT_EQ(LitPixels(), 0);
}

TEST_F(FieldObjectDrawTest, StrikeMarkersGlowUpThenTheStrikeFadesFromFullStrength) {
  // Worked numbers: the marker's strength is age x 255 / 100 truncated (50 gives 127, 99 gives
  // 252), with green at 0.002 x age and blue half that; the strike starts at 510 and drops 25.5 a
  // frame (104 gives 408, 105 gives 382, 110 gives 255), turning from yellow to white at 105.
  struct Look {
    int pattern, age;
    ObjectHandle* model;
    int strength;
    FloatColor glow;
  } looks[] = {
      {117, 0, &floorPlaneModel, 0, {1, 0, 0, 1}},
      {117, 50, &floorPlaneModel, 127, {1, 0.1f, 0.05f, 1}},
      {117, 99, &floorPlaneModel, 252, {1, 0.198f, 0.099f, 1}},
      {117, 100, &strikeModel, 510, {1, 1, 0, 1}},
      {117, 104, &strikeModel, 408, {1, 1, 0, 1}},
      {117, 105, &strikeModel, 382, {1, 1, 1, 1}},
      {117, 110, &strikeModel, 255, {1, 1, 1, 1}},
      {120, 50, &floorPlaneModel, 127, {0.5f, 1, 1, 1}},
      {120, 104, &strikeModel, 408, {0.1f, 0.5f, 1, 1}},
      {120, 108, &strikeModel, 306, {1, 1, 1, 1}},
  };
  for (const Look& l : looks) {
    SCOPED_TRACE(std::to_string(l.pattern) + " at age " + std::to_string(l.age));
    ResetWorld();
    // The heroine stands 1000 along both +x and +z from the centre, so the turn toward her is pi /
    // 4, the 0.7853982 checked below.
    playerPos = {CENTRE.x + 1000, 200, CENTRE.z + 1000};
    int g = StartFieldObjectGroup(l.pattern, 1, CENTRE);
    AdvanceFieldTimers();
    DrawAtAge(g, l.age);
    const Kit::ModelMaterial& m = M(*l.model).materials[0];
    EXPECT_EQ(m.blendMode, Kit::BLEND_ADD);
    EXPECT_EQ(m.blendParam, l.strength);
    EXPECT_NEAR(m.emissiveColor.r, l.glow.r, 1e-4f);
    EXPECT_NEAR(m.emissiveColor.g, l.glow.g, 1e-4f);
    EXPECT_NEAR(m.emissiveColor.b, l.glow.b, 1e-4f);
    // Below age 100 the marker shows the circle image; from 100 the strike shows enemy texture 11.
    EXPECT_EQ(M(*l.model).textures[0].replacementImage, l.age < 100 ? backCircleImage : enemyTextures[11]);
    // Lifted by the object's index (0 here), turned toward the heroine.
    EXPECT_FLOAT_EQ(float(M(*l.model).position.y), CENTRE.y);
    EXPECT_NEAR(M(*l.model).rotation.y, 0.7853982f, 1e-5f);
    EXPECT_FLOAT_EQ(M(*l.model).scale.y, Obj(g, 0).size.y);
  }
}

TEST_F(FieldObjectDrawTest, ADangerZoneRisesToStrength160HoldsAndFadesOutBySeventy) {
  // Past 70 the strength goes below 0 in the zone's last frame; the kit clamps it.
  struct Step {
    // Strength is age x 25.5 truncated (2 gives 51, 6 gives 153) and capped at 160 from age 7; the
    // fade is (70 - age) x 25.5, so 64 gives 153, 69 gives 25, 70 gives 0 and 71 gives -25.
    int age, strength;
  } steps[] = {{1, 25}, {2, 51}, {6, 153}, {7, 160}, {60, 160}, {64, 153}, {66, 102}, {69, 25}, {70, 0}, {71, -25}};
  int g = StartFieldObjectGroupFacing(122, 1, CENTRE, 0.0f);
  AdvanceFieldTimers();
  for (const Step& s : steps) {
    DrawAtAge(g, s.age);
    EXPECT_EQ(M(floorPlaneModel).materials[0].blendParam, s.strength) << "age " << s.age;
    EXPECT_EQ(M(floorPlaneModel).materials[0].blendMode, Kit::BLEND_ADD);
    EXPECT_EQ(M(floorPlaneModel).textures[0].replacementImage, dangerZoneImage);
    EXPECT_FLOAT_EQ(M(floorPlaneModel).materials[0].emissiveColor.g, 0.0f);
  }
  // On stage index 2 the zones are alpha-blended instead of added.
  ResetWorld();
  stageIndex = 2;
  g = StartFieldObjectGroupFacing(122, 1, CENTRE, 0.0f);
  AdvanceFieldTimers();
  DrawAtAge(g, 5);
  EXPECT_EQ(M(floorPlaneModel).materials[0].blendMode, Kit::BLEND_ALPHA);
}

TEST_F(FieldObjectDrawTest, TheZonesOfALineLightUpTwoFramesApart) {
  // The floor plane is shared, so the last zone drawn in a frame is the highest-lit one:
  // its lift (the object index) tells which zone that is.
  int g = StartFieldObjectGroupFacing(122, 32, {12800, 10, 100}, float(3.1415926353 / 2));
  AdvanceFieldTimers();
  // Zone k lights at age 2k + 1: ages 1 and 2 give zone 0, ages 3 and 4 give zone 1, and age 21
  // gives zone 10, read back as a lift of 10 + k.
  for (int age : {1, 2, 3, 4, 21}) {
    DrawAtAge(g, age);
    const int lastLit = std::min((age - 1) / 2, 10);  // zones 11 and up lay outside the arena
    EXPECT_FLOAT_EQ(float(M(floorPlaneModel).position.y), 10.0f + lastLit) << "age " << age;
  }
}

TEST_F(FieldObjectDrawTest, TheDomeScrollsItsTextureAndFadesAsItTurns) {
  int g = StartFieldObjectGroup(118, 1, CENTRE);
  AdvanceFieldTimers();
  for (int age : {10, 100, 259}) {
    DrawAtAge(g, age);
    Kit::Model& dome = M(domeModel);
    EXPECT_EQ(dome.materials[0].blendMode, Kit::BLEND_ALPHA);
    // Worked numbers: 265 - age gives 255 at age 10, 165 at 100 and 6 at 259, and the scroll (age
    // - 10) x 0.02 gives 1.8 at 100.
    EXPECT_EQ(dome.materials[0].blendParam, 265 - age);
    EXPECT_FLOAT_EQ(dome.scale.x, 1600.0f);
    EXPECT_NEAR(dome.rotation.y, age / 300.0 * 3.1415926353, 1e-5);
    EXPECT_EQ(dome.textures[0].replacementImage, bombTextureImage);
    // Every frame of the dome model carries the same texture transform.
    for (int f = 0; f < Kit::GetModelFrameCount(domeModel); ++f) {
      if (age == 10) {
        EXPECT_EQ(dome.frames[f].uvMatrixSet, 0);  // a scroll of 0 is no transform at all
      } else {
        EXPECT_EQ(dome.frames[f].uvMatrixSet, 1);
        EXPECT_NEAR(dome.frames[f].uvMatrix.m[2][1], (age - 10) * 0.02f, 1e-4f);
      }
    }
  }
}

TEST_F(FieldObjectDrawTest, ABlastSphereGrowsFrom250To475InItsTenFrames) {
  // Seen from straight above, the sphere's disc covers a growing circle of the floor.
  Kit::SetCameraLookAt({12800, 12000, 12799}, {12800, 0, 12800});
  // Samples a 3x3 pixel box on the floor dx units along x from the centre.
  auto litAt = [&](float dx) { return LitPixelsNear({12800 + dx, 10, 12800}, 1); };
  int g = StartFieldObjectGroup(119, 1, CENTRE);
  AdvanceFieldTimers();
  DrawAtAge(g, 0);
  EXPECT_GT(litAt(200), 0);
  EXPECT_EQ(litAt(300), 0);
  // Growing 25 a frame from 250, the radius is 475 at age 9: 420 lies inside it, 560 outside.
  DrawAtAge(g, 9);
  EXPECT_GT(litAt(420), 0);
  EXPECT_EQ(litAt(560), 0);
  DrawAtAge(g, 10);  // gone
  EXPECT_EQ(litAt(0), 0);
}

TEST_F(FieldObjectDrawTest, TheOrbitRingFadesInOverTenFramesAndOutOverTheLastTen) {
  // Two objects share the block model, so the values read back belong to object 1, the last drawn.
  int g = StartFieldObjectGroupSized(124, 2, CENTRE, 300.0f);
  AdvanceFieldTimers();
  struct Step {
    int age, strength;
  } steps[] = {{1, 25}, {5, 127}, {10, 255}, {400, 10200}, {660, 16830}, {661, 229}, {670, 0}, {700, -765}};
  for (const Step& s : steps) {
    DrawAtAge(g, s.age);
    Kit::Model& block = M(enemyModels[1]);
    EXPECT_EQ(block.materials[0].blendParam, s.strength) << "age " << s.age;
    EXPECT_EQ(block.materials[0].blendMode, Kit::BLEND_ALPHA);
    EXPECT_FLOAT_EQ(block.scale.y, 210.0f);
    EXPECT_FLOAT_EQ(block.rotation.x, 1.5707964f);
    EXPECT_NEAR(block.rotation.y, 1.57079631765 - Obj(g, 1).yaw, 1e-5);
    EXPECT_EQ(block.textures[0].replacementImage, blockTextureImage);
  }
}

TEST_F(FieldObjectDrawTest, DazedStarsHangOverTheBossAtEachStagesHeightAndScale) {
  struct Stage {
    int index;
    float rise, scale;
  } stages[] = {{0, 2000, 250}, {1, 2500, 300}, {2, 1500, 250}};
  for (const Stage& s : stages) {
    ResetWorld();
    stageIndex = s.index;
    // The stars follow the boss record of the current stage; their scale comes from the stage (300
    // on stage 1) even though each group is started with a size of 250.
    bossRecords[s.index].pos = {9000, 300, 11000};
    int g = StartFieldObjectGroupSized(123, 1, CENTRE, 250.0f);
    AdvanceFieldTimers();
    DrawAtAge(g, 3);
    Kit::Model& stars = M(starsModel);
    EXPECT_FLOAT_EQ(float(stars.position.x), 9000.0f) << s.index;
    EXPECT_FLOAT_EQ(float(stars.position.y), 300.0f + s.rise) << s.index;
    EXPECT_FLOAT_EQ(stars.scale.x, s.scale) << s.index;
    EXPECT_FLOAT_EQ(stars.rotation.x, 0.1f);
    EXPECT_FLOAT_EQ(stars.rotation.y, Obj(g, 0).yaw);
  }
}

TEST_F(FieldObjectDrawTest, AFadingPillarLosesASixtiethOfItsOpacityEachFrame) {
  // A turn of 7854 comes back as a model yaw of 0.7854 radians.
  int g = StartFieldObjectGroupTurned(121, 1, CENTRE, 7854);
  AdvanceFieldTimers();
  for (int age : {0, 30, 59, 64}) {
    DrawAtAge(g, age);
    // Opacity is 1 - age / 60 floored at 0: 0.5 at age 30, 0 from age 60.
    EXPECT_NEAR(M(pillarModel).appearance.opacity, std::max(0.0f, 1.0f - age / 60.0f), 1e-5f) << age;
    EXPECT_NEAR(M(pillarModel).rotation.y, 0.7854f, 1e-5f);
    // The pillar sits 250 below its origin's height.
    EXPECT_FLOAT_EQ(float(M(pillarModel).position.y), CENTRE.y - 250.0f);
  }
}
