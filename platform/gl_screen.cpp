// The screen target: a 1280x720 framebuffer the game draws into, scaled to the window at
// every present.
#include "platform/test_driver.h"
#include "platform/gl_screen.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <dlfcn.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/draw_batch.h"
#include "platform/services.h"
#include "platform/test_driver_state.h"

namespace Kit {

SDL_Window* KitWindow();

namespace {
GLuint screenFbo = 0;
GLuint screenColor = 0;
GLuint screenDepth = 0;
int screenW = 0;
int screenH = 0;
int viewport[4] = {0, 0, 0, 0};
// The window's drawable size as last asked of the window system, kept between presents:
// asking is a round trip to the X server. Any window event SDL learns of (a resize, a move
// into or out of full screen, an expose) and any change the kit asks for makes it stale.
std::atomic<bool> drawableSizeStale{true};
int drawableW = 0;
int drawableH = 0;
int64_t drawableQueries = 0;

int MarkDrawableSizeStale(void*, SDL_Event* event) {
  if (event->type == SDL_WINDOWEVENT) drawableSizeStale.store(true, std::memory_order_relaxed);
  return 0;
}
}  // namespace

void ForgetDrawableSize() { drawableSizeStale.store(true, std::memory_order_relaxed); }
int64_t DrawableSizeQueries() { return drawableQueries; }

void SetGlViewport(int x, int y, int width, int height) {
  glViewport(x, y, width, height);
  viewport[0] = x, viewport[1] = y, viewport[2] = width, viewport[3] = height;
}

void CurrentGlViewport(int out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = viewport[i];
}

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
  SetGlViewport(0, 0, width, height);
  SDL_AddEventWatch(MarkDrawableSizeStale, nullptr);
  ForgetDrawableSize();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  return true;
}

void DestroyGlScreen() {
  SDL_DelEventWatch(MarkDrawableSizeStale, nullptr);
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
  SetGlViewport(0, 0, screenW, screenH);
}

PictureRect FitPicture(int drawableW, int drawableH, int pictureW, int pictureH) {
  if (drawableW <= 0 || drawableH <= 0 || pictureW <= 0 || pictureH <= 0) return PictureRect{0, 0, 0, 0};
  const double scale = std::min(static_cast<double>(drawableW) / pictureW, static_cast<double>(drawableH) / pictureH);
  const int w = std::clamp(static_cast<int>(std::lround(pictureW * scale)), 1, drawableW);
  const int h = std::clamp(static_cast<int>(std::lround(pictureH * scale)), 1, drawableH);
  return PictureRect{(drawableW - w) / 2, (drawableH - h) / 2, w, h};
}

namespace {

// The size of the current EGL draw surface, when the context is an EGL one (the offscreen
// and Wayland drivers, X11 when told to use EGL). SDL loads the library itself; it is only
// looked up here, never loaded.
bool EglSurfaceSize(int& width, int& height) {
  void* egl = dlopen("libEGL.so.1", RTLD_LAZY | RTLD_NOLOAD);
  if (!egl) return false;
  using GetCurrent = void* (*)();
  using GetSurface = void* (*)(int32_t);
  using QuerySurface = unsigned (*)(void*, void*, int32_t, int32_t*);
  auto getContext = reinterpret_cast<GetCurrent>(dlsym(egl, "eglGetCurrentContext"));
  auto getDisplay = reinterpret_cast<GetCurrent>(dlsym(egl, "eglGetCurrentDisplay"));
  auto getSurface = reinterpret_cast<GetSurface>(dlsym(egl, "eglGetCurrentSurface"));
  auto query = reinterpret_cast<QuerySurface>(dlsym(egl, "eglQuerySurface"));
  bool found = false;
  if (getContext && getDisplay && getSurface && query && getContext()) {
    constexpr int32_t kEglDraw = 0x3059, kEglWidth = 0x3057, kEglHeight = 0x3056;
    void* display = getDisplay();
    void* surface = getSurface(kEglDraw);
    int32_t w = 0, h = 0;
    if (surface && query(display, surface, kEglWidth, &w) && query(display, surface, kEglHeight, &h) && w > 0 &&
        h > 0) {
      width = w;
      height = h;
      found = true;
    }
  }
  dlclose(egl);
  return found;
}

// The X server's size of the window (GLX draws into the window itself).
bool X11WindowSize(SDL_Window* window, int& width, int& height) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!x11) return false;
  using GetGeometry = int (*)(Display*, ::Window, ::Window*, int*, int*, unsigned*, unsigned*, unsigned*, unsigned*);
  auto getGeometry = reinterpret_cast<GetGeometry>(dlsym(x11, "XGetGeometry"));
  bool found = false;
  ::Window root = 0;
  int x = 0, y = 0;
  unsigned w = 0, h = 0, border = 0, depth = 0;
  if (getGeometry && getGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &w, &h, &border, &depth) &&
      w > 0 && h > 0) {
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    found = true;
  }
  dlclose(x11);
  return found;
}

// Keeps the picture of the window as last presented, for the tests that ask for it.
void CaptureWindowPicture(int w, int h) {
  auto& driver = TestDriver::State();
  if (!driver.enabled || !driver.windowCapture) return;
  driver.windowPicture.assign(static_cast<size_t>(w) * h * 4, 0);
  driver.windowWidth = w;
  driver.windowHeight = h;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, driver.windowPicture.data());
}

}  // namespace

void QueryDrawableSize(int& width, int& height) {
  SDL_Window* window = KitWindow();
  width = height = 0;
  if (!window) return;
  if (EglSurfaceSize(width, height) || X11WindowSize(window, width, height)) return;
  SDL_GL_GetDrawableSize(window, &width, &height);
}

void PresentScreen() {
  SDL_Window* window = KitWindow();
  if (!window || !screenFbo) return;
  if (TestDriver::DrawingSuppressed()) return;
  if (drawableSizeStale.exchange(false, std::memory_order_relaxed)) {
    QueryDrawableSize(drawableW, drawableH);
    ++drawableQueries;
  }
  const int w = drawableW, h = drawableH;
  GLint previous = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, screenFbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  BeginProfiledDraw(TestDriver::DRAW_KIND_PRESENT);
  // Scaled to the window with its shape kept, upright. GL counts rows from the bottom; the
  // centred rectangle is the same either way up but for an odd leftover row.
  const PictureRect r = FitPicture(w, h, screenW, screenH);
  // Black bars where the picture leaves room; a picture that fills the window covers
  // everything a clear would.
  if (r.x > 0 || r.y > 0 || r.width < w || r.height < h) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // At its own size the picture is copied pixel for pixel.
  const GLenum filter = r.width == screenW && r.height == screenH ? GL_NEAREST : GL_LINEAR;
  const int bottom = h - r.y - r.height;
  glBlitFramebuffer(0, 0, screenW, screenH, r.x, bottom, r.x + r.width, bottom + r.height, GL_COLOR_BUFFER_BIT,
                    filter);
  EndProfiledDraw();
  CaptureWindowPicture(w, h);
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
