// Stage scenery: the backdrop dome, the pulsing arena grid, the rising lights and each
// stage's ground, decorations and sky, drawn at the start of every frame after the camera.
// Nothing here collides with anything.
#pragma once
#include "state/stage_state.h"

// The backdrop dome round the player, turned by yaw.
void DrawSkyBackdrop(float yaw);
// The arena's grid, whose opacity falls over 30 frames and jumps back.
void DrawArenaFloorGrid();
// The grid's look on floorPlaneModel (additive, nearest sampling, the pulsing opacity, the
// floor picture, white glow); the settings stay on the model.
void SetPulsingGridLook(int semiTransparent);
// What every stage draws last: the grid, the ambient smoke of the type and the rising lights.
void DrawArenaEffects(int smokeType);
// The stage-1 meadow pictures drifting far below the floor, deepest first; with
// texturePerSlot each slot's own picture is set on its plane before it is drawn.
void DrawMeadowDecorations(bool texturePerSlot);
// The rising lights shared by the stages and the tutorial: spawn, move, draw. Leaves depth
// writing off.
void UpdateDrawLightParticles();

void DrawStage1Scenery();
void DrawStage2Scenery();
// Stage 3's scenery also runs its fog schedule.
void DrawStage3Scenery();

// The stage-2 draws its play frame makes between the effects and the target markers: the
// crossing barriers (prop slots 14 to 17), and after the markers the upright weed patches.
void DrawStage2CrossingBarriers();
void DrawStage2WeedPatches();

// An upright ground decoration drawn twice, turned up by +upright and -upright about X, so
// it shows from both sides; alpha-blended with the given glow. Counts the slot's phase.
void DrawUprightDecor(ObjectHandle model, FieldDecor& decor, ObjectHandle texture, float scale, float upright,
                      FloatColor tint);
