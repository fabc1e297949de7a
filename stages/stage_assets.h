// Each stage's own asset set: player and boss models with their duplicates, enemies,
// scenery, props, music and talk faces, loaded behind the "NowLoading" screen.
#pragma once

// Called by the stage loop right after ReleaseStageAssets and before the set-up.
void LoadStage1Assets();
void LoadStage2Assets();
void LoadStage3Assets();
