// Routines boss 2's body and its moves share.
#pragma once

#include "enemies/enemy_motion.h"
#include "state/shared_types.h"

struct BossPart;

// Boss 2's fixed values within the shared boss life cycle.
const struct BossStyle& Boss2Style();

// The heading from (x, z) toward the heroine.
double Boss2YawTowardPlayer(float x, float z);
// The angle up (positive) or down from `from` to the heroine.
double Boss2PitchTowardPlayer(const Vector3& from);
// The x-z distance from `from` to the heroine.
double Boss2HorizontalPlayerDistance(const Vector3& from);
// Where the head sits on the body, `length` x scale along the body's axis.
Vector3 Boss2PointOnBodyAxis(const BossPart& body, double length);
