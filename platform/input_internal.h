// Kit-internal: device set-up and event feed for the input side.
#pragma once
#include <SDL2/SDL.h>

namespace Kit {

void OpenInputDevices();
void CloseInputDevices();
void HandleInputEvent(const SDL_Event& event);

}  // namespace Kit
