// The frame idiom every screen repeats: messages, keys, start time, clear ... present,
// frame counter, Esc, then a wait until 17 ms have passed since the start.
#pragma once

constexpr int FRAME_MILLISECONDS = 17;

// Steps 1 to 4: false when the window is closing or the keyboard cannot be read (the
// screen then ends with its own result); otherwise notes the start time and clears.
bool BeginFrame(int& startMs);
// Step 9: waits until FRAME_MILLISECONDS have passed since startMs.
void WaitFrameEnd(int startMs);
// Returns on the first clock reading at least ms past startMs. Sleeps through most of the
// time and reads the clock in a loop only for the last stretch, so the moment is kept to
// the millisecond without spending a core on it.
void WaitUntilElapsed(int startMs, int ms);

// keyState entry 0x01 is 1.
bool EscHeld();
// Z or X held, or the first pad's button 0 or 1.
bool ConfirmOrCancelHeld();
// Z held or the first pad's button 0.
bool ConfirmHeld();

// The loading screens' pulsing text at (1120, 688) in white, on loading frame k: alpha
// blending at (int)(sin(k * 0.05) * 128 + 128), the product in single precision.
void DrawLoadingText(int k, const char* text);
