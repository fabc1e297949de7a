// Clear, target selection and present. The image side extends target selection to
// render-target images.
#include <epoxy/gl.h>

#include "platform/drawing.h"
#include "platform/gl_screen.h"
#include "platform/kit_modules.h"
#include "platform/system.h"
#include "platform/test_driver_state.h"

namespace Kit {

namespace {
float clearR = 0, clearG = 0, clearB = 0;
}

uint32_t MakePackedColor(int r, int g, int b) {
  auto c = [](int v) { return static_cast<uint32_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
  return (c(r) << 16) | (c(g) << 8) | c(b);
}

int SetClearColor(int r, int g, int b) {
  auto c = [](int v) { return (v < 0 ? 0 : (v > 255 ? 255 : v)) / 255.0f; };
  clearR = c(r);
  clearG = c(g);
  clearB = c(b);
  return 0;
}

int ClearRenderTarget() {
  if (!IsKitInitialized()) return -1;
  FlushGraphicsBatch();
  glDisable(GL_SCISSOR_TEST);
  glClearColor(clearR, clearG, clearB, 1.0f);
  glDepthMask(GL_TRUE);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  return 0;
}

int SelectRenderTarget(ObjectHandle target) {
  if (!IsKitInitialized()) return -1;
  FlushGraphicsBatch();
  if (target == -2) {
    BindScreenTarget();
    return 0;
  }
  return -1;
}

int PresentFrame() {
  if (!IsKitInitialized()) return -1;
  FlushGraphicsBatch();
  PresentScreen();
  TestDriver::OnPresent();
  return 0;
}

}  // namespace Kit
