// Routines of screens and subsystems that are not built yet stand in with the least body
// that keeps the game's flow going. Each records its call here and returns a fixed result,
// or the next result a test has queued for it, so the flow around it can be exercised.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace StandIn {

// Records a call of the named stand-in; returns its next queued result, else `fallback`.
int Called(const char* name, int fallback);

// Test side.
void QueueResults(const std::string& name, std::vector<int> results);
const std::vector<std::string>& Calls();
void SetObserver(std::function<void(const std::string&)> observer);
void Reset();

}  // namespace StandIn
