/*
 * Holds the single table behind AngleSines::Of.
 */
#include "action/angle_sines.h"

namespace AngleSines {

// 8192 entries, picked by the top 13 bits of the hashed angle.
Entry table[1 << kIndexBits];

}  // namespace AngleSines
