/*
 * Checks the working directory for the game's data and reports what is missing.
 * CheckGameDataPresent looks for a "Vyk" entry or "Vyk.dat" by a case-insensitive name match and
 * writes one message to standard error and to the log when neither is there. BootPicturesLoaded
 * asks whether any boot or title image handle holds a real picture. RunUnreadableDataScreen
 * repeats the folder check to pick its wording, then draws only kit text, frame by frame, until
 * Esc is held or BeginFrame reports the window closing.
 */
#include "shell/game_data_check.h"

#include <strings.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/drawing.h"
#include "platform/services.h"
#include "platform/text.h"
#include "services/frame_loop.h"
#include "services/game_kit.h"
#include "state/asset_tables.h"

namespace {

const char* const kRunCommand = "bash scripts/run-game.sh";

// The error_code overload does not throw. On failure it returns an empty path, so the message
// shows an empty folder.
std::string WorkingFolder() {
  std::error_code ec;
  return std::filesystem::current_path(ec).string();
}

// Asset paths are looked up whatever the case of their names, so the data is too.
bool DataInFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // A folder that is missing or cannot be read sets ec before the first entry, so the loop never
  // runs and the result is false. A read error partway through also ends the search.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Only the name is compared, not whether the entry is a folder or a file. For example,
    // "VYK.DAT" or a file named "vyk" both count.
    if (strcasecmp(name.c_str(), "Vyk") == 0 || strcasecmp(name.c_str(), "Vyk.dat") == 0) return true;
  }
  return false;
}

bool Loaded(ObjectHandle image) {
  int w = 0, h = 0;
  // -1 is the handle that a failed load returns. A handle also counts as loaded only if the size
  // query succeeds and gives a positive width and height.
  return image != -1 && GameKit::QueryImageSize(image, &w, &h) == 0 && w > 0 && h > 0;
}

}  // namespace

bool CheckGameDataPresent() {
  const std::string here = WorkingFolder();
  if (DataInFolder(here)) return true;
  // A first start without the data would show nothing but a black window and a log full of
  // failed loads: say where the data was looked for and how to get a stand-in set.
  char text[1024];
  std::snprintf(text, sizeof(text),
                "No game data found in the working directory %s (no \"Vyk\" folder and no \"Vyk.dat\"). "
                "scripts/run-game.sh makes a placeholder data set and starts the game on it.",
                here.c_str());
  std::fprintf(stderr, "%s\n", text);
  Kit::LogLine("%s", text);
  return false;
}

bool BootPicturesLoaded() {
  // A single readable picture is enough. The result is false only when every boot and title image
  // failed.
  if (Loaded(noticeSplashImage) || Loaded(logoImage) || Loaded(pushPromptImage)) return true;
  for (ObjectHandle image : titleMenuImages) {
    if (Loaded(image)) return true;
  }
  return false;
}

void RunUnreadableDataScreen() {
  const std::string folder = WorkingFolder();
  // The folder is checked again here so the headline can tell "not found" (no entry) apart from
  // "could not be read" (the entry is there but its pictures failed).
  const bool present = DataInFolder(folder);
  Kit::LogLine("The boot could not read the game's pictures from %s; showing where the data was looked for",
               folder.c_str());
  // The path is converted to code page 932, the encoding of all the text this screen draws.
  const std::string lookedIn = "Looked in: " + Kit::Utf8ToCp932(folder);
  const char* headline = present ? "The game's data could not be read." : "The game's data was not found.";
  const char* what = present ? "Its pictures did not load: the data there is damaged or incomplete (Log.txt there names "
                               "each file that failed)."
                             : "There is no \"Vyk\" folder and no \"Vyk.dat\" archive in that folder.";
  const std::string command = std::string("    ") + kRunCommand;
  struct Line {
    int y, size;
    const char* text;
  };
  // The lines are listed from top to bottom as y position and font size, and each is drawn at x
  // 80.
  const Line lines[] = {
      {180, 32, headline},
      {260, 20, lookedIn.c_str()},
      {300, 20, what},
      {370, 20, "To make a stand-in data set and start the game on it, run this in the game's source folder:"},
      {410, 24, command.c_str()},
      {500, 20, "Press Esc or close the window to quit."},
  };
  const uint32_t white = Kit::MakePackedColor(255, 255, 255);
  for (;;) {
    int start = 0;
    if (!BeginFrame(start)) return;
    // The tint and blend are set again every frame, before any text is drawn.
    GameKit::SetDrawTint(255, 255, 255);
    GameKit::SetBlendMode(0, 255);
    for (const Line& line : lines) {
      Kit::SetDefaultFontSize(line.size);
      GameKit::DrawTextLine(80, line.y, line.text, white);
    }
    Kit::PresentFrame();
    // Esc is checked after the frame is shown, so the last frame is still displayed. Quitting
    // skips the frame wait.
    if (EscHeld()) return;
    WaitFrameEnd(start);
  }
}
