// A recording stand-in for the kit calls the play makes (PlayKit): every call is logged
// with its arguments in order, and the projection to the screen is a fixed shift, so
// tests can check what a pass draws without a window.
#pragma once
#include <string>
#include <vector>

#include "platform/kit_types.h"

namespace FakePlayKit {

struct Call {
  std::string name;
  std::vector<double> args;  // numbers in argument order; vectors and colours spread out
  std::string text;          // DrawText
};

struct State {
  std::vector<Call> calls;
  // ProjectWorldToScreen answers worldPos + projectShift.
  Kit::Vector3 projectShift{0, 0, 0};
};

// Installs the fake in the play's kit table with a fresh state.
void Install();
// Puts the default table back.
void Uninstall();
State& Get();
void Clear();

// The calls of one name, in order.
std::vector<Call> Named(const std::string& name);
size_t Count(const std::string& name);

// Installs the fake for a test's lifetime.
struct Scope {
  Scope() { Install(); }
  ~Scope() { Uninstall(); }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
};

}  // namespace FakePlayKit
