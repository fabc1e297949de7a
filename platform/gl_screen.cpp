// The screen target: a 1280x720 framebuffer the game draws into, scaled to the window at
// every present.
#include "platform/test_driver.h"
#include "platform/gl_screen.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include "platform/services.h"

namespace Kit {

SDL_Window* KitWindow();

namespace {
GLuint screenFbo = 0;
GLuint screenColor = 0;
GLuint screenDepth = 0;
int screenW = 0;
int screenH = 0;
}  // namespace

bool CreateGlScreen(int width, int height) {
  screenW = width;
  screenH = height;
  glGenTextures(1, &screenColor);
  glBindTexture(GL_TEXTURE_2D, screenColor);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenRenderbuffers(1, &screenDepth);
  glBindRenderbuffer(GL_RENDERBUFFER, screenDepth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glGenFramebuffers(1, &screenFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, screenFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, screenColor, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, screenDepth);
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    LogLine("screen target incomplete: 0x%x", status);
    return false;
  }
  glViewport(0, 0, width, height);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  return true;
}

void DestroyGlScreen() {
  if (screenFbo) glDeleteFramebuffers(1, &screenFbo);
  if (screenColor) glDeleteTextures(1, &screenColor);
  if (screenDepth) glDeleteRenderbuffers(1, &screenDepth);
  screenFbo = screenColor = screenDepth = 0;
}

unsigned ScreenFramebuffer() { return screenFbo; }
unsigned ScreenColorTexture() { return screenColor; }
int ScreenWidth() { return screenW; }
int ScreenHeight() { return screenH; }

void BindScreenTarget() {
  glBindFramebuffer(GL_FRAMEBUFFER, screenFbo);
  glViewport(0, 0, screenW, screenH);
}

void PresentScreen() {
  SDL_Window* window = KitWindow();
  if (!window || !screenFbo) return;
  if (TestDriver::DrawingSuppressed()) return;
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window, &w, &h);
  GLint previous = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, screenFbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // Stretched to the window, picture upright.
  glBlitFramebuffer(0, 0, screenW, screenH, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  SDL_GL_SwapWindow(window);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
}

bool ReadScreenTarget(std::vector<uint8_t>& rgba) {
  if (!screenFbo) return false;
  rgba.assign(static_cast<size_t>(screenW) * screenH * 4, 0);
  GLint previous = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, screenFbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, screenW, screenH, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
  // GL rows run bottom-up; the picture is returned top row first.
  size_t row = static_cast<size_t>(screenW) * 4;
  std::vector<uint8_t> tmp(row);
  for (int y = 0; y < screenH / 2; ++y) {
    uint8_t* a = &rgba[y * row];
    uint8_t* b = &rgba[(screenH - 1 - y) * row];
    std::copy(a, a + row, tmp.begin());
    std::copy(b, b + row, a);
    std::copy(tmp.begin(), tmp.end(), b);
  }
  return true;
}

}  // namespace Kit
