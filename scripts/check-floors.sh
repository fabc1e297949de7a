#!/usr/bin/env bash
# Fails when a file of the game includes a header from a folder above its own. The folders
# are floors, bottom to top; a file may include from its own floor and any below it. The
# tests, tools and benchmarks stand outside the floors and may include anything.
set -euo pipefail
cd "$(dirname "$0")/.."

floors=(platform archive model state services action enemies stages shell game)

status=0
for ((i = 0; i < ${#floors[@]}; i++)); do
  dir=${floors[i]}
  [ -d "$dir" ] || continue
  above=("${floors[@]:i+1}")
  [ ${#above[@]} -gt 0 ] || continue
  pattern="^[[:space:]]*#[[:space:]]*include[[:space:]]*\"($(IFS='|'; echo "${above[*]}"))/"
  while IFS= read -r hit; do
    echo "$hit: $dir/ may include only from $(IFS=' '; echo "${floors[*]:0:i+1}")" >&2
    status=1
  done < <(find "$dir" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) -print0 |
             xargs -0 -r grep -HnE "$pattern" || true)
done
if [ $status -eq 0 ]; then echo "every include points down or stays on its floor"; fi
exit $status
