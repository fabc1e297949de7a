/*
 * Loads the game's sound effects, positional effects and common music tracks into the shared
 * handle arrays, then serves one-shot requests. A caller sets soundRequest, and a play call starts
 * that handle and clears the request whether it played or not. UpdateMusic runs each frame: it
 * keeps only musicSlot's track playing, restarts that track at the option volume when it has
 * stopped, and lowers its volume while fadeActive is set. FadeOutTransition drives the same
 * fadeLevel down over a blurred screen snapshot until it reaches zero.
 */
#include "services/sound_manager.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/drawing.h"
#include "services/frame_loop.h"
#include "services/kit_adapter.h"
#include "state/asset_tables.h"
#include "state/player_state.h"
#include "state/saved_records.h"
#include "state/shared_state.h"
#include "state/sound_state.h"
#include "state/stage_state.h"

// Index 0 is empty so a request id can index the table directly; LoadSoundAssets starts at 1 and
// never loads it.
const char* const SOUND_EFFECT_FILES[46] = {
    nullptr,
    "attack_hit2.wav", "shot1.wav", "crash_01.wav", "item.ogg", "cansel.wav", "hyux.wav", "shot_01.wav",
    "shot_02.wav", "pyon.wav", "vn.wav", "clush.wav", "explosion_long.wav", "warning.wav", "explosion_02.wav",
    "gggg.wav", "damage.wav", "boss_gekiha.wav", "vi-n.wav", "dicide.wav", "train2.wav", "do-n_03.wav",
    "boss_gaki-n.wav", "boss_dobaaan.wav", "boss_zumomomomo.wav", "thunder_1.wav", "thunder_2.wav", "doku.wav",
    "zuao.wav", "chon_1.wav", "chon_2.wav", "fire_bo.wav", "heal.wav", "laser_daraius.wav", "laser_huge.wav",
    "laser_peee.wav", "obire_denki.wav", "onikinme_scream.wav", "pipi.wav", "shupi.wav", "spon.wav",
    "wind_strong.wav", "chudo-n.wav", "picon.wav", "kira-n2.wav", "trophy2.wav",
};

// A non-zero factor times config.seVolume sets the effect's volume before each play: a factor of
// 200 with seVolume 0.5 gives 100.
const int SOUND_EFFECT_VOLUME_FACTOR[46] = {
    0,   200, 0, 0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    0,   150, 0, 0,   0,   0,   200, 200, 200, 180, 0,   0,   240, 45,  120, 0,
    160, 0,   0, 160, 0,   0,   0,   180, 180, 0,   180, 180, 0,   180,
};

namespace {

// The positional counterparts, also filled from index 1. Several ids share a file, but each id
// gets a handle of its own.
const char* const kSound3dFiles[SOUND_3D_COUNT] = {
    nullptr,          "train2.wav",     "train2.wav",  "fumikiri.wav", "fumikiri.wav",  "fumikiri.wav",
    "fumikiri.wav",   "piyopiyo.wav",   "chudo-n.wav", "water_01.wav", "water_02.wav",  "water_03.wav",
};

constexpr int kTrainEffect = 20;

std::string SoundPath(const char* file) { return std::string("Vyk/sound/") + file; }

}  // namespace

void LoadSoundAssets() {
  soundHandles[0] = 0;
  for (int id = 1; id < SOUND_EFFECT_COUNT; ++id) {
    soundHandles[id] = ShellKit::LoadSoundFile(SoundPath(SOUND_EFFECT_FILES[id]).c_str(), 3, -1);
  }
  // This switch is on only while the positional sounds load; it is turned off again before the
  // music loads.
  ShellKit::SetLoad3DSounds(1);
  for (int id = 1; id < SOUND_3D_COUNT; ++id) {
    sound3dHandles[id] = ShellKit::LoadSoundFile(SoundPath(kSound3dFiles[id]).c_str(), 3, -1);
  }
  ShellKit::SetLoad3DSounds(0);
  bgmHandles[MUSIC_TITLE] = ShellKit::LoadSoundFile("Vyk/BGM/title01c2.ogg", 3, -1);
  bgmHandles[MUSIC_VICTORY] = ShellKit::LoadSoundFile("Vyk/BGM/victory01b.ogg", 3, -1);
  bgmHandles[MUSIC_GAME_OVER] = ShellKit::LoadSoundFile("Vyk/BGM/game_over01_m.ogg", 3, -1);
}

void PlayRequestedSound() {
  const int id = soundRequest;
  if (id < 1 || id > 45) {
    soundRequest = 0;
    return;
  }
  const ObjectHandle handle = soundHandles[id];
  if (id == kTrainEffect) {
    // The train is never restarted while it plays, and keeps its volume.
    if (ShellKit::IsSoundPlaying(handle) == 1) {
      soundRequest = 0;
      return;
    }
  } else {
    if (SOUND_EFFECT_VOLUME_FACTOR[id] != 0) {
      ShellKit::SetSoundVolume(static_cast<int>(config.seVolume * static_cast<float>(SOUND_EFFECT_VOLUME_FACTOR[id])),
                               handle);
    }
    // Any other effect is stopped and restarted, so a quick repeat starts over instead of
    // overlapping.
    if (ShellKit::IsSoundPlaying(handle) == 1) ShellKit::StopSound(handle);
  }
  ShellKit::StartSound(handle, 1, 1);
  soundRequest = 0;
}

// The listener is placed before the id check, so even a rejected request updates it.
void PlayRequestedSoundAt(Vector3 position) {
  ShellKit::SetListenerPose(cameraPos, playerPos);
  const int id = soundRequest;
  float range = 25600.0f;
  if (id < 1 || id > 11) {
    soundRequest = 0;
    return;
  }
  const ObjectHandle handle = sound3dHandles[id];
  const bool playing = ShellKit::IsSoundPlaying(handle) == 1;
  // Ids 1..8 are ignored while already playing, and ids 3..6 get the shorter 16000 range; ids
  // 9..11 are stopped and restarted.
  if (id <= 8) {
    if (playing) {
      soundRequest = 0;
      return;
    }
    if (id >= 3 && id <= 6) range = 16000.0f;
  } else if (playing) {
    ShellKit::StopSound(handle);
  }
  ShellKit::SetSoundRange3D(range, handle);
  ShellKit::SetSoundPosition3D(position, handle);
  ShellKit::StartSound(handle, 1, 1);
  soundRequest = 0;
}

void UpdateMusic() {
  for (int slot = 0; slot < MUSIC_SLOT_COUNT; ++slot) {
    if (slot != musicSlot && ShellKit::IsSoundPlaying(bgmHandles[slot]) == 1) ShellKit::StopSound(bgmHandles[slot]);
  }
  const bool slotValid = musicSlot >= 0 && musicSlot < MUSIC_SLOT_COUNT;
  // Slot 0, or a slot out of range, means no music: nothing is started, and the fade state is
  // reset at the top of every call.
  const ObjectHandle current = (slotValid && musicSlot != 0) ? bgmHandles[musicSlot] : 0;
  if (!slotValid || musicSlot == 0 || ShellKit::IsSoundPlaying(current) != 1) {
    if (slotValid && musicSlot != 0) ShellKit::StartSound(current, 3, 1);
    fadeActive = 0;
    fadeLevel = 100;
    if (slotValid && musicSlot != 0) ShellKit::SetSoundVolume(static_cast<int>(config.bgmVolume * 255.0f), current);
  }

  const BossRecord* boss =
      (stageIndex >= 0 && stageIndex < BOSS_RECORD_COUNT) ? &bossRecords[stageIndex] : nullptr;
  // The fade starts exactly 500 frames before the stage's boss frame, on every stage except 3 and
  // 5, and only while the stage is uncleared and no talk is open.
  if (stageIndex != 3 && stageIndex != 5 && boss && frameCounter == boss->bossFrame - 500 && stageCleared == 0 &&
      talkActive == 0) {
    fadeActive = 1;
  } else if (fadeActive != 1) {
    return;
  }

  // For example, at fadeLevel 50 with bgmVolume 1.0 the track plays at 50/100*255 = 127.
  fadeLevel -= 1;
  // Only the first playing slot is adjusted; after the stop loop above, that is musicSlot's track.
  for (int slot = 0; slot < MUSIC_SLOT_COUNT; ++slot) {
    if (ShellKit::IsSoundPlaying(bgmHandles[slot]) == 1) {
      // The ending talk's fade lines drive the level below 0: the volume stays within 0..255.
      const int volume = static_cast<int>(static_cast<float>(fadeLevel) / 100.0f * 255.0f * config.bgmVolume);
      ShellKit::SetSoundVolume(std::clamp(volume, 0, 255), bgmHandles[slot]);
      break;
    }
  }
  if (fadeLevel <= 0) fadeActive = 0;
}

int FadeOutTransition() {
  ObjectHandle snapshot = ShellKit::CreateBlankImage(1280, 720);
  ShellKit::CopyScreenToImage(0, 0, 1280, 720, snapshot);
  ShellKit::FilterImage(snapshot, 1, 16, 1400);
  fadeActive = 1;
  // The level this fade has reached. The music manager lowers fadeLevel only while the
  // slot's track plays; without one (no slot, a missing file, no sound device) it puts the
  // level back to 100 every frame, so the fade lowers the level itself and still ends.
  int reached = fadeLevel;
  for (;;) {
    int start = 0;
    if (!BeginFrame(start)) break;
    ShellKit::SetBlendMode(1, 255);
    ShellKit::DrawImage(0, 0, snapshot, 0);
    // The white rectangle's blend value rises as the level falls: level 60 gives 255 - 153 = 102.
    ShellKit::SetBlendMode(3, static_cast<int>(255.0f - static_cast<float>(fadeLevel) * 2.55f));
    ShellKit::SetDrawTint(255, 255, 255);
    ShellKit::DrawRectangle(0, 0, 1280, 720, Kit::MakePackedColor(255, 255, 255), 1);
    UpdateMusic();
    // Guarantees at least one step down per frame, even when UpdateMusic reset the level or did
    // not lower it.
    if (fadeLevel >= reached) {
      fadeLevel = reached - 1;
      fadeActive = fadeLevel > 0 ? 1 : 0;
    }
    reached = fadeLevel;
    if (fadeLevel < 1) break;
    Kit::PresentFrame();
    if (EscHeld()) {
      ShellKit::ReleaseHandle(snapshot);
      return 1;
    }
    WaitFrameEnd(start);
  }
  // The snapshot is the fade's own: releasing it here keeps repeated fades from piling up
  // 1280x720 pictures until the next full reload.
  ShellKit::ReleaseHandle(snapshot);
  // A full fade clears the music slot; the Esc exit above leaves musicSlot as it was.
  musicSlot = 0;
  return 0;
}
