#include "services/key_bindings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/input.h"
#include "platform/services.h"
#include "services/saved_files.h"
#include "state/input_state.h"
#include "state/player_state.h"
#include "state/shared_state.h"

const Binding DEFAULT_BINDINGS[ACTION_COUNT] = {
    {0, BINDING_AXIS_X, -1, 0},  {0, BINDING_AXIS_X, 1, 0},   {0, BINDING_AXIS_Y, -1, 0},
    {0, BINDING_AXIS_Y, 1, 0},   {0, BINDING_AXIS_RX, -1, 0}, {0, BINDING_AXIS_RX, 1, 0},
    {0, BINDING_AXIS_RY, -1, 0}, {0, BINDING_AXIS_RY, 1, 0},  {0, BINDING_BUTTON, 1, 0},
    {0, BINDING_BUTTON, 5, 0},   {0, BINDING_BUTTON, 0, 0},   {0, BINDING_BUTTON, 4, 0},
    {0, BINDING_BUTTON, 3, 0},   {0, BINDING_BUTTON, 2, 0},   {0, BINDING_BUTTON, 7, 0},
};

namespace {

constexpr size_t kMaxKeyConfigBytes = 64 * 1024;

int32_t AxisOf(const Kit::PadRawState& p, int kind) {
  switch (kind) {
    case BINDING_AXIS_X: return p.x;
    case BINDING_AXIS_Y: return p.y;
    case BINDING_AXIS_Z: return p.z;
    case BINDING_AXIS_RX: return p.rx;
    case BINDING_AXIS_RY: return p.ry;
    default: return p.rz;
  }
}

// Matches the literal word at p (after any white space); advances p.
bool MatchWord(const char*& p, const char* word) {
  while (*p == ' ' || *p == '\t') ++p;
  size_t n = std::strlen(word);
  if (std::strncmp(p, word, n) != 0) return false;
  p += n;
  return true;
}

bool ParseInt32(const char*& p, int32_t& out) {
  while (*p == ' ' || *p == '\t') ++p;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(p, &end, 10);
  if (end == p || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int32_t>(v);
  p = end;
  return true;
}

bool ParseBindingLine(const std::string& line, Binding& b) {
  const char* p = line.c_str();
  Binding r{};
  if (!MatchWord(p, "PadNo") || !MatchWord(p, "=") || !ParseInt32(p, r.PadNo)) return false;
  if (!MatchWord(p, "DirectInputType") || !MatchWord(p, "=") || !ParseInt32(p, r.DirectInputType)) return false;
  if (!MatchWord(p, "SubInfo0") || !MatchWord(p, "=") || !ParseInt32(p, r.SubInfo0)) return false;
  if (!MatchWord(p, "SubInfo1") || !MatchWord(p, "=") || !ParseInt32(p, r.SubInfo1)) return false;
  b = r;
  return true;
}

}  // namespace

bool IsBindingUsable(const Binding& b) {
  const int kind = b.DirectInputType;
  if (kind == BINDING_KEY) return b.PadNo >= -1 && b.PadNo <= 15 && b.SubInfo0 >= 0 && b.SubInfo0 <= 255;
  if (kind < BINDING_AXIS_X || kind > BINDING_BUTTON) return false;
  if (b.PadNo < 0 || b.PadNo > 15) return false;
  if (kind == BINDING_HAT) return b.SubInfo0 >= 0 && b.SubInfo0 <= 3;
  if (kind == BINDING_BUTTON) return b.SubInfo0 >= 0 && b.SubInfo0 <= 31;
  return true;  // an axis: SubInfo0 is a direction, never an index
}

void PollActionInput() {
  int n = Kit::CountPads();
  if (n > POLLED_PAD_COUNT) n = POLLED_PAD_COUNT;
  for (int i = 0; i < n; ++i) Kit::ReadPadRawState(i + 1, padStates[i]);
  Kit::ReadKeyboardState(pollKeys);

  int32_t held = 0;
  for (int i = 0; i < ACTION_COUNT; ++i) {
    const Binding& b = bindings[i];
    int v = 0;
    if (IsBindingUsable(b)) {
      const int kind = b.DirectInputType;
      if (kind <= BINDING_AXIS_RZ) {
        const int32_t a = AxisOf(padStates[b.PadNo], kind);
        if (b.SubInfo0 == -1 && a < 0) v = -a;
        if (b.SubInfo0 == 1 && a > 0) v = a;
      } else if (kind == BINDING_HAT) {
        if (padStates[b.PadNo].hat[b.SubInfo0] == b.SubInfo1) v = 1000;
      } else if (kind == BINDING_BUTTON) {
        if (padStates[b.PadNo].buttons[b.SubInfo0] == 0x80) v = 1000;
      } else if (kind == BINDING_KEY) {
        if (pollKeys[b.SubInfo0] != 0) v = 1000;
      }
    }
    if (v > 0) held |= 1 << i;
  }
  heldActionBits = held;
}

void PollActionsStep() {
  actionBits = 0;
  if (playerState < PLAYER_DOWN && frameCounter > 180) {
    PollActionInput();
    actionBits = heldActionBits;
  }
}

void ReadKeyConfigFile(const std::string& path) {
  std::vector<char> text(kMaxKeyConfigBytes);
  size_t got = 0;
  if (!ReadSavedFile(path, text.data(), text.size(), got)) {
    std::memcpy(bindings, DEFAULT_BINDINGS, sizeof(bindings));
    return;
  }
  std::string all(text.data(), got);
  size_t pos = 0;
  int index = 0;
  while (index < ACTION_COUNT && pos < all.size()) {
    size_t end = all.find('\n', pos);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(pos, end - pos);
    pos = end + 1;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;  // blank lines
    Binding b{};
    if (!ParseBindingLine(line, b)) {
      Kit::LogLine("KeyConfig.ini: line for action %d unreadable; binding kept", index);
    } else if (!IsBindingUsable(b)) {
      Kit::LogLine("KeyConfig.ini: line for action %d out of range; binding kept", index);
    } else {
      bindings[index] = b;
    }
    ++index;
  }
}

std::string FormatKeyConfigText() {
  std::string out;
  char line[160];
  for (const Binding& b : bindings) {
    std::snprintf(line, sizeof(line), "PadNo = %d  DirectInputType = %d  SubInfo0 = %d  SubInfo1 = %d \r\n", b.PadNo,
                  b.DirectInputType, b.SubInfo0, b.SubInfo1);
    out += line;
  }
  return out;
}

int WriteKeyConfigFile(const std::string& path) {
  std::string text = FormatKeyConfigText();
  std::string why;
  if (WriteSavedFile(path, text.data(), text.size(), &why)) return 1;
  ReportWriteFailure(path, why, "キーコンフィグデータの書き出しに失敗しました。");
  return 0;
}
