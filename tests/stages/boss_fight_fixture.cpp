// The boss-fight runs: set-up, the scripted heroine, the per-frame checks and the report.
#include "tests/stages/boss_fight_fixture.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/services.h"
#include "services/key_bindings.h"
#include "stages/boss_framework.h"
#include "state/asset_tables.h"
#include "state/combat_pools.h"
#include "state/field_objects.h"
#include "state/player_state.h"
#include "state/shared_state.h"
#include "state/stage_state.h"

namespace boss_fight {

namespace {

constexpr double kPi = 3.1415926353;
// Full deflection written into the pad's stick axes; on the left stick a negative y walks forward
// and a negative x walks left.
constexpr int kAxisFull = 1000;
constexpr int kKeptFaultLines = 12;  // enough to see a pattern; the rest are only counted

// The first pad's buttons as the default bindings have them.
constexpr int kPadRod = 1;
constexpr int kPadShot = 5;
constexpr int kPadJump = 0;
constexpr int kPadDash = 4;

// Names a field of a table's record: "table[i].field" or "table[i][j].field". Built only
// when a fault is found, so the checks cost little in long runs.
struct Where {
  // The table name and field text are pointers the record does not own, so they must stay alive
  // until Text() is called.
  const char* table;
  int i;
  // With j = -1 the text has one index, e.g. "boss[1].pos"; with j = 127 and i = 9 on "bullets" it
  // reads "bullets[9][127].yaw".
  int j;  // -1 when the record has one index
  const char* field;
  std::string Text() const {
    std::ostringstream s;
    s << table << "[" << i << "]";
    if (j >= 0) s << "[" << j << "]";
    s << "." << field;
    return s.str();
  }
};

// Collects the faults of one frame.
class FaultList {
 public:
  // Keeps a reference to the caller's vector and only appends to it, so the vector must outlive
  // the list and earlier lines are kept.
  explicit FaultList(std::vector<std::string>& out) : out_(out) {}
  // Both NaN and either infinity fail std::isfinite, so each gives one line.
  void Finite(const Where& w, double v) {
    if (!std::isfinite(v)) out_.push_back(w.Text() + " is not finite");
  }
  // Takes `w` by value so its field can be pointed at the component names. The early return means
  // the strings are built only when some component is bad. Each bad component then adds its own
  // line, e.g. a NaN y gives only "boss[1].pos.y is not finite".
  void Finite(Where w, const Vector3& v) {
    if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) return;
    // Copied first because `w.field` is repointed below and would otherwise be lost.
    const std::string field = w.field;
    // These three strings live until the function returns, so the c_str() pointers stay valid
    // through the calls below.
    const std::string x = field + ".x", y = field + ".y", z = field + ".z";
    w.field = x.c_str();
    Finite(w, v.x);
    w.field = y.c_str();
    Finite(w, v.y);
    w.field = z.c_str();
    Finite(w, v.z);
  }
  // Both bounds are inclusive; a fault reads e.g. "boss[1].state = 22 outside 0..N" with N the
  // upper bound.
  void InRange(const Where& w, long v, long low, long high) {
    if (v >= low && v <= high) return;
    std::ostringstream s;
    s << w.Text() << " = " << v << " outside " << low << ".." << high;
    out_.push_back(s.str());
  }

 private:
  std::vector<std::string>& out_;
};

// `stage` indexes both bossRecords and BOSS_STYLES without a bounds check, so it must be a valid
// stage index.
void CheckBossRecord(int stage, FaultList& f) {
  const BossRecord& b = bossRecords[stage];
  const char* t = "boss";
  // The style's time-up state is the highest state number accepted.
  f.InRange(Where{t, stage, -1, "state"}, b.state, 0, BOSS_STYLES[stage].timeUpState);
  // modelSlot selects one of the BOSS_MOTION_COUNT motions, the same count animLength is indexed
  // by below.
  f.InRange(Where{t, stage, -1, "modelSlot"}, b.modelSlot, 0, BOSS_MOTION_COUNT - 1);
  f.InRange(Where{t, stage, -1, "cameraMode"}, b.cameraMode, 0, 4);
  f.Finite(Where{t, stage, -1, "scale"}, b.scale);
  f.Finite(Where{t, stage, -1, "pitch"}, b.pitch);
  f.Finite(Where{t, stage, -1, "speed"}, b.speed);
  f.Finite(Where{t, stage, -1, "playerDistance"}, b.playerDistance);
  f.Finite(Where{t, stage, -1, "hp"}, b.hp);
  f.Finite(Where{t, stage, -1, "maxHp"}, b.maxHp);
  f.Finite(Where{t, stage, -1, "animTime"}, b.animTime);
  f.Finite(Where{t, stage, -1, "radius"}, b.radius);
  f.Finite(Where{t, stage, -1, "yaw"}, b.yaw);
  f.Finite(Where{t, stage, -1, "pos"}, b.pos);
  // The second index of each line is the motion number.
  for (int i = 0; i < BOSS_MOTION_COUNT; ++i) f.Finite(Where{t, stage, i, "animLength"}, b.animLength[i]);
}

// Unlike the pools below, every part is checked whether in use or not, so a free part's values
// must stay finite too.
void CheckBossParts(FaultList& f) {
  const char* t = "bossParts";
  for (int i = 0; i < BOSS_PART_COUNT; ++i) {
    const BossPart& p = bossParts[i];
    f.InRange(Where{t, i, -1, "modelSlot"}, p.modelSlot, 0, BOSS_PART_MOTION_COUNT - 1);
    f.Finite(Where{t, i, -1, "pitch"}, p.pitch);
    f.Finite(Where{t, i, -1, "scale"}, p.scale);
    f.Finite(Where{t, i, -1, "hp"}, p.hp);
    f.Finite(Where{t, i, -1, "animTime"}, p.animTime);
    f.Finite(Where{t, i, -1, "yaw"}, p.yaw);
    f.Finite(Where{t, i, -1, "hitRadius"}, p.hitRadius);
    f.Finite(Where{t, i, -1, "pos"}, p.pos);
    f.Finite(Where{t, i, -1, "restPos"}, p.restPos);
    for (int k = 0; k < BOSS_PART_MOTION_COUNT; ++k) f.Finite(Where{t, i, k, "animLength"}, p.animLength[k]);
  }
}

void CheckEnemies(FaultList& f) {
  for (int g = 0; g < ENEMY_GROUP_COUNT; ++g) {
    const EnemyGroup& group = enemyGroups[g];
    // Inactive groups are skipped whole, so their units' leftovers never fault.
    if (group.active == 0) continue;
    // A full group may hold ENEMY_UNIT_COUNT units, hence the inclusive upper bound.
    f.InRange(Where{"enemyGroups", g, -1, "unitCount"}, group.unitCount, 0, ENEMY_UNIT_COUNT);
    f.InRange(Where{"enemyGroups", g, -1, "modelKind"}, group.modelKind, 0, ENEMY_MODEL_COUNT - 1);
    for (int u = 0; u < ENEMY_UNIT_COUNT; ++u) {
      const EnemyUnit& unit = group.units[u];
      // A unit is looked at while alive (state nonzero) or while still dying; a free unit's
      // leftovers are ignored.
      if (unit.state == 0 && unit.dying == 0) continue;
      f.Finite(Where{"enemyUnits", g, u, "pos"}, unit.pos);
      f.Finite(Where{"enemyUnits", g, u, "yaw"}, unit.yaw);
      f.Finite(Where{"enemyUnits", g, u, "speed"}, unit.speed);
      f.Finite(Where{"enemyUnits", g, u, "hp"}, unit.hp);
    }
  }
}

void CheckBullets(FaultList& f) {
  for (int g = 0; g < BULLET_GROUP_COUNT; ++g) {
    const BulletGroup& group = bulletGroups[g];
    if (group.active == 0) continue;
    // bulletCount may equal BULLET_COUNT when the group is full.
    f.InRange(Where{"bulletGroups", g, -1, "bulletCount"}, group.bulletCount, 0, BULLET_COUNT);
    f.Finite(Where{"bulletGroups", g, -1, "origin"}, group.origin);
    for (int i = 0; i < BULLET_COUNT; ++i) {
      const Bullet& bullet = group.bullets[i];
      // Dead bullets (state 0) are skipped.
      if (bullet.state == 0) continue;
      f.Finite(Where{"bullets", g, i, "pos"}, bullet.pos);
      f.Finite(Where{"bullets", g, i, "yaw"}, bullet.yaw);
      f.Finite(Where{"bullets", g, i, "speed"}, bullet.speed);
    }
  }
}

void CheckFieldObjects(FaultList& f) {
  for (int g = 0; g < FIELD_OBJECT_GROUP_COUNT; ++g) {
    const FieldObjectGroup& group = fieldObjectGroups[g];
    if (group.active == 0) continue;
    f.Finite(Where{"fieldObjectGroups", g, -1, "origin"}, group.origin);
    for (int i = 0; i < FIELD_OBJECT_COUNT; ++i) {
      const FieldObject& object = group.objects[i];
      // Only objects marked active are checked.
      if (object.active == 0) continue;
      f.Finite(Where{"fieldObjects", g, i, "pos"}, object.pos);
      f.Finite(Where{"fieldObjects", g, i, "yaw"}, object.yaw);
      f.Finite(Where{"fieldObjects", g, i, "param"}, object.param);
    }
  }
}

// The difference of two headings brought into [-pi, pi]; 0 for a value that is not finite.
double WrapAngle(double a) {
  // Returning 0 keeps NaN out of the rounding in NextPad. std::remainder gives the value nearest
  // zero, e.g. 3*pi/2 becomes -pi/2.
  if (!std::isfinite(a)) return 0;
  return std::remainder(a, 2 * kPi);
}

}  // namespace

const char* FightEndName(FightEnd end) {
  switch (end) {
    case FightEnd::kRunning: return "still running";
    case FightEnd::kDefeated: return "defeated";
    case FightEnd::kTimedOut: return "timed out";
    case FightEnd::kSceneLeft: return "left the stage";
  }
  // Reached only for a value outside the four enumerators.
  return "?";
}

void CheckFightRecords(int stage, std::vector<std::string>& faults) {
  // All five table checks and the two positions append to the same vector; player and camera are
  // named with index 0.
  FaultList f(faults);
  CheckBossRecord(stage, f);
  CheckBossParts(f);
  CheckEnemies(f);
  CheckBullets(f);
  CheckFieldObjects(f);
  f.Finite(Where{"player", 0, -1, "pos"}, playerPos);
  f.Finite(Where{"camera", 0, -1, "pos"}, cameraPos);
}

Kit::PadRawState ScriptedAttacker::NextPad(const Vector3& target) {
  Kit::PadRawState pad = Kit::TestDriver::NeutralPadState();
  // Counts from 1 on the first call; the rod and shot rhythms below run on it.
  ++frame_;
  const double dx = target.x - playerPos.x;
  const double dz = target.z - playerPos.z;
  // Distance in the x-z plane only; height is ignored.
  const double distance = std::sqrt(dx * dx + dz * dz);

  // Walk toward the target in the nearest of the eight pad directions relative to the
  // camera (front is the camera's yaw, left a quarter turn more), so that close in she
  // faces it and her blows land.
  const double heading = WrapAngle(std::atan2(dz, dx) - cameraYaw);
  // Rounds the heading to eighths of a turn: a heading of 0.9 rad gives 0.9/0.785 = 1.15, so
  // octant 1 and snapped = pi/4. Its cosine and sine are both 0.707, so forward and left are both
  // pushed. Octants -4 and 4 both mean behind.
  const int octant = static_cast<int>(std::lround(heading / (kPi / 4)));  // -4..4
  const double snapped = octant * (kPi / 4);
  const double front = std::cos(snapped), left = std::sin(snapped);
  // The 0.3 thresholds drop the near-zero cosine or sine of a straight direction (cos(pi/2) is
  // about 6e-17), so straight octants push one axis only.
  if (front > 0.3) pad.y = -kAxisFull;
  if (front < -0.3) pad.y = kAxisFull;
  if (left > 0.3) pad.x = -kAxisFull;
  if (left < -0.3) pad.x = kAxisFull;
  // The camera turns after the target too, so that she mostly runs straight ahead.
  if (heading > 0.2) pad.rx = -kAxisFull;
  // A 0.2 rad dead zone stops the camera turning once she runs about straight at the target.
  if (heading < -0.2) pad.rx = kAxisFull;

  // Near: rod taps (three frames held, four let go) so each blow leads to the next. Within
  // shooting range: the shot button held most of the time. Farther: running only.
  if (distance < 3000) {
    // Held on frames where frame_ % 7 is 0, 1 or 2 and let go for the next four, e.g. frames 7-9
    // pressed and 10-13 free.
    if (frame_ % 7 < 3) pad.buttons[kPadRod] = 0x80;
  } else if (distance < 6000 && frame_ % 40 < 34) {
    // Between 3000 and 6000 the shot is held 34 frames of every 40 and released for 6.
    pad.buttons[kPadShot] = 0x80;
  }

  // Far off she dashes toward it; now and then a dash or a jump, held for a person's few
  // frames.
  if (distance > 6000) pad.buttons[kPadDash] = 0x80;
  // A new tap is drawn only when none is running, with a 1-in-91 chance per frame, from the
  // attacker's own generator.
  if (tapLeft_ == 0 && std::uniform_int_distribution<int>(0, 90)(random_) == 0) {
    tapButton_ = std::uniform_int_distribution<int>(0, 1)(random_) == 0 ? kPadDash : kPadJump;
    // The tap lasts 4 to 20 frames inclusive; it may press the dash already held beyond 6000.
    tapLeft_ = std::uniform_int_distribution<int>(4, 20)(random_);
  }
  if (tapLeft_ > 0) {
    pad.buttons[tapButton_] = 0x80;
    --tapLeft_;
  }
  return pad;
}

StageCalls BossFightTest::StartFight(int stage, uint32_t seed, bool waves) {
  // A copy, so turning off the spawn schedule here changes only the calls this run uses.
  StageCalls calls = StageCallsOf(stage);
  if (!waves) calls.runSpawnSchedule = [] {};
  EnterPlay(calls);
  // Seeding comes after EnterPlay, so the fight's game draws start from `seed` whatever the set-up
  // drew.
  Kit::SetRandomSource(nullptr, nullptr);
  Kit::SeedRandom(seed);
  // With the clock on the boss's frame, the next play frame is the arrival frame.
  frameCounter = bossRecords[stage].bossFrame;
  // Clears any input left in the first pad from earlier runs.
  Kit::TestDriver::SetPadState(1, Kit::TestDriver::NeutralPadState());
  return calls;
}

int BossFightTest::PlayFightFrame(const StageCalls& calls, bool keepHeroineUp) {
  if (keepHeroineUp) KeepHeroineStanding();
  return RunStagePlayFrame(calls);
}

FightReport BossFightTest::RunBossFight(const FightOptions& options) {
  FightReport report;
  const int stage = options.stage;
  const StageCalls calls = StartFight(stage, options.seed, options.waves);
  BossRecord& boss = bossRecords[stage];
  const BossStyle& style = BOSS_STYLES[stage];
  // Starts high so the first active frame's hit points replace it; a boss that never appears
  // leaves it at 2000.
  report.lowestHp = 2000;

  // Same seed as the game, but a separate generator, so the heroine's choices never consume the
  // game's draws.
  ScriptedAttacker attacker(options.seed);
  for (int frame = 0; frame < options.frames; ++frame) {
    if (options.attack) {
      // The target callback is asked again every frame, so a moving part can be followed.
      const Vector3 target = options.target ? options.target() : boss.pos;
      Kit::TestDriver::SetPadState(1, attacker.NextPad(target));
    }
    if (options.beforeFrame) options.beforeFrame(frame);
    // Taken before the frame runs, so every frame number in the report is the counter that frame
    // ran with; arrivalFrame then equals bossFrame.
    const int counterBefore = frameCounter;
    const int result = PlayFightFrame(calls, options.keepHeroineUp);
    // Counted before the end checks, so the frame that ends the run is included.
    report.framesRun = frame + 1;

    std::vector<std::string> faults;
    CheckFightRecords(stage, faults);
    if (options.extraChecks) options.extraChecks(faults);
    if (!faults.empty()) {
      ++report.faultyFrames;
      for (const std::string& line : faults) {
        // At most kKeptFaultLines lines over the whole run, while faultyFrames still counts every
        // frame with a fault.
        if (static_cast<int>(report.faults.size()) >= kKeptFaultLines) break;
        report.faults.push_back("frame " + std::to_string(counterBefore) + ": " + line);
      }
    }

    if (report.arrivalFrame < 0 && boss.active == 1) report.arrivalFrame = counterBefore;
    if (boss.active == 1) report.lowestHp = std::min(report.lowestHp, boss.hp);
    // A linear search keeps each state once, in first-seen order, including states before the boss
    // is active.
    if (std::find(report.statesSeen.begin(), report.statesSeen.end(), boss.state) == report.statesSeen.end()) {
      report.statesSeen.push_back(boss.state);
    }
    if (report.timeUpFrame < 0 && boss.state == style.timeUpState) report.timeUpFrame = counterBefore;
    if (report.defeatFrame < 0 && boss.state == style.defeatState) report.defeatFrame = counterBefore;

    if (result == STAGE_CLEARED) {
      report.clearedFrame = counterBefore;
      // A time-up seen on any frame up to this one makes the clear a time-out; otherwise it counts
      // as a defeat.
      report.end = report.timeUpFrame >= 0 ? FightEnd::kTimedOut : FightEnd::kDefeated;
      break;
    }
    // Any code other than go-on or cleared ends the run as left, with the code kept.
    if (result != STAGE_FRAME_GO_ON) {
      report.end = FightEnd::kSceneLeft;
      report.sceneResult = result;
      break;
    }
    // Runs only on frames that go on; a false return leaves `end` at kRunning.
    if (options.afterFrame && !options.afterFrame(frame)) break;
  }
  // Every way out of the loop leaves the first pad neutral for the next run.
  Kit::TestDriver::SetPadState(1, Kit::TestDriver::NeutralPadState());
  return report;
}

}  // namespace boss_fight
