// Program entry: the game's own entry runs the whole program; its -1 (the kit could not
// start) becomes exit status 255.
#include "shell/program_entry.h"

int main() {
  const int result = WinMain();
  return result == -1 ? 255 : result;
}
