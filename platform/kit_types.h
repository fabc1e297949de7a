// Value types shared by the kit's interface and the game.
#pragma once
#include <cstdint>

namespace Kit {

// 32-bit signed handle: kind in bits 26-30, check number in bits 16-25, slot in bits 0-15.
// -1 means failure.
using ObjectHandle = int32_t;

enum HandleKind : int {
  HANDLE_KIND_IMAGE = 1,
  HANDLE_KIND_SOUND = 3,
  HANDLE_KIND_FONT = 8,
  HANDLE_KIND_LIGHT = 11,
  HANDLE_KIND_MODEL_BASE = 13,
  HANDLE_KIND_MODEL = 14,
  HANDLE_KIND_PCM_BUFFER = 15,
};

constexpr int HANDLE_SLOT_BITS = 16;
constexpr int HANDLE_CHECK_SHIFT = 16;
constexpr int HANDLE_CHECK_MASK = 0x3FF;
constexpr int HANDLE_KIND_SHIFT = 26;
constexpr int HANDLE_KIND_MASK = 0x1F;
constexpr int HANDLE_MAX_SLOTS = 1 << HANDLE_SLOT_BITS;

constexpr ObjectHandle MakeObjectHandle(int kind, int check, int slot) {
  return static_cast<ObjectHandle>(((kind & HANDLE_KIND_MASK) << HANDLE_KIND_SHIFT) |
                                   ((check & HANDLE_CHECK_MASK) << HANDLE_CHECK_SHIFT) |
                                   (slot & (HANDLE_MAX_SLOTS - 1)));
}
constexpr int HandleKindOf(ObjectHandle h) { return (h >> HANDLE_KIND_SHIFT) & HANDLE_KIND_MASK; }
constexpr int HandleCheckOf(ObjectHandle h) { return (h >> HANDLE_CHECK_SHIFT) & HANDLE_CHECK_MASK; }
constexpr int HandleSlotOf(ObjectHandle h) { return h & (HANDLE_MAX_SLOTS - 1); }

struct Vector3 {
  float x, y, z;
};

struct Vector3D {
  double x, y, z;
};

struct FloatColor {
  float r, g, b, a;
};

// Sixteen floats used with row vectors: p' = p * M, translation in the last row.
struct Matrix4x4 {
  float m[4][4];
};

// Twelve floats stored row by row and used with column vectors:
// p' = M * p + t, translation in column 3.
struct Transform3x4 {
  float m[3][4];
};

// Local date and time as the kit reports it.
struct DateTime {
  int year, month, day, hour, minute, second;
};

// One pad's raw state: six axes (X, Y, Z, Rx, Ry, Rz) in -1000..1000, two sliders,
// four hats in hundredths of a degree (-1 when centred), 32 button bytes (0x80 while held).
struct PadRawState {
  int32_t x, y, z, rx, ry, rz;
  int32_t slider[2];
  int32_t hat[4];
  uint8_t buttons[32];
};

}  // namespace Kit
