#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "kit_fixture.h"
#include "platform/input.h"
#include "platform/test_driver.h"

TEST(ScanCodes, PhysicalKeysMapToDirectInputCodes) {
  struct Case {
    SDL_Scancode sdl;
    int dik;
  };
  const Case cases[] = {
      {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_X, 0x2D},
      {SDL_SCANCODE_P, 0x19}, {SDL_SCANCODE_UP, 0xC8}, {SDL_SCANCODE_LEFT, 0xCB}, {SDL_SCANCODE_RIGHT, 0xCD},
      {SDL_SCANCODE_DOWN, 0xD0}, {SDL_SCANCODE_HOME, 0xC7}, {SDL_SCANCODE_END, 0xCF},
      {SDL_SCANCODE_KP_ENTER, 0x9C},
      // The key-name table of the key configuration.
      {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_TAB, 0x0F}, {SDL_SCANCODE_RETURN, 0x1C},
      {SDL_SCANCODE_LSHIFT, 0x2A}, {SDL_SCANCODE_RSHIFT, 0x36}, {SDL_SCANCODE_LCTRL, 0x1D},
      {SDL_SCANCODE_RCTRL, 0x9D}, {SDL_SCANCODE_SPACE, 0x39}, {SDL_SCANCODE_PAGEUP, 0xC9},
      {SDL_SCANCODE_PAGEDOWN, 0xD1}, {SDL_SCANCODE_INSERT, 0xD2}, {SDL_SCANCODE_DELETE, 0xD3},
      {SDL_SCANCODE_MINUS, 0x0C}, {SDL_SCANCODE_INTERNATIONAL3, 0x7D}, {SDL_SCANCODE_PERIOD, 0x34},
      {SDL_SCANCODE_SLASH, 0x35}, {SDL_SCANCODE_LALT, 0x38}, {SDL_SCANCODE_RALT, 0xB8},
      {SDL_SCANCODE_SCROLLLOCK, 0x46}, {SDL_SCANCODE_SEMICOLON, 0x27}, {SDL_SCANCODE_LEFTBRACKET, 0x1A},
      {SDL_SCANCODE_RIGHTBRACKET, 0x1B}, {SDL_SCANCODE_BACKSLASH, 0x2B}, {SDL_SCANCODE_COMMA, 0x33},
      {SDL_SCANCODE_INTERNATIONAL4, 0x79}, {SDL_SCANCODE_INTERNATIONAL5, 0x7B},
      {SDL_SCANCODE_INTERNATIONAL2, 0x70}, {SDL_SCANCODE_APPLICATION, 0xDD},
      {SDL_SCANCODE_CAPSLOCK, 0x3A}, {SDL_SCANCODE_PRINTSCREEN, 0xB7}, {SDL_SCANCODE_PAUSE, 0xC5},
      {SDL_SCANCODE_LGUI, 0xDB}, {SDL_SCANCODE_RGUI, 0xDC}, {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
      {SDL_SCANCODE_KP_0, 0x52}, {SDL_SCANCODE_KP_1, 0x4F}, {SDL_SCANCODE_KP_2, 0x50},
      {SDL_SCANCODE_KP_3, 0x51}, {SDL_SCANCODE_KP_4, 0x4B}, {SDL_SCANCODE_KP_5, 0x4C},
      {SDL_SCANCODE_KP_6, 0x4D}, {SDL_SCANCODE_KP_7, 0x47}, {SDL_SCANCODE_KP_8, 0x48},
      {SDL_SCANCODE_KP_9, 0x49}, {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_KP_PLUS, 0x4E},
      {SDL_SCANCODE_KP_MINUS, 0x4A}, {SDL_SCANCODE_KP_PERIOD, 0x53}, {SDL_SCANCODE_KP_DIVIDE, 0xB5},
      {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F10, 0x44}, {SDL_SCANCODE_F11, 0x57}, {SDL_SCANCODE_F12, 0x58},
      {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_C, 0x2E}, {SDL_SCANCODE_D, 0x20},
      {SDL_SCANCODE_E, 0x12}, {SDL_SCANCODE_F, 0x21}, {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23},
      {SDL_SCANCODE_I, 0x17}, {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25}, {SDL_SCANCODE_L, 0x26},
      {SDL_SCANCODE_M, 0x32}, {SDL_SCANCODE_N, 0x31}, {SDL_SCANCODE_O, 0x18}, {SDL_SCANCODE_R, 0x13},
      {SDL_SCANCODE_S, 0x1F}, {SDL_SCANCODE_T, 0x14}, {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_V, 0x2F},
      {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_Y, 0x15}, {SDL_SCANCODE_0, 0x0B}, {SDL_SCANCODE_1, 0x02},
      {SDL_SCANCODE_9, 0x0A},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Kit::ScanCodeFromSdl(c.sdl), c.dik) << SDL_GetScancodeName(c.sdl);
  }
  EXPECT_EQ(Kit::ScanCodeFromSdl(SDL_SCANCODE_UNKNOWN), 0);
}

TEST_F(KitTest, ScriptedKeysReadExactlyOne) {
  uint8_t keys[256];
  Kit::TestDriver::SetKey(0x2C, true);
  ASSERT_EQ(Kit::ReadKeyboardState(keys), 0);
  EXPECT_EQ(keys[0x2C], 1);
  EXPECT_EQ(keys[0x2D], 0);
  Kit::TestDriver::SetKeyboardFailure(true);
  EXPECT_EQ(Kit::ReadKeyboardState(keys), -1);
}

// The calling code reads the devices, waits and reads again without a message pass between
// (the key configuration waits half a second after the tap that opened it): each read
// reports the devices as they are at that moment.
TEST_F(KitTest, ReadsSeeChangesMadeDuringAWaitWithoutAMessagePass) {
  Kit::TestDriver::SetPadCount(1);
  Kit::PadRawState pressed = Kit::TestDriver::NeutralPadState();
  pressed.buttons[0] = 0x80;
  Kit::TestDriver::SetPadState(1, pressed);
  Kit::TestDriver::TapKey(0x2C, 120);
  Kit::TestDriver::SetPadStateAt(Kit::TestDriver::Now() + 120, 1, Kit::TestDriver::NeutralPadState());
  ASSERT_EQ(Kit::PumpMessages(), 0);
  uint8_t keys[256];
  ASSERT_EQ(Kit::ReadKeyboardState(keys), 0);
  EXPECT_EQ(keys[0x2C], 1);
  EXPECT_EQ(Kit::ReadPadBits(1), 0x10);

  Kit::WaitMilliseconds(500);
  ASSERT_EQ(Kit::ReadKeyboardState(keys), 0);
  EXPECT_EQ(keys[0x2C], 0) << "let go during the wait";
  EXPECT_EQ(Kit::ReadPadBits(1), 0) << "let go during the wait";

  // And a press during a wait shows at once too.
  Kit::TestDriver::SetKeyAt(Kit::TestDriver::Now() + 10, 0x2D, true);
  Kit::WaitMilliseconds(20);
  ASSERT_EQ(Kit::ReadKeyboardState(keys), 0);
  EXPECT_EQ(keys[0x2D], 1);
}

// Key state follows the key events in SDL's queue, whichever sent them: a keyboard through
// the window system, or the test driver's script.
TEST_F(KitTest, KeyEventsInSdlsQueueAreWhatTheReadsReport) {
  uint8_t keys[256];
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.scancode = SDL_SCANCODE_Q;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  ASSERT_EQ(Kit::ReadKeyboardState(keys), 0);
  EXPECT_EQ(keys[0x10], 1);
  e.type = SDL_KEYUP;
  e.key.state = SDL_RELEASED;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  ASSERT_EQ(Kit::ReadKeyboardState(keys), 0);
  EXPECT_EQ(keys[0x10], 0);

  // A scripted key goes through the same queue.
  ASSERT_EQ(Kit::PumpMessages(), 0);
  Kit::TestDriver::SetKey(0xC8, true);  // up
  ASSERT_EQ(Kit::ReadKeyboardState(keys), 0);
  EXPECT_EQ(keys[0xC8], 1);
  SDL_Event queued[8];
  const int n = SDL_PeepEvents(queued, 8, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYUP);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(queued[0].type, SDL_KEYDOWN);
  EXPECT_EQ(queued[0].key.keysym.scancode, SDL_SCANCODE_UP);
}

// Game code tested without opening the kit still reads the scripted keys and pads; with
// neither the kit nor the driver there is nothing to read.
TEST(KitClosed, ScriptedInputReadsAsItStands) {
  Kit::TestDriver::Enable();
  Kit::TestDriver::SetPadCount(1);
  Kit::PadRawState pad = Kit::TestDriver::NeutralPadState();
  pad.buttons[1] = 0x80;
  Kit::TestDriver::SetPadState(1, pad);
  Kit::TestDriver::TapKey(0x2C, 100);
  uint8_t keys[256];
  ASSERT_EQ(Kit::ReadKeyboardState(keys), 0);
  EXPECT_EQ(keys[0x2C], 1);
  EXPECT_EQ(Kit::ReadPadBits(1), 0x20);
  Kit::TestDriver::AdvanceClock(100);
  ASSERT_EQ(Kit::ReadKeyboardState(keys), 0);
  EXPECT_EQ(keys[0x2C], 0);
  // With no message pass to end it, a tap is not kept: the pad reads as it stands.
  Kit::TestDriver::SetPadState(1, Kit::TestDriver::NeutralPadState());
  EXPECT_EQ(Kit::ReadPadBits(1), 0);
  Kit::TestDriver::SetPadState(1, pad);
  Kit::TestDriver::SetPadState(1, Kit::TestDriver::NeutralPadState());
  EXPECT_EQ(Kit::ReadPadBits(1), 0);
  EXPECT_EQ(Kit::ReadPadBits(1), 0);
  Kit::TestDriver::Disable();
  EXPECT_EQ(Kit::ReadKeyboardState(keys), -1);
  EXPECT_EQ(keys[0x2C], 0);
}

TEST_F(KitTest, PadBitsFollowSticksHatsAndButtons) {
  Kit::TestDriver::SetPadCount(1);
  struct Case {
    int x, y, hat, button;
    int bits;
  };
  const Case cases[] = {
      {0, 0, -1, -1, 0},          {0, 1000, -1, -1, 0x1},   {-1000, 0, -1, -1, 0x2},
      {1000, 0, -1, -1, 0x4},     {0, -1000, -1, -1, 0x8},  {0, 0, 4500, -1, 0x8 | 0x4},
      {0, 0, 18000, -1, 0x1},     {0, 0, -1, 0, 0x10},      {0, 0, -1, 1, 0x20},
      {0, 0, -1, 7, 0x10 << 7},   {300, -300, -1, -1, 0},
  };
  for (const Case& c : cases) {
    Kit::PadRawState s = Kit::TestDriver::NeutralPadState();
    s.x = c.x;
    s.y = c.y;
    s.hat[0] = c.hat;
    if (c.button >= 0) s.buttons[c.button] = 0x80;
    Kit::TestDriver::SetPadState(1, s);
    EXPECT_EQ(Kit::ReadPadBits(1), c.bits) << c.x << " " << c.y << " " << c.hat << " " << c.button;
  }
}

TEST_F(KitTest, MissingPadReadsNeutral) {
  Kit::TestDriver::SetPadCount(0);
  Kit::PadRawState s;
  s.x = 77;
  EXPECT_EQ(Kit::ReadPadRawState(1, s), -1);
  EXPECT_EQ(s.x, 0);
  EXPECT_EQ(s.hat[0], -1);
  EXPECT_EQ(s.buttons[0], 0);
  EXPECT_EQ(Kit::ReadPadBits(1), 0);
  EXPECT_EQ(Kit::ReadPadRawState(0, s), -1);
  EXPECT_EQ(Kit::ReadPadRawState(17, s), -1);
  EXPECT_EQ(Kit::CountPads(), 0);
}

namespace {

void PushKey(SDL_Scancode sc, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = sc;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
}

// A key let go before the first read that could see it: down and up in SDL's queue.
void PushTap(SDL_Scancode sc) {
  PushKey(sc, true);
  PushKey(sc, false);
}

int ReadKey(int dik) {
  uint8_t keys[256];
  EXPECT_EQ(Kit::ReadKeyboardState(keys), 0);
  return keys[dik];
}

}  // namespace

// On a slow machine a quick tap goes down and up between two frames' reads. It reads as held
// by every read of the next frame (the frame's key state and the action polling's own read
// alike) and is gone after the next message pass; a tap between two reads of one frame shows
// from the read after it. A key held across frames reads as before: held, then up at once.
TEST_F(KitTest, AKeyTappedBetweenReadsReadsHeldUntilTheNextMessagePass) {
  ASSERT_EQ(Kit::PumpMessages(), 0);
  EXPECT_EQ(ReadKey(0x2C), 0);
  PushTap(SDL_SCANCODE_Z);
  ASSERT_EQ(Kit::PumpMessages(), 0);
  for (int read = 0; read < 3; ++read) EXPECT_EQ(ReadKey(0x2C), 1) << "read " << read << " of the frame";
  ASSERT_EQ(Kit::PumpMessages(), 0);
  EXPECT_EQ(ReadKey(0x2C), 0) << "the next frame";

  // Tapped after the frame's reads: the next frame sees it.
  PushTap(SDL_SCANCODE_ESCAPE);
  ASSERT_EQ(Kit::PumpMessages(), 0);
  EXPECT_EQ(ReadKey(0x01), 1);
  ASSERT_EQ(Kit::PumpMessages(), 0);
  EXPECT_EQ(ReadKey(0x01), 0);

  // Tapped between two reads of one frame.
  EXPECT_EQ(ReadKey(0x10), 0);
  PushTap(SDL_SCANCODE_Q);
  EXPECT_EQ(ReadKey(0x10), 1);
  EXPECT_EQ(ReadKey(0x10), 1);
  ASSERT_EQ(Kit::PumpMessages(), 0);
  EXPECT_EQ(ReadKey(0x10), 0);

  // Held over two frames, let go within the second.
  PushKey(SDL_SCANCODE_X, true);
  for (int frame = 0; frame < 2; ++frame) {
    ASSERT_EQ(Kit::PumpMessages(), 0);
    EXPECT_EQ(ReadKey(0x2D), 1) << frame;
  }
  PushKey(SDL_SCANCODE_X, false);
  EXPECT_EQ(ReadKey(0x2D), 0);
}

// The test driver's keys and pads are devices too: a key or pad button pressed and let go
// again before the kit looks reads as a tap, for the frame.
TEST_F(KitTest, ScriptedTapsBetweenTwoFramesReadAsATap) {
  Kit::TestDriver::SetPadCount(1);
  ASSERT_EQ(Kit::PumpMessages(), 0);
  EXPECT_EQ(ReadKey(0x2C), 0);
  EXPECT_EQ(Kit::ReadPadBits(1), 0);
  Kit::PadRawState pressed = Kit::TestDriver::NeutralPadState();
  pressed.buttons[1] = 0x80;
  Kit::TestDriver::SetPadState(1, pressed);
  Kit::TestDriver::SetPadState(1, Kit::TestDriver::NeutralPadState());
  Kit::TestDriver::SetKey(0x2C, true);
  Kit::TestDriver::SetKey(0x2C, false);
  ASSERT_EQ(Kit::PumpMessages(), 0);
  EXPECT_EQ(ReadKey(0x2C), 1);
  EXPECT_EQ(Kit::ReadPadBits(1), 0x20);
  Kit::PadRawState raw;
  ASSERT_EQ(Kit::ReadPadRawState(1, raw), 0);
  EXPECT_EQ(raw.buttons[1], 0x80) << "the raw read of the same frame";
  ASSERT_EQ(Kit::PumpMessages(), 0);
  EXPECT_EQ(ReadKey(0x2C), 0);
  EXPECT_EQ(Kit::ReadPadBits(1), 0);

  // The pads are read only on some frames: a tap that no read looked at within the frame
  // after it is forgotten, not reported long after.
  Kit::TestDriver::SetPadState(1, pressed);
  Kit::TestDriver::SetPadState(1, Kit::TestDriver::NeutralPadState());
  ASSERT_EQ(Kit::PumpMessages(), 0);
  ASSERT_EQ(Kit::PumpMessages(), 0);
  ASSERT_EQ(Kit::PumpMessages(), 0);
  EXPECT_EQ(Kit::ReadPadBits(1), 0);
}

// A real pad (SDL's virtual one here, with the test driver off): a button pressed and let go
// while the game is between reads reaches SDL's queue as a down and an up event, and reads as
// held, by the pad bits and the raw state alike, until the next message pass.
TEST(KitPads, APadButtonTappedBetweenReadsReadsHeldUntilTheNextMessagePass) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("ALSOFT_DRIVERS", "null", 0);
  Kit::SetScreenMode(1280, 720, 32, 60);
  ASSERT_EQ(Kit::InitializeKit(), 0);
  const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 16, 1);
  if (device < 0) {
    Kit::ShutdownKit();
    GTEST_SKIP() << "no virtual pads in this SDL: " << SDL_GetError();
  }
  SDL_Joystick* joystick = SDL_JoystickOpen(device);
  ASSERT_NE(joystick, nullptr);
  ASSERT_EQ(Kit::PumpMessages(), 0);
  const int pad = Kit::CountPads();
  ASSERT_GE(pad, 1);
  EXPECT_EQ(Kit::ReadPadBits(pad), 0);

  SDL_JoystickSetVirtualButton(joystick, 2, SDL_PRESSED);
  SDL_JoystickUpdate();
  SDL_JoystickSetVirtualButton(joystick, 2, SDL_RELEASED);
  SDL_JoystickUpdate();
  EXPECT_EQ(SDL_JoystickGetButton(joystick, 2), 0) << "already up";
  ASSERT_EQ(Kit::PumpMessages(), 0);
  EXPECT_EQ(Kit::ReadPadBits(pad), 0x10 << 2);
  Kit::PadRawState raw;
  ASSERT_EQ(Kit::ReadPadRawState(pad, raw), 0);
  EXPECT_EQ(raw.buttons[2], 0x80);
  ASSERT_EQ(Kit::PumpMessages(), 0);
  EXPECT_EQ(Kit::ReadPadBits(pad), 0);

  // Held across frames reads as before.
  SDL_JoystickSetVirtualButton(joystick, 0, SDL_PRESSED);
  for (int frame = 0; frame < 2; ++frame) {
    ASSERT_EQ(Kit::PumpMessages(), 0);
    EXPECT_EQ(Kit::ReadPadBits(pad), 0x10) << frame;
  }
  SDL_JoystickSetVirtualButton(joystick, 0, SDL_RELEASED);
  EXPECT_EQ(Kit::ReadPadBits(pad), 0);

  SDL_JoystickClose(joystick);
  SDL_JoystickDetachVirtual(device);
  Kit::ShutdownKit();
}
