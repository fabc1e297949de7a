// The replacement operator new and delete of the test programs, and the faults they carry
// out. Only trivially initialised thread-locals are used, so the bookkeeping itself never
// allocates.
#include "tests/support/allocation_faults.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// Per-thread fault settings. cap at SIZE_MAX means no cap, and a countdown of 0 means no armed
// failure; all members have constant initialisers, so the thread_local needs no dynamic setup.
struct ThreadFaults {
  size_t cap = SIZE_MAX;
  size_t refused = 0;
  size_t largest = 0;
  size_t countdown = 0;  // 0 off; else requests left until the one that fails
  bool triggered = false;
};
thread_local ThreadFaults faults;

// Whether this request is to fail.
bool Refuse(size_t bytes) {
  ThreadFaults& f = faults;
  // The largest size is recorded before any refusal, so Largest also reports requests that were
  // refused.
  if (bytes > f.largest) f.largest = bytes;
  // The cap is checked before the countdown, so a refused oversized request does not use up a
  // FailNth count: with a countdown of 3 and a request above the cap, the request fails and the
  // countdown stays at 3.
  if (bytes > f.cap) {
    ++f.refused;
    return true;
  }
  // With FailNth(2), the first request takes the countdown from 2 to 1 and passes, and the second
  // takes it to 0, fails and sets triggered. After that the countdown is 0 and later requests
  // pass.
  if (f.countdown != 0 && --f.countdown == 0) {
    f.triggered = true;
    return true;
  }
  return false;
}

void* Allocate(size_t bytes, size_t alignment) {
  if (Refuse(bytes)) throw std::bad_alloc();
  // malloc(0) may return null, and a zero-byte request would then look like exhaustion and run the
  // new-handler; asking for 1 byte avoids that.
  if (bytes == 0) bytes = 1;
  for (;;) {
    void* p = nullptr;
    // The plain forms pass 0 as the alignment, which takes this malloc branch.
    if (alignment <= alignof(std::max_align_t)) {
      p = std::malloc(bytes);
    } else if (posix_memalign(&p, alignment, bytes) != 0) {
      p = nullptr;
    }
    if (p) return p;
    // The standard new-handler loop: the handler may free memory before the retry, and with no
    // handler installed the request fails.
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

// The nothrow forms turn any exception into nullptr, including an injected failure and one thrown
// by a new-handler.
void* AllocateOrNull(size_t bytes, size_t alignment) noexcept {
  try {
    return Allocate(bytes, alignment);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

namespace AllocationFaults {

// Only the cap and its two counters are reset here; an armed FailNth countdown keeps running.
Cap::Cap(size_t maxBytes) {
  faults.cap = maxBytes;
  faults.refused = 0;
  faults.largest = 0;
}
// Only the cap is lifted, so Refused and Largest are no longer reachable once the object is gone.
Cap::~Cap() { faults.cap = SIZE_MAX; }
size_t Cap::Refused() const { return faults.refused; }
size_t Cap::Largest() const { return faults.largest; }

// n of 0 leaves the countdown off, so nothing fails and Triggered stays false.
FailNth::FailNth(size_t n) {
  faults.countdown = n;
  faults.triggered = false;
}
FailNth::~FailNth() { faults.countdown = 0; }
bool FailNth::Triggered() const { return faults.triggered; }

}  // namespace AllocationFaults

void* operator new(size_t n) { return Allocate(n, 0); }
void* operator new[](size_t n) { return Allocate(n, 0); }
void* operator new(size_t n, std::align_val_t a) { return Allocate(n, size_t(a)); }
void* operator new[](size_t n, std::align_val_t a) { return Allocate(n, size_t(a)); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return AllocateOrNull(n, 0); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return AllocateOrNull(n, 0); }
void* operator new(size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return AllocateOrNull(n, size_t(a)); }
void* operator new[](size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return AllocateOrNull(n, size_t(a));
}
// Every delete form calls free, which also releases blocks from posix_memalign; size and alignment
// arguments are ignored.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
