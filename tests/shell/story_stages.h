// Test seam of the flow tests: the story's stage screens and the tutorial, put in the
// shell's table of stage entries (shell/stage_entries.h) for the whole of the shell's test
// program. Each entry runs the real screen unless a test has scripted what that screen's
// next entries return; every entry is recorded for the test to read. The stages and the
// tutorial are played through by their own tests and by the whole-game tests; here the
// story around them is the subject.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace StoryStages {

// "RunTutorial", "RunStage1", "RunStage2" or "RunStage3".
void Script(const std::string& screen, std::vector<int> results);
// Called on each entry with the screen's name, before its result is taken.
void OnEntry(std::function<void(const std::string&)> hook);
// The screens entered since the last Reset, in order.
const std::vector<std::string>& Entered();
void Reset();

}  // namespace StoryStages
