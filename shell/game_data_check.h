// Whether the game's data is where the game looks for it, and what the player is told when
// it is not: a line on standard error and in the log at start, and, when the boot cannot
// read its pictures, a screen of our own in place of the splash and the title.
#pragma once

// True when the working directory holds a "Vyk" folder or "Vyk.dat" (any case). When it
// holds neither, says so once on standard error and in the log.
bool CheckGameDataPresent();
// Whether any of the pictures of the boot and the title (the notice, the logo, its prompt,
// the menu items) has been read. False when the data is missing or unreadable.
bool BootPicturesLoaded();
// Tells the player, in the kit's font and with no picture of the data, that the data could
// not be read, which folder was searched and the command that makes a stand-in data set.
// Runs until Esc or the window closes.
void RunUnreadableDataScreen();
