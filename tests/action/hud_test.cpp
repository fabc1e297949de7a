// The HUD's behaviours on hand-built states: the boss warning and its alarm frames, what the
// boss's entrance and death hide, the bust, the combo digits, the start banners and sight.
#include <gtest/gtest.h>

#include <algorithm>

#include "action/hud.h"
#include "platform/drawing.h"
#include "state/asset_tables.h"
#include "state/combat_pools.h"
#include "state/player_state.h"
#include "state/shared_state.h"
#include "state/stage_state.h"
#include "tests/action/action_fixture.h"

namespace {

class HudTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ActionTest::ResetPlayState();
    ActionTest::GiveImagesFakeHandles();
  }

  // One frame of the whole HUD.
  void DrawHud() {
    DrawArenaWallsAndHud();
    DrawRadarAndScore();
  }

  bool Drew(Kit::ObjectHandle image) const { return !recorder.DrawsOf(image).empty(); }
  bool DrewText(const std::string& start) const {
    const auto texts = recorder.Texts();
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(start, 0) == 0; });
  }
  // Filled rectangles starting at (x, y).
  int FilledRectsAt(int x, int y) const {
    return static_cast<int>(std::count_if(recorder.Draws().begin(), recorder.Draws().end(), [&](const auto& d) {
      return d.op == "rect" && d.filled == 1 && d.x == x && d.y == y;
    }));
  }

  ActionTest::OverlayRecorder recorder;
  ActionTest::SoundLog sounds;
};

// With the boss due at frame 3000, every frame from 2400 to 2950 is drawn on its own, with the
// recorder and sound log cleared each time, so each band and each alarm is tied to the one frame
// that produced it.
TEST_F(HudTest, TheBossWarningScrollsFrom500To130FramesBeforeTheBossWithItsAlarmEvery80Frames) {
  bossRecords[0].bossFrame = 3000;
  std::vector<int> bandFrames, alarmFrames;
  for (frameCounter = 2400; frameCounter <= 2950; ++frameCounter) {
    recorder.Clear();
    sounds.Clear();
    DrawArenaWallsAndHud();
    const auto band = recorder.DrawsOf(warningImage);
    if (!band.empty()) {
      bandFrames.push_back(frameCounter);
      ASSERT_EQ(band.size(), 2u);
      // Worked number: at frame 2501 the first copy sits at x = 3 * (3000 - 2501 - 500) = -3, and
      // each later frame moves it 3 more to the left; the second copy follows 1280 pixels behind,
      // so the two together cover the screen width.
      EXPECT_EQ(band[0].x, 3 * (3000 - frameCounter - 500));  // 3 pixels a frame to the left
      EXPECT_EQ(band[1].x, band[0].x + 1280);
    }
    if (!sounds.Played().empty()) {
      EXPECT_EQ(sounds.Played(), std::vector<int>{13});
      alarmFrames.push_back(frameCounter);
    }
  }
  ASSERT_FALSE(bandFrames.empty());
  // 2501 is 499 frames before the boss and 2869 is 131 before, so the band shows only while more
  // than 130 and fewer than 500 frames remain.
  EXPECT_EQ(bandFrames.front(), 2501);
  EXPECT_EQ(bandFrames.back(), 2869);
  // The first alarm comes 480 frames before the boss, then one every 80 frames; the last is at 160
  // frames before, while the band is still showing.
  EXPECT_EQ(alarmFrames, (std::vector<int>{2520, 2600, 2680, 2760, 2840}));
}

TEST_F(HudTest, TheBossEntranceAndDeathHideTheRadarCountAndHpBar) {
  struct Case {
    int cameraMode;
    bool bossActive;
    bool radar, count, hpBar, timerBar;
  } cases[] = {
      {0, false, true, true, false, false},  // waves: radar and enemy count
      {0, true, true, false, true, false},   // boss fight: radar and HP bar
      {1, true, false, false, false, true},  // entrance: only the timer bar
      {2, true, false, false, false, false}, // death: nothing of the boss
  };
  // Each case starts from a fresh play state, so the boss fields and draws of one case cannot leak
  // into the next.
  for (const Case& c : cases) {
    ActionTest::ResetPlayState();
    recorder.Clear();
    BossRecord& boss = bossRecords[0];
    boss.cameraMode = c.cameraMode;
    boss.active = c.bossActive;
    boss.hp = 50;
    boss.maxHp = 200;
    boss.stateTimer = 100;
    DrawHud();
    EXPECT_EQ(Drew(fieldMeshImage), c.radar) << "mode " << c.cameraMode;
    EXPECT_EQ(Drew(radarCameraImage), c.radar) << "mode " << c.cameraMode;
    EXPECT_EQ(DrewText("EnemyNum"), c.count) << "mode " << c.cameraMode;
    // The HP bar and the timer bar both start as a filled rectangle at (334, 662), so one such
    // rectangle means one of them was drawn.
    EXPECT_EQ(FilledRectsAt(334, 662), (c.hpBar || c.timerBar) ? 1 : 0) << "mode " << c.cameraMode;
    EXPECT_TRUE(DrewText("SCORE ")) << "the score is always shown";
    for (const auto& d : recorder.Draws()) {
      if (d.op == "rect" && d.filled == 1 && d.x == 334 && d.y == 662) {
        // Worked numbers: the HP bar is hp 50 over maxHp 200 of the 612-pixel span from 334 to
        // 946, which is 153 pixels; the timer bar is stateTimer 100 at 2.04 pixels each, which is
        // 204 pixels.
        EXPECT_EQ(d.x2, c.hpBar ? 334 + 153 : static_cast<int>(100 * 2.04 + 334)) << "mode " << c.cameraMode;
      }
    }
  }
}

TEST_F(HudTest, TheRadarCountsLivingUnitsAndMarksTheBossEmitterLarge) {
  ActionTest::PlaceUnit(0, 0, Vector3{1000, 200, 2000});
  // The unit of type 100 is the one whose dot is drawn at scale 3; the plain unit is drawn at
  // scale 1.
  ActionTest::PlaceUnit(0, 1, Vector3{5000, 200, 5000}).type = 100;
  EnemyUnit& dying = ActionTest::PlaceUnit(1, 0, Vector3{3000, 200, 3000});
  // The dying unit gets no dot and is not counted, so 2 of the 12 spawned units are counted.
  dying.dying = 1;
  spawnedEnemyTotal = 12;
  DrawRadarAndScore();
  const auto dots = recorder.DrawsOf(fieldRedImage);
  ASSERT_EQ(dots.size(), 2u);
  EXPECT_EQ(dots[0].scale, 1.0);
  EXPECT_EQ(dots[1].scale, 3.0);
  EXPECT_TRUE(DrewText("EnemyNum: 2 / 12 "));
  const auto texts = recorder.Draws();
  const auto count = std::find_if(texts.begin(), texts.end(), [](const auto& d) { return d.op == "text"; });
  // The first text drawn is the enemy count, and its right edge meets x 1260.
  EXPECT_EQ(count->x, 1260 - ActionTest::OverlayRecorder::TEXT_WIDTH);  // right-aligned
}

TEST_F(HudTest, TheBustFollowsHpWithTheKnockedAndDownFacesLaidOver) {
  struct Case {
    float hp;
    int state;
    std::vector<int> busts;
  } cases[] = {
      {100, 0, {13}}, {50.5f, 0, {13}}, {50, 0, {14}},        {25.5f, 1, {14}},
      {25, 0, {15}},  {0, 0, {15}},     {-0.5f, 0, {15}},     {-1, 0, {}},
      {30, 5, {14, 17}}, {80, 7, {13, 17}}, {10, 8, {15, 17, 16}}, {-1, 9, {17, 16}},
  };
  // The expected busts are pictures 13 above half health, 14 above a quarter, and 15 down to -0.5,
  // with none below that. States 5 and 7 lay 17 over the bust, states 8 and 9 lay 17 and then 16,
  // and state 1 adds nothing.
  for (const Case& c : cases) {
    ActionTest::ResetPlayState();
    recorder.Clear();
    playerHp = c.hp;
    playerState = c.state;
    DrawArenaWallsAndHud();
    std::vector<int> busts;
    for (const auto& d : recorder.Draws()) {
      // Indices 12 to 17 are collected in draw order, so the order of the laid-over faces is
      // checked as well.
      for (int i = 12; i <= 17; ++i) {
        if (d.image == hudImages[i]) busts.push_back(i);
      }
    }
    EXPECT_EQ(busts, c.busts) << "HP " << c.hp << ", state " << c.state;
  }
}

TEST_F(HudTest, TheComboCounterShowsItsDigitsThenFadesTheLastCountOnceItIsPaid) {
  struct Case {
    int count, age;
    std::vector<int> digitsDrawn;  // ones, tens, hundreds as drawn
    int shown[3];
  } cases[] = {
      {7, 0, {7}, {7, 10, 10}},
      {42, 10, {2, 4}, {2, 4, 10}},
      {100, 89, {0, 0, 1}, {0, 0, 1}},
      {1234, 0, {4, 3, 2}, {4, 3, 2}},
  };
  for (const Case& c : cases) {
    ActionTest::ResetPlayState();
    recorder.Clear();
    // Presetting 5 shows that every shown place is rewritten each frame; 10 marks an empty place,
    // so 7 leaves {7, 10, 10}.
    comboDigitsShown[0] = comboDigitsShown[1] = comboDigitsShown[2] = 5;  // stale from an old combo
    comboCount = c.count;
    comboDisplayAge = c.age;
    DrawArenaWallsAndHud();
    std::vector<int> drawn;
    for (const auto& d : recorder.Draws()) {
      // Only stretched draws at y 240 are combo digits, and each one's index in hudImages is the
      // digit it shows. For 1234 only the ones, tens and hundreds are drawn.
      if (d.op != "stretched" || d.y != 240) continue;
      const int digit = static_cast<int>(std::find(hudImages, hudImages + 18, d.image) - hudImages);
      drawn.push_back(digit);
      EXPECT_EQ(d.blendStrength, 240);
      EXPECT_EQ(d.tintB, 255);
    }
    EXPECT_EQ(drawn, c.digitsDrawn) << c.count;
    EXPECT_EQ(comboDigitsShown[0], c.shown[0]) << c.count;
    EXPECT_EQ(comboDigitsShown[1], c.shown[1]) << c.count;
    EXPECT_EQ(comboDigitsShown[2], c.shown[2]) << c.count;
    EXPECT_TRUE(Drew(hitsImage));
  }

  // Paid: the count is 0 now, but the remembered digits fade out in yellow, with the black
  // picture standing in the empty places.
  comboCount = 42;
  comboDisplayAge = 0;
  DrawArenaWallsAndHud();
  comboCount = 0;
  // The fade strength falls by 8 each frame toward age 150: (150 - 90) * 8 = 480 and (150 - 149) *
  // 8 = 8.
  for (const auto& [age, strength] : std::vector<std::pair<int, int>>{{90, 480}, {149, 8}}) {
    recorder.Clear();
    comboDisplayAge = age;
    DrawArenaWallsAndHud();
    std::vector<Kit::ObjectHandle> pictures;
    for (const auto& d : recorder.Draws()) {
      if (d.op == "stretched" && d.y == 240) {
        pictures.push_back(d.image);
        EXPECT_EQ(d.blendStrength, strength);
        EXPECT_EQ(d.tintB, 0);
      }
    }
    EXPECT_EQ(pictures, (std::vector<Kit::ObjectHandle>{hudImages[2], hudImages[4], hudImages[10]})) << age;
  }
  recorder.Clear();
  // At age 150 the fade is over, and the "hits" picture is no longer drawn.
  comboDisplayAge = 150;
  DrawArenaWallsAndHud();
  EXPECT_FALSE(Drew(hitsImage));
}

TEST_F(HudTest, TheStartBannersAndTheSightKeepToTheirFrames) {
  struct Case {
    int frame;
    bool ready, start, sight;
    double scale;
  } cases[] = {
      {60, false, false, false, 0},   {61, true, false, false, 0.61}, {179, true, false, false, 1.79},
      {180, false, false, false, 0},  {181, false, true, false, 0.61}, {299, false, true, false, 1.79},
      {300, false, false, false, 0},  {301, false, false, true, 0},
  };
  // Per the cases, the ready banner shows from frame 61 to 179 at scale frame / 100. The start
  // banner shows from 181 to 299 at (frame - 120) / 100, so 181 gives 0.61 and 299 gives 1.79. The
  // sight appears from 301.
  for (const Case& c : cases) {
    recorder.Clear();
    frameCounter = c.frame;
    DrawArenaWallsAndHud();
    EXPECT_EQ(Drew(getReadyImage), c.ready) << c.frame;
    EXPECT_EQ(Drew(getStartImage), c.start) << c.frame;
    EXPECT_EQ(Drew(siteImage), c.sight) << c.frame;
    if (c.ready) {
      EXPECT_NEAR(recorder.DrawsOf(getReadyImage)[0].scale, c.scale, 1e-12);
    }
    if (c.start) {
      EXPECT_NEAR(recorder.DrawsOf(getStartImage)[0].scale, c.scale, 1e-12);
    }
  }
  // Manual aim flattens the sight.
  autoAim = 0;
  recorder.Clear();
  DrawArenaWallsAndHud();
  // With manual aim the sight is drawn with separate x and y scales.
  EXPECT_EQ(recorder.DrawsOf(siteImage).at(0).op, "scaledxy");
}

TEST_F(HudTest, TheDamageFlashAndTheDownFadeFollowTheirAges) {
  damageFlashAge = 10;
  DrawArenaWallsAndHud();
  // A flash age of 10 gives strength 215, while at age 63 the flash is no longer drawn.
  EXPECT_EQ(recorder.DrawsOf(effectImages[2]).at(0).blendStrength, 215);
  recorder.Clear();
  damageFlashAge = 63;
  playerState = 9;
  playerStateAge = 40;
  DrawArenaWallsAndHud();
  EXPECT_FALSE(Drew(effectImages[2]));
  EXPECT_TRUE(Drew(effectImages[0]));  // the vignette is always there
  const auto fade = std::find_if(recorder.Draws().begin(), recorder.Draws().end(),
                                 [](const auto& d) { return d.op == "rect" && d.x2 == 1280 && d.y2 == 720; });
  ASSERT_NE(fade, recorder.Draws().end());
  // In down state 9 the whole screen is darkened by a subtractive rectangle whose strength equals
  // the state age, here 40.
  EXPECT_EQ(fade->blendMode, Kit::BLEND_SUBTRACT);
  EXPECT_EQ(fade->blendStrength, 40);
}

}  // namespace
