// The heroine's shots through the real play frame: cadence and sound, when she cannot fire,
// slots, aim and expiry; the sparks of hits.
#include <cmath>
#include <vector>

#include "action/combat.h"
#include "platform/services.h"
#include "heroine_fixture.h"

namespace {

// Draws land in the middle of their range, so the muzzle jitter (draw - 18) is 0.
int MiddleDraw(int maxValue, void*) { return maxValue / 2; }

class PlayerShots : public HeroineTest {
 protected:
  void SetUp() override {
    HeroineTest::SetUp();
    Kit::SetRandomSource(MiddleDraw, nullptr);
  }
  static int Flying(int gun) {
    int n = 0;
    for (int slot = 0; slot < PLAYER_GUN_SLOTS; ++slot) n += playerShots[gun * PLAYER_GUN_SLOTS + slot].active;
    return n;
  }
};

TEST_F(PlayerShots, GunsFireEveryFourthFrameTwoApartWithOneSoundEach) {
  ASSERT_EQ(frameCounter % 4, 0);
  std::vector<int> leftFrames, rightFrames, soundFrames;
  for (int k = 0; k < 16; ++k) {
    const int left = Flying(0), right = Flying(1), sounds = SoundStarts(7);
    Frame(kShotKey);
    if (Flying(0) > left) leftFrames.push_back(k);
    if (Flying(1) > right) rightFrames.push_back(k);
    if (SoundStarts(7) > sounds) soundFrames.push_back(k);
    ASSERT_LE(SoundStarts(7) - sounds, 1);
  }
  EXPECT_EQ(leftFrames, (std::vector<int>{0, 4, 8, 12}));
  EXPECT_EQ(rightFrames, (std::vector<int>{2, 6, 10, 14}));
  EXPECT_EQ(soundFrames, (std::vector<int>{0, 2, 4, 6, 8, 10, 12, 14}));
  // Slots are taken in order.
  for (int slot = 0; slot < 4; ++slot) {
    EXPECT_EQ(playerShots[slot].active, 1) << slot;
  }
  EXPECT_EQ(playerShots[4].active, 0);
}

TEST_F(PlayerShots, NoFireWhileJumpingDashingOrSwinging) {
  const struct {
    const char* what;
    int keys;
  } cases[] = {{"jump", kJumpKey}, {"dash", kDashKey}, {"melee", kRodKey}};
  for (const auto& c : cases) {
    ResetPlay();
    const int sounds = SoundStarts(7);
    for (int k = 0; k < 12; ++k) Frame(kShotKey | c.keys);
    EXPECT_EQ(Flying(0) + Flying(1), 0) << c.what;
    EXPECT_EQ(SoundStarts(7), sounds) << c.what;
  }
}

TEST_F(PlayerShots, AGunWithAllSixtyFourSlotsBusyStopsUntilOneFrees) {
  // 64 left shots in flight, high and rising, and the right gun idle.
  for (int slot = 0; slot < PLAYER_GUN_SLOTS; ++slot) {
    PlayerShot& shot = playerShots[slot];
    shot.active = 1;
    shot.speed = 250;
    shot.pitch = 1.5;
    shot.position = Vector3D{12800, 5000, 6400};
  }
  for (int k = 0; k < 4; ++k) Frame(kShotKey);
  EXPECT_EQ(Flying(0), 64);
  EXPECT_EQ(Flying(1), 1) << "the right gun still fires";
  // A hit frees the shot but its spark keeps the slot for 30 frames.
  playerShots[10].active = 0;
  hitSparks[10].state = 1;
  for (int k = 0; k < 30; ++k) Frame(kShotKey);
  EXPECT_EQ(playerShots[10].active, 0);
  EXPECT_EQ(hitSparks[10].state, 0) << "the spark is over";
  while (frameCounter % 4 != 0) Frame(kShotKey);
  Frame(kShotKey);
  EXPECT_EQ(playerShots[10].active, 1) << "the freed slot fires again";
}

TEST_F(PlayerShots, AimWithAndWithoutALockableUnit) {
  // Nothing in sight: along the heading, pi/8 up, from 100 to her left at her feet.
  playerHeading = 0.3;
  Frame(kShotKey);
  const PlayerShot& first = playerShots[0];
  EXPECT_EQ(first.yaw, 0.3);
  EXPECT_EQ(first.pitch, 0.3926990794125);
  EXPECT_NEAR(first.previousPosition.x, 12800 + 100 * std::cos(0.3 + 0.785398158825), 1e-3);
  EXPECT_NEAR(first.previousPosition.y, 200, 1e-9);

  // A unit graded 2, straight ahead 2000 away at her height: lobbed at atan(0.16) so that
  // after 8 moves it passes 40 above the unit, well within the hit margin.
  ResetPlay();
  const EnemyUnit& unit = PlaceUnit(2, 7, Vector3{12800, 200, 8400}, 2);
  playerHeading = 0.0;
  Frame(kShotKey);
  const PlayerShot& lobbed = playerShots[0];
  EXPECT_NEAR(lobbed.pitch, std::atan(0.16), 1e-12);
  EXPECT_NEAR(lobbed.yaw, std::atan2(2000.0, 0.0), 1e-12);
  EXPECT_EQ(playerHeading, lobbed.yaw) << "standing still, she turns to the target";
  for (int k = 1; k < 8; ++k) Frame(0);
  EXPECT_EQ(lobbed.age, 8);
  EXPECT_NEAR(lobbed.position.y - unit.pos.y, 40, 1e-6);
  const double dx = lobbed.position.x - unit.pos.x, dz = lobbed.position.z - unit.pos.z;
  EXPECT_LT(std::sqrt(dx * dx + dz * dz + 40.0 * 40.0), unit.radius + 300);

  // Manual aim: along the view, pi/20 above it, whatever is in sight.
  ResetPlay();
  PlaceUnit(2, 7, Vector3{12800, 200, 8400}, 3);
  autoAim = 0;
  cameraPitch = 0.2;
  Frame(kShotKey);
  EXPECT_EQ(playerShots[0].yaw, cameraYaw);
  EXPECT_NEAR(playerShots[0].pitch, 0.2 + 0.1570796341056689, 1e-12);
}

TEST_F(PlayerShots, ShotsEndBelowTheFloorOrAfter200Frames) {
  Frame(kShotKey);
  int moves = 1;
  while (playerShots[0].active && moves < 300) {
    Frame(0);
    ++moves;
  }
  // 103.55 up a move against 10 x its age down: below 0 on the 24th move.
  EXPECT_EQ(moves, 24);
  bool impact = false;
  for (const RingEffect& ring : ringEffects) impact |= ring.kind == 1 && ring.size == 0.0f;
  EXPECT_TRUE(impact) << "the impact marks the spot";

  ResetPlay();
  PlayerShot& high = playerShots[70];
  high.active = 1;
  high.speed = 250;
  high.pitch = 1.5;  // rises far faster than it falls
  high.position = Vector3D{12800, 200, 6400};
  for (int k = 0; k < 200; ++k) Frame(0);
  EXPECT_EQ(high.active, 1);
  EXPECT_EQ(high.age, 200);
  Frame(0);
  EXPECT_EQ(high.active, 0) << "older than 200";
}

TEST_F(PlayerShots, AHitLeavesASparkAtItsShotThatHoldsTheSlotForThirtyFrames) {
  EnemyUnit& unit = PlaceUnit(0, 0, Vector3{12800, 200, 6900}, 2);  // 500 ahead
  unit.hp = 1000;
  combat = UpdateCombat;
  Frame(kShotKey);  // the left gun fires from slot 0
  const Vector3D at = playerShots[0].position;
  Frame(kShotKey);  // the combat pass finds it within reach of the unit
  EXPECT_EQ(playerShots[0].active, 0);
  EXPECT_EQ(unit.hp, 999.0f);
  EXPECT_EQ(SoundStarts(5), 1) << "the hit sound";
  const HitSpark& spark = hitSparks[0];
  EXPECT_EQ(spark.state, 2);
  EXPECT_EQ(spark.age, 2);
  EXPECT_EQ(spark.size, 49);
  // Its first move: 120 along its random direction (middle draws: 3.12 rad both ways).
  EXPECT_NEAR(spark.position.x, at.x + std::cos(3.12f) * 120, 1e-3);
  EXPECT_NEAR(spark.position.y, at.y + std::sin(3.12f) * 120, 1e-3);
  EXPECT_NEAR(spark.position.z, at.z + std::sin(3.12f) * 120, 1e-3);
  unit.state = 0;
  for (int k = 0; k < 28; ++k) {
    Frame(kShotKey);
    ASSERT_EQ(playerShots[0].active, 0) << "the slot is held while the spark flies";
  }
  EXPECT_EQ(spark.state, 2);
  Frame(kShotKey);
  EXPECT_EQ(spark.state, 0) << "over after its 30th frame";
  while (frameCounter % 4 != 0) Frame(kShotKey);
  Frame(kShotKey);
  EXPECT_EQ(playerShots[0].active, 1) << "and the slot fires again";
}

}  // namespace
