// Routines of screens and subsystems that are not built yet stand in with the least body
// that keeps the game's flow going. Each returns a fixed result, or the next result a test
// has queued for it, and records its call while a test has asked for the record, so the
// flow around it can be exercised. The game itself keeps no record: it would grow by an
// entry every frame.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace StandIn {

// Records a call of the named stand-in; returns its next queued result, else `fallback`.
int Called(const char* name, int fallback);

// For a routine that is built: records the call like Called and, only when a test has
// queued a result for it, takes that result and returns true (the routine then returns it
// at once instead of running). Lets the flow tests drive the title loop and the story
// without playing every screen through.
bool TakeQueued(const char* name, int& result);

// Test side.
void QueueResults(const std::string& name, std::vector<int> results);
// Calls are recorded only while this is on; Reset turns it off.
void SetRecording(bool on);
const std::vector<std::string>& Calls();
void SetObserver(std::function<void(const std::string&)> observer);
void Reset();

}  // namespace StandIn
