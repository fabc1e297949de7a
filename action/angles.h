// Angles in the heroine's code: pi and its fractions, and the one wrap of angles into -pi..pi.
#pragma once
#include <cmath>

#include "state/pi.h"

// Angles past this many turns are brought near range at once: a finite angle so large that
// a whole turn no longer changes it would keep the wrap loop going for ever.
constexpr double LARGE_ANGLE = 1024 * TWO_PI_D;

// Brings an angle into -pi..pi by whole turns, each turn taken in double and the result
// kept in T (a float heading is rounded to float after every turn, as it is stored). A
// non-finite angle is left alone: no number of turns brings it into range.
template <typename T>
inline T WrapAngleByTurns(T angle) {
  if (!std::isfinite(angle)) return angle;
  if (std::fabs(angle) > LARGE_ANGLE) {
    angle = static_cast<T>(std::remainder(static_cast<double>(angle), TWO_PI_D));
  }
  while (angle > PI_D) angle = static_cast<T>(angle - TWO_PI_D);
  while (angle < -PI_D) angle = static_cast<T>(angle + TWO_PI_D);
  return angle;
}

// The wrap of headings, yaws and turn differences held in double.
inline double WrapAngle(double angle) { return WrapAngleByTurns<double>(angle); }
// The wrap of a heading held in single precision.
inline float WrapAngleSingle(float angle) { return WrapAngleByTurns<float>(angle); }
