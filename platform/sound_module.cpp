#include "platform/kit_modules.h"

namespace Kit {

bool InitSoundModule() { return true; }
void ShutdownSoundModule() {}

}  // namespace Kit
