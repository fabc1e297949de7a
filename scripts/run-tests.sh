#!/usr/bin/env bash
# Installs what is missing, makes one test build with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer; the fuzz targets link the same objects as the tests), runs
# every test, then runs each fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

JOBS=${JOBS:-$(nproc)}
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=0"
export LSAN_OPTIONS="print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The software GL driver draws in the calling thread: with every core busy running a test,
# its helper threads would only add switching (the pictures are the same either way).
export LP_NUM_THREADS=0

# Its own folder: the compiler of a build folder cannot change once it is configured. Line
# tables are all the sanitizer reports need (file and line of every frame) and build faster
# than full debug information. Each test suite runs in one process (a failing suite's output
# names the failing test), the long plays each in their own and first. The tests' own code
# builds unoptimised and on one precompiled header, in a third of the time: the game code
# they drive keeps the build's flags, and the sanitizers check both alike. LLVM's linker links
# the many programs (every test, benchmark and fuzz target holds the whole game) faster.
BUILD=build/ci
FLAGS="-O1 -gline-tables-only"
# Each stage says how long it took, so a slow run shows where the time went.
stage_start=$SECONDS
stage_done() { echo "== $1: $((SECONDS - stage_start)) s"; stage_start=$SECONDS; }
CC=clang CXX=clang++ cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Debug -DGAME_SANITIZE=ON -DGAME_TESTS=ON \
  -DGAME_TEST_GROUPS=ON -DGAME_TEST_CODE_FLAGS=-O0 -DGAME_TEST_PCH=ON \
  -DGAME_BENCH=ON -DGAME_FUZZ=ON -DCMAKE_CXX_FLAGS_DEBUG="$FLAGS" -DCMAKE_C_FLAGS_DEBUG="$FLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld >/dev/null
stage_done configure
cmake --build "$BUILD" -j "$JOBS"
stage_done build
(cd "$BUILD" && ctest -j "$JOBS" --output-on-failure --timeout 600)
stage_done tests

# Fuzz targets: libFuzzer, each run for a bounded time on its seed corpus, as many at once
# as there are jobs.
FUZZ_SECONDS=${FUZZ_SECONDS:-20}
fuzz_one() {
  local name=$1
  local corpus="$BUILD/corpus/$name" seeds="tests/fuzz/seeds/$name"
  mkdir -p "$corpus"
  if [ -d "$seeds" ]; then cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true; fi
  if (cd "$BUILD" && SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null \
    "./$name" -max_total_time="$FUZZ_SECONDS" -rss_limit_mb=2048 -print_final_stats=0 "corpus/$name" 2>"$name.log"); then
    echo "fuzzed $name for ${FUZZ_SECONDS}s"
  else
    tail -50 "$BUILD/$name.log"
    echo "fuzz target $name failed"
    touch "$BUILD/fuzz-failed"
  fi
}
rm -f "$BUILD/fuzz-failed"
for src in tests/fuzz/*.cpp; do
  [ -e "$src" ] || continue
  while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do wait -n || true; done
  fuzz_one "$(basename "$src" .cpp)" &
done
wait
stage_done fuzz
[ ! -e "$BUILD/fuzz-failed" ]
