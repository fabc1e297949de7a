// Each stage's scenery drawn by the real kit from the placeholder data set, loaded by the
// stage's own loader: the presented picture is not empty and differs between the stages.
// The heroine stands in each, where the camera looks.
#include <gtest/gtest.h>

#include <vector>

#include "action/player_motion.h"
#include "stages/props_weather.h"
#include "stages/scenery.h"
#include "stages/stage_assets.h"
#include "tests/stages/scenery_render_fixture.h"

using namespace stage_test;

namespace {

TEST_F(SceneryRenderTest, EachStagesSceneryFillsThePictureItsOwnWay) {
  std::vector<std::vector<uint8_t>> pictures;
  for (int stage = 0; stage < 3; ++stage) {
    SCOPED_TRACE(stage);
    ReleaseStageAssets();
    ZeroTable(fieldObjectGroups);
    stageIndex = stage;
    bossRecords[stage].bossFrame = 10000;
    if (stage == 0) LoadStage1Assets();
    if (stage == 1) LoadStage2Assets();
    if (stage == 2) LoadStage3Assets();
    LayDecor(stage);
    Kit::EnableFog(0);
    if (stage == 1) {
      ResetStage2Props();
      Kit::EnableFog(1);
      Kit::SetFogRgb(0, 0, 0);
      Kit::SetFogRange(6400, 12800);
      stageProps[0].active = 1;  // train 1 on its way
      stageProps[0].age = 500;
    }
    if (stage == 2) ResetStage3Props();
    // Two frames, the second at a light spawn.
    for (frameCounter = 99; frameCounter <= 100; ++frameCounter) {
      StartFrame();
      if (stage == 0) DrawStage1Scenery();
      if (stage == 1) {
        DrawStage2Scenery();
        UpdateStage2Trains();
        DrawStage2CrossingBarriers();
        DrawStage2WeedPatches();
      }
      if (stage == 2) {
        DrawStage3Scenery();
        DrawStage3Props();
        UpdateDrawStage3Snow();
      }
      PlacePlayerModel();
      if (frameCounter == 99) Kit::PresentFrame();
    }
    pictures.push_back(Present());
    const int lit = LitPixels(pictures.back());
    EXPECT_GT(lit, 1280 * 720 / 20) << "the scenery covers a good part of the screen";
    // She is drawn from this stage's assets: alone on a black screen she still shows.
    StartFrame();
    PlacePlayerModel();
    EXPECT_GT(LitPixels(Present()), 30) << "the heroine is drawn";
  }
  for (int a = 0; a < 3; ++a) {
    for (int b = a + 1; b < 3; ++b) {
      EXPECT_GT(DifferentPixels(pictures[a], pictures[b]), 1280 * 720 / 20) << "stages " << a + 1 << " and " << b + 1;
    }
  }
}

}  // namespace
