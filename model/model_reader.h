// The model file reader's helpers that other code (the converter of the kit's other
// readers, tests) uses.
#pragma once
#include <cstddef>
#include <cstdint>

#include "model/model_types.h"

namespace Kit {

// Builds a dirty-bit range: target word a / 32, check mask 1 << (a mod 32), word count
// (n + a mod 32 + 31) / 32, and n bits set from bit a in fillWords (the first word is
// cleared first; later words must start cleared). With null fill words only the first
// three fields are set. Returns the word count.
int SetupDirtyBitRange(DirtyBitRange& range, uint32_t* fillWords, int bitPosition, int bitCount);

// The most memory (data and vertex areas together) one model file may ask for, as a
// multiple of its decoded size plus a fixed allowance. A file asking for more is refused.
void SetModelReaderMemoryLimit(size_t perDecodedByte, size_t fixedBytes);

// The power table of compressed key values: 10^0..10^15, 10^0..10^-15, 10^0..10^7,
// 10^0..10^-7.
extern const float KeyScalePowers[48];
// Scale and offset of a two-byte key scale header.
void DecodeKeyScaleHeader(uint8_t byte0, uint8_t byte1, float* scale, float* offset);

}  // namespace Kit
