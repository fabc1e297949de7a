/*
 * Swaps the HUD kit's drawing calls and the shell's sound calls for recording lambdas, and resets
 * the play globals to a known stage start. The lambdas capture nothing, so the draws, the blend
 * and tint in force, and the played effects live in file-level state. OverlayRecorder and SoundLog
 * install their ops when built and restore the defaults when destroyed, so each should live for
 * the span of a test. ResetPlayState and PlaceUnit then set up the tables the play code reads.
 */
#include "tests/action/action_fixture.h"

#include <cstring>

#include "action/hud.h"
#include "action/hud_kit.h"
#include "services/kit_adapter.h"
#include "state/asset_tables.h"
#include "state/combat_pools.h"
#include "state/player_state.h"
#include "state/saved_records.h"
#include "state/shared_state.h"
#include "state/sound_state.h"
#include "state/stage_state.h"

namespace ActionTest {

namespace {

// Every OverlayRecorder shares this one log and the blend and tint state below.
std::vector<Draw> draws;
// A value of -1 means not set since the last Clear.
int blendMode = -1, blendStrength = -1;
int tintR = -1, tintG = -1, tintB = -1;

// Notes a draw with the blend mode and tint in force; the caller fills in the rest.
Draw& Record(const char* op, Kit::ObjectHandle image, int x, int y, int x2 = 0, int y2 = 0) {
  // The blend mode and tint are copied at draw time, so a later SetBlendMode leaves this draw as
  // it was.
  Draw d;
  d.op = op;
  d.image = image;
  d.x = x;
  d.y = y;
  d.x2 = x2;
  d.y2 = y2;
  d.blendMode = blendMode;
  d.blendStrength = blendStrength;
  d.tintR = tintR;
  d.tintG = tintG;
  d.tintB = tintB;
  // The returned reference points into draws and holds only until the next Record, which may
  // reallocate the vector.
  draws.push_back(d);
  return draws.back();
}

HudKit::Ops RecordingOps() {
  // Any op not assigned below keeps its value-initialised default.
  HudKit::Ops ops{};
  // The blend and tint ops record no Draw of their own; they only change what later draws note.
  ops.SetBlendMode = [](int m, int s) {
    blendMode = m;
    blendStrength = s;
    return 0;
  };
  ops.SetDrawTint = [](int r, int g, int b) {
    tintR = r;
    tintG = g;
    tintB = b;
    return 0;
  };
  // The filter choice is ignored and not recorded.
  ops.SetTextureFilter = [](int) { return 0; };
  ops.DrawImage = [](int x, int y, Kit::ObjectHandle i, int) {
    Record("image", i, x, y);
    return 0;
  };
  ops.DrawImageStretched = [](int x1, int y1, int x2, int y2, Kit::ObjectHandle i, int) {
    Record("stretched", i, x1, y1, x2, y2);
    return 0;
  };
  // The source offset is dropped; the far corner comes from the width and height, so x 10 with w
  // 32 gives x2 42.
  ops.DrawImageRegion = [](int x, int y, int, int, int w, int h, Kit::ObjectHandle i, int) {
    Record("region", i, x, y, x + w, y + h);
    return 0;
  };
  ops.DrawImageRotated = [](int x, int y, double s, double a, Kit::ObjectHandle i, int) {
    Draw& d = Record("rotated", i, x, y);
    d.scale = s;
    d.angle = a;
    return 0;
  };
  ops.DrawImageRotatedAboutPoint = [](int x, int y, int px, int py, double s, double a, Kit::ObjectHandle i, int) {
    Draw& d = Record("about", i, x, y);
    d.pivotX = px;
    d.pivotY = py;
    d.scale = s;
    d.angle = a;
    return 0;
  };
  ops.DrawImageRotatedScaledXY = [](int x, int y, int px, int py, double sx, double sy, double a,
                                    Kit::ObjectHandle i, int) {
    Draw& d = Record("scaledxy", i, x, y);
    d.pivotX = px;
    d.pivotY = py;
    // Draw has no second scale field, so the y scale is stored in percent.
    d.scale = sx;
    d.percent = sy;
    d.angle = a;
    return 0;
  };
  ops.DrawRadialGauge = [](int x, int y, double percent, Kit::ObjectHandle i, double, double scale) {
    Draw& d = Record("gauge", i, x, y);
    d.percent = percent;
    d.scale = scale;
    return 0;
  };
  ops.DrawRectangle = [](int x1, int y1, int x2, int y2, uint32_t c, int f) {
    // Shapes have no image, so they record -1, which DrawsOf and Images skip.
    Draw& d = Record("rect", -1, x1, y1, x2, y2);
    d.colour = c;
    d.filled = f;
    return 0;
  };
  ops.DrawLineSegment = [](int x1, int y1, int x2, int y2, uint32_t c, int) {
    Record("line", -1, x1, y1, x2, y2).colour = c;
    return 0;
  };
  ops.DrawText = [](int x, int y, uint32_t c, const char* text) {
    Draw& d = Record("text", -1, x, y);
    d.colour = c;
    d.text = text;
    return 0;
  };
  // Every text measures TEXT_WIDTH wide, so centred or right-aligned text lands at fixed,
  // checkable positions.
  ops.MeasureText = [](const char*) { return OverlayRecorder::TEXT_WIDTH; };
  return ops;
}

std::vector<int> played;
// Effect i gets handle 70000 + i, so subtracting the base turns a started handle back into its id.
constexpr Kit::ObjectHandle SOUND_HANDLE_BASE = 70000;

}  // namespace

OverlayRecorder::OverlayRecorder() {
  // Clearing first drops draws and blend or tint state left by an earlier recorder.
  Clear();
  HudKit::CurrentOps() = RecordingOps();
}
OverlayRecorder::~OverlayRecorder() { HudKit::RestoreDefaultOps(); }
const std::vector<Draw>& OverlayRecorder::Draws() const { return draws; }
void OverlayRecorder::Clear() {
  draws.clear();
  blendMode = blendStrength = tintR = tintG = tintB = -1;
}
std::vector<Draw> OverlayRecorder::DrawsOf(Kit::ObjectHandle image) const {
  std::vector<Draw> out;
  for (const Draw& d : draws) {
    // A query for -1 returns nothing, rather than every shape and text.
    if (d.image == image && image != -1) out.push_back(d);
  }
  return out;
}
std::vector<Kit::ObjectHandle> OverlayRecorder::Images() const {
  std::vector<Kit::ObjectHandle> out;
  for (const Draw& d : draws) {
    if (d.image != -1) out.push_back(d.image);
  }
  return out;
}
std::vector<std::string> OverlayRecorder::Texts() const {
  std::vector<std::string> out;
  for (const Draw& d : draws) {
    // Only text ops are returned, in draw order.
    if (d.op == "text") out.push_back(d.text);
  }
  return out;
}

SoundLog::SoundLog() {
  played.clear();
  // Every entry is overwritten, entry 0 included, so starting effect k logs k.
  for (int i = 0; i < SOUND_EFFECT_COUNT; ++i) soundHandles[i] = SOUND_HANDLE_BASE + i;
  // Only these four sound ops are replaced; the other shell ops stay as they were.
  ShellKit::Ops& ops = ShellKit::CurrentOps();
  ops.StartSound = [](Kit::ObjectHandle s, int, int) {
    played.push_back(static_cast<int>(s - SOUND_HANDLE_BASE));
    return 0;
  };
  // No sound is ever reported as playing, and stopping or setting the volume does nothing.
  ops.IsSoundPlaying = [](Kit::ObjectHandle) { return 0; };
  ops.StopSound = [](Kit::ObjectHandle) { return 0; };
  ops.SetSoundVolume = [](int, Kit::ObjectHandle) { return 0; };
}
SoundLog::~SoundLog() {
  ShellKit::RestoreDefaultOps();
  // Setting every effect handle back to -1 keeps later tests from seeing this log's fake handles.
  for (ObjectHandle& h : soundHandles) h = -1;
}
const std::vector<int>& SoundLog::Played() const { return played; }
void SoundLog::Clear() { played.clear(); }

void GiveImagesFakeHandles() {
  // The handles count up from 1000 across all the tables, so no two image slots share a value.
  Kit::ObjectHandle next = 1000;
  for (ObjectHandle& h : hudImages) h = next++;
  for (ObjectHandle& h : effectImages) h = next++;
  for (ObjectHandle& h : vitalCircleImages) h = next++;
  for (ObjectHandle* h : {&hitsImage, &siteImage, &getReadyImage, &getStartImage, &warningImage, &gaugeImage,
                          &fieldMeshImage, &backCircleImage, &cheeseImage, &floorTextureImage, &fieldRedImage,
                          &radarCameraImage, &squareFrameImage, &targetLockImage, &targetLock2Image}) {
    *h = next++;
  }
  floorPlaneModel = -1;  // the walls draw nothing without the model layer
}

// Only the listed pools are zeroed; stage props, decorations, snow and talk state keep their
// contents.
void ResetPlayState() {
  std::memset(enemyGroups, 0, sizeof enemyGroups);
  std::memset(bulletGroups, 0, sizeof bulletGroups);
  std::memset(bossRecords, 0, sizeof bossRecords);
  std::memset(bossParts, 0, sizeof bossParts);
  std::memset(playerShots, 0, sizeof playerShots);
  std::memset(hitSparks, 0, sizeof hitSparks);
  std::memset(itemDrops, 0, sizeof itemDrops);
  stageIndex = 0;
  // Frame 1000 is past the stage opening, for example the camera's 180-frame descent.
  frameCounter = 1000;
  actionBits = 0;
  soundRequest = 0;
  config.seVolume = 1.0f;

  playerPos = previousPlayerPos = Vector3{12800, 200, 6400};
  // This is the value of HALF_PI_D, so she and the camera face along the arena as at a real start.
  playerHeading = 1.57079631765;
  playerSpeed = playerVerticalSpeed = platformRiseSpeed = 0;
  fallCounter = 0;
  jumpState = dashState = dashStateAge = 0;
  playerStamina = 100;
  playerHp = 100;
  playerState = 0;
  // The timers are set far past their starts, so no post-hit state, flash or strike is still
  // running.
  playerStateAge = 1000;
  playerMotionTime = 0;
  meleeStep = 0;
  meleeFrame = 100;
  // She starts with three cheeses and an empty item gauge.
  cheeseStock = 3;
  itemGauge = 0;
  autoAim = 1;
  damageFlashAge = 1000;
  cameraYaw = 1.57079631765;
  cameraPitch = 0;

  score = killCount = comboCount = bestCombo = bestComboRun = comboBonusTotal = itemsCollected = 0;
  comboDisplayAge = 300;
  spawnedEnemyTotal = 0;
  lockedGroup = NO_LOCKED_GROUP;
  lockedUnit = NO_LOCKED_UNIT;
  lockFlashAge = 100;
  // A digit of 10 means nothing shown, so the HUD treats every combo digit as new.
  for (int32_t& shown : comboDigitsShown) shown = 10;
  // The boss spawn frame is set far beyond frame 1000, so the boss stays away unless a test sets
  // it.
  bossRecords[0].bossFrame = 100000;
}

EnemyUnit& PlaceUnit(int g, int u, Vector3 pos, float radius, float hp) {
  EnemyGroup& group = enemyGroups[g];
  // This marks the whole group active; the group's other units are left untouched.
  group.active = 1;
  EnemyUnit& unit = group.units[u];
  // The unit is reset to its defaults before placing, so nothing carries over from a previous
  // test.
  unit = EnemyUnit{};
  unit.state = 2;
  // Current, previous and spawn positions all start equal, so the unit starts with no motion.
  unit.pos = unit.previousPos = unit.spawnPos = pos;
  unit.radius = radius;
  // The unit starts at full health, with hp equal to maxHp.
  unit.hp = unit.maxHp = hp;
  unit.size = 1;
  return unit;
}

}  // namespace ActionTest
