/*
 * Defines the title, trophy-room and music-room globals, plus the current fog range. Every image,
 * model, screen and sound handle starts at -1 rather than zero. All other values start at zero.
 */
#include "state/screen_state.h"

ObjectHandle titleSceneScreen = -1;
ObjectHandle titleBrightScreen = -1;
ObjectHandle titleSmallScreen = -1;
ObjectHandle titleBlurScreen = -1;
int32_t titleBlurStrength;

// All five menu planes start inactive, with no image or model (-1), no roll and the origin as
// their position.
TitleMenuPlane titleMenuPlanes[TITLE_MENU_ITEM_COUNT] = {
    {0, -1, -1, 0.0, 0, 0, 0}, {0, -1, -1, 0.0, 0, 0, 0}, {0, -1, -1, 0.0, 0, 0, 0},
    {0, -1, -1, 0.0, 0, 0, 0}, {0, -1, -1, 0.0, 0, 0, 0}};

uint8_t trophyShown[TROPHY_COUNT];
int32_t trophyCellX[TROPHY_COUNT];
int32_t trophyCellY[TROPHY_COUNT];
int32_t trophyCursorX;
int32_t trophyCursorY;
// There are three frame pictures, all unset at start.
ObjectHandle trophyFrameImages[3] = {-1, -1, -1};
ObjectHandle trophyLockedImage = -1;

MusicRoomTrack musicRoomTracks[MUSIC_ROOM_TRACK_COUNT];
uint8_t musicRoomActive;
int32_t musicRoomCurrent;
ObjectHandle musicRoomPcm = -1;

// The prologue and stages overwrite these before use.
float fogStart;
float fogEnd;
