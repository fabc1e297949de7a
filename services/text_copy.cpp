/*
 * Copies code page 932 text one whole character at a time, using the kit's lead-byte length.
 */
#include "services/text_copy.h"

#include <cstdint>

#include "platform/services.h"

size_t CopyTextBounded(char* dest, size_t destSize, const char* source) {
  if (dest == nullptr || destSize == 0) return 0;
  size_t n = 0;
  if (source != nullptr) {
    while (source[n] != '\0') {
      const size_t len = static_cast<size_t>(Kit::Cp932CharLength(static_cast<uint8_t>(source[n])));
      // A lead byte whose trail byte is missing counts as one byte.
      const size_t take = (len == 2 && source[n + 1] == '\0') ? 1 : len;
      // With destSize 4, "ab" followed by a two-byte character stops at n = 2.
      if (n + take > destSize - 1) break;
      for (size_t i = 0; i < take; ++i) dest[n + i] = source[n + i];
      n += take;
    }
  }
  dest[n] = '\0';
  return n;
}
