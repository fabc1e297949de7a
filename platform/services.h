// Services the readers and loaders lean on: diagnostic log, character-code conversion,
// locks, random numbers, geometry, and the file reader every asset loader goes through.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/kit_types.h"

namespace Kit {

// Diagnostic log "Log.txt" in the working directory (opened on first use). printf style.
void LogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Redirects the log (tests); an empty path restores "Log.txt".
void SetLogPath(const std::string& path);
const std::string& GetLogPath();

// Code page 932 <-> UTF-8. Invalid input is replaced, never overrun.
std::string Cp932ToUtf8(const std::string& cp932);
std::string Utf8ToCp932(const std::string& utf8);
// Byte length of the code page 932 character starting with this byte (1 or 2).
int Cp932CharLength(uint8_t leadByte);
// UTF-8 <-> UTF-16 (the file access layer works on UTF-16 paths).
std::u16string Utf8ToUtf16(const std::string& utf8);
std::string Utf16ToUtf8(const std::u16string& utf16);

// The kit's recursive lock.
using KitLock = std::recursive_mutex;

// Random integer 0..maxValue inclusive from a Mersenne Twister, seeded from the clock at
// start-up.
int RandomUpTo(int maxValue);
void SeedRandom(uint32_t seed);
// Test seam: while a source is set, RandomUpTo returns source(maxValue, context) clamped to
// 0..maxValue instead of drawing from the generator. nullptr restores the generator.
using RandomSource = int (*)(int maxValue, void* context);
void SetRandomSource(RandomSource source, void* context);

// Shortest distance from point p to the segment a-b.
float DistancePointToSegment(const Vector3& p, const Vector3& a, const Vector3& b);

// Reads a whole asset file. Until the archive layer installs its reader, plain files are
// read. Returns false (and logs nothing: callers log) when the file cannot be read.
using AssetFileReader = bool (*)(const char* path, std::vector<uint8_t>& out);
void SetAssetFileReader(AssetFileReader reader);
bool ReadAssetFile(const char* path, std::vector<uint8_t>& out);
bool ReadPlainFile(const char* path, std::vector<uint8_t>& out);

}  // namespace Kit
