// Which batch holds vertices, the kit-wide flush, and the frame's GL draw-call figure.
#include "platform/draw_batch.h"

#include <epoxy/gl.h>

#include "platform/drawing.h"
#include "platform/kit_modules.h"
#include "platform/scene_internal.h"

namespace Kit {

namespace {
// The batches holding vertices: one of any kind, or several all of one order-free kind.
// There are only a few batches (sprites, the pictures' few, shapes, model meshes).
constexpr int kMaxPending = 8;
struct Pending {
  BatchFlush flush;
  int kind;
};
Pending pending[kMaxPending];
int pendingCount = 0;
int drawCallsThisFrame = 0;
int drawCallsLastFrame = 0;

int FindPending(BatchFlush flush) {
  for (int i = 0; i < pendingCount; ++i) {
    if (pending[i].flush == flush) return i;
  }
  return -1;
}

void RemovePending(int i) {
  pending[i] = pending[pendingCount - 1];
  --pendingCount;
}

// Draws out every pending batch but `keep`. Each is taken off the list before it draws.
void FlushPendingExcept(BatchFlush keep) {
  for (int i = pendingCount - 1; i >= 0; --i) {
    if (i >= pendingCount || pending[i].flush == keep) continue;
    BatchFlush flush = pending[i].flush;
    RemovePending(i);
    flush();
  }
}
}  // namespace

int OrderFreeKindOf(int blendMode) {
  if (Scene::DepthWriteOn()) return ORDER_MATTERS;
  if (blendMode == BLEND_ADD) return ORDER_FREE_ADD;
  if (blendMode == BLEND_SUBTRACT) return ORDER_FREE_SUBTRACT;
  return ORDER_MATTERS;
}

void ClaimPendingBatch(BatchFlush flush, int orderFreeKind) {
  bool together = orderFreeKind != ORDER_MATTERS;
  for (int i = 0; i < pendingCount && together; ++i) {
    if (pending[i].flush != flush && pending[i].kind != orderFreeKind) together = false;
  }
  if (!together) FlushPendingExcept(flush);
  const int self = FindPending(flush);
  if (self >= 0) {
    pending[self].kind = orderFreeKind;
  } else if (pendingCount < kMaxPending) {
    pending[pendingCount++] = Pending{flush, orderFreeKind};
  } else {
    FlushPendingExcept(flush);
    pending[pendingCount++] = Pending{flush, orderFreeKind};
  }
}

void ReleasePendingBatch(BatchFlush flush) {
  const int i = FindPending(flush);
  if (i >= 0) RemovePending(i);
}

bool IsPendingBatch(BatchFlush flush) { return FindPending(flush) >= 0; }

void FlushGraphicsBatch() { FlushPendingExcept(nullptr); }

// A software renderer bins the draws it is given on this thread and rasterises them only
// when the work is flushed, at the present: meanwhile its rasterising threads wait. Handing
// it every so many draws lets them start on the frame's first part while the rest is sent.
constexpr int kDrawsBetweenFlushes = 64;

void CountGlDrawCall() {
  if (++drawCallsThisFrame % kDrawsBetweenFlushes == 0) glFlush();
}

void EndFrameDrawCallCount() {
  drawCallsLastFrame = drawCallsThisFrame;
  drawCallsThisFrame = 0;
}

void ResetDrawCallCounts() { drawCallsThisFrame = drawCallsLastFrame = 0; }

int CountDrawCallsThisFrame() { return drawCallsThisFrame; }
int CountDrawCallsLastFrame() { return drawCallsLastFrame; }

}  // namespace Kit
