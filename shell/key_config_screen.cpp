// The key-configuration screen: the fifteen actions with their bindings, rebinding one at a
// time by the first input that differs from what pads and keyboard showed at the start.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/drawing.h"
#include "platform/input.h"
#include "platform/services.h"
#include "platform/system.h"
#include "platform/text.h"
#include "services/frame_loop.h"
#include "services/game_kit.h"
#include "services/key_bindings.h"
#include "services/menu_input.h"
#include "services/saved_files.h"
#include "services/sound_manager.h"
#include "services/text_copy.h"
#include "shell/screens.h"
#include "state/asset_tables.h"
#include "state/input_state.h"
#include "state/shared_state.h"
#include "state/sound_state.h"

namespace {

// This is the row index of "BACK TO OPTION MENU", one past the action rows 0 to 14. The cursor
// therefore wraps over 16 rows. The row is drawn at 100 + 30 × 15 = 550.
constexpr int kBackRow = 15;

// The labels are indexed by action number, so their order must match the action numbering used by
// bindings.
const char* const kActionLabelsUtf8[ACTION_COUNT] = {
    "左移動 / LEFT MOVE",
    "右移動 / RIGHT MOVE",
    "前移動 / FRONT MOVE",
    "後移動 / BACK MOVE",
    "カメラ左旋回 / CAM TURN LEFT",
    "カメラ右旋回 / CAM TURN RIGHT ",
    "カメラ上旋回 / CAM TURN UP",
    "カメラ下旋回 / CAM TURN DOWN",
    "近接攻撃 / ROD ATTACK",
    "ショット / SHOT ATTACK",
    "ジャンプ / JUMP",
    "ダッシュ・回避 / DASH, AVOID",
    "手動照準 / MANUAL AIM",
    "回復チーズ / RECOVERY CHEESE",
    "ポーズ / PAUSE",
};

const std::string& ActionLabel(int action) {
  // The labels are converted to code page 932 once, on the first call, and kept for later calls.
  // The action is not range-checked here; callers pass values from 0 to ACTION_COUNT - 1.
  static const auto labels = [] {
    std::array<std::string, ACTION_COUNT> out;
    for (int i = 0; i < ACTION_COUNT; ++i) out[i] = Kit::Utf8ToCp932(kActionLabelsUtf8[i]);
    return out;
  }();
  return labels[action];
}

// code is an index into the 256-entry keyboard state that CaptureBindingInput compares. The table
// below ends with code -1, which stops the search in FormatBindingName.
struct KeyName {
  int code;
  const char* name;
};

// Display names of the keys, searched in order.
const KeyName kKeyNames[] = {
    {0x0E, "BACK"}, {0x0F, "TAB"}, {0x1C, "ENTER"}, {0x2A, "L SHIFT"}, {0x36, "R SHIFT"},
    {0x1D, "L CONTROL"}, {0x9D, "R CONTROL"}, {0x01, "ESCAPE"}, {0x39, "SPACE"}, {0xC9, "PAGE UP"},
    {0xD1, "PAGE DOWN"}, {0xCF, "END"}, {0xC7, "HOME"}, {0xCB, "LEFT"}, {0xC8, "UP"},
    {0xCD, "RIGHT"}, {0xD0, "DOWN"}, {0xD2, "INSERT"}, {0xD3, "DELETE"}, {0x0C, "-"},
    {0x7D, "\\"}, {0x90, "^"}, {0x34, "."}, {0x35, "/"}, {0x38, "L ALT"},
    {0xB8, "R ALT"}, {0x46, "SCROLL LOCK"}, {0x27, ";"}, {0x92, ":"}, {0x1A, "["},
    {0x1B, "]"}, {0x91, "@"}, {0x2B, "BACK SLASH"}, {0x33, ","}, {0x94, "KANJI"},
    {0x79, "CONVERT"}, {0x7B, "NO CONVERT"}, {0x70, "KANA"}, {0xDD, "APPS"}, {0x3A, "CAPS LOCK"},
    {0xB7, "PRINT SCREEN"}, {0xC5, "PAUSE BREAK"}, {0xDB, "L WIN"}, {0xDC, "R WIN"}, {0x45, "NUM LOCK"},
    {0x52, "NUMPAD 0"}, {0x4F, "NUMPAD 1"}, {0x50, "NUMPAD 2"}, {0x51, "NUMPAD 3"}, {0x4B, "NUMPAD 4"},
    {0x4C, "NUMPAD 5"}, {0x4D, "NUMPAD 6"}, {0x47, "NUMPAD 7"}, {0x48, "NUMPAD 8"}, {0x49, "NUMPAD 9"},
    {0x37, "NUMPAD *"}, {0x4E, "NUMPAD +"}, {0x4A, "NUMPAD -"}, {0x53, "NUMPAD ."}, {0xB5, "NUMPAD /"},
    {0x9C, "NUMPAD ENTER"}, {0x3B, "F1"}, {0x3C, "F2"}, {0x3D, "F3"}, {0x3E, "F4"},
    {0x3F, "F5"}, {0x40, "F6"}, {0x41, "F7"}, {0x42, "F8"}, {0x43, "F9"},
    {0x44, "F10"}, {0x57, "F11"}, {0x58, "F12"}, {0x1E, "A"}, {0x30, "B"},
    {0x2E, "C"}, {0x20, "D"}, {0x12, "E"}, {0x21, "F"}, {0x22, "G"},
    {0x23, "H"}, {0x17, "I"}, {0x24, "J"}, {0x25, "K"}, {0x26, "L"},
    {0x32, "M"}, {0x31, "N"}, {0x18, "O"}, {0x19, "P"}, {0x10, "Q"},
    {0x13, "R"}, {0x1F, "S"}, {0x14, "T"}, {0x16, "U"}, {0x2F, "V"},
    {0x11, "W"}, {0x2D, "X"}, {0x15, "Y"}, {0x2C, "Z"}, {0x0B, "0"},
    {0x02, "1"}, {0x03, "2"}, {0x04, "3"}, {0x05, "4"}, {0x06, "5"},
    {0x07, "6"}, {0x08, "7"}, {0x09, "8"}, {0x0A, "9"}, {-1, nullptr},
};

// The result is clamped so that padBaselines is never read past PAD_BASELINE_COUNT. A negative
// count reads no pads.
int PadsToRead() { return std::clamp(Kit::CountPads(), 0, PAD_BASELINE_COUNT); }

// CaptureBindingInput passes kind as BINDING_AXIS_X through BINDING_AXIS_RZ. The cases follow the
// order x, y, z, rx, ry, rz, and any kind past 4 reads rz.
int32_t AxisOf(const Kit::PadRawState& s, int kind) {
  switch (kind) {
    case 0:
      return s.x;
    case 1:
      return s.y;
    case 2:
      return s.z;
    case 3:
      return s.rx;
    case 4:
      return s.ry;
    default:
      return s.rz;
  }
}

// The result is true only when the writer returns 1. Every caller on this screen ignores it.
bool WriteBindings() { return WriteKeyConfigFile(SavedFilePath(KEY_CONFIG_FILE_NAME)) == 1; }

}  // namespace

// Compares the current pad and keyboard states with the baselines taken when the screen opened.
// Later sources overwrite earlier ones: within each pad the order is axes, then hats, then
// buttons, and the keyboard comes last. A changed key therefore wins over any pad input. The slot
// is always written back, and if nothing differed it keeps its old binding. The function returns 1
// when something differed and 0 otherwise.
int CaptureBindingInput(int action) {
  if (action < 0 || action >= ACTION_COUNT) return 0;
  Binding b = bindings[action];
  int found = 0;
  bool axisTaken = false;
  int64_t strongest = 0;
  // Pads are read only up to the count of both polled states and baselines.
  const int pads = std::min(PadsToRead(), POLLED_PAD_COUNT);
  for (int p = 0; p < pads; ++p) {
    const Kit::PadRawState& s = padStates[p];
    const Kit::PadRawState& base = padBaselines[p];
    for (int kind = BINDING_AXIS_X; kind <= BINDING_AXIS_RZ; ++kind) {
      const int32_t value = AxisOf(s, kind);
      // An axis counts only when it is non-zero and differs from its baseline. Across all pads the
      // largest magnitude wins. For example, x = -800 and ry = 1200 bind ry with direction +1.
      if (value == AxisOf(base, kind) || value == 0) continue;
      // The value is widened to 64 bits before llabs, so the most negative int32 value does not
      // overflow.
      const int64_t a = std::llabs(static_cast<int64_t>(value));
      // The first qualifying axis is always taken. Later axes replace it only if they are strictly
      // stronger, so a tie keeps the earlier axis.
      if (!axisTaken || a > strongest) {
        b = Binding{p, kind, value < 0 ? -1 : 1, 0};
        strongest = a;
        axisTaken = true;
        found = 1;
      }
    }
    for (int hat = 0; hat < 4; ++hat) {
      // A hat reading of -1 never binds. The binding stores the hat's index and its reading, and a
      // later changed hat overrides it.
      if (s.hat[hat] != -1 && s.hat[hat] != base.hat[hat]) {
        b = Binding{p, BINDING_HAT, hat, s.hat[hat]};
        found = 1;
      }
    }
    for (int button = 0; button < 32; ++button) {
      // A button binds only when it reads 0x80 now and did not at the baseline. A button that was
      // held when the screen opened cannot be bound during this visit.
      if (s.buttons[button] == 0x80 && base.buttons[button] != 0x80) {
        b = Binding{p, BINDING_BUTTON, button, 0};
        found = 1;
      }
    }
  }
  for (int k = 0; k < 256; ++k) {
    // Any difference counts, whether a press or a release. The highest changed key index wins, and
    // SubInfo1 keeps whatever value the binding had before.
    if (pollKeys[k] != keyBaseline[k]) {
      b.PadNo = -1;
      b.DirectInputType = BINDING_KEY;
      b.SubInfo0 = k;
      found = 1;
    }
  }
  bindings[action] = b;
  return found;
}

void FormatBindingName(int action, char* text, size_t textSize) {
  if (text == nullptr || textSize == 0) return;
  // An out-of-range action gives an empty string.
  if (action < 0 || action >= ACTION_COUNT) {
    CopyTextBounded(text, textSize, "");
    return;
  }
  const Binding& b = bindings[action];
  if (b.DirectInputType == BINDING_KEY) {
    // "Key UNKNOWN" stays for codes not in the table. For example, code 0x1E gives "Key A".
    CopyTextBounded(text, textSize, "Key UNKNOWN");
    for (const KeyName* k = kKeyNames; k->code != -1; ++k) {
      if (k->code == b.SubInfo0) {
        std::snprintf(text, textSize, "Key %s", k->name);
        break;
      }
    }
    return;
  }
  // Pad kinds are assumed to lie between the X-axis kind and the key kind.
  if (b.DirectInputType < BINDING_AXIS_X || b.DirectInputType > BINDING_KEY) {
    // Only a damaged file gives another kind.
    CopyTextBounded(text, textSize, "UNKNOWN");
    return;
  }
  char prefix[32];
  std::snprintf(prefix, sizeof(prefix), "Pad No.%d", b.PadNo);
  // Capture stores the axis direction in SubInfo0 as -1 or 1.
  const bool positive = b.SubInfo0 > 0;
  switch (b.DirectInputType) {
    case BINDING_AXIS_X:
      std::snprintf(text, textSize, "%s %s", prefix, positive ? "RIGHT" : "LEFT");
      break;
    case BINDING_AXIS_Y:
      std::snprintf(text, textSize, "%s %s", prefix, positive ? "DOWN" : "UP");
      break;
    case BINDING_AXIS_Z:
      std::snprintf(text, textSize, "%s %sZ", prefix, positive ? "+" : "-");
      break;
    case BINDING_AXIS_RX:
      std::snprintf(text, textSize, "%s %sRx", prefix, positive ? "+" : "-");
      break;
    case BINDING_AXIS_RY:
      std::snprintf(text, textSize, "%s %sRy", prefix, positive ? "+" : "-");
      break;
    case BINDING_AXIS_RZ:
      std::snprintf(text, textSize, "%s %sRz", prefix, positive ? "+" : "-");
      break;
    case BINDING_HAT:
      // The degree sign is the code page 932 character 0x818B.
      std::snprintf(text, textSize, "%s POV %d Angle %d\x81\x8B", prefix, b.SubInfo0, b.SubInfo1 / 100);
      break;
    // This case covers buttons and any other in-range kind that has no case above.
    default:
      std::snprintf(text, textSize, "%s BUTTON %d", prefix, b.SubInfo0);
      break;
  }
}

void DrawKeyConfigPage(int cursor, int mode) {
  GameKit::DrawTextLine(96, 36, "KEY CONFIG", colourWhite);
  for (int i = 0; i < ACTION_COUNT; ++i) {
    const uint32_t colour = i == cursor ? Kit::MakePackedColor(255, 0, 0) : Kit::MakePackedColor(255, 255, 255);
    GameKit::DrawTextLine(100, 100 + 30 * i, ActionLabel(i).c_str(), colour);
    char name[256];
    FormatBindingName(i, name, sizeof(name));
    GameKit::DrawTextLine(480, 100 + 30 * i, name, colour);
  }
  GameKit::DrawTextLine(100, 550, "BACK TO OPTION MENU", colourWhite);
  // Mode 1 is the capture state, and it moves the marker to x 470, beside the binding column at
  // 480. Otherwise the marker sits at x 90, beside the labels at 100.
  const int x = mode == 1 ? 470 : 90;
  GameKit::DrawScreenTriangle(x, 100 + 30 * cursor, x, 115 + 30 * cursor, x + 7, 108 + 30 * cursor, colourWhite, 1);
}

int RunKeyConfigScreen() {
  frameCounter = 0;
  int cursor = 0;
  int m = 0, c = 0;
  Kit::SetDefaultFontSize(18);
  // The pause comes before the entry read. If Z, X or pad button 0 or 1 is still held after it,
  // the screen saves and leaves at once.
  Kit::WaitMilliseconds(500);

  Kit::ReadKeyboardState(keyState);
  const MenuInput atEntry = ReadMenuInput();
  if (atEntry.Confirm() || atEntry.Cancel()) {
    WriteBindings();
    return 0;
  }
  const int pads = PadsToRead();
  // The baselines are taken once per visit, and every capture compares against them. Pad numbers
  // start at 1 for ReadPadRawState but at 0 for the arrays.
  for (int i = 0; i < pads; ++i) Kit::ReadPadRawState(i + 1, padBaselines[i]);
  Kit::ReadKeyboardState(keyBaseline);

  for (;;) {
    int start = 0;
    if (!BeginFrame(start)) {
      WriteBindings();
      return 0;
    }
    DrawStripeBackground();
    const MenuInput in = ReadMenuInput();

    // The cursor moves only after more than 8 frames have counted in m.
    if (m > 8) {
      StepOnHeldDirection(in.Up(), -1, in.Down(), +1, cursor, m);
    }
    if (cursor > kBackRow) cursor = 0;
    if (cursor < 0) cursor = kBackRow;

    bool waitForFrame = true;
    // Confirm and Cancel are ignored until c passes 15. Cancel only moves the cursor to the back
    // row and restarts c.
    if (c > 15) {
      if (in.Cancel()) {
        cursor = kBackRow;
        soundRequest = 6;
        c = 0;
      }
      if (in.Confirm()) {
        if (cursor == kBackRow) {
          WriteBindings();
          PlaySoundNow(4);
          return 0;
        }
        // Capture: frames until an input differs from the baselines.
        PlaySoundNow(4);
        Kit::WaitMilliseconds(350);
        for (;;) {
          // A window closing during capture returns SCENE_QUIT without writing the bindings.
          if (!BeginFrame(start)) return SCENE_QUIT;
          DrawStripeBackground();
          PollActionInput();
          // A captured input resets both counters, so the cursor cannot move and confirm cannot
          // fire again for a while. The outer loop then finishes this frame without the frame
          // wait.
          if (CaptureBindingInput(cursor) == 1) {
            PlaySoundNow(4);
            m = 0;
            c = 0;
            waitForFrame = false;
            break;
          }
          DrawKeyConfigPage(cursor, 1);
          Kit::PresentFrame();
          frameCounter += 1;
          if (EscHeld()) return SCENE_QUIT;
          WaitFrameEnd(start);
        }
      }
    }

    DrawKeyConfigPage(cursor, 0);
    PlayRequestedSound();
    Kit::PresentFrame();
    frameCounter += 1;
    m += 1;
    c += 1;
    // Esc returns SCENE_QUIT without writing the bindings. Only the back row, a window closing
    // outside capture, and the entry check write them.
    if (EscHeld()) return SCENE_QUIT;
    if (waitForFrame) WaitFrameEnd(start);
  }
}
