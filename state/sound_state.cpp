/*
 * Defines the sound handles, the pending effect request and the music slot.
 */
#include "state/sound_state.h"

int32_t soundRequest;
ObjectHandle soundHandles[SOUND_EFFECT_COUNT];
ObjectHandle sound3dHandles[SOUND_3D_COUNT];
ObjectHandle bgmHandles[MUSIC_SLOT_COUNT];
int32_t musicSlot;
// The fade starts at full level, so no scene begins faded out.
int32_t fadeLevel = 100;
uint8_t fadeActive;
