#include "services/frame_loop.h"

#include <cmath>

#include "platform/drawing.h"
#include "platform/input.h"
#include "platform/system.h"
#include "services/kit_adapter.h"
#include "state/shared_state.h"

bool BeginFrame(int& startMs) {
  if (Kit::PumpMessages() != 0) return false;
  if (Kit::ReadKeyboardState(keyState) != 0) return false;
  startMs = Kit::GetMillisecondClock();
  Kit::ClearRenderTarget();
  return true;
}

void WaitFrameEnd(int startMs) { WaitUntilElapsed(startMs, FRAME_MILLISECONDS); }

void WaitUntilElapsed(int startMs, int ms) {
  // A sleep may end late by a fraction of a millisecond, more on a busy machine: it stops
  // this far short of the moment, and the clock is read in a loop from there.
  constexpr int kSpinMilliseconds = 2;
  for (;;) {
    const int left = ms - (Kit::GetMillisecondClock() - startMs);
    if (left <= 0) return;
    if (left > kSpinMilliseconds) Kit::WaitMilliseconds(left - kSpinMilliseconds);
  }
}

bool EscHeld() { return keyState[KEY_ESCAPE] == 1; }

bool ConfirmOrCancelHeld() {
  if (keyState[KEY_Z] == 1 || keyState[KEY_X] == 1) return true;
  return (Kit::ReadPadBits(1) & (PAD_BUTTON_0 | PAD_BUTTON_1)) != 0;
}

bool ConfirmHeld() {
  if (keyState[KEY_Z] == 1) return true;
  return (Kit::ReadPadBits(1) & PAD_BUTTON_0) != 0;
}

void DrawLoadingText(int k, const char* text) {
  // Only the product is single precision; the sine is taken of it widened, in double.
  const float phase = static_cast<float>(k) * 0.05f;
  ShellKit::SetBlendMode(1, static_cast<int>(std::sin(static_cast<double>(phase)) * 128.0 + 128.0));
  ShellKit::DrawTextLine(1120, 688, Kit::MakePackedColor(255, 255, 255), text);
}
