// The kit's system side: window, clock, background loading.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/kit_types.h"

namespace Kit {

// Settings made before InitializeKit.
int SetScreenMode(int width, int height, int colourBits, int refreshRate);
// 1 windowed, 0 full screen. May be called before or after InitializeKit.
int ChangeWindowMode(int windowed);
int SetWindowTitle(const char* title);
// resizable: the user may resize the window; stretch: the picture is scaled to the window.
int AllowWindowResize(int resizable, int stretch);
// A negative yScale uses xScale for both axes.
int SetWindowScale(double xScale, double yScale);
double GetWindowScale();
int SetRunInBackground(int enabled);

// Opens the window and the drawing, sound and input back ends. -1 on failure.
int InitializeKit();
int ShutdownKit();
bool IsKitInitialized();

// Processes window messages; non-zero once the window is closing (and from then on).
int PumpMessages();

int GetMillisecondClock();
int WaitMilliseconds(int ms);
DateTime GetLocalDateTime();

// Background loading: while on, loaders queue their decoding on the loader threads.
int SetBackgroundLoading(int enabled);
bool IsBackgroundLoading();
int CountPendingLoads();

// Loader thread pool. `work` runs on a loader thread; `finish` runs afterwards on the main
// thread (from PumpMessages, CountPendingLoads or WaitForPendingLoads), where GL objects may
// be made. The job counts as pending until `finish` has run.
void SubmitLoadJob(std::function<void()> work, std::function<void()> finish = nullptr);
// Runs the main-thread halves of finished jobs.
void RunFinishedLoadJobs();
// Blocks until every submitted job has finished on both sides.
void WaitForPendingLoads();

// Live objects of one handle kind (HANDLE_KIND_IMAGE, HANDLE_KIND_SOUND,
// HANDLE_KIND_PCM_BUFFER, HANDLE_KIND_LIGHT), read for checks that nothing piles up; -1 for
// any other kind (models are counted by the model layer).
int CountLiveObjects(int handleKind);

}  // namespace Kit
