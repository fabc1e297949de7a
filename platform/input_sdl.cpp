// Keyboard by DirectInput scan code and game pads, on SDL2.
#include <SDL2/SDL.h>

#include <cstring>

#include "platform/input.h"
#include "platform/input_internal.h"
#include "platform/services.h"
#include "platform/system.h"
#include "platform/test_driver_state.h"

namespace Kit {

namespace {

struct ScanCodePair {
  SDL_Scancode sdl;
  int dik;
};

// Physical key -> DirectInput scan code.
constexpr ScanCodePair kScanCodes[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03}, {SDL_SCANCODE_3, 0x04}, {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_6, 0x07}, {SDL_SCANCODE_7, 0x08}, {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C}, {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_E, 0x12}, {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14}, {SDL_SCANCODE_Y, 0x15}, {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18}, {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A}, {SDL_SCANCODE_RIGHTBRACKET, 0x1B}, {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_S, 0x1F}, {SDL_SCANCODE_D, 0x20}, {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23}, {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27}, {SDL_SCANCODE_APOSTROPHE, 0x28}, {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_LSHIFT, 0x2A}, {SDL_SCANCODE_BACKSLASH, 0x2B}, {SDL_SCANCODE_NONUSHASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_X, 0x2D}, {SDL_SCANCODE_C, 0x2E}, {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_N, 0x31}, {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33}, {SDL_SCANCODE_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36}, {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39}, {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F2, 0x3C}, {SDL_SCANCODE_F3, 0x3D}, {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F}, {SDL_SCANCODE_F6, 0x40}, {SDL_SCANCODE_F7, 0x41}, {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43}, {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45}, {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47}, {SDL_SCANCODE_KP_8, 0x48}, {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B}, {SDL_SCANCODE_KP_5, 0x4C}, {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F}, {SDL_SCANCODE_KP_2, 0x50}, {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52}, {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56}, {SDL_SCANCODE_F11, 0x57}, {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_F13, 0x64}, {SDL_SCANCODE_F14, 0x65}, {SDL_SCANCODE_F15, 0x66},
    // Japanese keyboard: katakana/hiragana, ro, henkan, muhenkan, yen, hankaku/zenkaku.
    {SDL_SCANCODE_INTERNATIONAL2, 0x70}, {SDL_SCANCODE_INTERNATIONAL1, 0x73},
    {SDL_SCANCODE_INTERNATIONAL4, 0x79}, {SDL_SCANCODE_INTERNATIONAL5, 0x7B},
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D}, {SDL_SCANCODE_LANG5, 0x94},
    {SDL_SCANCODE_LANG1, 0x70}, {SDL_SCANCODE_LANG2, 0x94},
    {SDL_SCANCODE_KP_EQUALS, 0x8D}, {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_KP_COMMA, 0xB3}, {SDL_SCANCODE_KP_DIVIDE, 0xB5}, {SDL_SCANCODE_PRINTSCREEN, 0xB7},
    {SDL_SCANCODE_RALT, 0xB8}, {SDL_SCANCODE_PAUSE, 0xC5},
    {SDL_SCANCODE_HOME, 0xC7}, {SDL_SCANCODE_UP, 0xC8}, {SDL_SCANCODE_PAGEUP, 0xC9},
    {SDL_SCANCODE_LEFT, 0xCB}, {SDL_SCANCODE_RIGHT, 0xCD}, {SDL_SCANCODE_END, 0xCF},
    {SDL_SCANCODE_DOWN, 0xD0}, {SDL_SCANCODE_PAGEDOWN, 0xD1}, {SDL_SCANCODE_INSERT, 0xD2},
    {SDL_SCANCODE_DELETE, 0xD3}, {SDL_SCANCODE_LGUI, 0xDB}, {SDL_SCANCODE_RGUI, 0xDC},
    {SDL_SCANCODE_APPLICATION, 0xDD},
};

// Presses of a set of keys or buttons as the reads see them. A press that went down since
// the last read is reported held by the next read even if it is already up again: on a slow
// machine a quick tap falls between two frames' reads. Such a tap is then reported by every
// read until the next message pass, so every read of that frame sees it; the message pass
// that starts the next frame forgets it. A press no read looked at within the frame after
// the one it came in is forgotten too (the pads are read only on some frames). A press that
// a read saw held needs none of this: it reads as held while it is, as before.
struct PressLatch {
  static constexpr uint8_t kFresh = 2;  // came in since the last message pass
  uint8_t unseen = 0;    // a press no read has reported: kFresh, then 1 for one more frame
  uint8_t reported = 0;  // a tap reported in this frame

  void Press() { unseen = kFresh; }
  bool Read(bool down) {
    if (down) {
      unseen = 0;
      return true;
    }
    if (unseen) {
      unseen = 0;
      reported = 1;
    }
    return reported != 0;
  }
  // At a message pass.
  void NextFrame() {
    reported = 0;
    if (unseen) --unseen;
  }
};

constexpr int kPadButtons = 32;

struct OpenPad {
  SDL_Joystick* joystick = nullptr;
  SDL_JoystickID id = -1;
  PressLatch buttons[kPadButtons];
};

OpenPad pads[16];

// The test driver's pads, sampled rather than sent as events.
PressLatch scriptedPadButtons[16][kPadButtons];

// Held keys by SDL scan code, as SDL's key events report them. Kept from the events rather
// than read from SDL's own table so that every key event in SDL's queue counts alike,
// whether a keyboard sent it or the test driver did.
uint8_t heldKeys[SDL_NUM_SCANCODES];
PressLatch keyPresses[SDL_NUM_SCANCODES];

// Called by SDL as each event enters its queue (on the thread that gathers the events).
int WatchKeyEvents(void*, SDL_Event* e) {
  if ((e->type == SDL_KEYDOWN || e->type == SDL_KEYUP) && e->key.keysym.scancode >= 0 &&
      e->key.keysym.scancode < SDL_NUM_SCANCODES) {
    const bool down = e->type == SDL_KEYDOWN;
    heldKeys[e->key.keysym.scancode] = down ? 1 : 0;
    if (down) keyPresses[e->key.keysym.scancode].Press();
  } else if (e->type == SDL_JOYBUTTONDOWN && e->jbutton.button < kPadButtons) {
    // The level is read from SDL's pad state; the event notes the press.
    for (auto& p : pads) {
      if (p.joystick && p.id == e->jbutton.which) p.buttons[e->jbutton.button].Press();
    }
  }
  return 1;
}

void ForgetPresses() {
  std::memset(heldKeys, 0, sizeof(heldKeys));
  for (auto& k : keyPresses) k = PressLatch{};
  for (auto& pad : scriptedPadButtons) {
    for (auto& b : pad) b = PressLatch{};
  }
}

// The SDL scan code of a DirectInput scan code: the first key of the table that gives it.
SDL_Scancode SdlFromScanCode(int dik) {
  for (const auto& pair : kScanCodes) {
    if (pair.dik == dik) return pair.sdl;
  }
  return SDL_SCANCODE_UNKNOWN;
}

void PushKeyEvent(SDL_Scancode sc, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = sc;
  e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
  SDL_PushEvent(&e);
}

// Sends the test driver's keyboard changes since the last call as SDL key events, a key
// pressed and let go again in between as both, as a keyboard sends them.
void SendScriptedKeys() {
  auto& driver = TestDriver::State();
  for (int dik = 0; dik < 256; ++dik) {
    const bool tapped = driver.pressedUndelivered[dik] && !driver.keys[dik] && !driver.deliveredKeys[dik];
    driver.pressedUndelivered[dik] = 0;
    if (driver.keys[dik] == driver.deliveredKeys[dik] && !tapped) continue;
    driver.deliveredKeys[dik] = driver.keys[dik];
    const SDL_Scancode sc = SdlFromScanCode(dik);
    if (sc == SDL_SCANCODE_UNKNOWN) continue;
    if (tapped) PushKeyEvent(sc, true);
    PushKeyEvent(sc, driver.keys[dik] != 0);
  }
}

int AxisValue(SDL_Joystick* j, int axis) {
  if (axis >= SDL_JoystickNumAxes(j)) return 0;
  int raw = SDL_JoystickGetAxis(j, axis);
  int v = raw * 1000 / (raw < 0 ? 32768 : 32767);
  // A resting stick never sits exactly at centre: below 5 % reads as centred.
  if (v > -50 && v < 50) v = 0;
  return v;
}

int HatValue(Uint8 hat) {
  switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return -1;
  }
}

void OpenPadDevice(int deviceIndex) {
  SDL_Joystick* j = SDL_JoystickOpen(deviceIndex);
  if (!j) return;
  SDL_JoystickID id = SDL_JoystickInstanceID(j);
  for (auto& p : pads) {
    if (p.joystick && p.id == id) return;  // already open
  }
  for (auto& p : pads) {
    if (!p.joystick) {
      p.joystick = j;
      p.id = id;
      LogLine("pad connected: %s", SDL_JoystickName(j) ? SDL_JoystickName(j) : "?");
      return;
    }
  }
  SDL_JoystickClose(j);
}

// Pads keep their numbers while connected; the ones after a removed pad move up.
void CompactPads() {
  int w = 0;
  for (int r = 0; r < 16; ++r) {
    if (pads[r].joystick) {
      OpenPad p = pads[r];
      pads[r] = OpenPad{};
      pads[w++] = p;
    }
  }
}

}  // namespace

int ScanCodeFromSdl(int sdlScancode) {
  for (const auto& pair : kScanCodes) {
    if (pair.sdl == sdlScancode) return pair.dik;
  }
  return 0;
}

void OpenInputDevices() {
  ForgetPresses();
  TestDriver::ForgetDeliveredInput();
  SDL_AddEventWatch(WatchKeyEvents, nullptr);
  if (!SDL_WasInit(SDL_INIT_JOYSTICK)) return;
  int n = SDL_NumJoysticks();
  for (int i = 0; i < n; ++i) OpenPadDevice(i);
}

void CloseInputDevices() {
  SDL_DelEventWatch(WatchKeyEvents, nullptr);
  ForgetPresses();
  TestDriver::ForgetDeliveredInput();
  for (auto& p : pads) {
    if (p.joystick) SDL_JoystickClose(p.joystick);
    p = OpenPad{};
  }
}

void RefreshInputDevices() {
  auto& driver = TestDriver::State();
  if (driver.enabled) {
    TestDriver::ApplyDueInput();
    // Without the kit open there is no message pass to end a tap: the pads read as they
    // stand, like the keyboard.
    const bool open = IsKitInitialized();
    for (int i = 0; i < 16; ++i) {
      driver.padsSeen[i] = driver.pads[i];
      for (int b = 0; b < kPadButtons && open; ++b) {
        if (driver.padPressesUnseen[i] & (1u << b)) scriptedPadButtons[i][b].Press();
      }
      driver.padPressesUnseen[i] = 0;
    }
  }
  if (!IsKitInitialized()) return;
  if (driver.enabled) SendScriptedKeys();
  // Gathers the window system's key events and updates the pads (SDL_JoystickUpdate).
  SDL_PumpEvents();
}

void StartInputFrame() {
  for (auto& k : keyPresses) k.NextFrame();
  for (auto& p : pads) {
    for (auto& b : p.buttons) b.NextFrame();
  }
  for (auto& pad : scriptedPadButtons) {
    for (auto& b : pad) b.NextFrame();
  }
}

void HandleInputEvent(const SDL_Event& e) {
  if (e.type == SDL_JOYDEVICEADDED) {
    OpenPadDevice(e.jdevice.which);
  } else if (e.type == SDL_JOYDEVICEREMOVED) {
    for (auto& p : pads) {
      if (p.joystick && p.id == e.jdevice.which) {
        LogLine("pad disconnected");
        SDL_JoystickClose(p.joystick);
        p = OpenPad{};
      }
    }
    CompactPads();
  }
}

// The keys as they are at the moment of the call, with the taps since the last read:
// callers read, wait and read again without a message pass between (the key configuration
// does).
int ReadKeyboardState(uint8_t keys[256]) {
  std::memset(keys, 0, 256);
  const auto& driver = TestDriver::State();
  if (driver.enabled && driver.keyboardFailing) return -1;
  RefreshInputDevices();
  if (!IsKitInitialized()) {
    // Without the kit open there is no SDL to send scripted keys through: tests that drive
    // game code alone read the script as it stands.
    if (!driver.enabled) return -1;
    std::memcpy(keys, driver.keys, 256);
    return 0;
  }
  for (const auto& pair : kScanCodes) {
    if (keyPresses[pair.sdl].Read(heldKeys[pair.sdl] != 0)) keys[pair.dik] = 1;
  }
  return 0;
}

int CountPads() {
  auto& driver = TestDriver::State();
  if (driver.enabled) return driver.padCount;
  int n = 0;
  for (auto& p : pads) {
    if (p.joystick) ++n;
  }
  return n;
}

int ReadPadRawState(int padNumber, PadRawState& state) {
  state = PadRawState{};
  for (auto& h : state.hat) h = -1;
  if (padNumber < 1 || padNumber > 16) return -1;
  // The pad as it is at the moment of the call, like the keyboard.
  RefreshInputDevices();
  auto& driver = TestDriver::State();
  if (driver.enabled) {
    if (padNumber > driver.padCount) return -1;
    state = driver.padsSeen[padNumber - 1];
    for (int i = 0; i < kPadButtons; ++i) {
      if (scriptedPadButtons[padNumber - 1][i].Read((state.buttons[i] & 0x80) != 0)) state.buttons[i] = 0x80;
    }
    return 0;
  }
  SDL_Joystick* j = pads[padNumber - 1].joystick;
  if (!j || !SDL_JoystickGetAttached(j)) return -1;
  state.x = AxisValue(j, 0);
  state.y = AxisValue(j, 1);
  state.z = AxisValue(j, 2);
  state.rx = AxisValue(j, 3);
  state.ry = AxisValue(j, 4);
  state.rz = AxisValue(j, 5);
  state.slider[0] = AxisValue(j, 6);
  state.slider[1] = AxisValue(j, 7);
  int hats = SDL_JoystickNumHats(j);
  for (int i = 0; i < 4 && i < hats; ++i) state.hat[i] = HatValue(SDL_JoystickGetHat(j, i));
  int buttons = SDL_JoystickNumButtons(j);
  PressLatch* latches = pads[padNumber - 1].buttons;
  for (int i = 0; i < kPadButtons && i < buttons; ++i) {
    state.buttons[i] = latches[i].Read(SDL_JoystickGetButton(j, i) != 0) ? 0x80 : 0;
  }
  return 0;
}

int ReadPadBits(int padNumber) {
  PadRawState s;
  if (ReadPadRawState(padNumber, s) != 0) return 0;
  int bits = 0;
  int hat = s.hat[0];
  bool hatDown = hat >= 0 && (hat == 13500 || hat == 18000 || hat == 22500);
  bool hatLeft = hat >= 0 && (hat == 22500 || hat == 27000 || hat == 31500);
  bool hatRight = hat >= 0 && (hat == 4500 || hat == 9000 || hat == 13500);
  bool hatUp = hat >= 0 && (hat == 31500 || hat == 0 || hat == 4500);
  if (s.y > 500 || hatDown) bits |= 0x1;
  if (s.x < -500 || hatLeft) bits |= 0x2;
  if (s.x > 500 || hatRight) bits |= 0x4;
  if (s.y < -500 || hatUp) bits |= 0x8;
  for (int i = 0; i < 28; ++i) {
    if (s.buttons[i] & 0x80) bits |= 0x10 << i;
  }
  return bits;
}

}  // namespace Kit
