// Test side of the placeholder data set: one copy made per build of the data generator,
// shared by every test process of the build (made once, atomically).
#pragma once
#include <string>

namespace PlaceholderFixture {

// The folder (absolute) that holds the data set as the game finds it in its working
// directory; empty when it could not be made.
std::string DataSetFolder();

// Whether the data set is packed into "Vyk.dat" (false: a plain "Vyk/" folder tree).
bool DataSetIsPacked();

// Lines of a text file (empty when it cannot be read).
std::string ReadText(const std::string& path);

// Works in the data set's folder with the kit open as the game opens it (archives on with
// the extension "dat", the offscreen driver, 1280x720). Returns false (kit closed, folder
// unchanged) when the set or the kit cannot be had. `previousFolder` is where to go back.
bool OpenKitInDataSet(std::string& previousFolder);
// Closes the kit and goes back to the folder OpenKitInDataSet left.
void CloseKitInDataSet(const std::string& previousFolder);

// The placeholder enemy model in every model-kind slot of the enemy tables, each with its
// looping animation attached, and the marble picture as enemy texture 0. False when a
// load fails.
bool LoadPlaceholderEnemyModels();

}  // namespace PlaceholderFixture
