// Test tool: allocation failures injected into the test programs' global operator new, on
// the calling thread only. The test programs (not the tools, benchmarks or the game) are
// linked with a replacement operator new that passes every request to malloc unless a fault
// below is armed on the thread making it.
#pragma once
#include <cstddef>

namespace AllocationFaults {

// While alive, every single request above maxBytes on this thread fails with
// std::bad_alloc and is counted: a test can tell that code asked for a huge block even
// where that code catches the failure.
class Cap {
 public:
  explicit Cap(size_t maxBytes);
  ~Cap();
  Cap(const Cap&) = delete;
  Cap& operator=(const Cap&) = delete;
  size_t Refused() const;  // requests refused so far
  size_t Largest() const;  // the largest request seen so far, refused or not
};

// While alive, the nth request on this thread from now on (1 the next one) fails with
// std::bad_alloc; the others pass. Walking n up from 1 fails each allocation of a piece of
// work in turn.
class FailNth {
 public:
  explicit FailNth(size_t n);
  ~FailNth();
  FailNth(const FailNth&) = delete;
  FailNth& operator=(const FailNth&) = delete;
  bool Triggered() const;  // whether the nth request came
};

}  // namespace AllocationFaults
