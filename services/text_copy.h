// Bounded copies of code page 932 text into fixed buffers.
#pragma once
#include <cstddef>

// Copies `source` into `dest` of `destSize` bytes: at most destSize - 1 bytes, always
// zero-terminated, and a two-byte character that does not fit whole is left out rather
// than split. Returns the number of bytes copied. A null source copies "".
size_t CopyTextBounded(char* dest, size_t destSize, const char* source);

template <size_t N>
size_t CopyTextBounded(char (&dest)[N], const char* source) {
  return CopyTextBounded(dest, N, source);
}
