/*
 * Scripted input and a virtual clock for tests, kept in one process-wide DriverState. Keyboard and
 * pad changes go into that state at once, or into a time-sorted schedule that ApplyDueInput
 * replays once the clock reaches each moment. Presses are also remembered as edges, so a press and
 * release made before the kit looks still counts. OnPump and OnPresent count frames and run the
 * frame callback, but only while enabled. The readback helpers return the presented or captured
 * window picture with its top row first.
 */
#include "platform/test_driver.h"

#include <algorithm>
#include <cstring>

#include "platform/gl_screen.h"
#include "platform/test_driver_state.h"

namespace Kit::TestDriver {

// A function-local static: one state for the whole process, built on the first call, so every
// accessor and the kit's own code share it.
DriverState& State() {
  static DriverState state;
  return state;
}

void Enable() {
  DriverState& s = State();
  // Assigning a fresh DriverState clears the clock, counters, schedule, callback and capture
  // before the flag is set.
  s = DriverState{};
  s.enabled = true;
  // Neutral pads have their hats at -1 rather than 0, so the value-initialised arrays are
  // overwritten.
  for (auto& pad : s.pads) pad = NeutralPadState();
  for (auto& pad : s.padsSeen) pad = NeutralPadState();
}

void Disable() { State() = DriverState{}; }
bool IsEnabled() { return State().enabled; }
int64_t Now() { return State().nowMs; }
void AdvanceClock(int ms) { State().nowMs += ms; }
int64_t WaitedMilliseconds() { return State().waitedMs; }

void SetKey(int scanCode, bool held) {
  // Scan codes outside 0..255 are ignored, because they index the 256-entry key arrays.
  if (scanCode < 0 || scanCode >= 256) return;
  DriverState& s = State();
  // Only a change from up to held marks a press. The mark outlives a release, so a press and
  // release made before the kit looks are still seen as a tap.
  if (held && !s.keys[scanCode]) s.pressedUndelivered[scanCode] = 1;
  s.keys[scanCode] = held ? 1 : 0;
}
// Clears only the held keys; presses not yet sent to the kit stay marked.
void ReleaseAllKeys() { std::memset(State().keys, 0, sizeof(State().keys)); }

void SetDisplayArea(int width, int height) {
  State().displayWidth = std::max(width, 0);
  State().displayHeight = std::max(height, 0);
}

// Clamped to 0..16, the size of the pad arrays; 20 becomes 16 and -3 becomes 0.
void SetPadCount(int count) { State().padCount = count < 0 ? 0 : (count > 16 ? 16 : count); }

void SetPadState(int padNumber, const PadRawState& state) {
  if (padNumber < 1 || padNumber > 16) return;
  DriverState& s = State();
  PadRawState& pad = s.pads[padNumber - 1];
  for (int i = 0; i < 32; ++i) {
    // Bit 0x80 of a button byte means pressed. Each button that goes from up to down sets bit i of
    // the unseen mask, so pressing button 3 sets 0x8.
    if ((state.buttons[i] & 0x80) && !(pad.buttons[i] & 0x80)) s.padPressesUnseen[padNumber - 1] |= 1u << i;
  }
  pad = state;
}

namespace {
void Schedule(const ScheduledInput& change) {
  auto& list = State().scheduled;
  // After every change of the same moment, so that changes keep the order they were made in.
  auto at = std::upper_bound(list.begin(), list.end(), change.atMs,
                             [](int64_t ms, const ScheduledInput& c) { return ms < c.atMs; });
  // Inserted in place, so the list stays sorted by moment and ApplyDueInput can stop at the first
  // change still in the future.
  list.insert(at, change);
}
}  // namespace

void SetKeyAt(int64_t atMs, int scanCode, bool held) {
  ScheduledInput change;
  change.atMs = atMs;
  change.scanCode = scanCode;
  change.held = held;
  Schedule(change);
}

void SetPadStateAt(int64_t atMs, int padNumber, const PadRawState& state) {
  // Bad pad numbers are dropped now rather than at replay. Key changes are checked only when
  // SetKey runs.
  if (padNumber < 1 || padNumber > 16) return;
  ScheduledInput change;
  change.atMs = atMs;
  change.padNumber = padNumber;
  change.pad = state;
  Schedule(change);
}

void TapKey(int scanCode, int holdMs) {
  SetKey(scanCode, true);
  // The release is relative to the virtual clock: at 1000 ms with holdMs 120, it is scheduled for
  // 1120 ms.
  SetKeyAt(State().nowMs + holdMs, scanCode, false);
}

void ApplyDueInput() {
  DriverState& s = State();
  size_t due = 0;
  // Changes due at or before nowMs are applied from the front in list order, so two changes at the
  // same moment keep the order they were made in.
  while (due < s.scheduled.size() && s.scheduled[due].atMs <= s.nowMs) {
    const ScheduledInput& c = s.scheduled[due++];
    if (c.padNumber == 0) {
      SetKey(c.scanCode, c.held);
    } else {
      SetPadState(c.padNumber, c.pad);
    }
  }
  // The applied changes are erased in one step after the loop. The loop keeps a reference into the
  // vector and never touches it while running.
  s.scheduled.erase(s.scheduled.begin(), s.scheduled.begin() + static_cast<std::ptrdiff_t>(due));
}

void ForgetDeliveredInput() {
  std::memset(State().deliveredKeys, 0, sizeof(State().deliveredKeys));
  std::memset(State().pressedUndelivered, 0, sizeof(State().pressedUndelivered));
}

PadRawState NeutralPadState() {
  PadRawState p{};
  for (auto& h : p.hat) h = -1;
  return p;
}

void SetDrawingSuppressed(bool suppressed) { State().drawingSuppressed = suppressed; }
bool DrawingSuppressed() { return State().drawingSuppressed; }

void SetKeyboardFailure(bool failing) { State().keyboardFailing = failing; }
void SetFrameCallback(FrameCallback callback) { State().callback = std::move(callback); }
int64_t PumpCount() { return State().pumps; }
int64_t PresentCount() { return State().presents; }
void RequestWindowClose() { State().closeRequested = true; }

void OnPump() {
  DriverState& s = State();
  if (!s.enabled) return;
  // The pump is counted before the callback runs, and the callback receives the count from before
  // the increment, so the first frame sees 0.
  int64_t index = s.pumps++;
  if (s.callback) s.callback(index);
}

void OnPresent() {
  DriverState& s = State();
  if (!s.enabled) return;
  ++s.presents;
}

bool ReadPresentedPicture(std::vector<uint8_t>& rgba, int& width, int& height) {
  width = ScreenWidth();
  height = ScreenHeight();
  return ReadScreenTarget(rgba);
}

uint32_t PresentedPixel(int x, int y) {
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  // A failed read or a point outside the picture returns 0.
  if (!ReadPresentedPicture(rgba, w, h) || x < 0 || y < 0 || x >= w || y >= h) return 0;
  const uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
  // Repacks the RGBA bytes as 0xAARRGGBB: bytes 10, 20, 30, 255 become 0xFF0A141E.
  return (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

void SetWindowCapture(bool on) {
  DriverState& s = State();
  s.windowCapture = on;
  // Turning capture off drops the stored picture, so ReadWindowPicture returns false until a new
  // one is captured.
  if (!on) s.windowPicture.clear();
}

bool ReadWindowPicture(std::vector<uint8_t>& rgba, int& width, int& height) {
  const DriverState& s = State();
  width = s.windowWidth;
  height = s.windowHeight;
  if (s.windowPicture.empty()) return false;
  // GL rows run bottom-up.
  const size_t row = static_cast<size_t>(width) * 4;
  rgba.resize(s.windowPicture.size());
  for (int y = 0; y < height; ++y) {
    // Output row y is taken from stored row height-1-y. With a height of 720, the top output row
    // comes from stored row 719.
    std::copy_n(&s.windowPicture[(height - 1 - y) * row], row, &rgba[y * row]);
  }
  return true;
}

}  // namespace Kit::TestDriver
