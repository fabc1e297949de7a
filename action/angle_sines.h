// Sines and cosines of the float angles the effects move along, remembered. A full frame
// moves tens of thousands of sparkles and sparks, but their angles come from a few hundred
// values (whole degrees, hundredths of a radian), so most sines are found instead of
// computed. A remembered sine is the one std::sin gives for that angle, to the last bit:
// the effects move exactly as they would computing each one.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

struct SineCosine {
  float sine;
  float cosine;
};

namespace AngleSines {

// One remembered angle, by its bits. Every entry starts as the angle +0.
struct Entry {
  uint32_t bits = 0;
  float sine = 0.0f;
  float cosine = 1.0f;
};
constexpr int kIndexBits = 13;
extern Entry table[1 << kIndexBits];

// sin and cos of a float angle, as std::sin(angle) and std::cos(angle) give them.
inline SineCosine Of(float angle) {
  uint32_t bits;
  std::memcpy(&bits, &angle, sizeof(bits));
  Entry& e = table[(bits * 2654435761u) >> (32 - kIndexBits)];
  if (e.bits != bits) {
    e.bits = bits;
    e.sine = std::sin(angle);
    e.cosine = std::cos(angle);
  }
  return SineCosine{e.sine, e.cosine};
}

}  // namespace AngleSines
