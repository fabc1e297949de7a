// The kit's sound side: effects, music, 3D sound, PCM buffers.
//
// Sounds are WAV or Ogg Vorbis files read through Kit::ReadAssetFile. Every call takes
// the handle last (value first, as the game writes them) and fails cleanly on -1 or on a
// stale or foreign handle: handles come back as -1, other calls return -1.
#pragma once
#include <cstdint>

#include "platform/kit_types.h"

namespace Kit {

// Play modes of StartSound.
constexpr int SOUND_PLAY_WAIT = 0;        // play once and return when it has ended
constexpr int SOUND_PLAY_BACKGROUND = 1;  // play once, return at once
constexpr int SOUND_PLAY_LOOP = 3;        // play looped, return at once

// Loads a WAV or Ogg Vorbis file as a sound with `bufferCount` play buffers (1 to 32), so
// that up to that many plays of it overlap. `reuseHandle` must be -1 (a new handle).
// With background loading on, the handle comes back at once and the decoding runs on a
// loader thread (counted by CountPendingLoads); until then the sound takes settings but
// does not play, and a load that fails leaves a handle that every call refuses. -1 and
// one log line for a missing or corrupt file. Ogg files longer than ten seconds stream
// from the decoder as they play instead of being decoded at load.
ObjectHandle LoadSoundFile(const char* path, int bufferCount = 3, int reuseHandle = -1);

// While on (1), LoadSoundFile and CreateSoundFromPcm make positional (3D) sounds.
int SetLoad3DSounds(int enabled);

// playMode: SOUND_PLAY_WAIT, SOUND_PLAY_BACKGROUND or SOUND_PLAY_LOOP. fromStart 1 plays
// from the beginning on the next play buffer (the oldest play gives way when all are in
// use); 0 resumes the latest play where StopSound left it, and does nothing while it plays.
// A looped play runs to the loop end (the end of the sound, or the end that the Ogg loop
// comments give), then goes on from the loop start.
int StartSound(ObjectHandle sound, int playMode, int fromStart = 1);
// Stops every play buffer of the sound.
int StopSound(ObjectHandle sound);
// 1 while any play buffer of the sound plays, 0 when none does, -1 for a bad handle.
int IsSoundPlaying(ObjectHandle sound);

// Volume 0 (silent) to 255 (full); values outside are clamped. The volume belongs to the
// sound and applies to plays going on as well as later ones.
int SetSoundVolume(int volume, ObjectHandle sound);
// The gain in decibels that a volume stands for (0 dB at 255; -10000 dB stands for
// silence at 0).
float SoundVolumeToDecibels(int volume);

// Where a looped sound goes on after its end, in milliseconds from its start; it takes the
// place of an Ogg file's loop-start comment. A start at or beyond the end loops the whole
// sound. A play that is going on takes it up at its next pass through the loop end that is
// not already queued for the output (a few hundred milliseconds ahead).
int SetSoundLoopStart(int loopStartMs, ObjectHandle sound);

// Positional sounds: position in world units, and the distance at which the sound fades
// to silence.
int SetSoundPosition3D(const Vector3& position, ObjectHandle sound);
int SetSoundRange3D(float range, ObjectHandle sound);
// The listener at `position`, facing `frontTarget`, with +Y up.
int SetListenerPose(const Vector3& position, const Vector3& frontTarget);

// Releases one sound (ReleaseHandle passes sound handles here) or every sound.
int ReleaseSound(ObjectHandle sound);
int ReleaseAllSounds();

// Decoded samples of a WAV or Ogg file kept in memory (handle kind HANDLE_KIND_PCM_BUFFER).
// Background loading applies as for LoadSoundFile.
ObjectHandle LoadPcmBuffer(const char* path);
// A playable sound made from a PCM buffer's samples (the buffer stays loaded).
ObjectHandle CreateSoundFromPcm(ObjectHandle pcm, int bufferCount = 3);
int ReleasePcmBuffer(ObjectHandle pcm);

// Play position of the sound's most recent play, in sample frames from its start (inside
// the loop once looped); where it was stopped, or 0 once it has played to its end; -1 for
// a bad handle.
int GetSoundPlayPosition(ObjectHandle sound);

// Amplitude spectrum of `sampleCount` samples (a power of two, 2 to 65536) of one channel
// of a PCM buffer, starting at sample frame `startFrame`; samples outside the buffer count
// as silence. out[i] is the amplitude at frequency i * sampleRate / sampleCount, scaled so
// that a full-scale sine gives about 1 at its bin; bins from sampleCount / 2 + 1 up are 0.
// Writes `outCount` values. 0 on success, -1 on failure.
int AnalyseSpectrum(ObjectHandle pcm, int channel, int startFrame, int sampleCount, float* out,
                    int outCount);

}  // namespace Kit
