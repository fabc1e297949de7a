#include "shell/stand_ins.h"

#include <deque>
#include <map>

namespace StandIn {

namespace {
struct Registry {
  std::map<std::string, std::deque<int>> queued;
  bool recording = false;
  std::vector<std::string> calls;
  std::function<void(const std::string&)> observer;
};
Registry& State() {
  static Registry registry;
  return registry;
}
}  // namespace

int Called(const char* name, int fallback) {
  int result = fallback;
  TakeQueued(name, result);
  return result;
}

bool TakeQueued(const char* name, int& result) {
  Registry& r = State();
  if (r.recording) r.calls.emplace_back(name);
  if (r.observer) r.observer(name);
  if (r.queued.empty()) return false;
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

void SetRecording(bool on) { State().recording = on; }
const std::vector<std::string>& Calls() { return State().calls; }
void SetObserver(std::function<void(const std::string&)> observer) { State().observer = std::move(observer); }
void Reset() { State() = Registry{}; }

}  // namespace StandIn
