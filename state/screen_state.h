// State of the title scene and menu, the extras screen and the music room.
#pragma once
#include <cstdint>

#include "state/shared_types.h"

constexpr int TITLE_MENU_ITEM_COUNT = 5;
constexpr int TROPHY_COUNT = 10;
constexpr int TROPHY_TEXT_COUNT = 2 * TROPHY_COUNT;
constexpr int MUSIC_ROOM_TRACK_COUNT = 17;
constexpr int MUSIC_TITLE_SIZE = 256;
constexpr int MUSIC_NOTE_SIZE = 2048;

// Title work screens (render targets) and the bloom's blur strength.
extern ObjectHandle titleSceneScreen;
extern ObjectHandle titleBrightScreen;
extern ObjectHandle titleSmallScreen;
extern ObjectHandle titleBlurScreen;
extern int32_t titleBlurStrength;

// One textured plane of the title menu's arc.
struct TitleMenuPlane {
  int32_t active;
  ObjectHandle image;
  ObjectHandle model;
  double roll;
  float x, y, z;
};
extern TitleMenuPlane titleMenuPlanes[TITLE_MENU_ITEM_COUNT];

// Trophy room.
extern uint8_t trophyShown[TROPHY_COUNT];
extern int32_t trophyCellX[TROPHY_COUNT];
extern int32_t trophyCellY[TROPHY_COUNT];
extern int32_t trophyCursorX;
extern int32_t trophyCursorY;
extern ObjectHandle trophyFrameImages[3];  // locked cell, earned cell, cursor
// trophyImages[0..9] (asset tables) are the trophy pictures; this is the locked picture.
extern ObjectHandle trophyLockedImage;

// Music room.
struct MusicRoomTrack {
  int32_t x;
  int32_t y;
  int32_t titleWidth;
  char title[MUSIC_TITLE_SIZE];
  char note[MUSIC_NOTE_SIZE];
};
extern MusicRoomTrack musicRoomTracks[MUSIC_ROOM_TRACK_COUNT];
extern uint8_t musicRoomActive;
extern int32_t musicRoomCurrent;
extern ObjectHandle musicRoomPcm;

// The linear fog range of the current scene (the prologue and the stages set it).
extern float fogStart;
extern float fogEnd;
