// Types, constants and scalars shared by the whole game.
#pragma once
#include <cstdint>

#include "platform/kit_types.h"
#include "state/pi.h"

using Kit::FloatColor;
using Kit::Matrix4x4;
using Kit::ObjectHandle;
using Kit::Transform3x4;
using Kit::Vector3;
using Kit::Vector3D;

// Scene return codes.
enum SceneCode : int32_t {
  SCENE_NEXT = 0,
  SCENE_TITLE = 1,
  SCENE_GAME_OVER = 2,
  SCENE_QUIT = 3,
  SCENE_CONTINUE = 4,
  SCENE_RESTART_STAGE = 5,
  SCENE_RETRY_BOSS = 6,
};

// Configurable actions, one bit each in actionBits / heldActionBits.
enum ActionBit : int32_t {
  ACTION_LEFT_MOVE = 0,
  ACTION_RIGHT_MOVE = 1,
  ACTION_FRONT_MOVE = 2,
  ACTION_BACK_MOVE = 3,
  ACTION_CAM_TURN_LEFT = 4,
  ACTION_CAM_TURN_RIGHT = 5,
  ACTION_CAM_TURN_UP = 6,
  ACTION_CAM_TURN_DOWN = 7,
  ACTION_ROD_ATTACK = 8,
  ACTION_SHOT_ATTACK = 9,
  ACTION_JUMP = 10,
  ACTION_DASH = 11,
  ACTION_MANUAL_AIM = 12,
  ACTION_RECOVERY_CHEESE = 13,
  ACTION_PAUSE = 14,
};
constexpr int ACTION_COUNT = 15;

// DirectInput scan codes the game tests directly.
constexpr int KEY_ESCAPE = 0x01;
constexpr int KEY_Q = 0x10;
constexpr int KEY_Z = 0x2C;
constexpr int KEY_X = 0x2D;
constexpr int KEY_UP = 0xC8;
constexpr int KEY_LEFT = 0xCB;
constexpr int KEY_RIGHT = 0xCD;
constexpr int KEY_DOWN = 0xD0;

// Pad input bits of ReadPadBits.
constexpr int PAD_DOWN = 0x1;
constexpr int PAD_LEFT = 0x2;
constexpr int PAD_RIGHT = 0x4;
constexpr int PAD_UP = 0x8;
constexpr int PAD_BUTTON_0 = 0x10;
constexpr int PAD_BUTTON_1 = 0x20;

// Binding kinds (DirectInputType).
enum BindingKind : int32_t {
  BINDING_AXIS_X = 0,
  BINDING_AXIS_Y = 1,
  BINDING_AXIS_Z = 2,
  BINDING_AXIS_RX = 3,
  BINDING_AXIS_RY = 4,
  BINDING_AXIS_RZ = 5,
  BINDING_HAT = 6,
  BINDING_BUTTON = 7,
  BINDING_KEY = 8,
};

// One key-configuration entry.
struct Binding {
  int32_t PadNo;
  int32_t DirectInputType;
  int32_t SubInfo0;
  int32_t SubInfo1;
};
