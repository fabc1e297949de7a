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

}  // namespace PlaceholderFixture
