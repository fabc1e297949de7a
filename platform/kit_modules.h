// Start and end of the kit's back-end modules; InitializeKit and ShutdownKit call these.
#pragma once

namespace Kit {

// Drawing back end (images, 2D, text, 3D); runs once the GL context exists.
bool InitGraphicsModule();
void ShutdownGraphicsModule();
// Called just before the screen picture is presented: flush any batched drawing.
void FlushGraphicsBatch();

// The 3D scene (camera, lights, fog, primitives, model renderer); runs after the graphics
// module and ends before it.
bool InitSceneModule();
void ShutdownSceneModule();

bool InitSoundModule();
void ShutdownSoundModule();

}  // namespace Kit
