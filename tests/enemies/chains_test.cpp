// Chains: a pillar strike starts a chain record where it stands at age 105; nothing fills a
// chain's nodes, so a chain never becomes harmful.
#include "tests/enemies/field_object_fixture.h"

using namespace field_test;

namespace {
constexpr Vector3 O = {9000, 10, 7000};

bool AnyNodeLiveOrHarmful() {
  for (const Chain& c : chains)
    for (const ChainNode& n : c.nodes)
      if (n.active != 0 || n.harmful != 0) return true;
  return false;
}
}  // namespace

TEST_F(FieldObjectTest, APillarStrikeStartsAChainWhereItStandsAtAgeHundredFive) {
  int g = StartAndFill(120, 1, O);
  for (int a = 0; a < 105; ++a) {
    FinishFrame();
    SpawnFieldObjectPatterns();
  }
  EXPECT_EQ(chains[0].active, 0) << "not before age 105";
  UpdateFieldObjects();
  const Chain& c = chains[0];
  EXPECT_EQ(c.active, 1);
  EXPECT_EQ(c.age, -1);
  EXPECT_EQ(c.chainType, 12);
  EXPECT_EQ(c.counter, 0);
  EXPECT_EQ(c.nodeCount, 2);
  EXPECT_EQ(c.zeroed1, 0);
  EXPECT_EQ(c.spacing, 2.0f);
  EXPECT_EQ(c.pos.x, O.x);
  EXPECT_EQ(c.pos.y, O.y);
  EXPECT_EQ(c.pos.z, O.z);
  EXPECT_EQ(chains[1].active, 0) << "one chain per strike";
  // The frame's timers bring its age to 0; the strike ends at 111 and the chain stays.
  AdvanceFieldTimers();
  EXPECT_EQ(c.age, 0);
  Frames(10);
  EXPECT_EQ(fieldObjectGroups[g].active, 0);
  EXPECT_EQ(c.active, 1);
  EXPECT_EQ(chains[1].active, 0);
}

TEST_F(FieldObjectTest, ChainsTakeTheFirstFreeRecordAndAFullTableDropsTheStart) {
  chains[0].active = 1;
  EXPECT_EQ(StartChain({1, 2, 3}), 1);
  EXPECT_EQ(StartChain({4, 5, 6}), 2);
  EXPECT_EQ(chains[2].pos.y, 5.0f);
  for (Chain& c : chains) c.active = 1;
  const Chain before = chains[63];
  EXPECT_EQ(StartChain({7, 8, 9}), -1);
  EXPECT_EQ(std::memcmp(&before, &chains[63], sizeof before), 0);

  // A strike with the table full still runs its life and ends.
  int g = StartAndFill(120, 1, O);
  Frames(112);
  EXPECT_EQ(Obj(g, 0).active, 0);
  EXPECT_EQ(fieldObjectGroups[g].active, 0);
}

TEST_F(FieldObjectTest, ChainsStartedByStrikesNeverGetALiveOrHarmfulNode) {
  // Three strikes, a line apart in time; their chains age while the nodes stay empty.
  for (int k = 0; k < 3; ++k) {
    StartFieldObjectGroup(120, 1, {O.x + 1000.0f * k, O.y, O.z});
    Frames(40);
  }
  Frames(400);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(chains[c].active, 1) << c;
    EXPECT_EQ(chains[c].pos.x, O.x + 1000.0f * c);
    EXPECT_GT(chains[c].age, 300);
  }
  EXPECT_EQ(chains[3].active, 0);
  EXPECT_FALSE(AnyNodeLiveOrHarmful());
}
