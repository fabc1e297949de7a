// The talk window of the prologue, the stages' talks and the tutorial.
#pragma once

// Moves the talk on a line for Z (or the first pad's button 0) once the line has shown for
// 15 frames, or at once while Q is held; requests the talk sound.
void AdvanceTalkLine();
// The two portraits easing to their places and the text box with the current line.
void DrawTalkWindow();
