// Combat resolution on hand-built tables: shots, melee strikes and bullets against units,
// field objects and the boss; hurts and their immunity; items, the combo bonus, the HP clamp;
// standing on, riding and bumping into field objects; and what a kill writes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "action/combat.h"
#include "state/combat_pools.h"
#include "state/effect_pools.h"
#include "state/field_objects.h"
#include "state/player_state.h"
#include "state/shared_state.h"
#include "state/sound_state.h"
#include "state/stage_state.h"
#include "tests/action/action_fixture.h"

using ActionTest::PlaceUnit;

namespace {

// Fixture for UpdateCombat. Each helper writes one target or projectile straight into the global
// tables, so a call to UpdateCombat sees exactly what a test placed and nothing left over from an
// earlier case.
class CombatTest : public ::testing::Test {
 protected:
  // The table-driven tests call SetUp again at the top of each case. The memsets and sounds.Clear
  // empty the popup, field-object, ring and sound state that those cases fill and then inspect.
  void SetUp() override {
    ActionTest::ResetPlayState();
    std::memset(scorePopups, 0, sizeof scorePopups);
    std::memset(fieldObjectGroups, 0, sizeof fieldObjectGroups);
    std::memset(ringEffects, 0, sizeof ringEffects);
    sounds.Clear();
  }

  // A flying shot of the left gun at a point.
  static PlayerShot& FireShotAt(int slot, Vector3D at) {
    PlayerShot& shot = playerShots[slot];
    shot.active = 1;
    shot.position = shot.previousPosition = at;
    return shot;
  }
  // A flying bullet in group g.
  static Bullet& PlaceBullet(int g, int b, Vector3 pos, Vector3 previous, float hitRadius = 100) {
    BulletGroup& group = bulletGroups[g];
    group.active = 1;
    group.hitRadius = hitRadius;
    Bullet& bullet = group.bullets[b];
    bullet.state = 2;
    bullet.pos = pos;
    bullet.previousPos = previous;
    const float dx = pos.x - playerPos.x, dz = pos.z - playerPos.z;
    bullet.playerDistance = std::sqrt(dx * dx + dz * dz);
    return bullet;
  }
  // Writes the record for the current stageIndex. hp and maxHp start equal, so 2000 - hp is the
  // loss. scale starts at 1, so a flinch to 0.95 can be seen. Contact damage is left off unless a
  // test sets it.
  static BossRecord& PlaceBoss(Vector3 pos, float radius = 400, float hp = 2000) {
    BossRecord& boss = bossRecords[stageIndex];
    boss.active = 1;
    boss.pos = pos;
    boss.radius = radius;
    boss.hp = boss.maxHp = hp;
    boss.scale = 1;
    const float dx = pos.x - playerPos.x, dz = pos.z - playerPos.z;
    boss.playerDistance = std::sqrt(dx * dx + dz * dz);
    return boss;
  }
  // Sets only the part's own fields. A test that needs a boss record beside the part activates one
  // itself, as BossPartsPushButNeverHurt does by hand.
  static BossPart& PlacePart(int i, Vector3 pos, double hitRadius = 300, float hp = 100) {
    BossPart& part = bossParts[i];
    part.active = 1;
    part.pos = pos;
    part.hitRadius = hitRadius;
    part.hp = hp;
    return part;
  }
  // A live field object with its last-frame and current centres.
  static FieldObject& PlaceObject(int g, int i, Vector3 previous, Vector3 now, Vector3 size) {
    FieldObjectGroup& group = fieldObjectGroups[g];
    group.active = 1;
    FieldObject& object = group.objects[i];
    object = FieldObject{};
    object.active = 1;
    object.prevPos = previous;
    object.pos = now;
    object.size = size;
    return object;
  }
  // Starts the strike frame of a melee step, the heroine facing +x.
  static void Swing(int step) {
    meleeStep = step;
    meleeFrame = 9;
    playerHeading = 0;
  }
  // Counts the active entries across the whole popup pool, so a test does not rely on which slot a
  // popup took.
  static int LivePopups() {
    int n = 0;
    for (const ScorePopup& p : scorePopups) n += p.active != 0;
    return n;
  }

  // Records the sounds played during the update, in order, for the Played() checks.
  ActionTest::SoundLog sounds;
};

// The heroine at (12800, 200, 6400) facing +x: her strike point is (13000, 200, 6400).
const Vector3 STRIKE{13000, 200, 6400};
// Offsets only x. Every distance in these tables therefore lies along one axis, and reach
// boundaries read directly as numbers.
Vector3 Along(Vector3 from, float dx) { return Vector3{from.x + dx, from.y, from.z}; }

// Each row is a reach boundary. The unit's radius of 100 plus a shot's 300 gives 400, so 399 hits
// and 400 misses. The boss's 400 plus 300 gives 700. Melee adds 500: 600 for the unit, 900 for the
// boss, and 800 for a part's hit radius of 300. A block is a 400 cube, so 200 from its centre is
// on its face and does not count as inside.
TEST_F(CombatTest, EachAttackAgainstEachKindOfTarget) {
  enum Attack { SHOT, MELEE, BULLET };
  enum Target { UNIT, BOSS, BOSS_PART, BLOCK };
  struct Case {
    const char* what;
    Attack attack;
    Target target;
    float distance;  // from the attack's point to the target's centre, along x
    float hpLost;    // by the unit, the boss or the part (the boss also takes a part's loss)
    bool spent;      // the shot or bullet is gone
  } cases[] = {
      {"shot within a unit's radius + 300", SHOT, UNIT, 399, 1, true},
      {"shot at a unit's radius + 300", SHOT, UNIT, 400, 0, false},
      {"shot within the boss's radius + 300", SHOT, BOSS, 699, 1.1f, true},
      {"shot at the boss's radius + 300", SHOT, BOSS, 700, 0, false},
      {"shot right on a boss part", SHOT, BOSS_PART, 0, 0, false},
      {"shot inside a block", SHOT, BLOCK, 0, 0, true},
      {"shot on a block's face", SHOT, BLOCK, 200, 0, false},
      {"melee within a unit's radius + 500", MELEE, UNIT, 599, 10, false},
      {"melee at a unit's radius + 500", MELEE, UNIT, 600, 0, false},
      {"melee within the boss's radius + 500", MELEE, BOSS, 899, 10, false},
      {"melee at the boss's radius + 500", MELEE, BOSS, 900, 0, false},
      {"melee within a part's hit radius + 500", MELEE, BOSS_PART, 799, 10, false},
      {"melee at a part's hit radius + 500", MELEE, BOSS_PART, 800, 0, false},
      {"bullet inside a block", BULLET, BLOCK, 0, 0, true},
      {"bullet on a block's face", BULLET, BLOCK, 200, 0, false},
  };
  // SetUp runs once per TEST_F by itself, so each row re-runs it to start from clean tables.
  for (const Case& c : cases) {
    SetUp();
    // The attack's point: the strike point for melee, else a point 3000 ahead of her.
    const Vector3 at = c.attack == MELEE ? STRIKE : Along(playerPos, 3000);
    const Vector3 target = Along(at, c.distance);
    EnemyUnit* unit = nullptr;
    BossPart* part = nullptr;
    BossRecord* boss = nullptr;
    switch (c.target) {
      // The 100 and 10 are the radius and HP that the 400 and 600 boundaries and the 10 - hp loss
      // below depend on.
      case UNIT: unit = &PlaceUnit(0, 0, target, 100, 10); break;
      case BOSS: boss = &PlaceBoss(target); break;
      case BOSS_PART:
        // The body sits about 18600 away in z, so anything lost must come through the part.
        boss = &PlaceBoss(Vector3{1000, 200, 25000});  // the body far away
        part = &PlacePart(0, target);
        break;
      // A 400 cube centred on the target. Being blocking is what makes it stop a shot or a bullet
      // inside it.
      case BLOCK: PlaceObject(0, 0, target, target, Vector3{400, 400, 400}).blocking = 1; break;
    }
    PlayerShot* shot = nullptr;
    Bullet* bullet = nullptr;
    if (c.attack == SHOT) shot = &FireShotAt(0, Vector3D{at.x, at.y, at.z});
    if (c.attack == MELEE) Swing(1);
    if (c.attack == BULLET) bullet = &PlaceBullet(0, 0, at, at);

    UpdateCombat();

    float lost = 0;
    if (unit) {
      lost = 10 - unit->hp;
      // A melee hit takes 10 from a unit with 10 HP, leaving exactly 0. It must not be marked
      // dying.
      EXPECT_EQ(unit->dying, 0) << c.what << ": a unit left at exactly 0 HP lives";
    }
    if (part) {
      lost = 100 - part->hp;
      // Whatever the part loses is also subtracted from the boss body.
      EXPECT_FLOAT_EQ(2000 - boss->hp, lost) << c.what << ": the boss shares a part's loss";
    } else if (boss) {
      lost = 2000 - boss->hp;
    }
    EXPECT_NEAR(lost, c.hpLost, 1e-3) << c.what;
    if (shot) {
      EXPECT_EQ(shot->active == 0, c.spent) << c.what;
      // The spark starts when a shot connects with a unit or the boss. It does not start when a
      // block swallows the shot.
      EXPECT_EQ(hitSparks[0].state == 1, c.spent && c.target != BLOCK) << c.what << ": a hit starts the spark";
    }
    if (bullet) {
      EXPECT_EQ(bullet->state == 0, c.spent) << c.what;
    }
    // Checked only for a shot that cost the boss body HP, which here is the row at 699.
    if (boss && c.attack == SHOT && c.hpLost > 0) {
      EXPECT_FLOAT_EQ(boss->scale, 0.95f) << c.what << ": the boss flinches";
    }
  }
}

// The first shot takes 1 from each of the two live units and still reaches the boss, even though
// it is spent. The unit already dying is skipped. The second shot is held back by its spark. The
// unit at -0.5 HP is killed although nothing touched it, so the kill check looks at every unit,
// not only those hit this frame.
TEST_F(CombatTest, AShotHurtsEveryUnitInReachAndKillsAnyUnitBelowZeroHp) {
  EnemyUnit& a = PlaceUnit(0, 0, Vector3{16000, 200, 6400}, 100, 5);
  EnemyUnit& b = PlaceUnit(0, 1, Vector3{16100, 200, 6400}, 100, 5);
  EnemyUnit& hurtElsewhere = PlaceUnit(1, 0, Vector3{2000, 200, 2000}, 100, -0.5f);  // no shot near it
  EnemyUnit& dying = PlaceUnit(1, 1, Vector3{16050, 200, 6400}, 100, 5);
  dying.dying = 1;
  PlaceBoss(Vector3{16050, 200, 6400}, 50);
  FireShotAt(0, Vector3D{16050, 200, 6400});
  FireShotAt(1, Vector3D{16050, 200, 6400});
  hitSparks[1].state = 2;  // its spark is still flying: the shot waits

  UpdateCombat();
  EXPECT_FLOAT_EQ(a.hp, 4);
  EXPECT_FLOAT_EQ(b.hp, 4);
  EXPECT_FLOAT_EQ(dying.hp, 5);
  EXPECT_FLOAT_EQ(bossRecords[0].hp, 2000 - 1.1f) << "the spent shot still meets the boss";
  // The kill sound appears between the two unit hits and the boss hit in the expected order.
  EXPECT_EQ(hurtElsewhere.state, 0) << "killed though no shot touched it";
  EXPECT_EQ(hurtElsewhere.dying, 1);
  EXPECT_EQ(playerShots[1].active, 1);
  EXPECT_EQ(sounds.Played(), (std::vector<int>{COMBAT_SOUND_SHOT_HIT, COMBAT_SOUND_SHOT_HIT, COMBAT_SOUND_KILL, COMBAT_SOUND_BOSS_SHOT_HIT}));
}

// A shot's 1 damage takes the unit from 0.5 to -0.5 HP and kills it. Score rises by 100 while the
// popup shows 1000, ten times the points added. The combo popup follows the same pattern: 1000
// paid, 10000 shown.
TEST_F(CombatTest, AKillScoresCountsMarksTheUnitDyingReleasesItsLockAndPopsItsPoints) {
  EnemyUnit& unit = PlaceUnit(3, 4, Vector3{16000, 250, 6400}, 100, 0.5f);
  unit.lockState = 3;
  score = 1000;
  FireShotAt(0, Vector3D{16000, 250, 6400});
  UpdateCombat();
  EXPECT_EQ(score, 1100);
  EXPECT_EQ(killCount, 1);
  EXPECT_EQ(unit.state, 0);
  EXPECT_EQ(unit.dying, 1);
  EXPECT_EQ(unit.lockState, 0);
  ASSERT_EQ(LivePopups(), 1);
  // Popup colour 0 and age 0 are the values a fresh kill popup is expected to start with.
  EXPECT_EQ(scorePopups[0].value, 1000);
  EXPECT_EQ(scorePopups[0].colourType, 0);
  EXPECT_EQ(scorePopups[0].age, 0);
  EXPECT_FLOAT_EQ(scorePopups[0].worldPos.y, 250);
  EXPECT_EQ(sounds.Played().back(), COMBAT_SOUND_KILL);

  // With every popup taken the points, count and sound still come.
  SetUp();
  // Every popup busy: the kill must still add score, count and sound without a free slot.
  for (ScorePopup& p : scorePopups) p.active = 1;
  PlaceUnit(0, 0, Vector3{16000, 250, 6400}, 100, 0.5f);
  FireShotAt(0, Vector3D{16000, 250, 6400});
  UpdateCombat();
  // 100 rather than 1100, because SetUp's reset cleared the earlier score.
  EXPECT_EQ(score, 100);
  EXPECT_EQ(killCount, 1);
  EXPECT_EQ(sounds.Played().back(), COMBAT_SOUND_KILL);
}

// Steps 1 to 4 take 10 from every target. Steps 5 and 6 take 5 from a unit and 30 from the boss
// body. Step 7 takes 10, 50 and 20 from the part. Knockback kinds are 1, 2 and 3. At 10 HP every
// loss triples, but not at 10.5. Step 7 at 10 HP costs the boss 150 + 60 = 210, because the part's
// loss is added to the body's.
TEST_F(CombatTest, MeleeDamageByStepAndTripledAtLowHp) {
  struct Case {
    int step;
    float hp;
    float unitLoss;
    int unitKnockback;
    float bossLoss;
    int bossKnockback;
    float partLoss;
  } cases[] = {
      {1, 100, 10, 1, 10, 1, 10}, {2, 100, 10, 1, 10, 1, 10}, {3, 100, 10, 1, 10, 1, 10},
      {4, 100, 10, 1, 10, 1, 10}, {5, 100, 5, 2, 30, 2, 10},  {6, 100, 5, 2, 30, 2, 10},
      {7, 100, 10, 3, 50, 3, 20}, {1, 10, 30, 1, 30, 1, 30},  {5, 10, 15, 2, 90, 2, 30},
      {7, 10.5f, 10, 3, 50, 3, 20}, {7, 10, 30, 3, 150, 3, 60},
  };
  for (const Case& c : cases) {
    SetUp();
    playerHp = c.hp;
    // 1000 HP keeps the unit alive through a tripled hit. Timer 50 is there to be seen reset to 0.
    EnemyUnit& unit = PlaceUnit(0, 0, STRIKE, 100, 1000);
    unit.timer = 50;
    // The boss is 100 past the strike point and the part 100 before it, both well within melee
    // reach.
    BossRecord& boss = PlaceBoss(Along(STRIKE, 100));
    // Sentinels: steps 1 and 2 are expected to zero animTime, and only step 7 to zero hitTimer.
    boss.animTime = 7;
    boss.hitTimer = 9;
    BossPart& part = PlacePart(2, Along(STRIKE, -100), 300, 1000);
    Swing(c.step);
    UpdateCombat();
    const std::string what = "step " + std::to_string(c.step) + " at HP " + std::to_string(c.hp);
    EXPECT_FLOAT_EQ(1000 - unit.hp, c.unitLoss) << what;
    EXPECT_EQ(unit.knockbackKind, c.unitKnockback) << what;
    EXPECT_EQ(unit.timer, 0) << what;
    EXPECT_FLOAT_EQ(2000 - boss.hp, c.bossLoss + c.partLoss) << what;
    EXPECT_EQ(boss.knockbackKind, c.bossKnockback) << what;
    EXPECT_FLOAT_EQ(boss.animTime, c.step <= 2 ? 0 : 7) << what;
    EXPECT_EQ(boss.hitTimer, c.step == 7 ? 0 : 9) << what;
    EXPECT_FLOAT_EQ(1000 - part.hp, c.partLoss) << what;
    if (c.step == 7) {
      // The step-7 knockback yaw matches her heading of 0.
      EXPECT_FLOAT_EQ(unit.knockbackYaw, 0.0f);
    }
    // Three hits in one swing add three to the combo, and its display age restarts at 0.
    EXPECT_EQ(comboCount, 3) << what << ": unit, body and part each count";
    EXPECT_EQ(comboDisplayAge, 0);
  }
}

TEST_F(CombatTest, MeleeStrikesOnlyOnTheNinthFrameOfAStep) {
  // Frames 8 and 10 bracket the striking frame 9, so the case shows the hit is tied to one frame.
  for (int frame : {8, 9, 10}) {
    SetUp();
    EnemyUnit& unit = PlaceUnit(0, 0, STRIKE, 100, 1000);
    Swing(3);
    meleeFrame = frame;
    UpdateCombat();
    EXPECT_EQ(unit.hp < 1000, frame == 9) << frame;
  }
  SetUp();
  EnemyUnit& unit = PlaceUnit(0, 0, STRIKE, 100, 1000);
  // Step 0 means no chain, so even frame 9 deals nothing.
  Swing(0);
  UpdateCombat();
  EXPECT_FLOAT_EQ(unit.hp, 1000) << "no chain, no strike";
}

// The first unit dies from 10 damage against 5 HP. The second, with the same 5 HP and on the same
// point, is untouched, so the group stops taking hits after its kill. The unit in group 1 is
// struck and killed separately, giving two kills and a combo of two.
TEST_F(CombatTest, ASwingKillsAtMostOneUnitPerGroupAndSparesTheRestOfThatGroup) {
  EnemyUnit& first = PlaceUnit(0, 0, STRIKE, 100, 5);
  EnemyUnit& second = PlaceUnit(0, 1, STRIKE, 100, 5);
  EnemyUnit& third = PlaceUnit(0, 2, STRIKE, 100, 50);
  EnemyUnit& other = PlaceUnit(1, 0, STRIKE, 100, 5);
  Swing(1);
  UpdateCombat();
  EXPECT_EQ(first.dying, 1);
  EXPECT_FLOAT_EQ(second.hp, 5) << "not struck after the group's kill";
  EXPECT_FLOAT_EQ(third.hp, 50);
  EXPECT_EQ(other.dying, 1) << "the next group has its own kill";
  EXPECT_EQ(killCount, 2);
  EXPECT_EQ(comboCount, 2);
  // Each unit's request is played after it: the hit's sound is replaced by the kill's.
  EXPECT_EQ(sounds.Played(), (std::vector<int>{COMBAT_SOUND_KILL, COMBAT_SOUND_KILL}));
}

// A hurt needs playerStateAge above 120: 121 hurts, 120 does not. dashState 1 blocks a hurt and
// dashState 2 does not. playerState 8 or 9 blocks it as well. The loss and resulting state come
// from the two tables below, indexed by Source.
TEST_F(CombatTest, HurtsRespectTheImmunityWindowTheDashBurstAndTheDownStates) {
  enum Source { BOSS_BODY, ENEMY_BODY, BULLET, HARMFUL_OBJECT };
  struct Case {
    Source source;
    int stateAge, dash, state;
    bool hurt;
  } cases[] = {
      {BOSS_BODY, 121, 0, 0, true},      {BOSS_BODY, 120, 0, 0, false},     {BOSS_BODY, 500, 1, 0, false},
      {BOSS_BODY, 500, 2, 0, true},      {BOSS_BODY, 500, 0, 8, false},     {ENEMY_BODY, 121, 0, 0, true},
      {ENEMY_BODY, 120, 0, 0, false},    {ENEMY_BODY, 500, 1, 0, false},    {ENEMY_BODY, 500, 0, 9, false},
      {BULLET, 121, 0, 0, true},         {BULLET, 120, 0, 0, false},        {BULLET, 500, 1, 0, false},
      {BULLET, 500, 0, 8, false},        {HARMFUL_OBJECT, 121, 0, 0, true}, {HARMFUL_OBJECT, 120, 0, 0, false},
      {HARMFUL_OBJECT, 500, 1, 0, false}, {HARMFUL_OBJECT, 500, 0, 8, false},
  };
  // In Source order, the boss body costs 30, an enemy body 20, a bullet 30 and a harmful object
  // 20. The boss body and harmful object leave her in state 5, the others in state 1.
  const float losses[] = {30, 20, 30, 20};
  const int states[] = {5, 1, 1, 5};
  for (const Case& c : cases) {
    SetUp();
    playerStateAge = c.stateAge;
    dashState = c.dash;
    playerState = c.state;
    const Vector3 p = playerPos;
    switch (c.source) {
      // A boss of radius 400 centred 300 behind her overlaps her. contactDamage is needed for the
      // touch to hurt.
      case BOSS_BODY: PlaceBoss(Along(p, -300)).contactDamage = 1; break;
      // 150 is inside 8 × 20 = 160.
      case ENEMY_BODY: PlaceUnit(0, 0, Along(p, 150), 20, 10).contactDamage = 1; break;  // within 8 radii
      // 50 away against the helper's default hit radius of 100.
      case BULLET: PlaceBullet(0, 0, Along(p, 50), Along(p, 50)); break;
      case HARMFUL_OBJECT: PlaceObject(0, 0, Along(p, -250), Along(p, -250), {400, 400, 400}).harmful = 1; break;
    }
    UpdateCombat();
    const std::string what = "source " + std::to_string(c.source) + ", age " + std::to_string(c.stateAge) +
                             ", dash " + std::to_string(c.dash) + ", state " + std::to_string(c.state);
    if (c.hurt) {
      // 100 is the HP she starts with after SetUp; the checks here and in the else branch rely on
      // it.
      EXPECT_FLOAT_EQ(playerHp, 100 - losses[c.source]) << what;
      EXPECT_EQ(playerState, states[c.source]) << what;
      if (c.source == HARMFUL_OBJECT) {
        // The field objects come after the pass's last play: the cry waits for the shots'.
        EXPECT_EQ(soundRequest, COMBAT_SOUND_PLAYER_HURT) << what;
      } else {
        EXPECT_EQ(sounds.Played(), std::vector<int>{COMBAT_SOUND_PLAYER_HURT}) << what;
      }
    } else {
      EXPECT_FLOAT_EQ(playerHp, 100) << what;
      EXPECT_EQ(playerState, c.state) << what;
      EXPECT_TRUE(sounds.Played().empty()) << what;
    }
    // After a state-5 hurt she is thrown along +x, away from a source on her -x side. Her vertical
    // speed is 50, her speed 200 and fallCounter 0.
    if (c.hurt && states[c.source] == 5) {
      // Thrown away from the source, which lies on her -x side.
      EXPECT_NEAR(playerHeading, 0.0, 1e-6) << what;
      EXPECT_FLOAT_EQ(playerVerticalSpeed, 50);
      EXPECT_FLOAT_EQ(playerSpeed, 200);
      EXPECT_EQ(fallCounter, 0);
    }
  }
}

// The boss overlaps her by 400 - 300, and she is pushed out by 400 / 25 = 16 per update. Contact
// damage stays off because PlaceBoss does not set it.
TEST_F(CombatTest, TheBossBodyPushesHerOutUnlessSheIsImmuneAndHurtsOnlyWhenItsTouchIsDeadly) {
  PlaceBoss(Along(playerPos, -300), 400);
  const float startX = playerPos.x;
  UpdateCombat();
  EXPECT_NEAR(playerPos.x, startX + 400 / 25.0f, 1e-3) << "pushed out by a 25th of the radius";
  EXPECT_FLOAT_EQ(playerHp, 100) << "contact damage is off";

  // While blinking after a hit she passes through the body.
  SetUp();
  PlaceBoss(Along(playerPos, -300), 400).contactDamage = 1;
  // 60 is inside the 120-frame window, so there is neither push nor hurt.
  playerStateAge = 60;
  UpdateCombat();
  EXPECT_FLOAT_EQ(playerPos.x, startX);
  EXPECT_FLOAT_EQ(playerHp, 100);
}

// A part 100 ahead with hit radius 300 pushes her 12 in -x and leaves HP and state alone. The boss
// record is set by hand, far away, because PlacePart does not activate one.
TEST_F(CombatTest, BossPartsPushButNeverHurt) {
  PlacePart(4, Along(playerPos, 100), 300);
  bossRecords[0].active = 1;
  bossRecords[0].pos = Vector3{0, 200, 25000};
  bossRecords[0].playerDistance = 30000;
  const float startX = playerPos.x;
  UpdateCombat();
  EXPECT_NEAR(playerPos.x, startX - 12, 1e-3);
  EXPECT_FLOAT_EQ(playerHp, 100);
  EXPECT_EQ(playerState, 0);
}

// Hits are found along the segment from previous to current position. A bullet moving from 150
// behind her to 150 ahead hits. A path 99 to her side, within the 100 hit radius, hits; 101 does
// not. At 250 away the bullet is not tested at all.
TEST_F(CombatTest, ABulletHitsBySegmentWhenItJumpedAcrossHerBetweenFrames) {
  struct Case {
    const char* what;
    Vector3 pos, previous;
    bool hit;
  } cases[] = {
      {"crossed her", Along(playerPos, 150), Along(playerPos, -150), true},
      {"passed 99 beside her", Vector3{12950, 200, 6499}, Vector3{12650, 200, 6499}, true},
      {"passed 101 beside her", Vector3{12950, 200, 6501}, Vector3{12650, 200, 6501}, false},
      {"250 away it is not tested, though its path crossed her", Along(playerPos, 250), Along(playerPos, -250),
       false},
  };
  for (const Case& c : cases) {
    SetUp();
    Bullet& bullet = PlaceBullet(5, 7, c.pos, c.previous, 100);
    UpdateCombat();
    EXPECT_EQ(playerHp < 100, c.hit) << c.what;
    EXPECT_EQ(bullet.state == 0, c.hit) << c.what;
  }
  // Only the first bullet that connects counts.
  SetUp();
  PlaceBullet(0, 0, playerPos, playerPos);
  Bullet& second = PlaceBullet(1, 0, playerPos, playerPos);
  UpdateCombat();
  EXPECT_FLOAT_EQ(playerHp, 70);
  EXPECT_EQ(second.state, 2);
}

// An item is taken at distance below 82 and not at 82. State 7 still collects and state 8 does
// not. The copy placed at items[5] makes two pickups in one update, which produce a single sound.
// Each pickup adds 10 score, one count, one gauge unit, 0.1 HP and a popup showing 100.
TEST_F(CombatTest, ItemsWithin82AreCollectedWithOneSound) {
  struct Case {
    float distance;
    int state;
    bool taken;
  } cases[] = {{0, 0, true}, {81.9f, 0, true}, {82, 0, false}, {10, 7, true}, {10, 8, false}};
  for (const Case& c : cases) {
    SetUp();
    playerHp = 50;
    playerState = c.state;
    itemDrops[9].active = 1;
    Item& item = itemDrops[9].items[3];
    item.active = 1;
    item.playerDistance = c.distance;
    Item& twin = itemDrops[9].items[5];
    // The copy takes the same active flag and distance, so both items fall on the same side of the
    // 82 boundary.
    twin = item;
    UpdateCombat();
    EXPECT_EQ(item.active == 0, c.taken) << c.distance;
    if (!c.taken) continue;
    EXPECT_EQ(score, 20);
    EXPECT_EQ(itemsCollected, 2);
    EXPECT_EQ(itemGauge, 2);
    EXPECT_NEAR(playerHp, 50.2, 1e-4);
    EXPECT_EQ(LivePopups(), 2);
    EXPECT_EQ(scorePopups[0].value, 100);
    EXPECT_EQ(scorePopups[0].colourType, 6);
    EXPECT_EQ(sounds.Played(), std::vector<int>{COMBAT_SOUND_ITEM});
  }
}

// The combo pays out only when comboDisplayAge is exactly 90. Five hits pay 1000, and two pay 400,
// giving 200 per hit. bestCombo and bestComboRun reach 5 whether or not the payout happened.
TEST_F(CombatTest, TheComboIsPaidOnExactlyItsNinetiethFrame) {
  for (int age : {89, 90, 91}) {
    SetUp();
    comboCount = 5;
    comboDisplayAge = age;
    score = 7;
    UpdateCombat();
    const bool paid = age == 90;
    EXPECT_EQ(score, paid ? 7 + 1000 : 7) << age;
    EXPECT_EQ(comboBonusTotal, paid ? 1000 : 0) << age;
    EXPECT_EQ(comboCount, paid ? 0 : 5) << age;
    EXPECT_EQ(bestCombo, 5) << age;
    EXPECT_EQ(bestComboRun, 5) << age;
    EXPECT_EQ(LivePopups(), paid ? 1 : 0) << age;
    if (paid) {
      EXPECT_EQ(scorePopups[0].value, 10000);
      EXPECT_EQ(scorePopups[0].colourType, 6);
    }
  }
  // A full popup pool still pays and resets.
  SetUp();
  for (ScorePopup& p : scorePopups) p.active = 1;
  comboCount = 2;
  comboDisplayAge = 90;
  UpdateCombat();
  // 2 × 200 = 400, added to the score of 0 left by SetUp.
  EXPECT_EQ(score, 400);
  EXPECT_EQ(comboCount, 0);
}

// HP is clamped into 0..100. Values above 100 drop to 100. Only values below 0 clamp to 0 and set
// playerState 8.
TEST_F(CombatTest, HpIsClampedAndOnlyBelowZeroPutsHerDown) {
  struct Case {
    const char* what;
    float before, after;
    bool down;
  } cases[] = {
      {"a cheese eaten at 95", 195, 100, false},
      {"just over full", 100.05f, 100, false},
      {"exactly 0 is still alive", 0, 0, false},
      {"just below 0", -0.01f, 0, true},
      {"far below 0", -40, 0, true},
  };
  for (const Case& c : cases) {
    SetUp();
    playerHp = c.before;
    // Non-zero sentinels, so zeroing them on a knock-down can be seen.
    playerStateAge = 500;
    playerMotionTime = 12;
    actionBits = 0x7FFF;
    UpdateCombat();
    EXPECT_FLOAT_EQ(playerHp, c.after) << c.what;
    EXPECT_EQ(playerState, c.down ? 8 : 0) << c.what;
    if (c.down) {
      EXPECT_EQ(playerStateAge, 0) << c.what;
      EXPECT_EQ(playerMotionTime, 0) << c.what;
      EXPECT_EQ(actionBits, 0) << c.what;
    }
  }
}

// Field objects: a 1000 x 400 x 1000 platform whose top is at y 400 (centre y 200), the
// heroine standing on it at y 600 (top + 200).
class FieldObjectContactTest : public CombatTest {
 protected:
  // The platform is both solid and blocking. With height 400, its top is 200 above its centre.
  FieldObject& Platform(Vector3 previous, Vector3 now) {
    FieldObject& object = PlaceObject(0, 0, previous, now, Vector3{1000, 400, 1000});
    object.solid = 1;
    object.blocking = 1;
    return object;
  }
};

// She stands at 600, the top at 400 plus 200. The platform moves by (30, 12, -20), and she follows
// to (12830, 612, 6380). The jump and vertical speed are cleared, platformRiseSpeed reads 6, and
// fallCounter goes from 5 to 10.
TEST_F(FieldObjectContactTest, StandingOnAMovingRisingPlatformCarriesHerAndLendsItsLift) {
  playerPos = previousPlayerPos = Vector3{12800, 600, 6400};
  jumpState = 2;
  playerVerticalSpeed = 30;
  fallCounter = 5;
  Platform(Vector3{12800, 200, 6400}, Vector3{12830, 212, 6380});
  UpdateCombat();
  EXPECT_FLOAT_EQ(playerPos.x, 12830);
  EXPECT_FLOAT_EQ(playerPos.z, 6380);
  EXPECT_FLOAT_EQ(playerPos.y, 212 + 200 + 200);
  EXPECT_EQ(jumpState, 0);
  EXPECT_FLOAT_EQ(playerVerticalSpeed, 0);
  EXPECT_FLOAT_EQ(platformRiseSpeed, 6);
  EXPECT_EQ(fallCounter, 10);

  // With JUMP held she may take off from it at once; a sinking platform lends nothing.
  SetUp();
  // With JUMP held fallCounter is 0. A platform sinking by 10 lends no rise, yet her y still
  // follows it: 190 + 400 = 590.
  playerPos = previousPlayerPos = Vector3{12800, 600, 6400};
  actionBits = 1 << ACTION_JUMP;
  Platform(Vector3{12800, 200, 6400}, Vector3{12800, 190, 6400});
  UpdateCombat();
  EXPECT_EQ(fallCounter, 0);
  EXPECT_FLOAT_EQ(platformRiseSpeed, 0);
  EXPECT_FLOAT_EQ(playerPos.y, 590);
}

// From below, her last frame's height is restored. Moving into a side undoes only that axis's
// step. If she stands still while the block moves 40 into her, she moves a fifth of the way toward
// 12800 - 1000 = 11800: 12250 - 450 / 5 = 12160.
TEST_F(FieldObjectContactTest, FromBelowSheKeepsHerHeightAndFromTheSideSheIsStoppedOrPushed) {
  struct Case {
    const char* what;
    Vector3 previousPlayer, player;
    Vector3 blockBefore, block;
    Vector3 expected;
  } cases[] = {
      {"jumping up into a platform at height 800: last frame's height", {12800, 340, 6400}, {12800, 360, 6400},
       {12800, 800, 6400}, {12800, 800, 6400}, {12800, 340, 6400}},
      {"walking into its -x side: the step in x is undone", {12170, 200, 6400}, {12210, 200, 6400},
       {12800, 200, 6400}, {12800, 200, 6400}, {12170, 200, 6400}},
      {"walking into its -z side: the step in z is undone", {12800, 200, 5770}, {12800, 200, 5810},
       {12800, 200, 6400}, {12800, 200, 6400}, {12800, 200, 5770}},
      {"standing still as the block moves into her: pushed a fifth of the way out", {12250, 200, 6400},
       {12250, 200, 6400}, {12760, 200, 6400}, {12800, 200, 6400},
       {12250 + ((12800 - 1000) - 12250) / 5.0f, 200, 6400}},
  };
  for (const Case& c : cases) {
    SetUp();
    previousPlayerPos = c.previousPlayer;
    playerPos = c.player;
    Platform(c.blockBefore, c.block);
    UpdateCombat();
    EXPECT_NEAR(playerPos.x, c.expected.x, 1e-2) << c.what;
    EXPECT_NEAR(playerPos.y, c.expected.y, 1e-2) << c.what;
    EXPECT_NEAR(playerPos.z, c.expected.z, 1e-2) << c.what;
  }
}

// A quarter turn, about π/2 radians, lays the 2000 length along z. At z 7100, which is 700 from
// the centre, she lands on the top at 400 + 200 = 600. At x 13500 she is 700 across the turned
// wall, which spans only 100 either side in x, so she keeps falling.
TEST_F(FieldObjectContactTest, ATurnedBoxIsTestedInItsOwnFrame) {
  // A thin wall along x (2000 x 400 x 200) turned a quarter turn lies along z.
  previousPlayerPos = Vector3{12800, 600, 7100};
  playerPos = Vector3{12800, 550, 7100};  // falling onto it
  FieldObject& wall = PlaceObject(0, 0, Vector3{12800, 200, 6400}, Vector3{12800, 200, 6400}, {2000, 400, 200});
  wall.solid = 1;
  wall.yaw = 1.5707963f;
  UpdateCombat();
  EXPECT_FLOAT_EQ(playerPos.y, 600) << "standing on the turned wall, 700 along it";
  SetUp();
  previousPlayerPos = playerPos = Vector3{13500, 600, 6400};
  FieldObject& same = PlaceObject(0, 0, Vector3{12800, 200, 6400}, Vector3{12800, 200, 6400}, {2000, 400, 200});
  same.solid = 1;
  same.yaw = 1.5707963f;
  playerPos.y = 500;  // falling; off the turned wall she keeps falling
  UpdateCombat();
  EXPECT_FLOAT_EQ(playerPos.y, 500);
}

// One harmful object lies on each side of her, and a blocking cube contains a shot 3000 ahead. She
// loses 20 once and enters state 5. The shot stays active, because the block is never reached
// after the hurt.
TEST_F(FieldObjectContactTest, AHarmfulObjectHurtsOnceAndEndsThePass) {
  FieldObject& first = PlaceObject(0, 0, Along(playerPos, -250), Along(playerPos, -250), {400, 400, 400});
  first.harmful = 1;
  FieldObject& second = PlaceObject(0, 1, Along(playerPos, 250), Along(playerPos, 250), {400, 400, 400});
  second.harmful = 1;
  FieldObject& block = PlaceObject(1, 0, Along(playerPos, 3000), Along(playerPos, 3000), {400, 400, 400});
  block.blocking = 1;
  PlayerShot& shot = FireShotAt(0, Vector3D{15800, 200, 6400});
  UpdateCombat();
  EXPECT_FLOAT_EQ(playerHp, 80);
  EXPECT_EQ(playerState, 5);
  EXPECT_EQ(shot.active, 1) << "the pass ended before the block";
}

// The block 13600 away in z does not stop the shot inside it, while the one 8600 away does. The
// bullet inside the far block is still removed.
TEST_F(FieldObjectContactTest, BlocksStopShotsNearTheHeroineOnlyAndBulletsAnywhere) {
  PlaceObject(0, 0, Vector3{12800, 200, 20000}, Vector3{12800, 200, 20000}, {400, 400, 400}).blocking = 1;  // 13600 away
  PlaceObject(0, 1, Vector3{12800, 200, 15000}, Vector3{12800, 200, 15000}, {400, 400, 400}).blocking = 1;  // 8600 away
  PlayerShot& far = FireShotAt(0, Vector3D{12800, 200, 20000});
  PlayerShot& near = FireShotAt(1, Vector3D{12800, 200, 15000});
  Bullet& bullet = PlaceBullet(0, 0, Vector3{12800, 200, 20000}, Vector3{12800, 200, 20000});
  UpdateCombat();
  EXPECT_EQ(far.active, 1);
  EXPECT_EQ(near.active, 0);
  EXPECT_EQ(bullet.state, 0);
}

// The block moves by (40, 10, -20). A unit riding on top is carried and set to y 400, and its
// timer is zeroed. A unit below keeps last frame's height. A unit entering a side has that axis
// undone, and one whose x step was undone is still carried by the block's motion. A unit outside
// the box is untouched. Only the riding case resets the timer.
TEST_F(FieldObjectContactTest, SolidBlocksCarryStopAndPushEnemyUnits) {
  struct Case {
    const char* what;
    Vector3 previous, now;  // the unit's
    Vector3 expected;
    bool timerReset;
  } cases[] = {
      // The block moves by (40, 10, -20) from (5000, 200, 5000).
      {"riding on top", {5000, 500, 5000}, {5000, 390, 5000}, {5040, 400, 4980}, true},
      {"under it keeps its height", {5000, -200, 5000}, {5000, -50, 5000}, {5000, -200, 5000}, false},
      {"into its -x side: x undone", {4380, 200, 5010}, {4420, 200, 5000}, {4380, 200, 5000}, false},
      {"into its -z side: z undone", {5010, 200, 4380}, {5000, 200, 4420}, {5000, 200, 4380}, false},
      {"straight into its side: undone, then carried", {4380, 200, 5000}, {4420, 200, 5000}, {4420, 200, 4980},
       false},
      {"standing still as it comes: carried", {4420, 200, 5000}, {4420, 200, 5000}, {4460, 200, 4980}, false},
      {"outside the box", {3000, 200, 5000}, {3000, 200, 5000}, {3000, 200, 5000}, false},
  };
  for (const Case& c : cases) {
    SetUp();
    Platform(Vector3{5000, 200, 5000}, Vector3{5040, 210, 4980});
    // Placed with the helper's default radius and HP; only positions and the timer matter in these
    // rows.
    EnemyUnit& unit = PlaceUnit(2, 3, c.now);
    unit.previousPos = c.previous;
    unit.timer = 33;
    UpdateCombat();
    EXPECT_FLOAT_EQ(unit.pos.x, c.expected.x) << c.what;
    EXPECT_FLOAT_EQ(unit.pos.y, c.expected.y) << c.what;
    EXPECT_FLOAT_EQ(unit.pos.z, c.expected.z) << c.what;
    EXPECT_EQ(unit.timer == 0, c.timerReset) << c.what;
  }
  // Emitters and the boss's radar unit (type 100 and above) are not moved.
  SetUp();
  Platform(Vector3{5000, 200, 5000}, Vector3{5040, 210, 4980});
  // Placed where a rider would be lifted and carried. Type 101 keeps it at x 5000.
  EnemyUnit& emitter = PlaceUnit(0, 0, Vector3{5000, 390, 5000});
  emitter.previousPos = Vector3{5000, 500, 5000};
  emitter.type = 101;
  UpdateCombat();
  EXPECT_FLOAT_EQ(emitter.pos.x, 5000);
}

}  // namespace
