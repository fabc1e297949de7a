// The extras screen: the trophy room (a 2 x 5 grid with a text box) and, to its right, the
// music room (a scrolling list of tracks with a live spectrum and a note on the track).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/drawing.h"
#include "platform/input.h"
#include "platform/system.h"
#include "platform/text.h"
#include "services/frame_loop.h"
#include "services/game_kit.h"
#include "services/menu_input.h"
#include "services/sound_manager.h"
#include "services/text_copy.h"
#include "shell/screen_texts.h"
#include "shell/screens.h"
#include "state/asset_tables.h"
#include "state/pi.h"
#include "state/saved_records.h"
#include "state/screen_state.h"
#include "state/shared_state.h"
#include "state/sound_state.h"

namespace {

// The title theme's file is shared by the first music-room entry and by the samples loaded on
// entering the room.
constexpr const char* kTitleTrackFile = "Vyk/BGM/title01c2.ogg";
// Samples per analysis window and values per channel; DrawSpectrum's static arrays are sized by
// kSpectrumBins.
constexpr int kSpectrumSamples = 4096;
constexpr int kSpectrumBins = 3200;

struct TrackFile {
  const char* path;
  int loopStartMs;
};

// One entry per music-room track, in list order. loopStartMs goes to SetSoundLoopStart, except for
// track 0, which plays on the title slot instead.
const TrackFile kTrackFiles[MUSIC_ROOM_TRACK_COUNT] = {
    {kTitleTrackFile, 0},
    {"Vyk/BGM/brak2_c_loop.ogg", 16444},
    {"Vyk/BGM/undercard_01a_loop.ogg", 13636},
    {"Vyk/BGM/Velden03c_loop.ogg", 10909},
    {"Vyk/BGM/vesperaQ01bn_01_loop3.ogg", 20454},
    {"Vyk/BGM/tessmar02_m.ogg", 0},
    {"Vyk/BGM/amberlanterns02d_loop.ogg", 63157},
    {"Vyk/BGM/Pelno02b.ogg", 21942},
    {"Vyk/BGM/windhollowsprites02b_loop.ogg", 27636},
    {"Vyk/BGM/qev_02an_loop.ogg", 55950},
    {"Vyk/BGM/sola_01dn_loop.ogg", 41739},
    {"Vyk/BGM/tovel01b_loop.ogg", 27341},
    {"Vyk/BGM/crimson_marlin_01a_loop.ogg", 21818},
    {"Vyk/BGM/pallisen01b_loop.ogg", 19378},
    {"Vyk/BGM/vantor01d_loop.ogg", 45517},
    {"Vyk/BGM/epilogue_loop.ogg", 20000},
    {"Vyk/BGM/staffroll.ogg", 0},
};

// Draws a triangle with its point at x = tip and its base line at x = base, both centred on height
// 360. a is the base's half-height; when a goes negative, the two base corners swap.
void DrawPageArrow(int tip, int base, float a) {
  GameKit::SetDrawTint(160, 192, 255);
  GameKit::SetBlendMode(2, 255);
  GameKit::DrawScreenTriangle(tip, 360, base, static_cast<int>(360 + a), base, static_cast<int>(360 - a), colourWhite,
                                1);
}

// -1 marks that no buffer is loaded, so a second call releases nothing.
void ReleaseMusicRoomPcm() {
  if (musicRoomPcm != -1) GameKit::ReleasePcmBuffer(musicRoomPcm);
  musicRoomPcm = -1;
}

// The soft limit of a bar: heights above 120 bend back down.
float SoftLimit(float v) {
  // For example, 180 becomes 60*60/120 + 120 = 150, and 240 comes back down to 120.
  if (v > 120.0f) v = (240.0f - v) * (v - 120.0f) / 120.0f + 120.0f;
  if (v < 0.0f) v = 0.0f;
  return v;
}

}  // namespace

// Resets the room for a visit. Titles and notes are copied from the text tables, each title starts
// at x 2560, y 360 with its width measured once, track 0 becomes current, and the title theme's
// samples are loaded for the spectrum.
void InitMusicRoomTracks() {
  for (int i = 0; i < MUSIC_ROOM_TRACK_COUNT; ++i) {
    MusicRoomTrack& track = musicRoomTracks[i];
    CopyTextBounded(track.title, MusicTrackTitle(i));
    CopyTextBounded(track.note, MusicTrackNote(i));
    track.x = 2560;
    track.y = 360;
    track.titleWidth = GameKit::MeasureFormattedText("%s", track.title);
  }
  musicRoomCurrent = 0;
  // The samples of an earlier visit go before the title theme's are loaded again.
  ReleaseMusicRoomPcm();
  musicRoomPcm = GameKit::LoadPcmBuffer(kTitleTrackFile);
}

void DrawTrophyDetails(int cell) {
  GameKit::SetDrawTint(255, 255, 255);
  GameKit::SetBlendMode(1, 255);
  for (int i = 0; i < TROPHY_COUNT; ++i) {
    // A trophy shows its own picture only once it has been earned; otherwise the shared locked
    // picture is drawn.
    const ObjectHandle picture = trophyShown[i] == 1 ? trophyImages[i] : trophyLockedImage;
    GameKit::DrawImageRotated(trophyCellX[i], trophyCellY[i] + 50, 1.0, 0.0, picture, 1);
  }
  GameKit::SetBlendMode(3, 32);
  GameKit::DrawImageStretched(80, 520, 1200, 700, dotWhiteImage, 1);

  char text[100];
  const bool inGrid = cell >= 0 && cell < TROPHY_COUNT;
  // Texts come in pairs per trophy: 2*cell is the locked text and 2*cell+1 the earned one, so an
  // earned cell 3 reads text 7. A cell outside the grid shows an empty line.
  CopyTextBounded(text, inGrid ? TrophyText(2 * cell + (trophyShown[cell] == 1 ? 1 : 0)) : "");
  GameKit::SetDrawTint(240, 240, 240);
  GameKit::SetBlendMode(2, 255);
  GameKit::DrawTextLine(120, 560, text, Kit::MakePackedColor(255, 255, 255));
}

void DrawMusicRoom(int selected) {
  GameKit::SetDrawTint(255, 255, 255);
  GameKit::SetBlendMode(0, 0);
  GameKit::DrawTextLine(80, 40, "MUSIC ROOM", colourWhite);
  GameKit::SetBlendMode(2, 64);
  GameKit::DrawRectangle(340, 286, 940, 330, colourWhite, 1);
  for (int i = 0; i < MUSIC_ROOM_TRACK_COUNT; ++i) {
    MusicRoomTrack& track = musicRoomTracks[i];
    // With a title 200 wide, x = 640 - 156 = 484.
    track.x = static_cast<int>(640 - track.titleWidth * 0.78);
    // Each title eases a fifth of the way per frame toward 300 + 60 per row from the selection:
    // the selected title at 360 moves to 348, then to 338.
    track.y = static_cast<int>((300.0 + 60.0 * (i - selected) - track.y) / 5.0 + track.y);
    GameKit::SetBlendMode(2, 255 - 60 * std::abs(i - selected));
    GameKit::DrawTextLine(track.x, track.y, track.title, colourWhite);
  }
  DrawSpectrum();
  GameKit::SetBlendMode(3, 32);
  GameKit::DrawImageStretched(80, 520, 1200, 700, dotWhiteImage, 1);
  GameKit::SetDrawTint(240, 240, 240);
  GameKit::SetBlendMode(2, 255);
  // Clamped because musicRoomCurrent indexes the fixed track array.
  const int current = std::clamp(musicRoomCurrent, 0, MUSIC_ROOM_TRACK_COUNT - 1);
  GameKit::DrawTextLine(120, 540, musicRoomTracks[current].note, Kit::MakePackedColor(255, 255, 255));
}

void DrawSpectrum() {
  // The room's own slot is read while it plays; otherwise the play position of the title theme is
  // used, which matches the title samples loaded on entry.
  const ObjectHandle music = musicSlot == MUSIC_ROOM_TRACK ? bgmHandles[MUSIC_ROOM_TRACK] : bgmHandles[MUSIC_TITLE];
  const int position = GameKit::GetSoundPlayPosition(music);
  // Static storage is shared across calls, and both arrays are zeroed before every analysis.
  static float left[kSpectrumBins];
  static float right[kSpectrumBins];
  std::fill(std::begin(left), std::end(left), 0.0f);
  std::fill(std::begin(right), std::end(right), 0.0f);
  // Without a position or a spectrum there is nothing to show.
  if (position < 0) return;
  if (GameKit::AnalyseSpectrum(musicRoomPcm, 0, position, kSpectrumSamples, left, kSpectrumBins) != 0) return;
  if (GameKit::AnalyseSpectrum(musicRoomPcm, 1, position, kSpectrumSamples, right, kSpectrumBins) != 0) {
    std::fill(std::begin(right), std::end(right), 0.0f);  // a single channel: no lower bars
  }

  GameKit::SetDrawTint(128, 128, 255);
  GameKit::SetBlendMode(2, 96);
  float up = 0.0f, down = 0.0f;
  int n = 0;
  int x = 20;
  bool havePrevious = false;
  int previousKey = 0;
  for (int i = 0; i < kSpectrumBins; ++i) {
    // Bin 0 has no logarithm; its key lies below every other bin's.
    const int key = i == 0 ? -1 : static_cast<int>(20.0 * std::log10(static_cast<double>(i)));
    if (havePrevious && key == previousKey) continue;
    havePrevious = true;
    previousKey = key;
    n += 1;
    x += 20;
    // The gain grows with the bar number: 151 for the first bar, 250 for the tenth.
    const float gain = static_cast<float>(n * n + 150);
    // A bin at or below 0.000001 keeps the previous bar's height, so a quiet bin repeats its
    // neighbour.
    if (left[i] > 0.000001f) up = gain * left[i] * 3.0f;
    if (right[i] > 0.000001f) down = gain * right[i] * 3.0f;
    up = SoftLimit(up);
    down = SoftLimit(down);
    // Upper bars grow upward from 482 with the left channel; lower bars grow downward from it with
    // the right channel.
    GameKit::DrawRectangle(x, static_cast<int>(482.4 - up), x + 3, 482, colourWhite, 1);
    GameKit::DrawRectangle(x, static_cast<int>(down + 482.4), x + 3, 482, colourWhite, 1);
  }
}

// Fades the current music out under a dimmed snapshot with a loading text, then swaps in the
// chosen track's samples, waits for background loads and sets musicSlot. Both waits also end when
// the message pump reports non-zero, and the track is still set up in that case.
void PlayMusicRoomTrack(int track) {
  if (track < 0 || track >= MUSIC_ROOM_TRACK_COUNT) return;
  const ObjectHandle snapshot = GameKit::CreateBlankImage(1280, 720);
  Kit::CopyScreenToImage(0, 0, 1280, 720, snapshot);
  GameKit::SetDrawTint(255, 255, 255);
  fadeActive = 1;
  Kit::SetDefaultFontSize(18);
  int k = 0;

  bool open = Kit::PumpMessages() == 0;
  while (open && fadeLevel > 0) {
    const int start = Kit::GetMillisecondClock();
    Kit::ClearRenderTarget();
    GameKit::SetBlendMode(1, 96);
    GameKit::DrawImage(0, 0, snapshot, 0);
    DrawLoadingText(k, "NowLoading");
    Kit::PresentFrame();
    const int before = fadeLevel;
    fadeLevel -= 3;
    UpdateMusic();
    // Without a playing track the music manager puts the level back to full; the fade
    // still goes down by its four steps a frame so that it ends.
    if (fadeLevel > before - 4) fadeLevel = before - 4;
    fadeActive = fadeLevel > 0 ? 1 : 0;
    k += 1;
    WaitUntilElapsed(start, 16);
    open = Kit::PumpMessages() == 0;
  }

  // The previous room track and its samples are released before the new ones are made; -1 marks an
  // empty slot.
  if (bgmHandles[MUSIC_ROOM_TRACK] != -1) GameKit::ReleaseHandle(bgmHandles[MUSIC_ROOM_TRACK]);
  bgmHandles[MUSIC_ROOM_TRACK] = -1;
  ReleaseMusicRoomPcm();
  Kit::SetBackgroundLoading(1);
  // Track 0 is the title theme: it restarts at once on its own slot at the option volume, and the
  // fade state is reset.
  if (track == 0) {
    GameKit::StartSound(bgmHandles[MUSIC_TITLE], 3, 1);
    GameKit::SetSoundVolume(static_cast<int>(config.bgmVolume * 255.0f), bgmHandles[MUSIC_TITLE]);
    fadeActive = 0;
    fadeLevel = 100;
  }
  musicRoomPcm = GameKit::LoadPcmBuffer(kTrackFiles[track].path);
  Kit::SetBackgroundLoading(0);

  while (open && GameKit::CountPendingLoads() != 0) {
    Kit::ClearRenderTarget();
    GameKit::SetBlendMode(1, 192);
    GameKit::DrawImage(0, 0, snapshot, 0);
    DrawLoadingText(k, "NowLoading");
    Kit::PresentFrame();
    k += 1;
    open = Kit::PumpMessages() == 0;
  }

  // The sound is created only after the wait, from the buffer loaded above.
  bgmHandles[MUSIC_ROOM_TRACK] = GameKit::CreateSoundFromPcm(musicRoomPcm, 3);
  if (track != 0) GameKit::SetSoundLoopStart(kTrackFiles[track].loopStartMs, bgmHandles[MUSIC_ROOM_TRACK]);
  Kit::SetDefaultFontSize(24);
  musicRoomCurrent = track;
  // From here on, the music manager keeps the chosen slot playing.
  musicSlot = track == 0 ? MUSIC_TITLE : MUSIC_ROOM_TRACK;
  if (snapshot != -1) GameKit::ReleaseHandle(snapshot);
}

// Returns to the title on Cancel or Confirm in the trophy room or on Cancel in the music room, and
// returns quit on Esc.
int RunExtrasMenu() {
  frameCounter = 0;
  musicRoomActive = 0;
  int cell = 0;
  int selected = 0;
  // m counts frames since the last move and c counts frames since entry: a move needs more than 8,
  // and confirm or cancel needs more than 15.
  int m = 0, c = 0;
  InitMusicRoomTracks();
  Kit::SetDefaultFontSize(24);
  static const int kColumnX[5] = {180, 410, 640, 870, 1100};
  for (int i = 0; i < TROPHY_COUNT; ++i) {
    trophyShown[i] = saveData.trophyFlags[i] == 1 ? 1 : 0;
    // Cells 0..4 form the top row at y 160 and cells 5..9 the bottom row at y 360; both rows share
    // the same columns.
    trophyCellX[i] = kColumnX[i % 5];
    trophyCellY[i] = i < 5 ? 160 : 360;
  }
  trophyCursorX = 180;
  trophyCursorY = 180;
  for (;;) {
    int start = 0;
    if (!BeginFrame(start)) return SCENE_TITLE;
    DrawStripeBackground();
    // Swings between +48 and -48 over every 120 frames, which pulses the page arrow.
    const float a = static_cast<float>(
        std::cos(static_cast<double>(static_cast<float>(frameCounter) / 60.0f) * GAME_PI_D) * 48.0);

    if (musicRoomActive == 1) {
      DrawMusicRoom(selected);
      DrawPageArrow(20, 44, a);
    } else {
      GameKit::SetDrawTint(255, 255, 255);
      GameKit::SetBlendMode(0, 0);
      GameKit::DrawTextLine(80, 40, "TROPHY", colourWhite);
      GameKit::SetBlendMode(1, 255);
      for (int i = 0; i < TROPHY_COUNT; ++i) {
        GameKit::DrawImageRotated(trophyCellX[i], trophyCellY[i], 1.0, 0.0, trophyFrameImages[trophyShown[i] ? 1 : 0],
                                   1);
      }
      const int at = std::clamp(cell, 0, TROPHY_COUNT - 1);
      // The cursor eases a fifth of the remaining distance per frame.
      trophyCursorX = static_cast<int>((trophyCellX[at] - trophyCursorX) / 5.0 + trophyCursorX);
      trophyCursorY = static_cast<int>((trophyCellY[at] - trophyCursorY) / 5.0 + trophyCursorY);
      char text[32];
      std::snprintf(text, sizeof(text), "sellect %d", cell);
      GameKit::DrawTextLine(120, 480, text, Kit::MakePackedColor(255, 255, 255));
      GameKit::SetDrawTint(32, 128, 255);
      GameKit::SetBlendMode(2, 240);
      GameKit::DrawImageRotated(trophyCursorX, trophyCursorY, 1.0, 0.0, trophyFrameImages[2], 1);
      DrawTrophyDetails(cell);
      DrawPageArrow(1260, 1236, a);
    }

    const MenuInput in = ReadMenuInput();
    if (m > 8) {
      bool moved = true;
      if (in.Up()) {
        if (musicRoomActive == 1) {
          selected = std::max(selected - 1, 0);
        } else {
          // Up and down switch rows and wrap: cell 2 goes to -3, then to 7.
          cell -= 5;
          if (cell < 0) cell += 10;
        }
      } else if (in.Down()) {
        if (musicRoomActive == 1) {
          selected = std::min(selected + 1, MUSIC_ROOM_TRACK_COUNT - 1);
        } else {
          cell += 5;
          if (cell > 9) cell -= 10;
        }
      } else if (in.Right()) {
        cell += 1;
        // Stepping right off the end of either row (cell 4 or 9) opens the music room with cell
        // 10.
        if (cell == 5 || cell == 10) {
          cell = 10;
          musicRoomActive = 1;
        }
      } else if (in.Left()) {
        // Left from the music room returns to cell 9; from cell 0 it wraps to 9 through the check
        // below.
        musicRoomActive = 0;
        cell -= 1;
      } else {
        moved = false;
      }
      if (moved) {
        soundRequest = 6;
        m = 0;
      }
      if (cell > 10) cell = 10;
      if (cell < 0) cell = 9;
    }

    if (c > 15) {
      if (musicRoomActive == 0) {
        if (in.Cancel() || in.Confirm()) {
          PlaySoundNow(6);
          return SCENE_TITLE;
        }
      } else {
        // Confirm blocks inside PlayMusicRoomTrack until the new track is ready, and the selection
        // stays where it was.
        if (in.Confirm()) PlayMusicRoomTrack(selected);
        if (in.Cancel()) {
          musicRoomActive = 0;
          // Leaving hands the music back to the title theme.
          musicSlot = MUSIC_TITLE;
          PlaySoundNow(6);
          return SCENE_TITLE;
        }
      }
    }

    // Sound requests from the moves above play in this same frame.
    PlayRequestedSound();
    UpdateMusic();
    Kit::PresentFrame();
    frameCounter += 1;
    m += 1;
    c += 1;
    if (EscHeld()) return SCENE_QUIT;
    WaitFrameEnd(start);
  }
}
