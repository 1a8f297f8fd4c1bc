#!/usr/bin/env bash
# Builds the door twice (plain, and with AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs every test on both builds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUINTARA_SANITIZE=ON -DQUINTARA_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
echo "== tests, plain build"
ctest --test-dir build --output-on-failure -j "$jobs"
echo "== tests, sanitizer build"
ctest --test-dir build-asan --output-on-failure -j "$jobs"
