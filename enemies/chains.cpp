// Chain hazards: the start of a chain record.
#include "enemies/chains.h"

#include "state/field_objects.h"

namespace {
constexpr int32_t CHAIN_TYPE_PILLAR = 12;
}

// Writes a chain's header; its age reads 0 after the frame's timers. No node is written.
int StartChain(Vector3 pos) {
  for (int c = 0; c < CHAIN_COUNT; ++c) {
    Chain& chain = chains[c];
    if (chain.active != 0) continue;
    chain.pos = pos;
    chain.active = 1;
    chain.age = -1;
    chain.chainType = CHAIN_TYPE_PILLAR;
    chain.counter = 0;
    chain.nodeCount = 2;
    chain.zeroed1 = 0;
    chain.spacing = 2.0f;
    return c;
  }
  return -1;
}
