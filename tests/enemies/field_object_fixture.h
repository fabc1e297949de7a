// Fixture of the field-object tests: clean tables, a boss with parts in known places, the
// heroine at the arena centre, sounds recorded by the fake shell kit, and frames run as the
// stage loop runs them (fill, update, then the frame timers).
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "enemies/chains.h"
#include "enemies/field_object_update.h"
#include "enemies/field_objects.h"
#include "platform/services.h"
#include "services/kit_adapter.h"
#include "state/combat_pools.h"
#include "state/effect_pools.h"
#include "state/field_objects.h"
#include "state/player_state.h"
#include "state/shared_state.h"
#include "state/sound_state.h"
#include "state/stage_state.h"
#include "tests/support/fake_shell_kit.h"

namespace field_test {

// The per-play-frame ages of the field objects and chains, as the full timer pass counts
// them.
inline void AdvanceFieldTimers() {
  for (FieldObjectGroup& g : fieldObjectGroups) {
    if (g.active != 1) continue;
    ++g.age;
    for (FieldObject& o : g.objects)
      if (o.active == 1) ++o.age;
  }
  for (Chain& c : chains) {
    if (c.active != 1) continue;
    ++c.age;
    for (ChainNode& n : c.nodes)
      if (n.active == 1) {
        ++n.age;
        ++n.timer;
      }
  }
}

// Boss part n stands at (1000 n, 100 + n, 20000 - 500 n), turned 0.1 n, pitched 0.3 + 0.02 n.
inline Vector3 PartPos(int n) { return {1000.0f * n, 100.0f + n, 20000.0f - 500.0f * n}; }

class FieldObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWorld();
    FakeShellKit::Install();
    for (int id = 1; id < SOUND_EFFECT_COUNT; ++id)
      soundHandles[id] = ShellKit::CurrentOps().LoadSoundFile(("se" + std::to_string(id)).c_str(), 3, 0);
    for (int id = 1; id < SOUND_3D_COUNT; ++id)
      sound3dHandles[id] = ShellKit::CurrentOps().LoadSoundFile(("3d" + std::to_string(id)).c_str(), 3, 0);
  }
  void TearDown() override { FakeShellKit::Uninstall(); }

  // Empty tables, the boss parts in their places, the heroine at the centre.
  void ResetWorld() {
    std::memset(fieldObjectGroups, 0, sizeof fieldObjectGroups);
    std::memset(chains, 0, sizeof chains);
    std::memset(bossParts, 0, sizeof bossParts);
    std::memset(stageProps, 0, sizeof stageProps);
    std::memset(bossRecords, 0, sizeof bossRecords);
    std::memset(playerShots, 0, sizeof playerShots);
    std::memset(hitSparks, 0, sizeof hitSparks);
    std::memset(ringEffects, 0, sizeof ringEffects);
    std::memset(expandingRings, 0, sizeof expandingRings);
    for (int n = 0; n < BOSS_PART_COUNT; ++n) {
      bossParts[n].active = 1;
      bossParts[n].pos = PartPos(n);
      bossParts[n].restPos = PartPos(n);
      bossParts[n].yaw = 0.1 * n;
      bossParts[n].pitch = 0.3f + 0.02f * n;
    }
    stageIndex = 0;
    meleeStep = 0;
    playerPos = {12800, 200, 12800};
    bossRecords[0].pos = {12800, 0, 6400};
    Kit::SeedRandom(18);
  }

  // One play frame of the field objects: fill, update, timers.
  void Frame() {
    SpawnFieldObjectPatterns();
    FinishFrame();
  }
  // The rest of a frame after the fill.
  void FinishFrame() {
    UpdateFieldObjects();
    AdvanceFieldTimers();
  }
  void Frames(int n) {
    for (int k = 0; k < n; ++k) Frame();
  }
  // Starts a group, ends that frame, and fills the group at the head of the next frame
  // (objects of age 0; FinishFrame runs the rest of it).
  int StartAndFill(int pattern, int count, Vector3 origin) {
    int g = StartFieldObjectGroup(pattern, count, origin);
    AdvanceFieldTimers();
    SpawnFieldObjectPatterns();
    return g;
  }
  // Times the effect (an "se<id>" or "3d<id>" name) was started so far.
  int Starts(const std::string& name) {
    int n = 0;
    for (const std::string& line : FakeShellKit::Get().soundLog) n += line == "start " + name;
    return n;
  }
  static FieldObject& Obj(int g, int i) { return fieldObjectGroups[g].objects[i]; }
  // Ring effects of this size started at the point so far.
  static int RingsAt(Vector3 at, float size) {
    int n = 0;
    for (const RingEffect& r : ringEffects)
      n += r.kind != 0 && r.size == size && r.position.x == at.x && r.position.y == at.y && r.position.z == at.z;
    return n;
  }
};

}  // namespace field_test
