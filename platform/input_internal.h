// Kit-internal: device set-up and event feed for the input side.
#pragma once
#include <SDL2/SDL.h>

namespace Kit {

void OpenInputDevices();
void CloseInputDevices();
void HandleInputEvent(const SDL_Event& event);
// Brings the kit's view of the keyboard and pads up to the devices' state at this moment:
// SDL gathers what the devices sent (and the test driver sends its scripted changes).
void RefreshInputDevices();
// The start of a frame's message pass: the taps the reads reported in the last frame are
// forgotten, and so are presses left unread for a whole frame (see PressLatch in
// input_sdl.cpp).
void StartInputFrame();

}  // namespace Kit
