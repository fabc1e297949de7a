// The frame idiom every screen repeats: messages, keys, start time, clear ... present,
// frame counter, Esc, then a busy wait until 17 ms have passed since the start.
#pragma once

constexpr int FRAME_MILLISECONDS = 17;

// Steps 1 to 4: false when the window is closing or the keyboard cannot be read (the
// screen then ends with its own result); otherwise notes the start time and clears.
bool BeginFrame(int& startMs);
// Step 9: busy-waits until FRAME_MILLISECONDS have passed since startMs.
void WaitFrameEnd(int startMs);

// keyState entry 0x01 is 1.
bool EscHeld();
// Z or X held, or the first pad's button 0 or 1.
bool ConfirmOrCancelHeld();
// Z held or the first pad's button 0.
bool ConfirmHeld();
