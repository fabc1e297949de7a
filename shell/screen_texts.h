// The game's own texts of the prologue, the trophy room and the music room, in code page
// 932 (converted once from the UTF-8 source on first use).
#pragma once

constexpr int PROLOGUE_LINE_COUNT = 20;  // lines 0..19; line 20 ends the script

// The text of prologue line 0..19 ("" outside).
const char* PrologueLineText(int line);
// Trophy text 0..19: 2i is trophy i's hint, 2i + 1 its earned text ("" outside).
const char* TrophyText(int index);
// Title and note of music-room track 0..16 ("" outside).
const char* MusicTrackTitle(int track);
const char* MusicTrackNote(int track);
