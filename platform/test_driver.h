// Test driver: runs the game's real frame loops with a virtual clock and scripted input,
// and reads back the presented picture. Tests enable it before InitializeKit.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/kit_types.h"

namespace Kit::TestDriver {

// Virtual clock and scripted input on. The clock starts at 0 and only moves when the game
// reads it (1 ms per read, so busy waits end quickly) or waits.
void Enable();
void Disable();
bool IsEnabled();

// Virtual milliseconds since Enable.
int64_t Now();
void AdvanceClock(int ms);
// Virtual milliseconds the game has spent in WaitMilliseconds (asleep) since Enable.
int64_t WaitedMilliseconds();

// Scripted keyboard (DirectInput scan codes) and pads (1-based pad numbers). These act on
// the devices themselves, as a player's hands do: the game sees a change when the kit next
// looks at its devices, which every key or pad read does. A key or pad button pressed and
// let go again before the kit looks is a tap, which the kit's reads report as such. Key changes reach the game as SDL
// key events through SDL's event queue, so only keys a keyboard can send (codes with an SDL
// scan code) can be scripted.
void SetKey(int scanCode, bool held);
void ReleaseAllKeys();
void SetPadCount(int count);
void SetPadState(int padNumber, const PadRawState& state);
PadRawState NeutralPadState();
// The same changes at a later moment of the virtual clock (a key let go 120 ms after it
// was pressed, say), whatever the game is doing then: drawing, waiting or loading.
void SetKeyAt(int64_t atMs, int scanCode, bool held);
void SetPadStateAt(int64_t atMs, int padNumber, const PadRawState& state);
// Held now, let go holdMs later: a person's tap.
void TapKey(int scanCode, int holdMs);
// Makes ReadKeyboardState fail (returns -1) while set.
void SetKeyboardFailure(bool failing);

// Called at the head of every PumpMessages with the number of pumps before it (0 first).
// Scripts set keys, pads and close requests here for the frame that is starting.
using FrameCallback = std::function<void(int64_t pumpIndex)>;
void SetFrameCallback(FrameCallback callback);
int64_t PumpCount();
int64_t PresentCount();

// The window counts as closing from the next PumpMessages on.
void RequestWindowClose();

// Drawing off: draw calls, filters, clears, copies and presents still run their checks and
// bookkeeping but send nothing to the GL, so long scripted walks (thousands of frames) do not
// spend their time rasterising pictures nobody reads. Off by default.
void SetDrawingSuppressed(bool suppressed);
bool DrawingSuppressed();

// The 1280x720 picture last presented, RGBA8, top row first.
bool ReadPresentedPicture(std::vector<uint8_t>& rgba, int& width, int& height);
// One pixel of that picture as 0xAARRGGBB.
uint32_t PresentedPixel(int x, int y);

// The window's own picture as PresentFrame last left it (the 1280x720 picture scaled into
// the window's drawable), RGBA8, top row first. Kept only while capture is on (off by
// default and at Enable).
void SetWindowCapture(bool on);
bool ReadWindowPicture(std::vector<uint8_t>& rgba, int& width, int& height);

}  // namespace Kit::TestDriver
