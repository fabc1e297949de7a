// Stage props and weather: stage 2's trains, crossing barriers and graves, stage 3's cacti
// and snow, and the clearing of a dazed boss's stars.
#pragma once

// Props of stage 2 and 3 back at their start, each standing prop with its collision group.
// Called by the stage set-ups and by the retry from the boss.
void ResetStage2Props();
void ResetStage3Props();
// Once per stage-2 play frame: trains, crossing lights and sounds, trains and graves drawn.
void UpdateStage2Trains();
// Once per stage-3 opening-talk and play frame.
void DrawStage3Props();
// Takes the first free snow flake above the arena round the player; none when all are live.
void SpawnSnowFlake();
// Once per stage-3 opening-talk and play frame: the weed tufts and the snow.
void UpdateDrawStage3Snow();
// Puts out the stars over a dazed boss.
void ClearDazedStars();
