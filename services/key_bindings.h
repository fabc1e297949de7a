// Configurable actions: the fifteen bindings, their defaults, "KeyConfig.ini" and the
// polling that turns the bindings into action bits.
#pragma once
#include <string>

#include "state/shared_types.h"

constexpr const char* KEY_CONFIG_FILE_NAME = "KeyConfig.ini";

// The bindings used when "KeyConfig.ini" is missing: all on the first pad.
extern const Binding DEFAULT_BINDINGS[ACTION_COUNT];

// True when every number of the binding lies within what its kind allows, so that the
// polling may use them as indexes.
bool IsBindingUsable(const Binding& b);

// Refreshes padStates and pollKeys, evaluates the bindings and rewrites heldActionBits.
void PollActionInput();
// The polling step of the screens that play: actionBits = 0, then only while playerState
// is below 8 and frameCounter above 180, PollActionInput and actionBits = heldActionBits.
void PollActionsStep();

// Reads the bindings; a missing file gives the defaults. The bindings follow one another
// with any white space between their fields (one a line as written, whatever the line
// ends); one that is missing, unreadable or out of range leaves its binding as it was.
void ReadKeyConfigFile(const std::string& path);
// The text of the file for the current bindings (CR LF line ends).
std::string FormatKeyConfigText();
// Writes the bindings; 1 on success, 0 (after the notice) on failure.
int WriteKeyConfigFile(const std::string& path);
