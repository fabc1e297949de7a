#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it. Without game data in the
# working directory (a "Vyk" folder or its archives), a placeholder data set is made
# once under build/game/data and the game runs there.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
bash scripts/install-deps.sh
cmake -S . -B build/game -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGAME_TESTS=OFF >/dev/null
cmake --build build/game -j "$(nproc)"

GAME_DIR="$ROOT"
if [ ! -e "$ROOT/Vyk" ] && [ ! -e "$ROOT/Vyk.dat" ]; then
  GAME_DIR="$ROOT/build/game/data"
  if [ -x build/game/make_placeholder_data ] && [ ! -e "$GAME_DIR/.complete" ]; then
    echo "No game data found: writing placeholder data to $GAME_DIR"
    mkdir -p "$GAME_DIR"
    build/game/make_placeholder_data "$GAME_DIR"
    touch "$GAME_DIR/.complete"
  fi
  mkdir -p "$GAME_DIR"
fi
cd "$GAME_DIR"
exec "$ROOT/build/game/tembrovale"
