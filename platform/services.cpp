/*
 * Provides the kit's shared services: a log file that opens on first write and is guarded by a
 * mutex, iconv-based conversion between CP932, UTF-8 and UTF-16LE, a clock-seeded random generator
 * that a hook can replace, a point-to-segment distance, and whole-file reading through an
 * installable reader. Each piece of state is a function-local static, so it is built on first use
 * whatever the static initialisation order. SetLogPath closes any open log, so the next LogLine
 * reopens it at the new path.
 */
#include "platform/services.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <random>

#include "platform/text_convert.h"

namespace Kit {

namespace {

std::mutex& LogMutex() {
  static std::mutex m;
  return m;
}
std::string& LogPathStorage() {
  static std::string path = "Log.txt";
  return path;
}
FILE*& LogFile() {
  static FILE* f = nullptr;
  return f;
}

// Returns an empty string if no converter can be had. iconv writes at most 1024 bytes per pass,
// and each pass's output is appended before the error is checked. E2BIG only means the buffer
// filled, so the loop goes on draining it.
std::string Convert(const char* to, const char* from, const std::string& in, const char* replacement) {
  iconv_t cd = ThreadTextConverter(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string();
  std::string out;
  out.reserve(in.size() * 2 + 4);
  char buffer[1024];
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  while (srcLeft > 0) {
    char* dst = buffer;
    size_t dstLeft = sizeof(buffer);
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buffer, dst - buffer);
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // Invalid or truncated sequence: replace one byte and go on.
      out.append(replacement);
      ++src;
      --srcLeft;
      // Resets the converter's shift state so the bytes after the skipped one start clean.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

std::mt19937& RandomEngine() {
  static std::mt19937 engine(static_cast<uint32_t>(std::time(nullptr)));
  return engine;
}

AssetFileReader& AssetReaderHook() {
  static AssetFileReader reader = nullptr;
  return reader;
}

}  // namespace

void SetLogPath(const std::string& path) {
  std::lock_guard<std::mutex> lock(LogMutex());
  if (LogFile()) {
    fclose(LogFile());
    LogFile() = nullptr;
  }
  LogPathStorage() = path.empty() ? "Log.txt" : path;
}

const std::string& GetLogPath() { return LogPathStorage(); }

void LogLine(const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  std::lock_guard<std::mutex> lock(LogMutex());
  if (!LogFile()) {
    // Mode "w" truncates, so each run or path change starts an empty log.
    LogFile() = fopen(LogPathStorage().c_str(), "w");
  }
  if (LogFile()) {
    fprintf(LogFile(), "%s\n", text);
    fflush(LogFile());
  }
}

std::string Cp932ToUtf8(const std::string& cp932) { return Convert("UTF-8", "CP932", cp932, "?"); }
std::string Utf8ToCp932(const std::string& utf8) { return Convert("CP932", "UTF-8", utf8, "?"); }

int Cp932CharLength(uint8_t b) {
  // Bytes 0x81–0x9F and 0xE0–0xFC open a two-byte character. For example, 0x82 gives 2, while 0x41
  // and the single-byte range 0xA1–0xDF give 1.
  return ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) ? 2 : 1;
}

std::u16string Utf8ToUtf16(const std::string& utf8) {
  std::string bytes = Convert("UTF-16LE", "UTF-8", utf8, "?\0");
  // Bytes are paired low byte first; an odd trailing byte is dropped by the division.
  std::u16string out(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
  }
  return out;
}

std::string Utf16ToUtf8(const std::u16string& utf16) {
  std::string bytes;
  bytes.reserve(utf16.size() * 2);
  for (char16_t c : utf16) {
    // Low byte first, matching the UTF-16LE source encoding named below.
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return Convert("UTF-8", "UTF-16LE", bytes, "?");
}

struct RandomOverride {
  RandomSource source = nullptr;
  void* context = nullptr;
};
static RandomOverride& RandomHook() {
  static RandomOverride hook;
  return hook;
}

int RandomUpTo(int maxValue) {
  // A script sees every call, also those whose answer can only be 0.
  if (const RandomOverride& hook = RandomHook(); hook.source) {
    // The hook's answer is clamped to 0..max(maxValue, 0). For example, 9 with maxValue 5 gives 5,
    // and any answer with maxValue -3 gives 0.
    return std::clamp(hook.source(maxValue, hook.context), 0, std::max(maxValue, 0));
  }
  // uniform_int_distribution needs its lower bound not above its upper one, so a non-positive
  // maximum returns 0 without drawing.
  if (maxValue <= 0) return 0;
  std::uniform_int_distribution<int> dist(0, maxValue);
  return dist(RandomEngine());
}

void SeedRandom(uint32_t seed) { RandomEngine().seed(seed); }

void SetRandomSource(RandomSource source, void* context) { RandomHook() = RandomOverride{source, context}; }

float DistancePointToSegment(const Vector3& p, const Vector3& a, const Vector3& b) {
  float abx = b.x - a.x, aby = b.y - a.y, abz = b.z - a.z;
  float apx = p.x - a.x, apy = p.y - a.y, apz = p.z - a.z;
  float len2 = abx * abx + aby * aby + abz * abz;
  float t = 0.0f;
  // A zero-length segment keeps t at 0, giving the distance to a. For example, with a=(0,0,0),
  // b=(2,0,0) and p=(3,1,0), t=6/4=1.5 is clamped to 1, so the result is √2.
  if (len2 > 0.0f) {
    t = (apx * abx + apy * aby + apz * abz) / len2;
    if (t < 0.0f) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
  }
  float dx = apx - abx * t, dy = apy - aby * t, dz = apz - abz * t;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void SetAssetFileReader(AssetFileReader reader) { AssetReaderHook() = reader; }

bool ReadPlainFile(const char* path, std::vector<uint8_t>& out) {
  out.clear();
  if (!path) return false;
  struct stat st;
  // Directories and other non-regular paths fail here, before fopen.
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  FILE* f = fopen(path, "rb");
  if (!f) return false;
  uint8_t buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0) out.insert(out.end(), buffer, buffer + n);
  bool ok = !ferror(f);
  fclose(f);
  // Bytes read before an error are dropped, so false always comes with an empty vector.
  if (!ok) out.clear();
  return ok;
}

bool ReadAssetFile(const char* path, std::vector<uint8_t>& out) {
  AssetFileReader reader = AssetReaderHook();
  // An installed reader fully replaces plain reading, and its result is returned unchanged.
  if (reader) return reader(path, out);
  return ReadPlainFile(path, out);
}

}  // namespace Kit
