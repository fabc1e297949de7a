/*
 * Installs Answer as the kit's random source for the object's lifetime, and the destructor removes
 * it. Each draw logs its bound, then serves the script in order, then then_. Example: script {3},
 * then 0, kEcho unset: RandomUpTo(5) gives 3, then 0.
 */
#include "tests/support/random_script.h"

#include "platform/services.h"

namespace TestRandom {

ScriptedRandom::ScriptedRandom(std::vector<int> script, int then) : script_(std::move(script)), then_(then) {
  Kit::SetRandomSource(&ScriptedRandom::Answer, this);
}

ScriptedRandom::~ScriptedRandom() { Kit::SetRandomSource(nullptr, nullptr); }

void ScriptedRandom::Push(std::vector<int> draws) { script_.insert(script_.end(), draws.begin(), draws.end()); }

int ScriptedRandom::Answer(int maxValue, void* self) {
  auto* s = static_cast<ScriptedRandom*>(self);
  s->asked_.push_back(maxValue);
  if (s->next_ < s->script_.size()) return s->script_[s->next_++];
  return s->then_ == kEcho ? maxValue : s->then_;
}

}  // namespace TestRandom
