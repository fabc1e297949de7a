#include "platform/kit_modules.h"

namespace Kit {

bool InitGraphicsModule() { return true; }
void ShutdownGraphicsModule() {}
void FlushGraphicsBatch() {}

}  // namespace Kit
