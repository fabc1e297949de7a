#include "tests/shell/story_stages.h"

#include <deque>
#include <map>

namespace StoryStages {

namespace {
struct Seam {
  std::map<std::string, std::deque<int>> scripted;
  std::vector<std::string> entered;
  std::function<void(const std::string&)> hook;
};
Seam& Get() {
  static Seam seam;
  return seam;
}

// Records the entry; the scripted result, or the real screen's.
int Enter(const char* screen, int (*real)()) {
  Seam& s = Get();
  s.entered.emplace_back(screen);
  if (s.hook) s.hook(screen);
  auto it = s.scripted.find(screen);
  if (it == s.scripted.end() || it->second.empty()) return real();
  const int result = it->second.front();
  it->second.pop_front();
  return result;
}
}  // namespace

void Script(const std::string& screen, std::vector<int> results) {
  auto& q = Get().scripted[screen];
  q.insert(q.end(), results.begin(), results.end());
}
void OnEntry(std::function<void(const std::string&)> hook) { Get().hook = std::move(hook); }
const std::vector<std::string>& Entered() { return Get().entered; }
void Reset() { Get() = Seam{}; }

}  // namespace StoryStages

// The wrapped entries (mangled names of int RunTutorial() and int RunStage1..3()); the
// __real_ names reach the game's own routines.
extern "C" {
int __real__Z11RunTutorialv();
int __real__Z9RunStage1v();
int __real__Z9RunStage2v();
int __real__Z9RunStage3v();
int __wrap__Z11RunTutorialv() { return StoryStages::Enter("RunTutorial", __real__Z11RunTutorialv); }
int __wrap__Z9RunStage1v() { return StoryStages::Enter("RunStage1", __real__Z9RunStage1v); }
int __wrap__Z9RunStage2v() { return StoryStages::Enter("RunStage2", __real__Z9RunStage2v); }
int __wrap__Z9RunStage3v() { return StoryStages::Enter("RunStage3", __real__Z9RunStage3v); }
}
