// The head-up display and the radar, drawn every play frame from the current state. The
// only state change here is the boss warning's sound request.
#include "action/hud.h"

#include <cmath>

#include "model/model_draw.h"
#include "model/model_settings.h"
#include "platform/drawing.h"
#include "platform/scene.h"
#include "services/game_kit.h"
#include "services/sound_manager.h"
#include "state/asset_tables.h"
#include "state/combat_pools.h"
#include "state/pi.h"
#include "state/player_state.h"
#include "state/shared_state.h"
#include "state/sound_state.h"
#include "state/stage_state.h"

namespace {

constexpr int SCREEN_W = 1280;
constexpr int SCREEN_H = 720;
constexpr int DIGIT_NONE = 10;  // the black picture: adds nothing
constexpr int PLAYER_MARKER = 11;
constexpr int BUST_HIGH_HP = 13;
constexpr int BUST_MID_HP = 14;
constexpr int BUST_LOW_HP = 15;
constexpr int BUST_DOWN = 16;
constexpr int BUST_KNOCKED = 17;
constexpr int COMBO_PAID_AGE = 90;
constexpr int COMBO_SHOWN_AGE = 150;
constexpr int WARNING_SOUND = 13;
constexpr int BOSS_EMITTER_TYPE = 100;

const BossRecord& CurrentBoss() { return bossRecords[stageIndex]; }

// The four walls are one plane drawn four times, pulsing every 30 frames.
void DrawArenaWalls() {
  const ObjectHandle m = floorPlaneModel;
  GameKit::SetModelTextureFilter(m, 0, 0);
  GameKit::SetMaterialBlendMode(m, 0, Kit::BLEND_ADD);
  Kit::SetMaterialBlendParam(m, 0, 255);
  GameKit::SetModelOpacity(m, static_cast<float>(1 - (frameCounter % 30) / 60.0));
  GameKit::SetModelTextureImage(m, 0, floorTextureImage, 0);
  GameKit::SetMaterialEmissiveColor(m, 0, Kit::MakeFloatColor(1, 1, 1, 1));
  GameKit::SetModelScale(m, Vector3{19200, 0, 19200});
  struct Wall {
    Vector3 pos, rot;
  };
  const Wall walls[4] = {
      {{12800, 0, 25600}, {-HALF_PI_F, 0, 0}},
      {{12800, 0, 0}, {HALF_PI_F, 0, 0}},
      {{0, 0, 12800}, {0, 0, -HALF_PI_F}},
      {{25600, 0, 12800}, {0, 0, HALF_PI_F}},
  };
  for (const Wall& wall : walls) {
    GameKit::SetModelPosition(m, wall.pos);
    GameKit::SetModelRotationXYZ(m, wall.rot);
    GameKit::DrawModel(m);
  }
}

// Red flash after a hurt, then the darkened edges, then the sight (from frame 301 on).
void DrawScreenOverlays() {
  if (damageFlashAge < 63) {
    GameKit::SetBlendMode(Kit::BLEND_ADD, 255 - 4 * damageFlashAge);
    GameKit::SetDrawTint(255, 255, 255);
    GameKit::DrawImageStretched(0, 0, SCREEN_W, SCREEN_H, effectImages[2], 1);
  }
  GameKit::SetBlendMode(Kit::BLEND_SUBTRACT, 96);
  GameKit::SetDrawTint(255, 255, 255);
  GameKit::DrawImageStretched(0, 0, SCREEN_W, SCREEN_H, effectImages[0], 1);

  if (frameCounter > 300) {
    if (autoAim == 1) {
      GameKit::SetBlendMode(Kit::BLEND_ADD, 128);
      GameKit::SetDrawTint(0, 128, 255);
      GameKit::DrawImageRotated(640, 360, 2.0, 0.0, siteImage, 1);
    } else {
      GameKit::SetDrawTint(0, 255, 128);
      GameKit::SetBlendMode(Kit::BLEND_ADD, 128);
      GameKit::DrawImageRotatedScaledXY(640, 360, 128, 128, 1.0, 0.5, 0.0, siteImage, 1);
    }
  }
}

// The portrait: her bust by HP, with the knocked-back and down faces laid over it.
void DrawPortrait() {
  GameKit::SetBlendMode(Kit::BLEND_ALPHA, 255);
  GameKit::SetDrawTint(220, 222, 255);
  GameKit::DrawImageRotated(96, 108, 1.5, 0.0, backCircleImage, 1);

  GameKit::SetBlendMode(Kit::BLEND_ALPHA, 255);
  GameKit::SetDrawTint(255, 255, 255);
  if (playerHp > 50) {
    GameKit::DrawImage(0, 0, hudImages[BUST_HIGH_HP], 1);
  } else if (playerHp > 25) {
    GameKit::DrawImage(0, 0, hudImages[BUST_MID_HP], 1);
  } else if (playerHp > -1) {
    GameKit::DrawImage(0, 0, hudImages[BUST_LOW_HP], 1);
  }
  if (playerState >= PLAYER_KNOCKBACK) GameKit::DrawImage(0, 0, hudImages[BUST_KNOCKED], 1);
  if (playerState >= PLAYER_DOWN) GameKit::DrawImage(0, 0, hudImages[BUST_DOWN], 1);
}

// One bar: the top-left strip of the gauge picture, `width` wide and 10 high.
void DrawGaugeBar(int x, int y, int width, int r, int g, int b) {
  GameKit::SetDrawTint(r, g, b);
  GameKit::DrawImageRegion(x, y, 0, 0, width, 10, gaugeImage, 1);
}

// HP and stamina bars over their backgrounds; the cheese stock and the item gauge.
void DrawBarsAndCheese() {
  GameKit::SetBlendMode(Kit::BLEND_ALPHA, 192);
  DrawGaugeBar(0, 208, 200, 192, 0, 0);
  DrawGaugeBar(0, 208, 2 * ToScreenInt(playerHp), 32, 255, 96);
  DrawGaugeBar(0, 225, 200, 255, 255, 255);
  DrawGaugeBar(0, 225, 2 * ToScreenInt(playerStamina), 32, 192, 255);

  GameKit::SetBlendMode(Kit::BLEND_ALPHA, 255);
  GameKit::SetDrawTint(255, 255, 255);
  GameKit::DrawImageRotated(50, 650, 1.0, 0.0, cheeseImage, 1);
  GameKit::SetBlendMode(Kit::BLEND_ADD, 255);
  if (cheeseStock >= 0 && cheeseStock <= 9) GameKit::DrawImage(100, 650, hudImages[cheeseStock], 1);
  GameKit::SetBlendMode(Kit::BLEND_ALPHA, 255);
  GameKit::DrawRectangle(10, 680, 110, 690, Kit::MakePackedColor(255, 255, 255), 0);
  GameKit::DrawRectangle(12, 682, ToScreenInt(itemGauge / 1000.0 * 96 + 12), 688,
                        Kit::MakePackedColor(255, 210, 0), 1);
}

// Where each place of the counter is drawn: ones, tens, hundreds.
struct DigitPlace {
  int x1, x2;
};
constexpr DigitPlace DIGIT_PLACES[COMBO_DIGIT_COUNT] = {{760, 800}, {740, 780}, {720, 760}};

void DrawComboDigit(int place, int digit) {
  GameKit::DrawImageStretched(DIGIT_PLACES[place].x1, 240, DIGIT_PLACES[place].x2, 320, hudImages[digit], 1);
}

// The running combo in blue; once it is paid, the last count fades out in yellow.
void DrawComboCounter() {
  if (comboDisplayAge >= COMBO_SHOWN_AGE) return;
  GameKit::SetBlendMode(Kit::BLEND_ADD, 240);
  GameKit::SetDrawTint(32, 192, 255);
  if (comboDisplayAge < COMBO_PAID_AGE) {
    for (int32_t& shown : comboDigitsShown) shown = DIGIT_NONE;
    GameKit::DrawImage(800, 280, hitsImage, 1);
    const int places = comboCount >= 100 ? 3 : comboCount >= 10 ? 2 : 1;
    int rest = comboCount;
    for (int place = 0; place < places; ++place) {
      const int digit = rest % 10;
      rest /= 10;
      DrawComboDigit(place, digit);
      comboDigitsShown[place] = digit;
    }
  } else {
    GameKit::SetBlendMode(Kit::BLEND_ADD, (COMBO_SHOWN_AGE - comboDisplayAge) * 8);
    GameKit::SetDrawTint(255, 255, 0);
    GameKit::DrawImage(800, 280, hitsImage, 1);
    for (int place = 0; place < COMBO_DIGIT_COUNT; ++place) DrawComboDigit(place, comboDigitsShown[place]);
  }
}

// The screen darkens while she fades out after going down.
void DrawDownFade() {
  if (playerState != PLAYER_FADING_OUT) return;
  GameKit::SetBlendMode(Kit::BLEND_SUBTRACT, playerStateAge);
  GameKit::SetDrawTint(255, 255, 255);
  GameKit::DrawRectangle(0, 0, SCREEN_W, SCREEN_H, Kit::MakePackedColor(255, 255, 255), 1);
}

// "Get ready" grows and fades over frames 61-179, "start" over 181-299.
void DrawStartBanners() {
  const int f = frameCounter;
  if (f >= 61 && f <= 179) {
    GameKit::SetDrawTint(0, 255, 255);
    GameKit::SetBlendMode(Kit::BLEND_ADD, 375 - 2 * f);
    GameKit::DrawImageRotated(640, 360, f / 100.0, 0.0, getReadyImage, 1);
  }
  if (f >= 181 && f <= 299) {
    GameKit::SetDrawTint(0, 255, 255);
    GameKit::SetBlendMode(Kit::BLEND_ADD, 615 - 2 * f);
    GameKit::DrawImageRotated(640, 360, (f - 120) / 100.0, 0.0, getStartImage, 1);
  }
}

// A pulsing band scrolls left from 500 to 130 frames before the boss, with its alarm
// every 80 frames.
void DrawBossWarning() {
  const int f = frameCounter;
  const int bossFrame = CurrentBoss().bossFrame;
  if (!(bossFrame - 500 < f && f < bossFrame - 130)) return;
  GameKit::SetDrawTint(255, 255, 255);
  GameKit::SetBlendMode(Kit::BLEND_ADD, static_cast<int>((std::sin((11930 - f) / 10.0) + 1) * 128));
  int x = 3 * (bossFrame - f - 500);
  if (x < -1280) x += 1280;
  GameKit::DrawImageStretched(x, 160, x + 1280, 480, warningImage, 1);
  GameKit::DrawImageStretched(x + 1280, 160, x + 2560, 480, warningImage, 1);
  if (f % 80 == 40) {
    soundRequest = WARNING_SOUND;
    PlayRequestedSound();
  }
}

// The boss's entrance timer, then its HP bar while it fights.
void DrawBossBars() {
  const BossRecord& boss = CurrentBoss();
  GameKit::SetDrawTint(255, 255, 255);
  GameKit::SetBlendMode(Kit::BLEND_ALPHA, 255);
  const uint32_t frameColour = Kit::MakePackedColor(200, 200, 200);
  const uint32_t barColour = Kit::MakePackedColor(192, 0, 0);
  if (boss.cameraMode == 1) {
    GameKit::DrawRectangle(332, 660, ToScreenInt(boss.stateTimer * 2.0399999618530273 + 332), 670,
                          frameColour, 0);
    GameKit::DrawRectangle(334, 662, ToScreenInt(boss.stateTimer * 2.04 + 334), 668, barColour, 1);
  }
  if (boss.active && boss.cameraMode != 1 && boss.cameraMode != 2) {
    GameKit::DrawRectangle(332, 660, 948, 670, frameColour, 0);
    GameKit::DrawRectangle(334, 662, ToScreenInt(boss.hp / boss.maxHp * 612 + 334), 668, barColour, 1);
  }
}

}  // namespace

int ToScreenInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return 2147483647;
  if (value <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(value);
}

// Walls, then the 2D HUD layers from the back to the front.
void DrawArenaWallsAndHud() {
  DrawArenaWalls();
  DrawScreenOverlays();
  DrawPortrait();
  DrawBarsAndCheese();
  DrawComboCounter();
  DrawDownFade();
  DrawStartBanners();
  DrawBossWarning();
  DrawBossBars();
}

namespace {

// A world point on the radar map (the arena fills 256 pixels from (1002, 21)).
int MapX(float worldX) { return ToScreenInt(1002 + worldX / 100.0); }
int MapY(float worldZ) { return ToScreenInt(277 - worldZ / 100.0); }

// The map, the camera cone, the player marker and one red dot per living unit; returns
// the number of dots.
int DrawRadarMap() {
  GameKit::SetBlendMode(Kit::BLEND_ALPHA, 192);
  GameKit::SetDrawTint(0, 255, 255);
  GameKit::SetTextureFilter(1);
  GameKit::DrawImage(1002, 20, fieldMeshImage, 1);

  const int px = MapX(playerPos.x);
  const int py = MapY(playerPos.z);
  GameKit::SetBlendMode(Kit::BLEND_ALPHA, 180);
  GameKit::DrawImageRotatedAboutPoint(px, py, 0, 63, 1.0, 0.785398158825 - cameraYaw, radarCameraImage, 1);
  GameKit::SetBlendMode(Kit::BLEND_ALPHA, 255);
  GameKit::DrawImageRotated(px, py, 1.0, -playerHeading, hudImages[PLAYER_MARKER], 1);

  GameKit::SetDrawTint(255, 255, 255);
  int dots = 0;
  for (const EnemyGroup& group : enemyGroups) {
    if (group.active != 1) continue;
    for (const EnemyUnit& unit : group.units) {
      if (unit.state < 1 || unit.dying != 0) continue;
      const double scale = unit.type == BOSS_EMITTER_TYPE ? 3.0 : 1.0;
      GameKit::DrawImageRotated(MapX(unit.pos.x), MapY(unit.pos.z), scale, -unit.yaw, fieldRedImage, 1);
      ++dots;
    }
  }
  return dots;
}

}  // namespace

// The radar and the enemy count only behind the chase camera; the score always.
void DrawRadarAndScore() {
  const BossRecord& boss = CurrentBoss();
  const uint32_t white = Kit::MakePackedColor(255, 255, 255);
  if (boss.cameraMode == 0) {
    const int dots = DrawRadarMap();
    GameKit::SetBlendMode(Kit::BLEND_ALPHA, 192);
    GameKit::SetDrawTint(0, 255, 255);
    GameKit::SetTextureFilter(1);
    if (!boss.active) {
      const int width = GameKit::MeasureFormattedText("EnemyNum: %d / %d ", dots, spawnedEnemyTotal);
      GameKit::DrawFormattedText(1260 - width, 280, white, "EnemyNum: %d / %d ", dots, spawnedEnemyTotal);
    }
  }
  GameKit::SetDrawTint(255, 255, 255);
  GameKit::DrawFormattedText(0, 700, white, "SCORE %d", score);
}
