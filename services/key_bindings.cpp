#include "services/key_bindings.h"

#include <cstdint>
#include <cstdio>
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

// What is read of "KeyConfig.ini" at most. Fifteen lines take about a kilobyte; the rest
// is room for white space between them.
constexpr size_t kMaxKeyConfigBytes = 1024 * 1024;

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

// The file is read as a stream of fields, as a formatted read takes it: any run of white
// space (blanks, tabs, CR, LF, whatever the line ends) stands between two fields.
struct FieldReader {
  const char* p;
  const char* end;

  static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
  void SkipSpace() {
    while (p < end && IsSpace(*p)) ++p;
  }
  bool AtEnd() {
    SkipSpace();
    return p == end;
  }
  // The literal word next (after any white space); advances past it.
  bool MatchWord(const char* word) {
    SkipSpace();
    const size_t n = std::strlen(word);
    if (static_cast<size_t>(end - p) < n || std::memcmp(p, word, n) != 0) return false;
    p += n;
    return true;
  }
  // A decimal number within int32 next (after any white space), with an optional sign.
  bool ParseInt32(int32_t& out) {
    SkipSpace();
    const char* q = p;
    const bool negative = q < end && *q == '-';
    if (q < end && (*q == '-' || *q == '+')) ++q;
    if (q == end || *q < '0' || *q > '9') return false;
    int64_t v = 0;
    for (; q < end && *q >= '0' && *q <= '9'; ++q) {
      v = v * 10 + (*q - '0');
      if (v > static_cast<int64_t>(INT32_MAX) + 1) return false;
    }
    if (negative) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int32_t>(v);
    p = q;
    return true;
  }
  // One binding: "PadNo = a DirectInputType = b SubInfo0 = c SubInfo1 = d". On failure
  // the reader stands where the text stopped making sense.
  bool ParseBinding(Binding& b) {
    Binding r{};
    if (!MatchWord("PadNo") || !MatchWord("=") || !ParseInt32(r.PadNo)) return false;
    if (!MatchWord("DirectInputType") || !MatchWord("=") || !ParseInt32(r.DirectInputType)) return false;
    if (!MatchWord("SubInfo0") || !MatchWord("=") || !ParseInt32(r.SubInfo0)) return false;
    if (!MatchWord("SubInfo1") || !MatchWord("=") || !ParseInt32(r.SubInfo1)) return false;
    b = r;
    return true;
  }
  // Where the line holding `from` ends: its CR or LF, or the end of the text.
  const char* LineEnd(const char* from) const {
    while (from < end && *from != '\r' && *from != '\n') ++from;
    return from;
  }
  // The first binding ("PadNo" and its "=") from `from` to the end of its line, or null. The
  // word alone, as in a note, starts none.
  const char* BindingOnLine(const char* from) const {
    static const char kStart[] = "PadNo";
    const size_t n = sizeof(kStart) - 1;
    for (const char* stop = LineEnd(from); static_cast<size_t>(stop - from) >= n; ++from) {
      if (std::memcmp(from, kStart, n) != 0) continue;
      const char* q = from + n;
      while (q < stop && (*q == ' ' || *q == '\t')) ++q;
      if (q < stop && *q == '=') return from;
    }
    return nullptr;
  }
  // Where the text after `from` on its line ends: at the next binding there, or the line end.
  const char* RestOfLine(const char* from) const {
    const char* next = BindingOnLine(from);
    return next ? next : LineEnd(from);
  }
  // Whether the text at `from` is a binding's later field, as on a line of its own.
  bool AtLaterField(const char* from) const {
    for (const char* word : {"DirectInputType", "SubInfo0", "SubInfo1"}) {
      const size_t n = std::strlen(word);
      if (static_cast<size_t>(end - from) >= n && std::memcmp(from, word, n) == 0) return true;
    }
    return false;
  }
  // Whether the line at `from` takes no slot: past blanks and byte-order marks it is empty,
  // or it opens with ';', '#' or '[' (a note, or a section head as INI editors write them).
  // Only for a line that holds no binding: a commented-out binding is still read.
  bool AtNoteLine(const char* from) const {
    static const char kMark[] = "\xEF\xBB\xBF";
    const size_t n = sizeof(kMark) - 1;
    const char* stop = LineEnd(from);
    while (from < stop) {
      if (*from == ' ' || *from == '\t') {
        ++from;
      } else if (static_cast<size_t>(stop - from) >= n && std::memcmp(from, kMark, n) == 0) {
        from += n;
      } else {
        break;
      }
    }
    return from == stop || *from == ';' || *from == '#' || *from == '[';
  }
  static bool IsBlank(const char* from, const char* to) {
    for (; from < to; ++from) {
      if (!IsSpace(*from)) return false;
    }
    return true;
  }
};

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
  // One byte more than is read, to tell a file longer than that.
  std::vector<char> text(kMaxKeyConfigBytes + 1);
  size_t got = 0;
  if (!ReadSavedFile(path, text.data(), text.size(), got)) {
    std::memcpy(bindings, DEFAULT_BINDINGS, sizeof(bindings));
    return;
  }
  if (got > kMaxKeyConfigBytes) {
    Kit::LogLine("KeyConfig.ini: longer than %zu bytes; only the first %zu are read", kMaxKeyConfigBytes,
                 kMaxKeyConfigBytes);
    got = kMaxKeyConfigBytes;
  }
  // Each binding is read into its own action's slot, whatever stands around it. Text before
  // a binding on its line (a byte-order mark, a stray byte) or after it (a note) is passed
  // over and takes no slot, as is a line that holds only a note or a byte-order mark. Any
  // other line that holds no binding, or a binding that does not read, takes the slot of the
  // line it stands in for, which keeps its binding; the lines of a damaged binding whose
  // fields stand on lines of their own count once.
  FieldReader in{text.data(), text.data() + got};
  bool lastDamaged = false;
  for (int index = 0; index < ACTION_COUNT && !in.AtEnd();) {
    const char* start = in.p;
    const char* binding = in.BindingOnLine(start);
    if (!binding && in.AtNoteLine(start)) {
      in.p = in.LineEnd(start);
      continue;
    }
    if (!binding && lastDamaged && in.AtLaterField(start)) {
      in.p = in.LineEnd(start);
      continue;
    }
    if (binding && binding != start) {
      Kit::LogLine("KeyConfig.ini: text before the binding for action %d passed over", index);
      in.p = binding;
    }
    Binding b{};
    if (!in.ParseBinding(b)) {
      Kit::LogLine("KeyConfig.ini: binding for action %d unreadable; binding kept", index);
      in.p = in.RestOfLine(in.p);
      lastDamaged = true;
    } else {
      if (!IsBindingUsable(b)) {
        Kit::LogLine("KeyConfig.ini: binding for action %d out of range; binding kept", index);
      } else {
        bindings[index] = b;
      }
      const char* rest = in.RestOfLine(in.p);
      if (!FieldReader::IsBlank(in.p, rest)) {
        Kit::LogLine("KeyConfig.ini: text after the binding for action %d passed over", index);
      }
      in.p = rest;
      lastDamaged = false;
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
