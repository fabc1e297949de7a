// Start and end of the kit's back-end modules; InitializeKit and ShutdownKit call these.
#pragma once

namespace Kit {

// Drawing back end (images, 2D, text, 3D); runs once the GL context exists.
bool InitGraphicsModule();
void ShutdownGraphicsModule();
// Draws out whichever batch holds vertices (2D sprites or 3D primitives): called before
// the picture is presented, read, copied or filtered, before a target change or clear,
// before model drawing and before a 3D setting the pending run depends on changes.
void FlushGraphicsBatch();

// The 3D scene (camera, lights, fog, primitives, model renderer); runs after the graphics
// module and ends before it.
bool InitSceneModule();
void ShutdownSceneModule();

bool InitSoundModule();
void ShutdownSoundModule();

}  // namespace Kit
