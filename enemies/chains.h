// Chain hazards. A pillar strike starts a chain record where it stood; nothing in this
// edition fills a chain's nodes, so chains never touch the heroine.
#pragma once
#include "state/shared_types.h"

// Takes the first free chain for a start at pos; returns its index, or -1 when all 64 are
// in use (the start is dropped).
int StartChain(Vector3 pos);
