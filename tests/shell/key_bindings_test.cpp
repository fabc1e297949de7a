/*
 * Tests for the key bindings: how KeyConfig.ini is read and written, and how PollActionInput turns
 * pad and keyboard state into action bits. Each file line holds four fields (PadNo,
 * DirectInputType, SubInfo0, SubInfo1), and the lines are read in action order into the global
 * bindings array of ACTION_COUNT entries. A line that does not read leaves its action's previous
 * binding in place and logs that action. Because bindings is global, each case presets it: to a
 * sentinel, to zeros or to DEFAULT_BINDINGS. Only then does the case read or poll, so the outcome
 * can be traced to the file or the pad state.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/services.h"
#include "services/key_bindings.h"
#include "shell_fixture.h"
#include "state/input_state.h"

namespace {

using KeyConfigFile = DataFolderTest;
using ActionPolling = ShellKitTest;

// Builds one line in the written layout, with two spaces between fields, a trailing space and CR
// LF. For example, Line(0, 7, 5, 0) gives a 61-byte line.
std::string Line(int pad, int kind, int s0, int s1) {
  return "PadNo = " + std::to_string(pad) + "  DirectInputType = " + std::to_string(kind) +
         "  SubInfo0 = " + std::to_string(s0) + "  SubInfo1 = " + std::to_string(s1) + " \r\n";
}

// Compares all four fields one by one.
bool SameBinding(const Binding& a, const Binding& b) {
  return a.PadNo == b.PadNo && a.DirectInputType == b.DirectInputType && a.SubInfo0 == b.SubInfo0 &&
         a.SubInfo1 == b.SubInfo1;
}

TEST_F(KeyConfigFile, MissingFileGivesTheDefaultsAndTheyWriteWithCrLf) {
  MakeFolder();
  ReadKeyConfigFile(PathOf("KeyConfig.ini"));
  for (int i = 0; i < ACTION_COUNT; ++i) EXPECT_TRUE(SameBinding(bindings[i], DEFAULT_BINDINGS[i])) << i;
  // A write reports success with 1.
  ASSERT_EQ(WriteKeyConfigFile(PathOf("KeyConfig.ini")), 1);
  std::string expected;
  // Each row gives DirectInputType, SubInfo0 and SubInfo1 for one action, and every default is on
  // pad 0.
  const int defaults[ACTION_COUNT][3] = {{0, -1, 0}, {0, 1, 0}, {1, -1, 0}, {1, 1, 0}, {3, -1, 0},
                                          {3, 1, 0},  {4, -1, 0}, {4, 1, 0}, {7, 1, 0},  {7, 5, 0},
                                          {7, 0, 0},  {7, 4, 0},  {7, 3, 0}, {7, 2, 0},  {7, 7, 0}};
  for (auto& d : defaults) expected += Line(0, d[0], d[1], d[2]);
  const std::vector<uint8_t> bytes = ReadBytes(PathOf("KeyConfig.ini"));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
}

TEST_F(KeyConfigFile, UnreadableFileGivesTheDefaults) {
  // A directory at the file's path cannot be read as a file, so the read falls back to the
  // defaults.
  std::filesystem::create_directories(PathOf("KeyConfig.ini"));
  ReadKeyConfigFile(PathOf("KeyConfig.ini"));
  for (int i = 0; i < ACTION_COUNT; ++i) EXPECT_TRUE(SameBinding(bindings[i], DEFAULT_BINDINGS[i])) << i;
}

TEST_F(KeyConfigFile, WrittenBindingsReadBack) {
  MakeFolder();
  // Values at their limits: the keyboard (pad -1) with a key code, hat 3 at angle 31500, and pad
  // 15 on the Rz axis.
  const Binding custom[3] = {{-1, BINDING_KEY, 0x2C, 0}, {2, BINDING_HAT, 3, 31500}, {15, BINDING_AXIS_RZ, -1, 0}};
  // Starting from the defaults gives every other action a known value to check afterwards.
  std::memcpy(bindings, DEFAULT_BINDINGS, sizeof(bindings));
  bindings[0] = custom[0];
  bindings[7] = custom[1];
  bindings[14] = custom[2];
  ASSERT_EQ(WriteKeyConfigFile(PathOf("KeyConfig.ini")), 1);
  // Zeroing the array first proves that the values checked afterwards came from the file.
  std::memset(bindings, 0, sizeof(bindings));
  ReadKeyConfigFile(PathOf("KeyConfig.ini"));
  EXPECT_TRUE(SameBinding(bindings[0], custom[0]));
  EXPECT_TRUE(SameBinding(bindings[7], custom[1]));
  EXPECT_TRUE(SameBinding(bindings[14], custom[2]));
  EXPECT_TRUE(SameBinding(bindings[8], DEFAULT_BINDINGS[8]));
}

TEST_F(KeyConfigFile, TenReadableLinesLeaveTheLastFiveUnbound) {
  MakeFolder();
  std::string text;
  for (int i = 0; i < 10; ++i) text += Line(0, 7, i, 0);
  WriteBytes(PathOf("KeyConfig.ini"), text.data(), text.size());
  ReadKeyConfigFile(PathOf("KeyConfig.ini"));
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(SameBinding(bindings[i], Binding{0, 7, i, 0})) << i;
  // Actions that have no line in the file end up as the all-zero binding.
  for (int i = 10; i < 15; ++i) EXPECT_TRUE(SameBinding(bindings[i], Binding{0, 0, 0, 0})) << i;
}

TEST_F(KeyConfigFile, AnOutOfRangeOrUnreadableLineCountsAsMissing) {
  struct Case {
    std::string line;
    const char* why;
  };
  // Rules that reject a line: pad from -2 up to 15, pad -1 only with kind 8 (a key), kind from 0
  // to 8, hat from 0 to 3, button from 0 to 31, key from 0 to 255. A number that overflows, a
  // cut-off line or plain text is rejected too.
  const Case cases[] = {
      {Line(16, 7, 1, 0), "pad 16"},
      {Line(-1, 7, 1, 0), "keyboard pad with a button"},
      {Line(-2, 8, 30, 0), "pad -2"},
      {Line(0, 9, 1, 0), "kind 9"},
      {Line(0, -1, 1, 0), "kind -1"},
      {Line(0, 6, 4, 4500), "hat 4"},
      {Line(0, 6, -1, 4500), "hat -1"},
      {Line(0, 7, 32, 0), "button 32"},
      {Line(0, 8, 256, 0), "key 256"},
      {Line(0, 8, -1, 0), "key -1"},
      {"PadNo = 99999999999  DirectInputType = 7  SubInfo0 = 1  SubInfo1 = 0 \r\n", "overflow"},
      {"PadNo = 0  DirectInputType = 7  SubInfo0 = \r\n", "truncated"},
      {"garbage\r\n", "garbage"},
  };
  MakeFolder();
  for (const Case& c : cases) {
    // Line 3 is the damaged one; the lines around it still read.
    std::string text = Line(0, 7, 10, 0) + Line(0, 7, 11, 0) + Line(0, 7, 12, 0) + c.line + Line(0, 7, 14, 0);
    WriteBytes(PathOf("KeyConfig.ini"), text.data(), text.size());
    // The sentinel binding (button 31 on pad 0) shows which actions the file did not overwrite.
    for (Binding& b : bindings) b = Binding{0, 7, 31, 0};
    ReadKeyConfigFile(PathOf("KeyConfig.ini"));
    EXPECT_EQ(bindings[2].SubInfo0, 12) << c.why;
    EXPECT_TRUE(SameBinding(bindings[3], Binding{0, 7, 31, 0})) << c.why;
    EXPECT_EQ(bindings[4].SubInfo0, 14) << c.why;
  }
}

TEST_F(KeyConfigFile, ValuesAtTheirLimitsAndLfOnlyLinesRead) {
  MakeFolder();
  // The top of each range reads back: pad 15, hat 3, key 255 and button 31. Spaces around "=" are
  // optional, and LF-only line ends also read.
  std::string text = "PadNo = 15 DirectInputType = 6 SubInfo0 = 3 SubInfo1 = 31500\n"
                     "PadNo=-1 DirectInputType=8 SubInfo0=255 SubInfo1=7\n"
                     "PadNo = 0  DirectInputType = 7  SubInfo0 = 31  SubInfo1 = 0 \r\n"
                     "PadNo = 0  DirectInputType = 0  SubInfo0 = 5  SubInfo1 = 0 \r\n";
  WriteBytes(PathOf("KeyConfig.ini"), text.data(), text.size());
  ReadKeyConfigFile(PathOf("KeyConfig.ini"));
  EXPECT_TRUE(SameBinding(bindings[0], Binding{15, 6, 3, 31500}));
  EXPECT_TRUE(SameBinding(bindings[1], Binding{-1, 8, 255, 7}));
  EXPECT_TRUE(SameBinding(bindings[2], Binding{0, 7, 31, 0}));
  EXPECT_TRUE(SameBinding(bindings[3], Binding{0, 0, 5, 0}));  // an axis direction is no index
}

// A formatted read takes any run of white space between fields: whatever the line ends,
// all fifteen bindings read, and so do fields spread over lines or run together on one.
TEST_F(KeyConfigFile, AnyWhiteSpaceBetweenFieldsReadsAllFifteen) {
  struct Case {
    const char* fieldGap;   // between two fields of a binding
    const char* lineEnd;    // between two bindings
    const char* why;
  };
  const Case cases[] = {
      {"  ", " \r", "CR line ends"},
      {"  ", "\n", "LF line ends"},
      {"  ", " \r\n", "CR LF line ends"},
      {" ", "\n\r\n\n", "blank lines between"},
      {"\t", " ", "all on one line"},
      {"\r\n", "\r\n", "every field on a line of its own"},
  };
  MakeFolder();
  for (const Case& c : cases) {
    std::string text;
    for (int i = 0; i < ACTION_COUNT; ++i) {
      text += std::string("PadNo = 1") + c.fieldGap + "DirectInputType = 7" + c.fieldGap + "SubInfo0 = " +
              std::to_string(i + 10) + c.fieldGap + "SubInfo1 = 0" + c.lineEnd;
    }
    WriteBytes(PathOf("KeyConfig.ini"), text.data(), text.size());
    std::memset(bindings, 0, sizeof(bindings));
    ReadKeyConfigFile(PathOf("KeyConfig.ini"));
    for (int i = 0; i < ACTION_COUNT; ++i) {
      EXPECT_TRUE(SameBinding(bindings[i], Binding{1, 7, i + 10, 0})) << c.why << ", action " << i;
    }
  }
}

// White space padding the file past 64 KiB, before the bindings or between them, still
// gives every binding; past the 1 MiB that is read at most, what lies beyond is not read.
TEST_F(KeyConfigFile, PaddingPastSixtyFourKilobytesStillGivesTheBindings) {
  // Every line binds pad 2 and is 61 bytes long for actions 0 to 9.
  std::string lines[ACTION_COUNT];
  for (int i = 0; i < ACTION_COUNT; ++i) lines[i] = Line(2, 7, i, 0);
  struct Case {
    size_t before, between;
    int readable;  // bindings that lie within the first MiB
    const char* why;
  };
  const Case cases[] = {
      {100 * 1024, 0, ACTION_COUNT, "100 KiB before"},
      {0, 10 * 1024, ACTION_COUNT, "10 KiB after each line"},
      {1000 * 1024, 0, ACTION_COUNT, "just under 1 MiB before"},
      {0, 200 * 1024, 6, "200 KiB after each line"},
      {2 * 1024 * 1024, 0, 0, "2 MiB before"},
  };
  MakeFolder();
  for (const Case& c : cases) {
    std::string text(c.before, ' ');
    for (const std::string& line : lines) text += line + std::string(c.between, ' ');
    WriteBytes(PathOf("KeyConfig.ini"), text.data(), text.size());
    // Actions past the limit must keep this sentinel.
    for (Binding& b : bindings) b = Binding{0, 7, 31, 0};
    ReadKeyConfigFile(PathOf("KeyConfig.ini"));
    for (int i = 0; i < ACTION_COUNT; ++i) {
      const Binding expected = i < c.readable ? Binding{2, 7, i, 0} : Binding{0, 7, 31, 0};
      EXPECT_TRUE(SameBinding(bindings[i], expected)) << c.why << ", action " << i;
    }
  }
}

// However the file is damaged, no action ever takes the line written for another: each
// gets its own line's binding, or keeps what it had where its own line does not read, and
// the log names that action.
TEST_F(KeyConfigFile, DamagedTextNeverShiftsABindingToAnotherAction) {
  using Lines = std::vector<std::string>;
  // The line written for action i (button i + 10 on pad 1), without its line end.
  auto own = [](int i) {
    // The text for action i binds button i + 10 on pad 1, so every action's value is distinct and
    // a shifted binding would show.
    return "PadNo = 1  DirectInputType = 7  SubInfo0 = " + std::to_string(i + 10) + "  SubInfo1 = 0";
  };
  auto join = [](const Lines& lines, const std::string& end) {
    std::string text;
    for (const std::string& line : lines) text += line + end;
    return text;
  };
  struct Case {
    const char* why;
    int damaged;  // the action whose own line does not read, or -1
    // The builder gets its own copy of the lines, so a case's edits never reach the next case.
    std::function<std::string(Lines)> file;
  };
  // In the cases with -1, the marks, notes, section heads and odd white space must all be skipped,
  // and every action still reads. A damaged index names the one action expected to keep the
  // sentinel and to be logged.
  const Case cases[] = {
      {"byte-order mark", -1, [&](Lines l) { return "\xEF\xBB\xBF" + join(l, " \r\n"); }},
      {"one NUL byte first", -1, [&](Lines l) { return std::string(1, '\0') + join(l, " \r\n"); }},
      {"a note after the third line", -1, [&](Lines l) { l[2] += " ; jump"; return join(l, " \r\n"); }},
      {"a note naming a field after the third line", -1,
       [&](Lines l) { l[2] += " ; PadNo 1 is the second pad"; return join(l, " \r\n"); }},
      {"a note before the sixth line", -1, [&](Lines l) { l[5] = "# dash " + l[5]; return join(l, " \r\n"); }},
      {"a note line first", -1, [&](Lines l) { return "; keys\r\n" + join(l, " \r\n"); }},
      {"a section head first", -1, [&](Lines l) { return "[keys]\r\n" + join(l, "\r\n"); }},
      {"a byte-order mark alone on the first line", -1,
       [&](Lines l) { return "\xEF\xBB\xBF\r\n" + join(l, "\r\n"); }},
      {"a byte-order mark, then an indented note line", -1,
       [&](Lines l) { return "\xEF\xBB\xBF  ; keys\n" + join(l, "\n"); }},
      {"note lines in the middle with each mark", -1,
       [&](Lines l) {
         // Each insert shifts the later lines, so the note lines end up between bindings 3/4, 6/7
         // and 9/10.
         l.insert(l.begin() + 3, "# keys");
         l.insert(l.begin() + 7, "\t; camera");
         l.insert(l.begin() + 11, "[buttons]");
         return join(l, " \r\n");
       }},
      {"a commented-out binding on a line of its own is still read", -1,
       [&](Lines l) { l[4] = "; " + l[4]; return join(l, "\r\n"); }},
      {"CR line ends", -1, [&](Lines l) { return join(l, " \r"); }},
      {"all on one line", -1, [&](Lines l) { return join(l, "  "); }},
      {"tabs and = without blanks", -1,
       [&](Lines l) {
         for (int i = 0; i < ACTION_COUNT; ++i) {
           l[i] = "PadNo=1\tDirectInputType=7\tSubInfo0=" + std::to_string(i + 10) + "\tSubInfo1=0";
         }
         return join(l, "\n");
       }},
      {"garbage in place of the fourth line", 3, [&](Lines l) { l[3] = "garbage"; return join(l, " \r\n"); }},
      {"an unreadable number in the fourth line", 3,
       [&](Lines l) { l[3] = "PadNo = 1  DirectInputType = x  SubInfo0 = 13  SubInfo1 = 0"; return join(l, "\r\n"); }},
      {"the fourth line without its PadNo", 3,
       [&](Lines l) { l[3] = "DirectInputType = 7  SubInfo0 = 13  SubInfo1 = 0"; return join(l, "\r\n"); }},
      {"the fourth binding's fields on lines of their own, one unreadable", 3,
       [&](Lines l) { l[3] = "PadNo = 1\r\nDirectInputType = 7\r\nSubInfo0 = ?\r\nSubInfo1 = 0"; return join(l, "\r\n"); }},
      {"a mark, notes after every line, and the last line cut short", 14,
       [&](Lines l) {
         for (std::string& line : l) line += " ; note";
         l[14] = "PadNo = 1  DirectInputType = 7  SubInfo0 =";
         return "\xEF\xBB\xBF" + join(l, "\r\n");
       }},
  };
  MakeFolder();
  const std::string log = root_ + "/Log.txt";
  Kit::SetLogPath(log);
  for (const Case& c : cases) {
    Lines lines;
    for (int i = 0; i < ACTION_COUNT; ++i) lines.push_back(own(i));
    const std::string text = c.file(lines);
    WriteBytes(PathOf("KeyConfig.ini"), text.data(), text.size());
    for (Binding& b : bindings) b = Binding{0, 7, 31, 0};
    // Each case starts with an empty log, so the check below sees only the messages from this
    // read.
    std::filesystem::remove(log);
    Kit::SetLogPath(log);
    ReadKeyConfigFile(PathOf("KeyConfig.ini"));
    for (int i = 0; i < ACTION_COUNT; ++i) {
      const Binding expected = i == c.damaged ? Binding{0, 7, 31, 0} : Binding{1, 7, i + 10, 0};
      EXPECT_TRUE(SameBinding(bindings[i], expected))
          << c.why << ", action " << i << " has button " << bindings[i].SubInfo0;
    }
    const std::vector<uint8_t> logged = ReadBytes(log);
    const std::string logText(logged.begin(), logged.end());
    for (int i = 0; i < ACTION_COUNT; ++i) {
      const std::string named = "binding for action " + std::to_string(i) + " unreadable";
      // The log must name exactly the damaged action, and no other.
      EXPECT_EQ(logText.find(named) != std::string::npos, i == c.damaged) << c.why << ": " << logText;
    }
  }
  // Clears the log path so later tests do not write to this folder's log.
  Kit::SetLogPath("");
}

TEST_F(KeyConfigFile, UnwritablePathReportsFailureAndKeepsBindings) {
  // The directory in the way makes the write fail with 0, and the bindings in memory stay as they
  // were.
  std::filesystem::create_directories(PathOf("KeyConfig.ini"));
  std::memcpy(bindings, DEFAULT_BINDINGS, sizeof(bindings));
  EXPECT_EQ(WriteKeyConfigFile(PathOf("KeyConfig.ini")), 0);
  EXPECT_TRUE(SameBinding(bindings[14], DEFAULT_BINDINGS[14]));
}

TEST_F(ActionPolling, BindingsOverPadsAndKeys) {
  using Kit::TestDriver::SetKey;
  using Kit::TestDriver::SetPadState;
  // The test driver numbers pads from 1, while a binding's PadNo counts from 0, so pad1 is PadNo
  // 0.
  Kit::PadRawState pad1 = Kit::TestDriver::NeutralPadState();
  pad1.x = -600;
  pad1.y = 300;
  // A value of -1 is enough for the negative direction to count as held.
  pad1.rz = -1;
  pad1.hat[2] = 4500;
  // Only a button byte of exactly 0x80 counts as pressed, as the 0x01 case shows.
  pad1.buttons[5] = 0x80;
  pad1.buttons[6] = 0x01;
  Kit::PadRawState pad2 = Kit::TestDriver::NeutralPadState();
  pad2.buttons[31] = 0x80;
  Kit::TestDriver::SetPadCount(2);
  SetPadState(1, pad1);
  SetPadState(2, pad2);
  SetKey(0x2C, true);

  struct Case {
    Binding b;
    bool held;
    const char* what;
  };
  // With a pad count of 2, PadNo 2 names a third pad, which is not plugged in. Axis direction 0
  // never counts as held. A hat bound to -1 matches the centred hat.
  const Case cases[] = {
      {{0, BINDING_AXIS_X, -1, 0}, true, "x negative"},
      {{0, BINDING_AXIS_X, 1, 0}, false, "x positive while negative"},
      {{0, BINDING_AXIS_X, 0, 0}, false, "direction 0 is never held"},
      {{0, BINDING_AXIS_Y, 1, 0}, true, "y positive"},
      {{0, BINDING_AXIS_RZ, -1, 0}, true, "rz a hair negative"},
      {{0, BINDING_AXIS_Z, 1, 0}, false, "z at rest"},
      {{0, BINDING_HAT, 2, 4500}, true, "hat at its angle"},
      {{0, BINDING_HAT, 2, 0}, false, "hat at another angle"},
      {{0, BINDING_HAT, 2, 9000}, false, "hat at another angle"},
      {{0, BINDING_HAT, 0, -1}, true, "centred hat bound to -1"},
      {{0, BINDING_BUTTON, 5, 0}, true, "button 5"},
      {{0, BINDING_BUTTON, 6, 0}, false, "button byte other than 0x80"},
      {{1, BINDING_BUTTON, 31, 0}, true, "second pad button 31"},
      {{2, BINDING_BUTTON, 31, 0}, false, "pad not plugged in"},
      {{-1, BINDING_KEY, 0x2C, 0}, true, "key Z"},
      {{-1, BINDING_KEY, 0x2D, 0}, false, "key X"},
      {{0, 9, 0, 0}, false, "unknown kind"},
      {{40, BINDING_BUTTON, 5, 0}, false, "pad out of range"},
      {{0, BINDING_KEY, 999, 0}, false, "key out of range"},
  };
  for (const Case& c : cases) {
    // Every other action is bound to axis X with direction 0, which is never held, so only bit 9
    // can come up.
    for (Binding& b : bindings) b = Binding{0, BINDING_AXIS_X, 0, 0};
    bindings[9] = c.b;
    PollActionInput();
    EXPECT_EQ(heldActionBits, c.held ? (1 << 9) : 0) << c.what;
  }
}

TEST_F(ActionPolling, DefaultBindingsFollowTheFirstPad) {
  std::memcpy(bindings, DEFAULT_BINDINGS, sizeof(bindings));
  Kit::PadRawState pad = Kit::TestDriver::NeutralPadState();
  pad.x = 1000;   // right move
  pad.ry = -500;  // camera up
  pad.buttons[0] = 0x80;  // jump
  pad.buttons[7] = 0x80;  // pause
  Kit::TestDriver::SetPadCount(1);
  Kit::TestDriver::SetPadState(1, pad);
  // Z held on the keyboard adds nothing, because no default binding is a key.
  Kit::TestDriver::SetKey(0x2C, true);  // no keyboard defaults
  PollActionInput();
  EXPECT_EQ(heldActionBits, (1 << ACTION_RIGHT_MOVE) | (1 << ACTION_CAM_TURN_UP) | (1 << ACTION_JUMP) |
                                (1 << ACTION_PAUSE));
}

TEST_F(ActionPolling, PollingStepWaitsFor180FramesAndAPlayerNotDown) {
  std::memcpy(bindings, DEFAULT_BINDINGS, sizeof(bindings));
  Kit::PadRawState pad = Kit::TestDriver::NeutralPadState();
  pad.buttons[0] = 0x80;
  Kit::TestDriver::SetPadCount(1);
  Kit::TestDriver::SetPadState(1, pad);
  struct Case {
    int frame, state, bits;
  };
  // Polling happens only after frame 180 and with states 0 or 7. At frame 180, or with states 8
  // and 9, the step clears actionBits without polling.
  const Case cases[] = {{180, 0, 0}, {181, 0, 1 << ACTION_JUMP}, {181, 7, 1 << ACTION_JUMP}, {181, 8, 0}, {5000, 9, 0}};
  for (const Case& c : cases) {
    heldActionBits = 0;
    // All 15 bits are set first, so a step that leaves them untouched would show.
    actionBits = 0x7FFF;
    frameCounter = c.frame;
    playerState = c.state;
    PollActionsStep();
    EXPECT_EQ(actionBits, c.bits) << c.frame << "/" << c.state;
    if (c.bits == 0) {
      EXPECT_EQ(heldActionBits, 0) << "not even polled";
    }
  }
}

TEST_F(ActionPolling, PadsBeyondTheCountKeepTheirLastState) {
  Kit::PadRawState pad = Kit::TestDriver::NeutralPadState();
  pad.buttons[3] = 0x80;
  Kit::TestDriver::SetPadCount(1);
  Kit::TestDriver::SetPadState(1, pad);
  for (Binding& b : bindings) b = Binding{0, BINDING_AXIS_X, 0, 0};
  bindings[0] = Binding{0, BINDING_BUTTON, 3, 0};
  PollActionInput();
  EXPECT_EQ(heldActionBits, 1);
  // After a pad count of 0, the pad keeps its last polled state and the button still reads as
  // held.
  Kit::TestDriver::SetPadCount(0);  // unplugged: the last state stays
  PollActionInput();
  EXPECT_EQ(heldActionBits, 1);
}

}  // namespace
