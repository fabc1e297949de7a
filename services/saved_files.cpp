#include "services/saved_files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/drawing.h"
#include "platform/services.h"
#include "platform/system.h"
#include "platform/text.h"
#include "services/frame_loop.h"
#include "services/game_kit.h"
#include "services/key_bindings.h"
#include "services/sound_manager.h"
#include "state/asset_tables.h"
#include "state/saved_records.h"
#include "state/shared_state.h"
#include "state/sound_state.h"

namespace {

const char* const kConfigFileName = "config.dat";
const char* const kSaveFileName = "save.dat";

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return ".";
}

bool MakeFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0755) == 0) return true;
  if (errno != EEXIST) return false;
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// What is left at the path of a file that could not be written.
const char* WhatIsLeft(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return "there was no previous file";
  if (S_ISDIR(st.st_mode)) return "a folder of that name is in its place";
  if (!S_ISREG(st.st_mode)) return "something other than a file is in its place";
  return "the previous file is kept";
}

bool IsFiniteIn(double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }

// The window scales read back from a file. Below the smallest the window would be under
// 320x180, too small to use or even to find again; above the largest the value is damage.
// Either reads as 1.0. A large scale within the range is fitted to the display by the kit.
constexpr double kMinWindowScale = 320.0 / 1280.0;
constexpr double kMaxWindowScale = 16.0;

bool UsableWindowScale(double scale) {
  return std::isfinite(scale) && scale >= kMinWindowScale && scale <= kMaxWindowScale;
}

// A field counts as read when any of its bytes came from the file.
bool FieldTouched(size_t offset, size_t bytesRead) { return bytesRead > offset; }

}  // namespace

std::string UserDataFolder() {
  std::string base;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    base = HomeFolder() + "/.local/share";
  }
  return base + "/KvoHX/Tembrovale_trial";
}

std::string SavedFilePath(const char* fileName) { return UserDataFolder() + "/" + fileName; }

bool CreateUserDataFolder() {
  std::string path = UserDataFolder();
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos == path.size() || path[pos] == '/') {
      std::string part = path.substr(0, pos);
      if (!MakeFolder(part)) {
        Kit::LogLine("Could not create the folder %s", part.c_str());
        return false;
      }
    }
  }
  return true;
}

bool ReadSavedFile(const std::string& path, void* dst, size_t maxBytes, size_t& bytesRead) {
  bytesRead = 0;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    Kit::LogLine("%s is not a regular file; it is ignored", path.c_str());
    close(fd);
    return false;
  }
  auto* out = static_cast<uint8_t*>(dst);
  while (bytesRead < maxBytes) {
    ssize_t n = read(fd, out + bytesRead, maxBytes - bytesRead);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytesRead += static_cast<size_t>(n);
  }
  close(fd);
  return true;
}

bool WriteSavedFile(const std::string& path, const void* data, size_t size, std::string* why) {
  // The folder is made again if it went missing while the game ran, so the record is not
  // lost to a deleted folder.
  if (path.rfind(UserDataFolder() + "/", 0) == 0) CreateUserDataFolder();
  std::string temp = path + ".XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  const char* step = "cannot make a file in its folder";
  auto fail = [&] {
    if (why) *why = std::string(step) + " (" + std::strerror(errno) + ")";
    return false;
  };
  int fd = mkstemp(name.data());
  if (fd < 0) return fail();
  fchmod(fd, 0644);
  const auto* in = static_cast<const uint8_t*>(data);
  size_t written = 0;
  bool ok = true;
  step = "cannot write it";
  while (written < size) {
    ssize_t n = write(fd, in + written, size - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      ok = false;
      break;
    }
    written += static_cast<size_t>(n);
  }
  if (ok && fsync(fd) != 0) ok = false;
  if (close(fd) != 0) ok = false;
  if (ok && rename(name.data(), path.c_str()) != 0) {
    step = "cannot put it in place";
    ok = false;
  }
  if (!ok) {
    const int error = errno;
    unlink(name.data());
    errno = error;
    return fail();
  }
  return true;
}

void ReportWriteFailure(const std::string& path, const std::string& why, const char* utf8Message) {
  // Said on standard error too: a window closed by its close button cannot show the notice.
  Kit::LogLine("Could not write %s: %s; %s", path.c_str(), why.c_str(), WhatIsLeft(path));
  std::fprintf(stderr, "Could not write %s: %s; %s.\n", path.c_str(), why.c_str(), WhatIsLeft(path));
  // Fixed messages are kept in code page 932; the text goes into a 256-byte buffer.
  char message[256];
  std::snprintf(message, sizeof(message), "%s", Kit::Utf8ToCp932(utf8Message).c_str());
  ShowNoticeScreen(message);
}

void LoadPersistentData() {
  ReadConfigFile();
  ReadSaveFile();
  ReadKeyConfigFile(SavedFilePath(KEY_CONFIG_FILE_NAME));
}

void SetDefaultConfig() {
  config.bgmVolume = 0.7f;
  config.seVolume = 1.0f;
  config.screenMode = SCREEN_MODE_WINDOW;
  config.reserved8 = 0;
  config.talkScenes = 1;
  config.tutorialPending = 1;
  config.aimMode = AIM_MODE_TOGGLE;
  config.windowScale = 1.0;
}

void ReadConfigFile() {
  CreateUserDataFolder();
  size_t got = 0;
  std::string path = SavedFilePath(kConfigFileName);
  if (!ReadSavedFile(path, &config, sizeof(config), got)) {
    SetDefaultConfig();
    return;
  }
  // A short file leaves the rest of the record as it was. Damaged numbers fall back to
  // their defaults, so a volume or scale is never NaN, infinite or out of range.
  if (FieldTouched(offsetof(ConfigRecord, bgmVolume), got) && !IsFiniteIn(config.bgmVolume, 0.0, 1.0)) {
    Kit::LogLine("config.dat: music volume out of range, using the default");
    config.bgmVolume = 0.7f;
  }
  if (FieldTouched(offsetof(ConfigRecord, seVolume), got) && !IsFiniteIn(config.seVolume, 0.0, 1.0)) {
    Kit::LogLine("config.dat: effect volume out of range, using the default");
    config.seVolume = 1.0f;
  }
  if (FieldTouched(offsetof(ConfigRecord, windowScale), got) && !UsableWindowScale(config.windowScale)) {
    Kit::LogLine("config.dat: window scale %g out of range, using 1.0", config.windowScale);
    config.windowScale = 1.0;
  }
}

bool WriteConfigFile() {
  const std::string path = SavedFilePath(kConfigFileName);
  std::string why;
  if (WriteSavedFile(path, &config, sizeof(config), &why)) return true;
  ReportWriteFailure(path, why, "コンフィグデータの書き出しに失敗しました。");
  return false;
}

void SetDefaultSaveData() {
  std::memset(saveData.trophyFlags, 0, sizeof(saveData.trophyFlags));
  saveData.reserved20 = 0;
  saveData.accumulatedScore = 0;
  saveData.finalHighScore = 0;
  saveData.finalRank = RANK_D;
  Kit::DateTime now = Kit::GetLocalDateTime();
  for (int s = 0; s < SAVED_STAGE_COUNT; ++s) {
    saveData.eliminatedAll[s] = 0;
    saveData.stageHighScore[s] = 0;
    saveData.stageRank[s] = RANK_NONE;
    saveData.stageDate[s] = DateRecord{now.year, now.month, now.day, now.hour, now.minute, now.second};
  }
}

void AddToAccumulatedScore(int32_t runScore) {
  const int64_t sum = int64_t{saveData.accumulatedScore} + runScore;
  saveData.accumulatedScore = static_cast<int32_t>(
      std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

void ReadSaveFile() {
  size_t got = 0;
  if (!ReadSavedFile(SavedFilePath(kSaveFileName), &saveData, sizeof(saveData), got)) {
    SetDefaultSaveData();
    return;
  }
  // Ranks pick pictures by index: a damaged rank shows as no rank.
  for (int s = 0; s < SAVED_STAGE_COUNT; ++s) {
    if (saveData.stageRank[s] < RANK_S || saveData.stageRank[s] > RANK_NONE) {
      Kit::LogLine("save.dat: stage %d rank %d out of range", s, saveData.stageRank[s]);
      saveData.stageRank[s] = RANK_NONE;
    }
  }
  if (saveData.finalRank < RANK_S || saveData.finalRank > RANK_NONE) {
    Kit::LogLine("save.dat: final rank %d out of range", saveData.finalRank);
    saveData.finalRank = RANK_D;
  }
}

bool WriteSaveFile() {
  const std::string path = SavedFilePath(kSaveFileName);
  std::string why;
  if (WriteSavedFile(path, &saveData, sizeof(saveData), &why)) return true;
  ReportWriteFailure(path, why, "セーブデータの書き出しに失敗しました。");
  return false;
}

int ShowNoticeScreen(const char* message) {
  ObjectHandle snapshot = GameKit::CreateBlankImage(1280, 720);
  Kit::CopyScreenToImage(0, 0, 1280, 720, snapshot);
  Kit::FilterImage(snapshot, 1, 16, 1400);

  Kit::SetDefaultFontSize(16);
  Kit::SetDefaultFontWeight(6);
  GameKit::SetDrawTint(255, 255, 255);
  int strength = 255;
  int halfWidth = 0;
  // An Esc still held from what led here (the Esc that quits, before the settings are
  // written) would end the notice unseen: Esc counts once it has been let go.
  bool escCounts = !EscHeld();
  for (int k = 0;; ++k) {
    int start = 0;
    if (!BeginFrame(start)) return SCENE_CONTINUE;
    PollActionsStep();
    GameKit::SetBlendMode(1, strength);
    GameKit::DrawImage(0, 0, snapshot, 0);
    GameKit::SetBlendMode(1, 128);
    GameKit::DrawRectangle(640 - halfWidth, 300, 640 + halfWidth, 420, colourWhite, 1);
    halfWidth += 30;
    if (halfWidth > 320) {
      halfWidth = 320;
      GameKit::SetBlendMode(0, 0);
      // Drawn as plain text: a '%' in a message is shown, not interpreted.
      GameKit::DrawTextLine(400, 350, message, colourWhite);
    }
    Kit::PresentFrame();
    if (strength > 128) strength -= 8;
    if (!EscHeld()) escCounts = true;
    if (escCounts && EscHeld()) return SCENE_QUIT;
    if (k > 60 && ConfirmHeld()) {
      soundRequest = 8;
      PlayRequestedSound();
      return SCENE_CONTINUE;
    }
    if (k > 600) return SCENE_CONTINUE;
    WaitFrameEnd(start);
  }
}
