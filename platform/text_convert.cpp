/*
 * Keeps a thread_local cache of open iconv descriptors, one per pair of encoding names, so
 * repeated conversions reuse them. The cache closes them all when the thread ends.
 */
#include "platform/text_convert.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace Kit {

namespace {

// The converters one thread has opened, one per pair of encodings.
class Converters {
 public:
  Converters() = default;
  Converters(const Converters&) = delete;
  Converters& operator=(const Converters&) = delete;
  ~Converters() {
    for (const Entry& e : entries_) iconv_close(e.cd);
  }
  iconv_t Get(const char* to, const char* from) {
    for (const Entry& e : entries_) {
      if (e.to == to && e.from == from) {
        // Resets a reused descriptor's shift state, so a conversion left half-done earlier cannot
        // affect the next one.
        iconv(e.cd, nullptr, nullptr, nullptr, nullptr);
        return e.cd;
      }
    }
    iconv_t cd = iconv_open(to, from);
    // Failures are not cached, so an unknown pair is tried again with iconv_open on every call.
    if (cd == reinterpret_cast<iconv_t>(-1)) return cd;
    try {
      entries_.push_back(Entry{to, from, cd});
    } catch (const std::bad_alloc&) {
      // Closes the new descriptor before rethrowing, because no entry owns it yet.
      iconv_close(cd);
      throw;
    }
    return cd;
  }

 private:
  struct Entry {
    std::string to, from;
    iconv_t cd;
  };
  std::vector<Entry> entries_;
};

}  // namespace

iconv_t ThreadTextConverter(const char* to, const char* from) {
  static thread_local Converters converters;
  return converters.Get(to, from);
}

}  // namespace Kit
