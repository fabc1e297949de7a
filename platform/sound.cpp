// The kit's sound calls (placeholder bodies until the OpenAL back end is in).
#include "platform/sound.h"

namespace Kit {

ObjectHandle LoadSoundFile(const char*, int, int) { return -1; }
int SetLoad3DSounds(int) { return 0; }
int StartSound(ObjectHandle, int, int) { return -1; }
int StopSound(ObjectHandle) { return -1; }
int IsSoundPlaying(ObjectHandle) { return -1; }
int SetSoundVolume(int, ObjectHandle) { return -1; }
float SoundVolumeToDecibels(int volume) { return volume >= 255 ? 0.0f : -10000.0f; }
int SetSoundLoopStart(int, ObjectHandle) { return -1; }
int SetSoundPosition3D(const Vector3&, ObjectHandle) { return -1; }
int SetSoundRange3D(float, ObjectHandle) { return -1; }
int SetListenerPose(const Vector3&, const Vector3&) { return 0; }
int ReleaseSound(ObjectHandle) { return -1; }
int ReleaseAllSounds() { return 0; }
ObjectHandle LoadPcmBuffer(const char*) { return -1; }
ObjectHandle CreateSoundFromPcm(ObjectHandle, int) { return -1; }
int ReleasePcmBuffer(ObjectHandle) { return -1; }
int GetSoundPlayPosition(ObjectHandle) { return -1; }
int AnalyseSpectrum(ObjectHandle, int, int, int, float*, int) { return -1; }

}  // namespace Kit
