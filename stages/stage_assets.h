// Each stage's own asset set: player and boss models with their duplicates, enemies,
// scenery, props, music and talk faces, loaded behind the "NowLoading" screen.
#pragma once

// Called by the stage loop right after ReleaseStageAssets and before the set-up.
void LoadStage1Assets();
void LoadStage2Assets();
void LoadStage3Assets();

// Pieces the tutorial's loader shares with the stages'.
// The player model and its 32 duplicates, one per motion (in the foreground: duplicating
// needs the loaded data).
void LoadPlayerModelAndMotions();
// The eight meadow pictures of the stage-1 ground decorations.
void LoadStage1DecorTextures();
// Stage 1's enemies, sky, floor and effect planes, music and talk faces, without its boss
// motion, chain plane, stars and recovery ring.
void LoadStage1FieldOfTutorial();
// The loading screen: the pending count blinks at the bottom right until the background
// loads are done or the window closes. It does not wait between frames. Stage 1's form also
// sets a white tint and draws the banners.
void ShowStageLoadingScreen(bool stageOne);
