/*
 * Implements the StoryStages seam. One static Seam holds the queued results for each screen name,
 * the list of entries, and an entry hook. The four wrappers pass their names and real screens to
 * Enter. A static initializer puts the wrappers into stageEntries when the program starts.
 */
#include "tests/shell/story_stages.h"

#include <deque>
#include <map>

#include "shell/stage_entries.h"
#include "stages/stage_loops.h"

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
  // An unscripted screen, or one whose queue has run out, runs for real. The hook has already run,
  // so it sees the entry recorded.
  if (it == s.scripted.end() || it->second.empty()) return real();
  const int result = it->second.front();
  it->second.pop_front();
  return result;
}
}  // namespace

void Script(const std::string& screen, std::vector<int> results) {
  auto& q = Get().scripted[screen];
  // Results are appended, so a second call queues behind any results not yet used.
  q.insert(q.end(), results.begin(), results.end());
}
void OnEntry(std::function<void(const std::string&)> hook) { Get().hook = std::move(hook); }
const std::vector<std::string>& Entered() { return Get().entered; }
// Replacing the whole seam also drops the hook and any leftover scripted results.
void Reset() { Get() = Seam{}; }

}  // namespace StoryStages

namespace {

int Tutorial() { return StoryStages::Enter("RunTutorial", RunTutorial); }
int Stage1() { return StoryStages::Enter("RunStage1", RunStage1); }
int Stage2() { return StoryStages::Enter("RunStage2", RunStage2); }
int Stage3() { return StoryStages::Enter("RunStage3", RunStage3); }

// Every test of the shell's program enters the stages through the seam.
const bool kEntriesSet = [] {
  stageEntries = {Tutorial, Stage1, Stage2, Stage3};
  return true;
}();

}  // namespace
