// The common asset set with its loading screen, the stage set's release, the full reload,
// the per-run reset and the frame-rate display.
#pragma once

// Loads the common pictures and the two title models in the background behind the
// "NowLoading" screen.
void LoadCommonAssets();
// Every debris burst back to its resting state (run reset and boss retry share it).
void ResetDebrisBursts();
// No bullet, debris burst or item drop left on the field: the run reset, the stage set-up
// and the retry at the boss.
void ClearBulletsDebrisAndItems();
// The pictures and models every stage shares; called by the stage loaders. Made of the two
// halves below, which the tutorial's loader calls with its own pictures between them.
void LoadCommonStageAssets();
// The HUD's pictures, from the sight to the cheese.
void LoadCommonStageHudImages();
// The floor and effect pictures, the player's motion files and the effect models. Without
// the stage set (the tutorial's share) the cheese-gain and eliminated-all notices, the bomb
// and danger-zone pictures, the last four effect pictures and the lightning are left out.
void LoadCommonStageEffectsAndMotions(bool stageSet);
// Releases the stage set (stage music, stage models, stage pictures).
void ReleaseStageAssets();
// musicSlot 0, every picture, sound and model released, common set and sounds loaded again.
void ReloadCommonAssets();
// The same without the music slot write (the game-over sequence).
void ReloadCommonAssetsKeepingMusicSlot();
// Puts the run's state back to its start; runs at every title start.
void ResetRunState();
// "FPS %.1f" at the bottom right, refreshed every 50 frames.
void DrawFrameRate();
