// System and window on SDL2.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/gl_screen.h"
#include "platform/input_internal.h"
#include "platform/kit_modules.h"
#include "platform/sanitizer_build.h"
#include "platform/services.h"
#include "platform/system.h"
#include "platform/test_driver_state.h"

namespace Kit {

namespace {

struct WindowSettings {
  int width = 1280;
  int height = 720;
  int colourBits = 32;
  int refreshRate = 60;
  bool windowed = true;
  bool resizable = false;
  bool stretch = false;
  bool runInBackground = false;
  double scaleX = 1.0;
  double scaleY = 1.0;
  std::string title = "Kit";
};

WindowSettings settings;
SDL_Window* window = nullptr;
SDL_GLContext glContext = nullptr;
bool initialized = false;
bool closing = false;
uint32_t clockBase = 0;

// The window's size in pixels for the current scale.
void WindowSize(int& w, int& h) {
  w = static_cast<int>(settings.width * settings.scaleX + 0.5);
  h = static_cast<int>(settings.height * settings.scaleY + 0.5);
  if (w < 1) w = 1;
  if (h < 1) h = 1;
}

// The room the window may take on its display: the display's usable area (less panels and
// docks), less the window's frame where the window manager tells it. False when there is
// no real display to fit to: the offscreen and dummy drivers' screens are made up.
bool UsableDisplayArea(int& width, int& height) {
  const TestDriver::DriverState& driver = TestDriver::State();
  if (driver.enabled && driver.displayWidth > 0 && driver.displayHeight > 0) {
    width = driver.displayWidth;
    height = driver.displayHeight;
    return true;
  }
  const char* videoDriver = SDL_GetCurrentVideoDriver();
  if (!videoDriver || std::strcmp(videoDriver, "offscreen") == 0 || std::strcmp(videoDriver, "dummy") == 0) {
    return false;
  }
  int display = window ? SDL_GetWindowDisplayIndex(window) : 0;
  if (display < 0) display = 0;
  SDL_Rect area{};
  if (SDL_GetDisplayUsableBounds(display, &area) != 0) return false;
  int top = 0, left = 0, bottom = 0, right = 0;
  if (window && SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) == 0) {
    area.w -= left + right;
    area.h -= top + bottom;
  }
  width = area.w;
  height = area.h;
  return width > 0 && height > 0;
}

// A scale whose window is larger than the display would open a window nobody can use or
// close: it is shrunk, both axes alike (so the picture keeps its shape), to a whole number
// of pixels across that fits. The scale kept is the one in use, so it reads back exactly.
void FitScaleToDisplay() {
  int areaWidth = 0, areaHeight = 0;
  if (!UsableDisplayArea(areaWidth, areaHeight)) return;
  int w = 0, h = 0;
  WindowSize(w, h);
  if (w <= areaWidth && h <= areaHeight) return;
  const double across = settings.width * settings.scaleX;
  const double down = settings.height * settings.scaleY;
  const double shrink = std::min(areaWidth / across, areaHeight / down);
  const double fittedAcross = std::max(1.0, std::floor(across * shrink));
  const double factor = fittedAcross / across;
  LogLine("Window scale %.4g does not fit the display's %dx%d; using %.4g", settings.scaleX, areaWidth,
          areaHeight, settings.scaleX * factor);
  settings.scaleX = fittedAcross / settings.width;
  settings.scaleY *= factor;
}

void ApplyWindowSize() {
  if (!window || !settings.windowed) return;
  int w = 0, h = 0;
  WindowSize(w, h);
  SDL_SetWindowSize(window, w, h);
  ForgetDrawableSize();
}

bool VideoDriverAvailable() {
  // The offscreen driver is taken only when SDL_VIDEODRIVER asks for it; without it a
  // display must be present.
  const char* requested = getenv("SDL_VIDEODRIVER");
  if (requested && *requested) return true;
  const char* x = getenv("DISPLAY");
  const char* wl = getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wl && *wl);
}

}  // namespace

SDL_Window* KitWindow() { return window; }

int SetScreenMode(int width, int height, int colourBits, int refreshRate) {
  if (initialized || width <= 0 || height <= 0) return -1;
  settings.width = width;
  settings.height = height;
  settings.colourBits = colourBits;
  settings.refreshRate = refreshRate;
  return 0;
}

int ChangeWindowMode(int windowed) {
  settings.windowed = windowed != 0;
  if (window) {
    SDL_SetWindowFullscreen(window, settings.windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    ForgetDrawableSize();
    if (settings.windowed) ApplyWindowSize();
  }
  return 0;
}

int SetWindowTitle(const char* title) {
  settings.title = title ? title : "";
  if (window) SDL_SetWindowTitle(window, settings.title.c_str());
  return 0;
}

int AllowWindowResize(int resizable, int stretch) {
  settings.resizable = resizable != 0;
  settings.stretch = stretch != 0;
  if (window) SDL_SetWindowResizable(window, settings.resizable ? SDL_TRUE : SDL_FALSE);
  return 0;
}

int SetWindowScale(double xScale, double yScale) {
  if (!(xScale > 0.0) || xScale > 16.0) return -1;
  if (yScale < 0.0) yScale = xScale;
  if (!(yScale > 0.0) || yScale > 16.0) return -1;
  settings.scaleX = xScale;
  settings.scaleY = yScale;
  FitScaleToDisplay();
  ApplyWindowSize();
  return 0;
}

double GetWindowScale() {
  if (window && settings.windowed) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (w > 0) return static_cast<double>(w) / settings.width;
  }
  return settings.scaleX;
}

int SetRunInBackground(int enabled) {
  settings.runInBackground = enabled != 0;
  return 0;
}

bool IsKitInitialized() { return initialized; }

int InitializeKit() {
  if (initialized) return 0;
  if (!VideoDriverAvailable()) {
    fprintf(stderr, "No display: set DISPLAY, or SDL_VIDEODRIVER=offscreen to run without one.\n");
    return -1;
  }
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    fprintf(stderr, "Cannot start the video system: %s\n", SDL_GetError());
    LogLine("InitializeKit: SDL video failed: %s", SDL_GetError());
    return -1;
  }
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
    LogLine("InitializeKit: no joystick support: %s", SDL_GetError());
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

  Uint32 flags = SDL_WINDOW_OPENGL;
  if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (!settings.windowed) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  FitScaleToDisplay();
  int w = 0, h = 0;
  WindowSize(w, h);
  window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!window) {
    fprintf(stderr, "Cannot open the window: %s\n", SDL_GetError());
    LogLine("InitializeKit: window failed: %s", SDL_GetError());
    SDL_Quit();
    return -1;
  }
  glContext = SDL_GL_CreateContext(window);
  if (!glContext) {
    fprintf(stderr, "Cannot create an OpenGL 3.3 context: %s\n", SDL_GetError());
    LogLine("InitializeKit: OpenGL 3.3 context failed: %s", SDL_GetError());
    SDL_DestroyWindow(window);
    window = nullptr;
    SDL_Quit();
    return -1;
  }
  SDL_GL_MakeCurrent(window, glContext);
  SDL_GL_SetSwapInterval(0);
  if (!CreateGlScreen(settings.width, settings.height)) {
    LogLine("InitializeKit: screen target failed");
    SDL_GL_DeleteContext(glContext);
    SDL_DestroyWindow(window);
    glContext = nullptr;
    window = nullptr;
    SDL_Quit();
    return -1;
  }
  initialized = true;
  closing = false;
  clockBase = SDL_GetTicks();
  OpenInputDevices();
  if (!InitGraphicsModule()) {
    LogLine("InitializeKit: graphics back end failed");
    ShutdownKit();
    return -1;
  }
  if (!InitSceneModule()) {
    LogLine("InitializeKit: 3D scene back end failed");
    ShutdownKit();
    return -1;
  }
  if (!InitSoundModule()) {
    // The game runs on without sound.
    LogLine("InitializeKit: sound back end failed; running without sound");
  }
  LogLine("InitializeKit: %dx%d window, OpenGL %s", settings.width, settings.height,
          reinterpret_cast<const char*>(SDL_GL_GetCurrentContext() ? "3.3 core" : "?"));
  return 0;
}

int ShutdownKit() {
  if (!initialized) return -1;
  WaitForPendingLoads();
  ShutdownSoundModule();
  ShutdownSceneModule();
  ShutdownGraphicsModule();
  CloseInputDevices();
  DestroyGlScreen();
  if (glContext) SDL_GL_DeleteContext(glContext);
  if (window) SDL_DestroyWindow(window);
  glContext = nullptr;
  window = nullptr;
  SDL_Quit();
  initialized = false;
  return 0;
}

int PumpMessages() {
  TestDriver::OnPump();
  RunFinishedLoadJobs();
  if (!initialized) return -1;
  StartInputFrame();
  RefreshInputDevices();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        closing = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) closing = true;
        break;
      default:
        HandleInputEvent(e);
        break;
    }
  }
  if (TestDriver::State().closeRequested) closing = true;
  if (!settings.runInBackground && !TestDriver::IsEnabled()) {
    // Sleep while the window is minimised and not allowed to run in the background.
    while (!closing && (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED)) {
      SDL_WaitEventTimeout(&e, 100);
      if (e.type == SDL_QUIT) closing = true;
    }
  }
  return closing ? -1 : 0;
}

int GetMillisecondClock() {
  auto& driver = TestDriver::State();
  if (driver.enabled) return static_cast<int>(driver.nowMs++);
  return static_cast<int>(SDL_GetTicks() - clockBase);
}

int WaitMilliseconds(int ms) {
  if (ms < 0) ms = 0;
  auto& driver = TestDriver::State();
  if (driver.enabled) {
    driver.nowMs += ms;
    driver.waitedMs += ms;
    return 0;
  }
  SDL_Delay(static_cast<Uint32>(ms));
  return 0;
}

DateTime GetLocalDateTime() {
  time_t now = time(nullptr);
  struct tm t;
  localtime_r(&now, &t);
  return DateTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

}  // namespace Kit

#if defined(KIT_ADDRESS_SANITIZER)
// Sanitizer builds: keep the GL driver and other dlopen'ed libraries mapped to the end, so
// leak reports inside them can be traced to (and suppressed by) their library names.
extern "C" int dlclose(void*) { return 0; }

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libGLX_mesa\nleak:libGL.so\nleak:libEGL\nleak:libLLVM\nleak:swrast_dri\n"
         "leak:libgallium\nleak:_dri.so\nleak:libfontconfig\nleak:libSDL2\nleak:libdbus\n"
         "leak:libopenal\nleak:libX11\nleak:libxcb\nleak:libglapi\nleak:libdrm\nleak:libgbm\n"
         "leak:libpulse\nleak:libasound\n"
         // Not scanning thread-local storage (below) leaves the loader's own bookkeeping of
         // dlopen'ed libraries and dlerror's per-thread message unreferenced.
         "leak:ld-linux-x86-64.so\nleak:_dlerror_run\n";
}

// The leak checker's walk of dynamically allocated thread-local blocks crashes on some of
// the GL driver's blocks (it reads a bogus range and faults), depending on where the
// libraries happen to be mapped. Skip thread-local storage in the leak scan.
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }
#endif
