// The count of live objects by handle kind, gathered from the modules that hold them.
#include "platform/draw_internal.h"
#include "platform/kit_types.h"
#include "platform/scene_internal.h"
#include "platform/sound_internal.h"
#include "platform/system.h"

namespace Kit {

int CountLiveObjects(int handleKind) {
  switch (handleKind) {
    case HANDLE_KIND_IMAGE:
      return LiveImageCount();
    case HANDLE_KIND_SOUND:
      return SoundInternal::LiveSoundCount();
    case HANDLE_KIND_PCM_BUFFER:
      return SoundInternal::LivePcmBufferCount();
    case HANDLE_KIND_LIGHT:
      return Scene::LiveLightCount();
    default:
      return -1;
  }
}

}  // namespace Kit
