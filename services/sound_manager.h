// Sound-effect requests, the music manager and the shared fade.
#pragma once
#include "state/shared_types.h"

// File names of the effects (index = request id, 1..45) and their volume factors (0: the
// effect keeps the volume the options set).
extern const char* const SOUND_EFFECT_FILES[46];
extern const int SOUND_EFFECT_VOLUME_FACTOR[46];

// Loads the effects, the positional effects and the three common music tracks.
void LoadSoundAssets();
// Plays soundRequest (1..45) and clears it.
void PlayRequestedSound();
// Plays soundRequest as a positional effect (1..11) at the point and clears it.
void PlayRequestedSoundAt(Vector3 position);
// Once per frame: starts, stops and fades the music to match musicSlot.
void UpdateMusic();
// Fades the blurred screen to black with the music; 1 when Esc cut it short, else 0.
int FadeOutTransition();
