// Start and end of the drawing back end: the sprite renderer, text and the image table.
#include "platform/draw_batch.h"
#include "platform/draw_internal.h"
#include "platform/drawing.h"
#include "platform/kit_modules.h"
#include "platform/services.h"

#include <thread>

namespace Kit {

namespace {
std::thread::id graphicsThread;
}  // namespace

bool OnGraphicsThread() { return std::this_thread::get_id() == graphicsThread; }

bool InitGraphicsModule() {
  graphicsThread = std::this_thread::get_id();
  ResetDrawCallCounts();
  if (!InitSpriteRenderer()) {
    LogLine("graphics: the sprite renderer could not start");
    return false;
  }
  InitTextRenderer();
  SetBlendMode(BLEND_NONE, 255);
  SetDrawTint(255, 255, 255);
  SelectRenderTarget(-2);
  return true;
}

void ShutdownGraphicsModule() {
  FlushGraphicsBatch();
  SelectRenderTarget(-2);
  // Images go first: their textures are deleted while the renderer still counts as alive.
  ShutdownImageFilters();
  ReleaseAllImageRecords();
  ShutdownTextRenderer();
  ShutdownSpriteRenderer();
}

}  // namespace Kit
