// Test tool: scripts the answers of Kit::RandomUpTo for as long as the object lives.
// Draws are taken from the script in order; once it runs out every draw answers `then`
// (clamped by RandomUpTo to 0..n), or, with kEcho, n itself. The bounds asked are kept so
// a test can check which draws were made.
#pragma once
#include <cstddef>
#include <vector>

namespace TestRandom {

class ScriptedRandom {
 public:
  static constexpr int kEcho = -1;  // `then` value: answer the largest allowed value

  explicit ScriptedRandom(std::vector<int> script = {}, int then = 0);
  ~ScriptedRandom();
  ScriptedRandom(const ScriptedRandom&) = delete;
  ScriptedRandom& operator=(const ScriptedRandom&) = delete;

  // Appends draws to the script.
  void Push(std::vector<int> draws);
  // The bounds n of the RandomUpTo(n) calls made so far.
  const std::vector<int>& Asked() const { return asked_; }
  size_t Remaining() const { return script_.size() - next_; }

 private:
  static int Answer(int maxValue, void* self);
  std::vector<int> script_;
  size_t next_ = 0;
  int then_;
  std::vector<int> asked_;
};

}  // namespace TestRandom
