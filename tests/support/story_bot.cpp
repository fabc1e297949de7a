#include "tests/support/story_bot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/model.h"
#include "platform/input.h"
#include "platform/system.h"
#include "platform/test_driver.h"
#include "state/asset_tables.h"
#include "state/combat_pools.h"
#include "state/field_objects.h"
#include "state/player_state.h"
#include "state/saved_records.h"
#include "state/screen_state.h"
#include "state/shared_state.h"
#include "state/sound_state.h"
#include "state/stage_state.h"
#include "state/tutorial_state.h"

namespace StoryBot {

namespace {

constexpr double kPi = 3.14159265358979;
constexpr int kFrameMs = 17;
constexpr int kTapMs = 120;  // a person's tap: about seven frames
constexpr int kEndingTalkFrame = 100000;

// The default bindings, all on the first pad.
constexpr int kPadJump = 0;
constexpr int kPadRod = 1;
constexpr int kPadCheese = 2;
constexpr int kPadAim = 3;
constexpr int kPadDash = 4;
constexpr int kPadShot = 5;
constexpr int kPadPause = 7;
constexpr int kAxisFull = 1000;

double Wrap(double a) {
  while (a > kPi) a -= 2 * kPi;
  while (a < -kPi) a += 2 * kPi;
  return a;
}

bool TitleMenuOpen() {
  for (const TitleMenuPlane& plane : titleMenuPlanes) {
    if (plane.active != 0) return true;
  }
  return false;
}

const BossRecord& StageBoss() { return bossRecords[(stageIndex >= 0 && stageIndex < 3) ? stageIndex : 0]; }

}  // namespace

void Hands::SetPad(const Kit::PadRawState& pad) { Kit::TestDriver::SetPadState(1, pad); }

bool Hands::TapKey(int scanCode, int holdMs) {
  if (KeyBusy()) return false;
  Kit::TestDriver::TapKey(scanCode, holdMs);
  // Let go for a few frames before the next tap, so the game sees two presses.
  keyFreeAt_ = Kit::TestDriver::Now() + holdMs + 6 * kFrameMs;
  return true;
}

bool Hands::KeyBusy() const { return Kit::TestDriver::Now() < keyFreeAt_; }

TitleObjects LookAtTitle() {
  TitleObjects t;
  t.octahedron = enemyModels[1];
  t.sphere = enemyModels[2];
  t.octahedronLive = Kit::FindModel(t.octahedron) != nullptr;
  t.sphereLive = Kit::FindModel(t.sphere) != nullptr;
  t.lights = Kit::CountLiveObjects(Kit::HANDLE_KIND_LIGHT);
  return t;
}

Bot::Bot(Phase start) : phase_(start) {}

std::string Bot::Where() const {
  static const char* const kPhases[] = {"splash", "title to story", "story", "title after story", "quitting", "done"};
  char text[512];
  std::snprintf(text, sizeof(text),
                "%s: frame %d, stage %d (boss frame %d, boss active %d, state %d, hp %.0f), talk %d line %d, "
                "cleared %d, tutorial step %d, heroine hp %.0f state %d at (%.0f, %.0f, %.0f); stick %d %d %d %d, "
                "buttons %d%d%d%d%d%d%d, actions %x, locked %d, melee %d, kills %d, cheese %d, dodges %d",
                kPhases[static_cast<int>(phase_)], frameCounter, stageIndex, StageBoss().bossFrame,
                StageBoss().active, StageBoss().state, StageBoss().hp, talkActive, talkLine, stageCleared,
                tutorialStep, playerHp, playerState, playerPos.x, playerPos.y, playerPos.z, stick_.x, stick_.y, stick_.rx,
                stick_.ry, buttons_.jump, buttons_.rod, buttons_.cheese, buttons_.aim, buttons_.dash, buttons_.shot,
                buttons_.pause, actionBits, lockedGroup, meleeStep, killCount, cheeseStock, seen_.dodges);
  std::string where = text;
  if (StageBoss().active == 1) {
    double nearest = 1e9;
    for (const BossPart& part : bossParts) {
      if (part.active != 0) nearest = std::min(nearest, std::hypot(double(part.pos.x - playerPos.x), double(part.pos.z - playerPos.z)));
    }
    std::snprintf(text, sizeof(text), "; boss at (%.0f, %.0f, %.0f), nearest part %.0f away", StageBoss().pos.x,
                  StageBoss().pos.y, StageBoss().pos.z, nearest);
    where += text;
  }
  if (int g = -1, u = -1; NearestLivingUnit(g, u)) {
    const EnemyUnit& e = enemyGroups[g].units[u];
    std::snprintf(text, sizeof(text), "; nearest unit %d.%d at (%.0f, %.0f, %.0f) lock %d screen (%.0f, %.0f, %.2f)", g,
                  u, e.pos.x, e.pos.y, e.pos.z, e.lockState, e.screenPos.x, e.screenPos.y, e.screenPos.z);
    where += text;
  }
  return where;
}

void Bot::OnPump(int64_t) {
  now_ = Kit::TestDriver::Now();
  stick_ = Stick{};
  buttons_ = Buttons{};
  switch (phase_) {
    case Phase::Splash:
    case Phase::TitleToStory:
      Menus();
      break;
    case Phase::Story:
      Story();
      break;
    case Phase::TitleAfterStory:
    case Phase::Quitting:
      TitleAfter();
      break;
    case Phase::Done:
      break;
  }
  Apply();
  Note();
  lastFrameCounter_ = frameCounter;
}

// Boot splash, title and title menu: the story is the menu's first item.
void Bot::Menus() {
  if (phase_ == Phase::Splash) {
    // Confirm held past the splash's 31st frame and let go skips the rest of it.
    if (frameCounter >= 35 && hands_.TapKey(KEY_Z, 170)) phase_ = Phase::TitleToStory;
    return;
  }
  if (titleSceneScreen == -1) return;  // the title is not set up yet
  if (!TitleMenuOpen()) {
    if (frameCounter >= 62) {
      if (titleBefore_.octahedron == -1) titleBefore_ = LookAtTitle();
      hands_.TapKey(KEY_Z);
    }
    return;
  }
  if (frameCounter >= 32 && hands_.TapKey(KEY_Z)) phase_ = Phase::Story;
}

// The story from the menu's choice to the title's return: which screen runs is told by
// the boss record of the current stage, which the run's reset leaves at -1, the tutorial's
// reset at 0 and each stage's set-up at its boss's frame.
void Bot::Story() {
  const int bossFrame = StageBoss().bossFrame;
  const bool anyStage = seen_.stageStarts[0] + seen_.stageStarts[1] + seen_.stageStarts[2] > 0;
  if (bossFrame == -1) {
    if (anyStage) {
      if (!seen_.endPicture && seen_.failure.empty()) seen_.failure = "the story went back to the title early";
      phase_ = Phase::TitleAfterStory;
      return;
    }
    if (talkActive == 1) seen_.prologueTalk = true;
    Talk();
    return;
  }
  if (bossFrame == 0) {
    Tutorial();
    return;
  }
  Stage();
}

// Talk moves on a line at a time with Z, as a reader taps it.
void Bot::Talk() {
  if (talkActive != 1) return;
  hands_.TapKey(KEY_Z, 100);
}

void Bot::Tutorial() {
  seen_.tutorial = true;
  if (tutorialStep != lastTutorialStep_) {
    seen_.tutorialSteps.push_back(tutorialStep);
    lastTutorialStep_ = tutorialStep;
    holdUntil_ = 0;
    jumpPhase_ = 0;
  }
  if (pausePhase_ > 0 || tutorialStep == 9) {
    // Leave through the tutorial's pause menu: PAUSE, down to "skip", confirm, then the
    // notice that says where the tutorial can be found again.
    if (pausePhase_ == 1 && now_ < holdUntil_) buttons_.pause = true;
    if (now_ < scriptAt_) return;
    switch (pausePhase_) {
      case 0:
        if (talkActive == 1 || pauseDebounce <= 30) return;
        holdUntil_ = now_ + kTapMs;
        scriptAt_ = now_ + 400;
        pausePhase_ = 1;
        buttons_.pause = true;
        return;
      case 1:
        if (hands_.TapKey(KEY_DOWN)) {
          scriptAt_ = now_ + 400;
          pausePhase_ = 2;
        }
        return;
      case 2:
        if (hands_.TapKey(KEY_Z)) {
          seen_.tutorialLeft = true;
          scriptAt_ = now_ + 1400;
          pausePhase_ = 3;
        }
        return;
      default:
        if (hands_.TapKey(KEY_Z)) scriptAt_ = now_ + 600;
        return;
    }
  }
  if (talkActive == 1) {
    Talk();
    return;
  }
  if (taskSucceeded == 1) return;
  switch (tutorialStep) {
    case 1:
    case 2: {
      // Moves (front, back, right, left), then camera turns (left, right, down, up): each
      // held a moment in turn until the game has latched it.
      static constexpr Stick kHeld[2][4] = {
          {{0, -1, 0, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {-1, 0, 0, 0}},
          {{0, 0, -1, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {0, 0, 0, -1}},
      };
      for (int i = 0; i < 4; ++i) {
        if (taskChecks[i] != 0 && now_ >= holdUntil_) continue;
        if (now_ >= holdUntil_) {
          holdUntil_ = now_ + 300;
          heldIndex_ = i;
        }
        stick_ = kHeld[tutorialStep - 1][heldIndex_];
        return;
      }
      return;
    }
    case 3:
      // A jump and a second jump in the air; then a roll.
      if (taskChecks[0] == 0) {
        DoubleJump();
        return;
      }
      if (jumpState == 0 && now_ >= holdUntil_) holdUntil_ = now_ + 700;
      buttons_.dash = now_ + 600 < holdUntil_;
      stick_.y = -1;
      return;
    case 5:
      // DASH held well past the burst into a sustained dash, then let go.
      if (now_ >= holdUntil_) holdUntil_ = now_ + 1500;
      buttons_.dash = now_ + 600 < holdUntil_;
      stick_.y = -1;
      return;
    case 7:
    case 8:
      Fight(true);
      return;
    default:
      return;
  }
}

void Bot::Stage() {
  const int s = (stageIndex >= 0 && stageIndex < 3) ? stageIndex : 0;
  const BossRecord& boss = StageBoss();
  if (stageCleared == 0) {
    seen_.stageStarts[s] += 1;
    screensAfterClear_ = 0;
  }
  if (boss.active == 1) seen_.bossSeen[s] = true;
  if (stageCleared == 1 && !seen_.bossBeaten[s]) {
    seen_.bossBeaten[s] = true;
    seen_.bossTimeAtClear[s] = bossTime;
  }
  if (stageCleared == 1 && frameCounter < kEndingTalkFrame) {
    // The ending talk counts from 100000 and leaves its window flag set behind it: the
    // results (and, after the last stage, the end picture) count from 0.
    LeaveScreenWithAButton();
    return;
  }
  if (playerState >= 8) {
    Retry();
    return;
  }
  down_ = false;
  if (talkActive == 1) {
    Talk();
    return;
  }
  Fight(false);
}

// A heroine who went down takes the retry menu's first item (the boss, once it has come).
void Bot::Retry() {
  if (!down_) seen_.downs += 1;
  down_ = true;
  hands_.TapKey(KEY_Z);
}

// The results and the end picture go on at any action once they have run a while. The
// first screen after a clear is the results; a screen after it, on the last stage, the
// end picture.
void Bot::LeaveScreenWithAButton() {
  const int s = (stageIndex >= 0 && stageIndex < 3) ? stageIndex : 0;
  if (screensAfterClear_ == 0 || frameCounter < lastFrameCounter_) screensAfterClear_ += 1;
  if (screensAfterClear_ == 1 && musicSlot == MUSIC_VICTORY) seen_.results[s] = true;
  if (screensAfterClear_ == 2 && s == 2) seen_.endPicture = true;
  if (now_ >= holdUntil_ + 500) holdUntil_ = now_ + kTapMs;
  buttons_.jump = now_ < holdUntil_;
}

// Turns the camera until it looks toward (x, z): the game locks on to what is in sight.
void Bot::FaceCameraToward(double x, double z) {
  const double want = std::atan2(z - playerPos.z, x - playerPos.x);
  const double diff = Wrap(want - cameraYaw);
  if (diff > 0.08) stick_.rx = -1;
  if (diff < -0.08) stick_.rx = 1;
}

// Whether a run along `heading` (across the ground) stays clear, for `distance` ahead, of
// bullets lying on the floor and of floor objects that hurt.
bool Bot::WayClear(double heading, double distance) const {
  const double cx = std::cos(heading), cz = std::sin(heading);
  for (double along = 60; along <= distance; along += 60) {
    const double x = playerPos.x + cx * along, z = playerPos.z + cz * along;
    for (const BulletGroup& group : bulletGroups) {
      if (group.active == 0) continue;
      for (const Bullet& b : group.bullets) {
        if (b.state != 2 || b.pos.y > playerPos.y + 250) continue;
        const double keep = group.hitRadius + 150;
        if ((b.pos.x - x) * (b.pos.x - x) + (b.pos.z - z) * (b.pos.z - z) < keep * keep) return false;
      }
    }
    for (const FieldObjectGroup& group : fieldObjectGroups) {
      if (group.active == 0) continue;
      for (const FieldObject& o : group.objects) {
        if (o.active == 0 || o.harmful == 0) continue;
        if (playerPos.y < o.pos.y - o.size.y / 2 - 300 || playerPos.y > o.pos.y + o.size.y / 2 + 250) continue;
        const double keep = std::max(o.size.x, o.size.z) * 0.5 + 250;
        if ((o.pos.x - x) * (o.pos.x - x) + (o.pos.z - z) * (o.pos.z - z) < keep * keep) return false;
      }
    }
  }
  return true;
}

// The move directions relative to the camera: the nearest of the eight whose way is clear.
void Bot::RunToward(double x, double z, bool mustMove) {
  const double want = std::atan2(z - playerPos.z, x - playerPos.x);
  const double offset = Wrap(want - cameraYaw);
  const int nearest = static_cast<int>(std::lround(offset / (kPi / 4)));  // -4..4
  static constexpr int kX[9] = {0, 1, 1, 1, 0, -1, -1, -1, 0};    // octants -4..4
  static constexpr int kY[9] = {1, 1, 0, -1, -1, -1, 0, 1, 1};
  const double ahead = dashState == 2 ? 600 : 300;
  // The wanted direction first, then the ones beside it, nearer ones first.
  const double side = offset - nearest * (kPi / 4) >= 0 ? 1 : -1;
  for (int turn = 0; turn <= 4; ++turn) {
    for (int sign : {1, -1}) {
      if (turn == 0 && sign == -1) continue;
      const int octant = nearest + static_cast<int>(side) * sign * turn;
      const int o = ((octant + 4) % 8 + 8) % 8 - 4;  // back into -4..3
      if (turn > 2 && !mustMove) break;
      if (!WayClear(cameraYaw + o * (kPi / 4), ahead) && !(turn == 4 && mustMove)) continue;
      stick_.x = kX[o + 4];
      stick_.y = kY[o + 4];
      return;
    }
  }
  stick_.x = stick_.y = 0;
}

bool Bot::NearestLivingUnit(int& group, int& unit) const {
  double best = 1e18;
  group = unit = -1;
  for (int g = 0; g < ENEMY_GROUP_COUNT; ++g) {
    const EnemyGroup& eg = enemyGroups[g];
    if (eg.active != 1 || eg.pattern == 100) continue;  // pattern 100: the boss's radar mark
    for (int u = 0; u < ENEMY_UNIT_COUNT; ++u) {
      const EnemyUnit& e = eg.units[u];
      if (e.state < 1 || e.dying != 0) continue;
      const double dx = e.pos.x - playerPos.x, dz = e.pos.z - playerPos.z;
      const double d = dx * dx + dz * dz;
      if (d < best) {
        best = d;
        group = g;
        unit = u;
      }
    }
  }
  return group >= 0;
}

// A chain step whose blow has not landed yet (it lands on the step's ninth frame).
bool Bot::BlowPending() const { return meleeStep != 0 && meleeFrame <= 10; }

// The rod's chain: press to swing, let go, press again inside the hold's window.
void Bot::StrikeChain() {
  if (meleeStep == 0) {
    buttons_.rod = meleeFrame > 12;
  } else if (meleeStep % 2 == 0 && meleeStep < 7) {
    buttons_.rod = meleeFrame >= 16 && meleeFrame <= 40;
  }
}

void Bot::Fight(bool tutorialTask) {
  const BossRecord& boss = StageBoss();
  // A cheese once another blow could put her down: one cheese fills the bar.
  if (playerHp < 35 && cheeseStock > 0 && cheeseCooldown > 120) buttons_.cheese = true;
  if (!tutorialTask && stageIndex == 2 && boss.active == 1 && boss.state >= 2 && boss.state < 20) {
    FightWorm();
    return;
  }

  Vector3 at{0, 0, 0}, step{0, 0, 0};
  const EnemyUnit* unitInSight = nullptr;
  double reach = 0;
  bool target = false;
  // A boss under the ground (a burrowing one) is out of reach: the small fry meanwhile.
  if (!tutorialTask && boss.active == 1 && boss.bossFrame > 0 && boss.pos.y > -200) {
    at = boss.pos;
    if (lastBossPosValid_) step = {at.x - lastBossPos_.x, at.y - lastBossPos_.y, at.z - lastBossPos_.z};
    // A jump to another place (it surfaced elsewhere) is no pace.
    if (std::fabs(step.x) + std::fabs(step.y) + std::fabs(step.z) > 400) step = {0, 0, 0};
    reach = boss.radius;
    target = true;
  } else if (int g = -1, u = -1; NearestLivingUnit(g, u)) {
    const EnemyUnit& e = enemyGroups[g].units[u];
    unitInSight = &e;
    at = e.pos;
    step = {e.pos.x - e.previousPos.x, e.pos.y - e.previousPos.y, e.pos.z - e.previousPos.z};
    reach = e.radius;
    target = true;
  }
  lastBossPos_ = boss.pos;
  lastBossPosValid_ = boss.active == 1;
  const double tx = at.x, ty = at.y, tz = at.z;
  const double dx = tx - playerPos.x, dz = tz - playerPos.z;
  const double flat = std::sqrt(dx * dx + dz * dz);
  const double rise = ty - playerPos.y;
  const bool rodCanReach = std::fabs(rise) < reach + 400;
  // A boss is fought from a distance, where its charges and slams can be seen coming, with
  // manual aim (the automatic aim lobs at its mark on the ground, far below a body up in
  // the air); only once it has lain still a while, within the rod's reach, with the rod.
  const bool isBoss = !tutorialTask && boss.active == 1 && boss.pos.y > -200;
  const bool still = std::fabs(step.x) + std::fabs(step.y) + std::fabs(step.z) < 3.0;
  bossStillFrames_ = isBoss && still ? bossStillFrames_ + 1 : 0;
  const bool bossOpen = isBoss && rodCanReach && bossStillFrames_ > 30 && playerHp > 40;
  const bool byHand = target && ((tutorialTask && tutorialStep == 7) || (isBoss && !bossOpen));
  if (autoAim == (byHand ? 1 : 0) && aimToggleAge > 20) buttons_.aim = (now_ / 200) % 2 == 0;

  if (!target) {
    // Nothing to fight: roam the arena, with a double jump now and then.
    if (now_ >= wanderUntil_) {
      random_ = random_ * 1103515245u + 12345u;
      wanderX_ = 3000 + (random_ >> 8) % 19600;
      random_ = random_ * 1103515245u + 12345u;
      wanderZ_ = 3000 + (random_ >> 8) % 19600;
      wanderUntil_ = now_ + 4000;
    }
    FaceCameraToward(wanderX_, wanderZ_);
    RunToward(wanderX_, wanderZ_);
    DoubleJump();
    if (meleeStep != 0) StrikeChain();
    return;
  }
  jumpPhase_ = 0;

  if (byHand) {
    // Out of the way first; she keeps aiming and shooting on the run.
    const bool evading = !tutorialTask && (DodgeBullets() || KeepClearOfBoss(at, step, reach));
    ShootByHand(at, step, reach + 300, !evading);
    return;
  }
  FaceCameraToward(tx, tz);
  // The view pitched so that a unit stands in the middle of the picture, where the game
  // locks on to it.
  if (unitInSight != nullptr && unitInSight->screenPos.z > -1.0f && unitInSight->screenPos.z < 1.0f) {
    if (unitInSight->screenPos.y < 220) stick_.ry = -1;
    if (unitInSight->screenPos.y > 500) stick_.ry = 1;
  }

  // Within reach of the rod when the target is low enough: close in and strike. Out of
  // its reach: circle the target in lock range, shooting, and roll away from bullets.
  const double strikeReach = reach + 350;
  // The combat task: shots first, until one has hit and a unit has fallen; then the rod.
  const bool wantShotHit = tutorialTask && (taskChecks[0] == 0 || taskChecks[3] == 0);
  // The rod's chain leaves her open: against the waves only while she is well.
  const bool closeIn = rodCanReach && !wantShotHit && (tutorialTask || bossOpen || playerHp > 80);
  if (meleeStep != 0 || (closeIn && flat < strikeReach)) {
    StrikeChain();
    return;
  }
  if (DodgeBullets()) return;
  if (closeIn || flat > 2200) {
    RunToward(tx, tz);
    // A long way to go: dash while there is stamina.
    buttons_.dash = flat > 5000 && playerStamina > 40;
    buttons_.shot = !closeIn && flat < 4000;
    return;
  }
  // Circle: a quarter turn from the line to the target, drifting in or out to keep about
  // 1500 away; the side changes every few seconds.
  const double toward = std::atan2(dz, dx);
  const double side = (now_ / 3000) % 2 == 0 ? 1.0 : -1.0;
  const double drift = flat > 1700 ? -0.4 : flat < 1200 ? 0.4 : 0.0;
  const double heading = toward + side * (kPi / 2 + drift);
  RunToward(playerPos.x + 1000 * std::cos(heading), playerPos.z + 1000 * std::sin(heading));
  buttons_.shot = true;
}

// The worm: its head hurts only while it runs through the sand, and shots barely scratch
// it; its body is struck with the rod where the segments are low over the root. Lobbed
// bullets it spits lie on the floor a while: she keeps her way clear of them.
void Bot::FightWorm() {
  const BossPart& root = bossParts[0];
  jumpPhase_ = 0;
  if (autoAim == 0 && aimToggleAge > 20) buttons_.aim = (now_ / 200) % 2 == 0;
  HopOverLyingBullets();
  if (FleeWormHead()) return;
  if (DodgeBullets()) return;
  // Its small fry hurt by touch: those near are struck with the rod, whose step pulls her
  // onto the locked one, with locked shots on the way; one about to touch her is rolled from.
  if (int g = -1, u = -1; NearestLivingUnit(g, u)) {
    const EnemyUnit& e = enemyGroups[g].units[u];
    const double ux = e.pos.x - playerPos.x, uz = e.pos.z - playerPos.z;
    const double near = std::sqrt(ux * ux + uz * uz);
    if (near < 1500 && std::fabs(e.pos.y - playerPos.y) < 800) {
      FaceCameraToward(e.pos.x, e.pos.z);
      const bool facing = std::fabs(Wrap(std::atan2(uz, ux) - playerHeading)) < kPi / 4;
      const bool pulls = e.lockState == 3 && near > 450;
      if (meleeStep != 0 || pulls || (near < e.radius + 450 && facing)) {
        StrikeChain();
        return;
      }
      RunToward(e.pos.x, e.pos.z);
      buttons_.shot = true;
      return;
    }
  }
  const double dx = root.pos.x - playerPos.x, dz = root.pos.z - playerPos.z;
  const double flat = std::sqrt(dx * dx + dz * dz);
  if (root.active == 0 || root.pos.y < -800) {
    // Under the sand: keep well away from where its head is, and from the small fry.
    const BossRecord& boss = StageBoss();
    const double hx = playerPos.x - boss.pos.x, hz = playerPos.z - boss.pos.z;
    if (meleeStep != 0) StrikeChain();
    if (hx * hx + hz * hz < 4000.0 * 4000.0) {
      RunToward(playerPos.x + hx + (ARENA_SIZE / 2 - playerPos.x) * 0.3, playerPos.z + hz + (ARENA_SIZE / 2 - playerPos.z) * 0.3, true);
      FaceCameraToward(boss.pos.x, boss.pos.z);
    }
    return;
  }
  FaceCameraToward(root.pos.x, root.pos.z);
  if (meleeStep != 0) {
    StrikeChain();
    return;
  }
  // A blow lands 200 ahead of her on any part within its reach of that point; the boxes
  // round the segments keep her from the root itself.
  const double sx = playerPos.x + 200 * std::cos(playerHeading), sz = playerPos.z + 200 * std::sin(playerHeading);
  bool inReach = false;
  for (const BossPart& part : bossParts) {
    if (part.active == 0) continue;
    const double px = part.pos.x - sx, py = part.pos.y - playerPos.y, pz = part.pos.z - sz;
    const double reach = std::max(0.0, part.hitRadius) + 500 - 80;
    if (px * px + py * py + pz * pz < reach * reach) inReach = true;
  }
  if (inReach && std::fabs(Wrap(std::atan2(dz, dx) - playerHeading)) < kPi / 3) {
    StrikeChain();
    return;
  }
  RunToward(root.pos.x, root.pos.z);
  buttons_.dash = flat > 5000 && playerStamina > 40;
}

// Out of the way of the worm's head while it runs through the sand toward her: across its
// line, with a dash when it is near. High over a coil it cannot reach her.
bool Bot::FleeWormHead() {
  const BossRecord& boss = StageBoss();
  if (boss.contactDamage != 1 || boss.pos.y < -1600 || boss.pos.y > 1600) return false;
  const double mx = std::cos(-boss.yaw), mz = std::sin(-boss.yaw);
  const double rx = playerPos.x - boss.pos.x, rz = playerPos.z - boss.pos.z;
  const double d = std::sqrt(rx * rx + rz * rz);
  if (d > 5000) return false;
  const double ahead = rx * mx + rz * mz;
  if (ahead < -800 && d > 2500) return false;  // it is going away
  double px = rx - ahead * mx, pz = rz - ahead * mz;
  double pl = std::sqrt(px * px + pz * pz);
  const double cx = ARENA_SIZE / 2 - playerPos.x, cz = ARENA_SIZE / 2 - playerPos.z;
  if (pl < 1) {
    px = -mz;
    pz = mx;
    if (px * cx + pz * cz < 0) {
      px = -px;
      pz = -pz;
    }
    pl = 1;
  }
  // Across, a little away, and back from the walls.
  const double cl = std::max(1.0, std::sqrt(cx * cx + cz * cz));
  const double edge = std::min({playerPos.x, playerPos.z, ARENA_SIZE - playerPos.x, ARENA_SIZE - playerPos.z});
  const double wall = edge < 3000 ? (3000 - edge) / 1000 : 0;
  const double fx = px / pl + 0.4 * rx / std::max(1.0, d) + wall * cx / cl;
  const double fz = pz / pl + 0.4 * rz / std::max(1.0, d) + wall * cz / cl;
  RunToward(playerPos.x + fx * 1000, playerPos.z + fz * 1000, true);
  FaceCameraToward(boss.pos.x, boss.pos.z);
  // A sustained dash outruns it; stamina is kept for rolls out of bullets' way.
  buttons_.dash = (dashState == 2 && d < 3000 && playerStamina > 10) || (d < 2200 && playerStamina > 45);
  return true;
}

// Manual aim: a shot leaves along the view, pi/20 above it, at 250 a frame across the
// ground while its rise shrinks by 10 a frame. The view is pitched so that the shot is at
// the target's height when it has crossed the distance to it; where no pitch of the view
// reaches that height, she goes to where the steepest shot is highest.
void Bot::ShootByHand(const Vector3& at, const Vector3& step, double hitRadius, bool mayMove) {
  constexpr double kLift = kPi / 20;
  constexpr double kPitchLow = -0.1570796341056689, kPitchHigh = 0.6283185364226757 + 0.0314;
  constexpr double kSpeed = 250.0;
  // Where the target will be when the shot gets there (it keeps its last frame's step).
  double x = at.x, z = at.z, n = 1.0;
  for (int pass = 0; pass < 2; ++pass) {
    n = std::max(1.0, std::hypot(x - playerPos.x, z - playerPos.z) / kSpeed);
    x = at.x + step.x * n;
    z = at.z + step.z * n;
  }
  FaceCameraToward(x, z);
  const double flat = std::hypot(x - playerPos.x, z - playerPos.z);
  const double rise = at.y + step.y * n - playerPos.y;
  auto heightAt = [&](double viewPitch) { return n * std::tan(viewPitch + kLift) * kSpeed - 5.0 * n * (n - 1.0); };
  double want = std::atan((rise + 5.0 * n * (n - 1.0)) / (kSpeed * n)) - kLift;
  want = std::clamp(want, kPitchLow, kPitchHigh);
  const bool reaches = std::fabs(heightAt(want) - rise) < 0.85 * hitRadius;
  if (cameraPitch < want - 0.016) stick_.ry = -1;
  if (cameraPitch > want + 0.016) stick_.ry = 1;
  if (!reaches) {
    // The steepest shot is highest after tan(pitch) x 25 frames.
    const double best = std::tan(kPitchHigh + kLift) * 25.0 * kSpeed;
    if (mayMove && std::fabs(flat - best) > 300) {
      const double away = flat < best ? 1.0 : -1.0;
      const double h = cameraYaw;
      RunToward(playerPos.x - away * std::cos(h) * 1000, playerPos.z - away * std::sin(h) * 1000);
    }
    return;
  }
  buttons_.shot = autoAim == 0 && std::fabs(cameraPitch - want) < 0.02 &&
                  std::fabs(Wrap(std::atan2(z - playerPos.z, x - playerPos.x) - cameraYaw)) < 0.08;
  // A sidestep now and then, so that what is aimed at where she stands misses her.
  if (mayMove && (now_ / 1000) % 3 != 0) {
    const double side = cameraYaw + ((now_ / 3000) % 2 == 0 ? kPi / 2 : -kPi / 2);
    RunToward(playerPos.x + 1000 * std::cos(side), playerPos.z + 1000 * std::sin(side));
  }
}

// Away from the boss when it is near or will be within a second at its pace, across its
// path, and out from under a part of it (a hand, a coil) that has come close.
bool Bot::KeepClearOfBoss(const Vector3& at, const Vector3& step, double radius) {
  const double ahead = 60.0;
  const double px = at.x + step.x * ahead, pz = at.z + step.z * ahead;
  const double keep = radius + 2000.0;
  const double nowX = playerPos.x - at.x, nowZ = playerPos.z - at.z;
  const double soonX = playerPos.x - px, soonZ = playerPos.z - pz;
  if (nowX * nowX + nowZ * nowZ < keep * keep || soonX * soonX + soonZ * soonZ < keep * keep) {
    double ax = nowX, az = nowZ;
    const double pace = std::hypot(step.x, step.z);
    if (pace > 5.0) {
      // Across its path, to the side she is on.
      const double cross = step.x * nowZ - step.z * nowX;
      ax = cross > 0 ? -step.z : step.z;
      az = cross > 0 ? step.x : -step.x;
    }
    RunToward(playerPos.x + ax, playerPos.z + az);
    const double close = radius + 800.0;
    buttons_.dash = playerStamina > 30 && nowX * nowX + nowZ * nowZ < close * close;
    return true;
  }
  // The boss's small fry that have come close.
  if (int g = -1, u = -1; NearestLivingUnit(g, u)) {
    const EnemyUnit& e = enemyGroups[g].units[u];
    const double dx = playerPos.x - e.pos.x, dz = playerPos.z - e.pos.z;
    if (dx * dx + dz * dz < 900.0 * 900.0) {
      RunToward(playerPos.x + dx, playerPos.z + dz);
      return true;
    }
  }
  for (const BossPart& part : bossParts) {
    if (part.active == 0 || part.pos.y < -200) continue;
    const double dx = playerPos.x - part.pos.x, dz = playerPos.z - part.pos.z;
    if (dx * dx + dz * dz > 1600.0 * 1600.0) continue;
    RunToward(playerPos.x + dx, playerPos.z + dz);
    buttons_.dash = playerStamina > 30;
    return true;
  }
  return false;
}

// A jump, let go, and a second jump in the air, then a pause before the next.
void Bot::DoubleJump() {
  if (jumpPhase_ == 0 && jumpState == 0 && now_ >= holdUntil_) {
    jumpPhase_ = 1;
    holdUntil_ = now_ + 130;
  } else if (jumpPhase_ == 1 && now_ >= holdUntil_) {
    jumpPhase_ = 2;
    holdUntil_ = now_ + 120;
  } else if (jumpPhase_ == 2 && now_ >= holdUntil_ && jumpState == 2) {
    jumpPhase_ = 3;
    holdUntil_ = now_ + 130;
  } else if (jumpPhase_ == 3 && now_ >= holdUntil_) {
    jumpPhase_ = 4;
  } else if (jumpPhase_ == 4 && jumpState == 0) {
    jumpPhase_ = 0;
    holdUntil_ = now_ + 1500;
  }
  buttons_.jump = jumpPhase_ == 1 || jumpPhase_ == 3;
}

// A flying bullet, or a small fry that hurts by touch, that will come within reach of her in
// the next few frames at its pace: a roll out of its line (she cannot be hurt while the roll
// lasts, so it is held until the danger is past), or a jump when there is no stamina for one.
bool Bot::DodgeBullets() {
  if (dashState == 1 && now_ < rollUntil_) {
    buttons_.dash = true;
    RunToward(playerPos.x + 1000 * std::cos(rollHeading_), playerPos.z + 1000 * std::sin(rollHeading_), true);
    return true;
  }
  if (jumpState != 0 || dashState != 0) return false;
  struct Threat {
    Vector3 pos, step;
    double reach;
    bool flies;  // a bullet (a hop clears it); otherwise a small fry
  };
  auto comesNear = [&](const Threat& t) {
    const double rx = t.pos.x - playerPos.x, ry = t.pos.y - playerPos.y, rz = t.pos.z - playerPos.z;
    if (rx * rx + rz * rz > 1800.0 * 1800.0 || std::fabs(ry) > 700) return false;
    const double vx = t.step.x, vy = t.step.y, vz = t.step.z;
    const double vv = vx * vx + vy * vy + vz * vz;
    const double when = vv < 1 ? 0.0 : std::clamp(-(rx * vx + ry * vy + rz * vz) / vv, 0.0, 10.0);
    const double cx = rx + vx * when, cy = ry + vy * when, cz = rz + vz * when;
    return cx * cx + cy * cy + cz * cz < t.reach * t.reach;
  };
  auto rollFrom = [&](const Threat& t) {
    // Out of its line, to whichever side she is already on; straight away from a still one.
    const double rx = playerPos.x - t.pos.x, rz = playerPos.z - t.pos.z;
    double away = std::atan2(rz, rx);
    if (t.step.x * t.step.x + t.step.z * t.step.z > 100) {
      const double cross = t.step.x * rz - t.step.z * rx;
      away = std::atan2(t.step.z, t.step.x) + (cross > 0 ? kPi / 2 : -kPi / 2);
    }
    if (playerStamina <= 20 && (BlowPending() || !t.flies)) return false;  // a blow about to land beats a hop
    RunToward(playerPos.x + 1000 * std::cos(away), playerPos.z + 1000 * std::sin(away), true);
    if (playerStamina > 20) {
      buttons_.dash = true;
      rollHeading_ = away;
      rollUntil_ = now_ + 22 * kFrameMs;
    } else {
      buttons_.jump = true;
    }
    seen_.dodges += 1;
    return true;
  };
  for (const BulletGroup& group : bulletGroups) {
    if (group.active == 0) continue;
    for (const Bullet& b : group.bullets) {
      if (b.state != 2) continue;
      const Vector3 step{b.pos.x - b.previousPos.x, b.pos.y - b.previousPos.y, b.pos.z - b.previousPos.z};
      if (step.x * step.x + step.y * step.y + step.z * step.z < 1) continue;  // lying still: the way avoids those
      if (comesNear({b.pos, step, group.hitRadius + 170, true})) return rollFrom({b.pos, step, 0, true});
    }
  }
  // Small fry are struck while a chain runs; otherwise rolled from.
  if (meleeStep != 0) return false;
  for (const EnemyGroup& group : enemyGroups) {
    if (group.active != 1 || group.pattern == 100) continue;
    for (const EnemyUnit& e : group.units) {
      if (e.state < 2 || e.dying != 0 || e.contactDamage != 1) continue;
      const Vector3 step{e.pos.x - e.previousPos.x, e.pos.y - e.previousPos.y, e.pos.z - e.previousPos.z};
      if (comesNear({e.pos, {step.x * 0.5f, step.y * 0.5f, step.z * 0.5f}, 8 * e.radius + 120, false})) {
        return rollFrom({e.pos, step, 0, false});
      }
    }
  }
  return false;
}

// Bullets lying on the floor hurt only what touches them low: a hop when one is underfoot
// or about to be.
void Bot::HopOverLyingBullets() {
  if (jumpState != 0 || dashState == 1 || BlowPending()) return;
  const double vx = playerPos.x - previousPlayerPos.x, vz = playerPos.z - previousPlayerPos.z;
  for (const BulletGroup& group : bulletGroups) {
    if (group.active == 0) continue;
    for (const Bullet& b : group.bullets) {
      if (b.state != 2 || b.pos.y > playerPos.y + 100) continue;
      for (double ahead : {0.0, 4.0, 8.0}) {
        const double dx = b.pos.x - (playerPos.x + vx * ahead), dz = b.pos.z - (playerPos.z + vz * ahead);
        if (dx * dx + dz * dz < 260.0 * 260.0) {
          buttons_.jump = true;
          return;
        }
      }
    }
  }
}

// Back on the title after the story: look at it, then leave by the menu's quit item.
void Bot::TitleAfter() {
  if (titleSceneScreen == -1) return;
  if (!TitleMenuOpen()) {
    if (phase_ == Phase::TitleAfterStory && frameCounter >= 62) {
      if (!seen_.backOnTitle) {
        seen_.backOnTitle = true;
        titleAfter_ = LookAtTitle();
      }
      hands_.TapKey(KEY_Z);
    }
    return;
  }
  if (phase_ == Phase::TitleAfterStory && frameCounter >= 12 && hands_.TapKey(KEY_UP)) {
    phase_ = Phase::Quitting;
    scriptAt_ = now_ + 600;
    return;
  }
  if (phase_ == Phase::Quitting && now_ >= scriptAt_ && hands_.TapKey(KEY_Z)) phase_ = Phase::Done;
}

void Bot::Apply() {
  Kit::PadRawState pad = Kit::TestDriver::NeutralPadState();
  pad.x = stick_.x * kAxisFull;
  pad.y = stick_.y * kAxisFull;
  pad.rx = stick_.rx * kAxisFull;
  pad.ry = stick_.ry * kAxisFull;
  const struct {
    int button;
    bool held;
  } buttons[] = {{kPadJump, buttons_.jump}, {kPadRod, buttons_.rod},   {kPadCheese, buttons_.cheese},
                 {kPadAim, buttons_.aim},   {kPadDash, buttons_.dash}, {kPadShot, buttons_.shot},
                 {kPadPause, buttons_.pause}};
  for (const auto& b : buttons) pad.buttons[b.button] = b.held ? 0x80 : 0;
  hands_.SetPad(pad);
}

// What the player has done, as the game shows it.
void Bot::Note() {
  if (phase_ != Phase::Story || StageBoss().bossFrame < 0) return;
  if (stick_.x != 0 || stick_.y != 0) seen_.framesMoving += 1;
  if (buttons_.shot) seen_.framesShooting += 1;
  if (meleeStep > seen_.maxMeleeStep) seen_.maxMeleeStep = meleeStep;
  if (jumpState == 3) seen_.doubleJumped = true;
  if (dashState == 2) seen_.dashed = true;
  if (lockedGroup != NO_LOCKED_GROUP) seen_.lockedOn = true;
  for (const HitSpark& spark : hitSparks) {
    if (spark.state >= 1) seen_.shotHit = true;
  }
}

}  // namespace StoryBot
