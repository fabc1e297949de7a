// Clear, draw-target selection (the screen or a render-target image) and present.
#include <epoxy/gl.h>

#include "platform/draw_batch.h"
#include "platform/draw_internal.h"
#include "platform/drawing.h"
#include "platform/gl_screen.h"
#include "platform/scene_internal.h"
#include "platform/kit_modules.h"
#include "platform/system.h"
#include "platform/test_driver_state.h"

namespace Kit {

namespace {
// The clear colour is kept as 0..1 floats for glClearColor and starts black; SetClearColor changes
// it and ClearRenderTarget uses it.
float clearR = 0, clearG = 0, clearB = 0;

// The selected target: -2 and no texture for the screen.
ObjectHandle targetHandle = -2;
const Texture* targetTexture = nullptr;
bool targetHasAlpha = false;
RenderTargetListener targetListener = nullptr;
}  // namespace

void SetRenderTargetListener(RenderTargetListener listener) { targetListener = listener; }

// Each channel is clamped to 0..255 and packed as 0xRRGGBB with the top byte zero, so (300, -5,
// 16) gives 0xFF0010.
uint32_t MakePackedColor(int r, int g, int b) {
  auto c = [](int v) { return static_cast<uint32_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
  return (c(r) << 16) | (c(g) << 8) | c(b);
}

// This only stores the colour; it takes effect at the next ClearRenderTarget. A channel of 128
// becomes 128 / 255, about 0.502.
int SetClearColor(int r, int g, int b) {
  auto c = [](int v) { return (v < 0 ? 0 : (v > 255 ? 255 : v)) / 255.0f; };
  clearR = c(r);
  clearG = c(g);
  clearB = c(b);
  return 0;
}

ObjectHandle CurrentTargetHandle() { return targetHandle; }
unsigned CurrentTargetFramebuffer() { return targetTexture ? targetTexture->fbo : ScreenFramebuffer(); }
int CurrentTargetWidth() { return targetTexture ? targetTexture->width : ScreenWidth(); }
int CurrentTargetHeight() { return targetTexture ? targetTexture->height : ScreenHeight(); }
// The screen reports no alpha even when targetHasAlpha is still set from an earlier image target.
bool CurrentTargetHasAlpha() { return targetTexture ? targetHasAlpha : false; }

void RebindCurrentTarget() {
  if (!targetTexture) {
    BindScreenTarget();
    return;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, targetTexture->fbo);
  SetGlViewport(0, 0, targetTexture->width, targetTexture->height);
}

// Falls back to the screen without calling the listener. The GL binding is only touched while the
// kit is initialized.
void ForgetTargetIfSelected(const Texture* texture) {
  if (texture && texture == targetTexture) {
    targetTexture = nullptr;
    targetHandle = -2;
    if (IsKitInitialized()) BindScreenTarget();
  }
}

// The batch is flushed first so queued draws land before the clear. Scissor is disabled so the
// whole target clears. The depth mask is enabled because glClear honours it. Alpha targets clear
// to transparent.
int ClearRenderTarget() {
  if (!IsKitInitialized()) return -1;
  FlushGraphicsBatch();
  if (TestDriver::DrawingSuppressed()) return 0;
  RebindCurrentTarget();
  glDisable(GL_SCISSOR_TEST);
  glClearColor(clearR, clearG, clearB, CurrentTargetHasAlpha() ? 0.0f : 1.0f);
  glDepthMask(GL_TRUE);
  glClearDepth(1.0);
  BeginProfiledDraw(TestDriver::DRAW_KIND_CLEAR);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  EndProfiledDraw();
  return 0;
}

// A handle that is not a render-target image with a framebuffer returns -1 and keeps the previous
// selection. The batch has still been flushed to the old target.
int SelectRenderTarget(ObjectHandle target) {
  if (!IsKitInitialized()) return -1;
  FlushGraphicsBatch();
  if (target == -2) {
    targetTexture = nullptr;
    targetHandle = -2;
    BindScreenTarget();
    Scene::NoteScreenTargetSelected();
    if (targetListener) targetListener(-2);
    return 0;
  }
  Image* image = DrawableImage(target);
  if (!image || !image->renderTarget || !image->texture->fbo) return -1;
  targetTexture = image->texture.get();
  targetHandle = target;
  targetHasAlpha = image->hasAlpha;
  RebindCurrentTarget();
  if (targetListener) targetListener(target);
  return 0;
}

// Rebinding afterwards puts the next draws back on the selected target with its viewport.
int PresentFrame() {
  if (!IsKitInitialized()) return -1;
  FlushGraphicsBatch();
  EndFrameDrawCallCount();
  PresentScreen();
  TestDriver::OnPresent();
  RebindCurrentTarget();
  return 0;
}

}  // namespace Kit
