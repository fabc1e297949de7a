#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it.
# Game data is looked for in the directory the command was started from, then in the
# repository: a "Vyk" folder or its archive "Vyk.dat". Where there is none, a placeholder
# data set is made under build/game/data (once; again only when the build's data tool
# would make a different set) and the game runs there.
set -euo pipefail
START_DIR=$(pwd)
cd "$(dirname "$0")/.."
ROOT=$(pwd)
bash scripts/install-deps.sh
cmake -S . -B build/game -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGAME_TESTS=OFF >/dev/null
cmake --build build/game -j "$(nproc)"

has_game_data() {
  [ -e "$1/Vyk" ] || [ -n "$(find "$1" -maxdepth 1 -iname 'vyk.dat' -print -quit 2>/dev/null)" ]
}

if has_game_data "$START_DIR"; then
  GAME_DIR="$START_DIR"
elif has_game_data "$ROOT"; then
  GAME_DIR="$ROOT"
else
  GAME_DIR="$ROOT/build/game/data"
  TOOL="$ROOT/build/game/make_placeholder_data"
  STAMP=$("$TOOL" --stamp)
  if [ "$(cat "$GAME_DIR/.complete" 2>/dev/null || true)" != "$STAMP" ]; then
    echo "No game data found: writing placeholder data to $GAME_DIR"
    rm -rf "$GAME_DIR.new"
    mkdir -p "$GAME_DIR.new"
    "$TOOL" "$GAME_DIR.new"
    echo "$STAMP" > "$GAME_DIR.new/.complete"
    rm -rf "$GAME_DIR"
    mv "$GAME_DIR.new" "$GAME_DIR"
  fi
fi
echo "Game data: $GAME_DIR"
cd "$GAME_DIR"
exec "$ROOT/build/game/tembrovale"
