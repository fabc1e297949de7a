// Which batch holds vertices, the kit-wide flush, and the frame's GL draw-call figure.
#include "platform/draw_batch.h"

#include "platform/drawing.h"
#include "platform/kit_modules.h"

namespace Kit {

namespace {
BatchFlush pendingBatch = nullptr;
int drawCallsThisFrame = 0;
int drawCallsLastFrame = 0;
}  // namespace

void ClaimPendingBatch(BatchFlush flush) {
  if (pendingBatch && pendingBatch != flush) {
    BatchFlush other = pendingBatch;
    pendingBatch = nullptr;
    other();
  }
  pendingBatch = flush;
}

void ReleasePendingBatch(BatchFlush flush) {
  if (pendingBatch == flush) pendingBatch = nullptr;
}

bool IsPendingBatch(BatchFlush flush) { return pendingBatch == flush; }

void FlushGraphicsBatch() {
  if (!pendingBatch) return;
  BatchFlush flush = pendingBatch;
  pendingBatch = nullptr;
  flush();
}

void CountGlDrawCall() { ++drawCallsThisFrame; }

void EndFrameDrawCallCount() {
  drawCallsLastFrame = drawCallsThisFrame;
  drawCallsThisFrame = 0;
}

void ResetDrawCallCounts() { drawCallsThisFrame = drawCallsLastFrame = 0; }

int CountDrawCallsThisFrame() { return drawCallsThisFrame; }
int CountDrawCallsLastFrame() { return drawCallsLastFrame; }

}  // namespace Kit
