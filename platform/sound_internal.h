// Shared between the sound calls and the sound module's output side.
#pragma once
#include <memory>
#include <mutex>

#include "platform/kit_types.h"
#include "platform/sound_decode.h"

namespace Kit::SoundInternal {

// Guards every sound, PCM buffer and voice, and the OpenAL calls on them.
std::recursive_mutex& Mutex();

// Keeps the play queues of every playing voice filled and notes voices that ended.
// Called by the output side every few milliseconds (and before each manual render step).
void ServiceVoices();

// Stops every voice and frees every sound and PCM buffer (module shutdown).
void ReleaseEverything();

// Stops every voice and frees its OpenAL objects; the sounds stay loaded (output change).
void StopEveryVoice();
// Hands the listener's last pose to the current OpenAL context.
void ApplyListener();

// The samples of a loaded PCM buffer, or nullptr for a bad or still loading handle.
std::shared_ptr<const SoundDecode::PcmData> PcmBufferData(ObjectHandle pcm);

// Sounds and PCM buffers held now.
int LiveSoundCount();
int LivePcmBufferCount();

// The output side.
bool OutputOpen();
int OutputSampleRate();
// Lets a little playing time pass for a caller that waits on a sound: renders a short
// step when the output is rendered by hand, otherwise sleeps about a millisecond.
void LetTimePass();

}  // namespace Kit::SoundInternal
