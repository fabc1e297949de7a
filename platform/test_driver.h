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

// A pretend display with this much room for the window (its usable area less the window's
// frame), to which the window scale is fitted as to a real one. 0 x 0, the default: the
// video driver's display, and none under the offscreen driver, whose screen is made up.
void SetDisplayArea(int width, int height);

// The window counts as closing from the next PumpMessages on.
void RequestWindowClose();

// Drawing off: draw calls, filters, clears, copies and presents still run their checks and
// bookkeeping but send nothing to the GL, so long scripted walks (thousands of frames) do not
// spend their time rasterising pictures nobody reads. Off by default.
void SetDrawingSuppressed(bool suppressed);
bool DrawingSuppressed();

// Where the renderer's work goes, per kind of draw (benchmarks). While on, every GL draw,
// filter pass, clear and present is waited for on its own and counted: the fragments that
// reach the picture (samples passed), the fragment shader runs where the GL counts them,
// and the wall time from the draw's start to its end. That serialises the renderer, so a
// profiled frame is slower than a plain one; off (the default) it costs one test per draw.
enum DrawKind : int {
  DRAW_KIND_SCENERY = 0,   // model meshes 1900 units across or more
  DRAW_KIND_MODELS = 1,    // the other model meshes
  DRAW_KIND_EFFECTS = 2,   // 3D primitives: effect planes, billboards, spheres, triangles
  DRAW_KIND_PICTURES = 3,  // 2D pictures, shapes and the HUD
  DRAW_KIND_TEXT = 4,      // 2D text
  DRAW_KIND_FILTERS = 5,   // image filters and screen copies into images
  DRAW_KIND_CLEAR = 6,     // clears of the screen and of render targets
  DRAW_KIND_PRESENT = 7,   // the copy of the 1280x720 picture to the window
  DRAW_KIND_COUNT = 8,
};
struct DrawKindFigures {
  int64_t draws = 0;
  int64_t samples = 0;      // fragments that passed the depth test and were not discarded
  int64_t invocations = 0;  // fragment shader runs (-1 where the GL cannot count them)
  double ms = 0;
};
const char* DrawKindName(int kind);
void SetDrawProfiling(bool on);
bool DrawProfiling();
// The figures summed since the last reset, one per DrawKind.
void ReadDrawProfile(DrawKindFigures out[DRAW_KIND_COUNT]);
void ResetDrawProfile();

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
