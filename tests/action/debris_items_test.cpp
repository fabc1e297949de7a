// Debris, item drops and sparkles on hand-built tables.
#include <gtest/gtest.h>

#include <cmath>

#include "action/debris_items.h"
#include "play_fixture.h"

namespace {

using FakeGameKit::Call;

class DebrisItems : public PlayTest {
 protected:
  // A dying unit of group 0 (made active) at pos with the given size.
  EnemyUnit& Dying(int slot, Vector3 pos, float size = 2) {
    enemyGroups[0].active = 1;
    EnemyUnit& u = enemyGroups[0].units[slot];
    u.state = 0;
    u.dying = 1;
    u.size = size;
    u.pos = pos;
    return u;
  }
  static int ActiveDrops() {
    int n = 0;
    for (const ItemDrop& d : itemDrops) n += d.active ? 1 : 0;
    return n;
  }
  static int ActiveBursts() {
    int n = 0;
    for (const DebrisBurst& b : debrisBursts) n += b.active ? 1 : 0;
    return n;
  }
  // One item alone in drop 0.
  static Item& LoneItem(Vector3 pos, int dropAge) {
    ItemDrop& drop = itemDrops[0];
    drop.active = 1;
    drop.age = dropAge;
    Item& item = drop.items[0];
    item.active = 1;
    item.position = pos;
    return item;
  }
};

TEST_F(DebrisItems, OneDyingUnitIsTurnedIntoEffectsPerCall) {
  ScriptRandom({}, 1);
  EnemyUnit& first = Dying(3, Vector3{100, 200, 300});
  EnemyUnit& second = Dying(7, Vector3{400, 500, 600});
  enemyGroups[5].units[0] = first;  // a dying unit of an inactive group is not looked at

  UpdateDebrisAndItems();
  EXPECT_EQ(first.dying, 0);
  EXPECT_EQ(second.dying, 1);
  EXPECT_EQ(enemyGroups[5].units[0].dying, 1);
  EXPECT_EQ(ActiveBursts(), 1);
  EXPECT_EQ(ActiveDrops(), 1);
  // Its flash ring, debris and items start where it died.
  EXPECT_EQ(ringEffects[0].kind, 1);
  EXPECT_FLOAT_EQ(ringEffects[0].size, 1600);
  EXPECT_FLOAT_EQ(ringEffects[0].position.x, 100);
  const DebrisBurst& burst = debrisBursts[0];
  EXPECT_FLOAT_EQ(burst.origin.z, 300);
  EXPECT_FLOAT_EQ(burst.pieces[31].speed, 15);               // size x 7.5
  EXPECT_FLOAT_EQ(burst.pieces[31].scale, 1.1f * 2);         // (R(2) + 0.1) x size
  EXPECT_FLOAT_EQ(burst.pieces[31].yaw, static_cast<float>(GAME_PI_D / 180));
  const Item& item = itemDrops[0].items[7];
  EXPECT_EQ(item.active, 1);
  EXPECT_FLOAT_EQ(item.speed, 8);
  EXPECT_FLOAT_EQ(item.pitch, static_cast<float>(-89 * GAME_PI_D / 180));

  UpdateDebrisAndItems();
  EXPECT_EQ(second.dying, 0);
  EXPECT_EQ(ActiveBursts(), 2);
  EXPECT_EQ(ActiveDrops(), 2);
  EXPECT_FLOAT_EQ(debrisBursts[1].origin.x, 400);
}

TEST_F(DebrisItems, WithoutAFreeBurstTheUnitStaysDyingAndGetsAnotherDropNextFrame) {
  for (DebrisBurst& b : debrisBursts) b.active = 1;
  EnemyUnit& unit = Dying(0, Vector3{1, 2, 3});
  UpdateDebrisAndItems();
  EXPECT_EQ(unit.dying, 1);
  EXPECT_EQ(ActiveDrops(), 1);
  EXPECT_EQ(ringEffects[0].kind, 1);
  UpdateDebrisAndItems();
  EXPECT_EQ(ActiveDrops(), 2);
  EXPECT_EQ(ringEffects[1].kind, 1);
}

TEST_F(DebrisItems, WithoutAFreeDropTheWalkGoesOnToTheNextDyingUnit) {
  for (ItemDrop& d : itemDrops) d.active = 1;
  EnemyUnit& a = Dying(2, Vector3{1, 2, 3});
  EnemyUnit& b = Dying(9, Vector3{4, 5, 6});
  UpdateDebrisAndItems();
  EXPECT_EQ(a.dying, 0);
  EXPECT_EQ(b.dying, 0);
  EXPECT_EQ(ActiveBursts(), 2);
}

TEST_F(DebrisItems, ShardsArcAndKeepDrawingUntilTheBurstEnds) {
  DebrisBurst& burst = debrisBursts[0];
  burst.active = 1;
  DebrisPiece& piece = burst.pieces[0];
  piece = DebrisPiece{1, 10, 0, static_cast<float>(GAME_PI_D / 2), 2, Vector3{0, 0, 0}};
  int calls = 0;
  std::vector<float> heights;
  while (burst.active && calls < 200) {
    FakeGameKit::ClearCalls();
    UpdateDebrisAndItems();
    ++calls;
    heights.push_back(piece.position.y);
    if (burst.active) {
      EXPECT_EQ(FakeGameKit::Count("DrawModel"), 32u) << calls;  // every shard, live or not
    }
  }
  EXPECT_EQ(calls, 121);
  EXPECT_EQ(FakeGameKit::Count("DrawModel"), 0u);
  EXPECT_FLOAT_EQ(piece.position.x, 1210);  // 121 moves of 10 along yaw 0
  EXPECT_FLOAT_EQ(heights[0], 20);          // 2 x 10 x sin(pi/2) - 2 x 0
  EXPECT_FLOAT_EQ(heights[1], 38);          // then - 2 x 1
  EXPECT_LT(heights.back(), 0);             // nothing stops it at the floor
  EXPECT_EQ(piece.active, 0);
}

TEST_F(DebrisItems, ShardRotationFollowsTheBurstAge) {
  DebrisBurst& burst = debrisBursts[0];
  burst.active = 1;
  burst.age = 29;
  burst.pieces[4].yaw = 0.5f;
  burst.pieces[4].pitch = 0.25f;
  burst.pieces[4].scale = 3;
  UpdateDebrisAndItems();  // age 30 when drawn
  const std::vector<Call> rotations = FakeGameKit::Named("SetModelRotationXYZ");
  ASSERT_EQ(rotations.size(), 32u);
  EXPECT_EQ(rotations[4].args[0], kShardModel);
  EXPECT_NEAR(rotations[4].args[1], 30 * GAME_PI_D / 180, 1e-5);
  EXPECT_NEAR(rotations[4].args[2], 0.5 + 30 * GAME_PI_D / 15, 1e-5);
  EXPECT_NEAR(rotations[4].args[3], 0.25 + 30 * GAME_PI_D / 180, 1e-5);
  EXPECT_EQ(FakeGameKit::Named("SetModelScale")[4].args, (std::vector<double>{kShardModel, 3, 3, 3}));
}

// From 999 away an item waits until its drop is older than 10 frames, then closes in by 81
// a frame: within the pickup distance of 82 after 12 homing frames.
TEST_F(DebrisItems, ItemsHomeInOnlyOnceTheirDropIsElevenFramesOld) {
  playerPos = Vector3{5000, 200, 5000};
  Item& item = LoneItem(Vector3{5999, 200, 5000}, 0);
  item.speed = 0;
  item.playerDistance = 1e9f;  // not measured yet
  int homingFrames = 0;
  for (int frame = 0; frame < 40 && item.playerDistance >= 82; ++frame) {
    const float before = item.position.x;
    UpdateDebrisAndItems();
    if (frame <= 10) {
      EXPECT_FLOAT_EQ(item.position.x, before) << frame;
    } else {
      EXPECT_FLOAT_EQ(item.position.x, before - 81) << frame;
      ++homingFrames;
    }
  }
  // playerDistance is written before each move: the thirteenth homing frame reads 27.
  EXPECT_EQ(homingFrames, 13);
  EXPECT_NEAR(item.playerDistance, 999 - 12 * 81, 1e-3);

  // Beyond 1000 the item does not home.
  Item& far = LoneItem(Vector3{6001, 200, 5000}, 50);
  far.speed = 0;
  UpdateDebrisAndItems();
  EXPECT_FLOAT_EQ(far.position.x, 6001);
  EXPECT_FLOAT_EQ(far.playerDistance, 1001);
}

TEST_F(DebrisItems, ItemInLineWithThePlayerInXMovesItsFullStepVertically) {
  playerPos = Vector3{5000, 200, 5000};
  Item& item = LoneItem(Vector3{5000, 700, 5300}, 20);
  UpdateDebrisAndItems();
  EXPECT_FLOAT_EQ(item.pitch, static_cast<float>(std::atan2(500.0, 0.0)));
  EXPECT_FLOAT_EQ(item.position.y, 700 - 81);
  EXPECT_NEAR(item.position.z, 5300 - 81, 1e-3);
  EXPECT_NEAR(item.position.x, 5000, 1e-3);
}

TEST_F(DebrisItems, AFloorContactStopsTheItemForAFrameAndTurnsItsFallOver) {
  playerPos = Vector3{0, 200, 0};
  Item& item = LoneItem(Vector3{20000, 10, 20000}, 0);
  item.speed = 8;
  item.yaw = 0;
  item.pitch = static_cast<float>(GAME_PI_D / 6);  // v = 10 x speed x 0.5
  item.age = 30;
  UpdateDebrisAndItems();
  EXPECT_FLOAT_EQ(item.position.x, 20000);
  EXPECT_FLOAT_EQ(item.position.y, 20);
  EXPECT_EQ(item.bounces, 1);
  EXPECT_FLOAT_EQ(item.speed, 6.8f);
  EXPECT_EQ(item.age, 1);
  // With an odd bounce count the vertical step is turned over: y -= v + g.
  UpdateDebrisAndItems();
  EXPECT_FLOAT_EQ(item.position.x, 20006.8f);
  EXPECT_NEAR(item.position.y, 20 - (34 + 2), 1e-3);
  EXPECT_EQ(item.age, 2);
}

TEST_F(DebrisItems, ADropFadesOverSixHundredFramesAndThenEndsWithItsItems) {
  playerPos = Vector3{0, 200, 0};
  Item& item = LoneItem(Vector3{20000, 20, 20000}, 0);
  item.speed = 0;
  int calls = 0;
  double lastOpacity = 2;
  while (itemDrops[0].active && calls < 1000) {
    FakeGameKit::ClearCalls();
    UpdateDebrisAndItems();
    ++calls;
    for (const Call& c : FakeGameKit::Named("SetModelOpacity")) lastOpacity = c.args[1];
  }
  EXPECT_EQ(calls, 601);
  EXPECT_EQ(item.active, 0);
  EXPECT_NEAR(lastOpacity, 1 - 600.0 / 600, 1e-6);
}

// Sparkles: one per live item every tenth frame; each lives 100 frames, shrinking from 99
// to 0 while its strength falls from 127 to 28, and outlives its item.
TEST_F(DebrisItems, SparklesAreShedEveryTenthFrameAndLiveOneHundredFrames) {
  Item& item = LoneItem(Vector3{100, 200, 300}, 0);
  itemDrops[0].active = 0;  // the drop's own flag is not consulted
  frameCounter = 7;
  UpdateDrawItemSparkles();
  EXPECT_EQ(item.sparkles[0].active, 0);
  frameCounter = 10;
  ScriptRandom({0});
  std::vector<Call> draws;
  for (int f = 0; f < 101; ++f) {
    FakeGameKit::ClearCalls();
    UpdateDrawItemSparkles();
    if (f == 0) item.active = 0;  // no more sparkles from it, the first lives on
    const std::vector<Call> billboards = FakeGameKit::Named("DrawBillboard");
    ASSERT_LE(billboards.size(), 1u);
    if (!billboards.empty()) {
      draws.push_back(billboards[0]);
      const std::vector<Call> blends = FakeGameKit::Named("SetBlendMode");
      EXPECT_EQ(blends.back().args[1], 128 - static_cast<int>(draws.size())) << f;
    }
  }
  ASSERT_EQ(draws.size(), 100u);
  EXPECT_FLOAT_EQ(draws.front().args[5], 99);
  EXPECT_FLOAT_EQ(draws.back().args[5], 0);
  EXPECT_EQ(draws.front().args[7], kBulletImage);
  // It drifts 2 along direction 0 and rises ever faster.
  EXPECT_FLOAT_EQ(draws.front().args[0], 102);
  EXPECT_FLOAT_EQ(draws[1].args[1], 200 + 0.1f);
  EXPECT_EQ(item.sparkles[0].active, 0);
}

TEST_F(DebrisItems, AnItemWithAllSixteenSparklesLiveShedsNone) {
  Item& item = LoneItem(Vector3{0, 0, 0}, 0);
  for (ItemSparkle& s : item.sparkles) {
    s.active = 1;
    s.age = 50;
  }
  item.sparkles[3].age = 100;  // ends this frame, but the spawn came first
  frameCounter = 20;
  UpdateDrawItemSparkles();
  EXPECT_EQ(item.sparkles[3].active, 0);
  for (int i = 0; i < ITEM_SPARKLE_COUNT; ++i) {
    if (i != 3) {
      EXPECT_EQ(item.sparkles[i].age, 51) << i;
    }
  }
  frameCounter = 30;
  UpdateDrawItemSparkles();
  EXPECT_EQ(item.sparkles[3].active, 1);
  EXPECT_EQ(item.sparkles[3].age, 1);
}

}  // namespace
