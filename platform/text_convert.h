// Text encoding converters (iconv) kept open per thread: opening one costs far more than most
// conversions it serves (a path, a name), and the kit and the archive convert at every lookup.
#pragma once
#include <iconv.h>

namespace Kit {

// The calling thread's converter from `from` to `to` (iconv's encoding names), reset to its
// initial state; it stays open for the thread's life and must not be closed by the caller.
// (iconv_t)-1 when iconv knows no such pair.
iconv_t ThreadTextConverter(const char* to, const char* from);

}  // namespace Kit
