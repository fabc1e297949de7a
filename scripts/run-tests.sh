#!/usr/bin/env bash
# Installs what is missing, builds the test build (AddressSanitizer and
# UndefinedBehaviorSanitizer), runs every test, then runs each fuzz target for a
# bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
bash scripts/install-deps.sh

JOBS=$(nproc)
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=0"
export LSAN_OPTIONS="print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DGAME_SANITIZE=ON -DGAME_TESTS=ON -DGAME_BENCH=ON \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DCMAKE_C_FLAGS_DEBUG="-O1 -g" >/dev/null
cmake --build build/test -j "$JOBS"
(cd build/test && ctest -j "$JOBS" --output-on-failure --timeout 600)

# Fuzz targets: clang's libFuzzer, each run for a bounded time on its seed corpus.
if [ -n "$(ls tests/fuzz/*.cpp 2>/dev/null)" ]; then
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=Debug -DGAME_SANITIZE=ON \
    -DGAME_TESTS=OFF -DGAME_FUZZ=ON -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" \
    -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" >/dev/null
  FUZZ_SECONDS=${FUZZ_SECONDS:-20}
  for src in tests/fuzz/*.cpp; do
    name=$(basename "$src" .cpp)
    cmake --build build/fuzz -j "$JOBS" --target "$name"
    corpus="build/fuzz/corpus/$name"
    mkdir -p "$corpus"
    seeds="tests/fuzz/seeds/$name"
    [ -d "$seeds" ] && cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
    echo "fuzzing $name for ${FUZZ_SECONDS}s"
    (cd build/fuzz && SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null \
      "./$name" -max_total_time="$FUZZ_SECONDS" -rss_limit_mb=2048 -print_final_stats=0 "corpus/$name" 2>"$name.log") \
      || { tail -50 "build/fuzz/$name.log"; echo "fuzz target $name failed"; exit 1; }
  done
fi
