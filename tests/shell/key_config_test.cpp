/*
 * Tests for the key config screen, which is run with scripted keys against the bindings in memory
 * and KeyConfig.ini. Leaving by the back item writes FormatKeyConfigText() to the file, while Esc
 * writes nothing and keeps any changes only in memory. CaptureBindingInput compares the current
 * pad and key state with baselines, and FormatBindingName gives the text shown for a binding.
 * SetUp restores DEFAULT_BINDINGS, so every test starts from the defaults.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/input.h"
#include "platform/services.h"
#include "services/key_bindings.h"
#include "shell/screens.h"
#include "screen_fixture.h"
#include "state/input_state.h"

namespace {

class KeyConfig : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    std::memcpy(bindings, DEFAULT_BINDINGS, sizeof(bindings));
  }
  std::string IniPath() const { return PathOf("KeyConfig.ini"); }
  std::string IniText() {
    const std::vector<uint8_t> bytes = ReadBytes(IniPath());
    return std::string(bytes.begin(), bytes.end());
  }
};

TEST_F(KeyConfig, BackWritesTheBindingsAndEscWritesNothing) {
  // Up reaches the back item, and Z confirms it, so the screen returns 0 and writes the file.
  Script({{KEY_UP, 0, 10}, {KEY_Z, 16, 17}});
  EXPECT_EQ(RunKeyConfigScreen(), 0);
  ASSERT_TRUE(std::filesystem::exists(IniPath()));
  EXPECT_EQ(IniText(), FormatKeyConfigText());
  // The default first line is 62 bytes, one more than a button line, because SubInfo0 is -1.
  EXPECT_EQ(IniText().substr(0, 62), "PadNo = 0  DirectInputType = 0  SubInfo0 = -1  SubInfo1 = 0 \r\n");

  std::filesystem::remove(IniPath());
  Script({{KEY_ESCAPE, 20, 21}});
  EXPECT_EQ(RunKeyConfigScreen(), SCENE_QUIT);
  EXPECT_FALSE(std::filesystem::exists(IniPath()));
}

TEST_F(KeyConfig, ConfirmOrCancelHeldOnOpeningLeavesAtOnceWritingTheFileUnchanged) {
  Kit::TestDriver::SetKey(KEY_X, true);
  const int presents = Presents();
  // With X already held on opening, the screen returns at once without presenting a frame, yet it
  // still writes the file.
  EXPECT_EQ(RunKeyConfigScreen(), 0);
  EXPECT_EQ(Presents(), presents);
  EXPECT_EQ(IniText(), FormatKeyConfigText());
  Kit::TestDriver::ReleaseAllKeys();
}

TEST_F(KeyConfig, OpensByATapOfConfirm) {
  // The options menu reads Z and opens the screen at once; the player lets go 120 ms
  // later, inside the screen's half-second wait, and the screen stays until Esc.
  Kit::TestDriver::TapKey(KEY_Z, 120);
  uint8_t keys[256];
  // The tap must still be down when the screen opens.
  ASSERT_EQ(Kit::ReadKeyboardState(keys), 0);
  ASSERT_EQ(keys[KEY_Z], 1);
  const int presents = Presents();
  // Esc goes down only from the 20th present on, so the Z held at opening must not count as a
  // confirm.
  SetFrameScript([presents](int64_t) {
    Kit::TestDriver::SetKey(KEY_ESCAPE, Kit::TestDriver::PresentCount() - presents >= 20);
  });
  EXPECT_EQ(RunKeyConfigScreen(), SCENE_QUIT);
  EXPECT_EQ(Presents() - presents, 21);
  Kit::TestDriver::ReleaseAllKeys();
}

TEST_F(KeyConfig, CapturesAKeyAfterTheConfirmIsReleased) {
  // Down twice to FRONT MOVE, confirm, let go, press A; then Esc: the binding changed in
  // memory but nothing is written.
  Script({{KEY_DOWN, 0, MoveFrame(8, 2) + 1}, {KEY_Z, 20, 21, true}, {0x1E, 25, 27}, {KEY_ESCAPE, 40, 41}});
  // A value placed here shows that capturing a key leaves SubInfo1 alone.
  bindings[ACTION_FRONT_MOVE].SubInfo1 = 7;
  EXPECT_EQ(RunKeyConfigScreen(), SCENE_QUIT);
  const Binding b = bindings[ACTION_FRONT_MOVE];
  // A key binding takes pad -1 and kind BINDING_KEY, with the key code 0x1E as SubInfo0.
  EXPECT_EQ(b.PadNo, -1);
  EXPECT_EQ(b.DirectInputType, BINDING_KEY);
  EXPECT_EQ(b.SubInfo0, 0x1E);
  EXPECT_EQ(b.SubInfo1, 7) << "a key keeps the old second number";
  EXPECT_EQ(Starts(4), 2) << "one for the confirm, one for the capture";
  EXPECT_FALSE(std::filesystem::exists(IniPath()));
}

TEST_F(KeyConfig, CapturesAPadButtonAndWritesItOnBack) {
  Kit::TestDriver::SetPadCount(1);
  Kit::TestDriver::SetPadState(1, Kit::TestDriver::NeutralPadState());
  // From frame 25 on, button 5 of the first pad is down. That is after the Z at frame 20 started a
  // capture for the first action.
  Script({{KEY_Z, 20, 21, true}, {KEY_X, 60, 61}, {KEY_Z, 80, 81}}, 3000, [](int frame) {
    Kit::PadRawState pad = Kit::TestDriver::NeutralPadState();
    if (frame >= 25) pad.buttons[5] = 0x80;
    Kit::TestDriver::SetPadState(1, pad);
  });
  EXPECT_EQ(RunKeyConfigScreen(), 0);
  const Binding b = bindings[ACTION_LEFT_MOVE];
  EXPECT_EQ(b.PadNo, 0);
  EXPECT_EQ(b.DirectInputType, BINDING_BUTTON);
  EXPECT_EQ(b.SubInfo0, 5);
  // LEFT MOVE is the first line of the file, so its new binding comes out first.
  EXPECT_EQ(IniText().substr(0, 61), "PadNo = 0  DirectInputType = 7  SubInfo0 = 5  SubInfo1 = 0 \r\n");
}

TEST_F(KeyConfig, CaptureRules) {
  Kit::TestDriver::SetPadCount(2);
  struct Case {
    const char* what;
    std::function<void()> arrange;
    int found;
    Binding expected;
  };
  const Binding unchanged = DEFAULT_BINDINGS[ACTION_JUMP];
  // The rules: the higher-numbered button wins, and a later pad wins over an earlier one. A key
  // wins over any pad input. Only input that differs from its baseline counts. The axis with the
  // larger change wins. A button wins over a hat.
  const Case cases[] = {
      {"two buttons: the higher", [] { padStates[0].buttons[2] = padStates[0].buttons[6] = 0x80; }, 1, {0, 7, 6, 0}},
      {"second pad after the first",
       [] {
         padStates[0].buttons[9] = 0x80;
         padStates[1].buttons[1] = 0x80;
       },
       1, {1, 7, 1, 0}},
      {"a key wins over a pad", [] {
         padStates[0].buttons[3] = 0x80;
         pollKeys[0x1E] = 1;
       }, 1, {-1, 8, 0x1E, 0}},
      {"button held at the start", [] { padStates[0].buttons[4] = padBaselines[0].buttons[4] = 0x80; }, 0, unchanged},
      {"key held at the start, now released", [] { keyBaseline[0x2C] = 1; }, 1, {-1, 8, 0x2C, 0}},
      {"the stronger axis", [] {
         padStates[0].x = -300;
         padStates[0].ry = 800;
       }, 1, {0, 4, 1, 0}},
      {"the stronger axis first", [] {
         padStates[0].x = -900;
         padStates[0].ry = 800;
       }, 1, {0, 0, -1, 0}},
      {"an axis back at 0 is no input", [] { padBaselines[0].z = 500; }, 0, unchanged},
      {"any axis change counts", [] { padStates[0].rz = 1; }, 1, {0, 5, 1, 0}},
      {"a hat at its angle", [] { padStates[0].hat[1] = 4500; }, 1, {0, 6, 1, 4500}},
      {"a button after a hat", [] {
         padStates[0].hat[0] = 9000;
         padStates[0].buttons[0] = 0x80;
       }, 1, {0, 7, 0, 0}},
  };
  for (const Case& c : cases) {
    // Every one of the 16 pads and all the keys go back to neutral, and so do their baselines, so
    // only what arrange sets can be captured.
    for (int p = 0; p < 16; ++p) padStates[p] = padBaselines[p] = Kit::TestDriver::NeutralPadState();
    std::memset(pollKeys, 0, sizeof(pollKeys));
    std::memset(keyBaseline, 0, sizeof(keyBaseline));
    bindings[ACTION_JUMP] = DEFAULT_BINDINGS[ACTION_JUMP];
    c.arrange();
    EXPECT_EQ(CaptureBindingInput(ACTION_JUMP), c.found) << c.what;
    const Binding b = bindings[ACTION_JUMP];
    EXPECT_EQ(b.PadNo, c.expected.PadNo) << c.what;
    EXPECT_EQ(b.DirectInputType, c.expected.DirectInputType) << c.what;
    EXPECT_EQ(b.SubInfo0, c.expected.SubInfo0) << c.what;
    EXPECT_EQ(b.SubInfo1, c.expected.SubInfo1) << c.what;
  }
}

TEST_F(KeyConfig, BindingNames) {
  const struct {
    Binding b;
    const char* text;  // UTF-8
  } cases[] = {
      {{0, 0, -1, 0}, "Pad No.0 LEFT"},     {{0, 0, 1, 0}, "Pad No.0 RIGHT"},   {{1, 1, -1, 0}, "Pad No.1 UP"},
      {{1, 1, 1, 0}, "Pad No.1 DOWN"},      {{0, 2, -1, 0}, "Pad No.0 -Z"},     {{0, 3, 1, 0}, "Pad No.0 +Rx"},
      {{0, 4, 0, 0}, "Pad No.0 -Ry"},       {{0, 5, 1, 0}, "Pad No.0 +Rz"},     {{2, 6, 3, 4500}, "Pad No.2 POV 3 Angle 45°"},
      {{0, 6, 0, 31599}, "Pad No.0 POV 0 Angle 315°"}, {{0, 7, 12, 0}, "Pad No.0 BUTTON 12"},
      {{-1, 8, 0x1E, 0}, "Key A"},          {{-1, 8, 0x7D, 0}, "Key \\"},      {{-1, 8, 0x0B, 0}, "Key 0"},
      {{-1, 8, 0x44, 0}, "Key F10"},        {{-1, 8, 0x9C, 0}, "Key NUMPAD ENTER"},
      {{-1, 8, 0x00, 0}, "Key UNKNOWN"},    {{-1, 8, 999, 0}, "Key UNKNOWN"},  {{0, 42, 0, 0}, "UNKNOWN"},
  };
  for (const auto& c : cases) {
    bindings[ACTION_PAUSE] = c.b;
    char text[256];
    FormatBindingName(ACTION_PAUSE, text, sizeof(text));
    // The name is produced in CP932 and converted here, so the degree sign can be compared as
    // UTF-8.
    EXPECT_EQ(Kit::Cp932ToUtf8(text), c.text);
  }
  // Six bytes hold exactly "Key A" and its terminator.
  char tiny[6];
  bindings[ACTION_PAUSE] = Binding{-1, 8, 0x1E, 0};
  FormatBindingName(ACTION_PAUSE, tiny, sizeof(tiny));
  EXPECT_STREQ(tiny, "Key A");
}

}  // namespace
