// The three saved files in the per-user folder, the safe way they are written, and the
// notice screen that reports a file that could not be written.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// $XDG_DATA_HOME (else ~/.local/share) followed by KvoHX/Tembrovale_trial.
std::string UserDataFolder();
// The folder followed by the file name.
std::string SavedFilePath(const char* fileName);
// Creates the folder with its parents; false when it cannot be made.
bool CreateUserDataFolder();

// Reads at most maxBytes of a regular file into dst; false when it cannot be opened (a
// directory or other non-regular file counts as such). bytesRead tells how much was read.
bool ReadSavedFile(const std::string& path, void* dst, size_t maxBytes, size_t& bytesRead);
// Writes a temporary file in the same folder, flushes it to disk, closes it and renames
// it over the old file. On any failure the old file is left whole, `why` (when given) says
// what failed, and false is returned.
bool WriteSavedFile(const std::string& path, const void* data, size_t size, std::string* why = nullptr);
// A saved file that could not be written: a log line and a line on standard error that
// say why and what is left at its path, then the notice with its fixed message.
void ReportWriteFailure(const std::string& path, const std::string& why, const char* utf8Message);

// Startup: config, save, then key bindings.
void LoadPersistentData();
// Creates the folders, then reads "config.dat" or sets the defaults.
void ReadConfigFile();
// Writes "config.dat"; on failure shows the notice and returns false.
bool WriteConfigFile();
void ReadSaveFile();
bool WriteSaveFile();
// Adds a run's score to the accumulated total of "save.dat". The total stops at the ends
// of its 32-bit field instead of wrapping round.
void AddToAccumulatedScore(int32_t runScore);
// The defaults of a missing file.
void SetDefaultConfig();
void SetDefaultSaveData();

// The modal notice over a blurred snapshot: SCENE_QUIT on Esc, else SCENE_CONTINUE.
int ShowNoticeScreen(const char* message);
