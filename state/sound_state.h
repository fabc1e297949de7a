// Sound-effect requests, the music slot and the picture/music fade.
#pragma once
#include <cstdint>

#include "state/shared_types.h"

constexpr int SOUND_EFFECT_COUNT = 46;    // entry 0 unused
constexpr int SOUND_3D_COUNT = 12;        // entry 0 unused
constexpr int MUSIC_SLOT_COUNT = 8;       // slot 0 never holds a track

enum MusicSlot : int32_t {
  MUSIC_NONE = 0,
  MUSIC_TITLE = 1,
  MUSIC_VICTORY = 2,
  MUSIC_GAME_OVER = 3,
  MUSIC_STAGE_AMBIENCE = 4,
  MUSIC_STAGE_THEME = 5,
  MUSIC_BOSS_THEME = 6,
  MUSIC_ROOM_TRACK = 7,
};

extern int32_t soundRequest;  // 0 none, 1..45 an entry of soundHandles
extern ObjectHandle soundHandles[SOUND_EFFECT_COUNT];
extern ObjectHandle sound3dHandles[SOUND_3D_COUNT];
extern ObjectHandle bgmHandles[MUSIC_SLOT_COUNT];
extern int32_t musicSlot;
extern int32_t fadeLevel;  // 100 full .. 0
extern uint8_t fadeActive;
