// Whether this build runs under AddressSanitizer, as gcc and clang each tell it:
// KIT_ADDRESS_SANITIZER is 1 then, else undefined.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define KIT_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIT_ADDRESS_SANITIZER 1
#endif
#endif
