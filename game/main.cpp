// Program entry: the kit settings of the start-up, then the game.
#include "platform/drawing.h"
#include "platform/input.h"
#include "platform/system.h"
#include "platform/text.h"
#include "state/shared_state.h"

int main() {
  Kit::SetScreenMode(1280, 720, 32, 60);
  Kit::AllowWindowResize(1, 1);
  Kit::ChangeWindowMode(1);
  Kit::SetWindowTitle("Tembrovale_trial");
  Kit::SetRunInBackground(1);
  if (Kit::InitializeKit() == -1) return 255;
  Kit::SelectRenderTarget(-2);
  while (Kit::PumpMessages() == 0) {
    if (Kit::ReadKeyboardState(keyState) != 0) break;
    int t0 = Kit::GetMillisecondClock();
    Kit::ClearRenderTarget();
    Kit::PresentFrame();
    ++frameCounter;
    if (keyState[KEY_ESCAPE] == 1) break;
    while (Kit::GetMillisecondClock() - t0 < 17) {
    }
  }
  Kit::ShutdownKit();
  return 0;
}
