#include "shell/stand_ins.h"

#include <deque>
#include <map>

namespace StandIn {

namespace {
struct Registry {
  std::map<std::string, std::deque<int>> queued;
  std::vector<std::string> calls;
  std::function<void(const std::string&)> observer;
};
Registry& State() {
  static Registry registry;
  return registry;
}
}  // namespace

int Called(const char* name, int fallback) {
  Registry& r = State();
  r.calls.emplace_back(name);
  if (r.observer) r.observer(name);
  auto it = r.queued.find(name);
  if (it == r.queued.end() || it->second.empty()) return fallback;
  int result = it->second.front();
  it->second.pop_front();
  return result;
}

bool TakeQueued(const char* name, int& result) {
  Registry& r = State();
  // Built screens call this every time they run, some every frame: the call is noted only
  // while a test drives the registry, so nothing grows while the game plays.
  if (r.queued.empty() && !r.observer) return false;
  r.calls.emplace_back(name);
  if (r.observer) r.observer(name);
  auto it = r.queued.find(name);
  if (it == r.queued.end() || it->second.empty()) return false;
  result = it->second.front();
  it->second.pop_front();
  return true;
}

void QueueResults(const std::string& name, std::vector<int> results) {
  auto& q = State().queued[name];
  q.insert(q.end(), results.begin(), results.end());
}

const std::vector<std::string>& Calls() { return State().calls; }
void SetObserver(std::function<void(const std::string&)> observer) { State().observer = std::move(observer); }
void Reset() { State() = Registry{}; }

}  // namespace StandIn
