#!/usr/bin/env bash
# Builds every libFuzzer target with clang and the sanitizers, then runs each for
# $1 runs (default 1000000): one line per target with its name, runs and result.
set -uo pipefail
cd "$(dirname "$0")/.."
runs=${1:-1000000}
build=build-fuzz
CXX=${CXX:-clang++} cmake -S . -B "$build" -G Ninja -DQUINTARA_FUZZ=ON -DQUINTARA_SANITIZE=ON \
  -DQUINTARA_BENCH=OFF >/dev/null || { echo "configure failed"; exit 1; }
targets=$(ninja -C "$build" -t targets 2>/dev/null | sed -n 's/^\([A-Za-z0-9_]*_fuzz\): phony$/\1/p')
if [ -z "$targets" ]; then echo "no *_fuzz targets"; exit 1; fi
# shellcheck disable=SC2086
cmake --build "$build" --target $targets >/dev/null || { echo "build failed"; exit 1; }
status=0
for t in $targets; do
  bin=$(find "$build" -type f -name "$t" -perm -u+x | head -n 1)
  log="$build/$t.log"
  if "$bin" -runs="$runs" -artifact_prefix="$build/$t-" >"$log" 2>&1; then
    result=ok
  else
    result="FAILED (see $log)"
    status=1
  fi
  printf '%-20s runs=%-9s %s\n' "$t" "$runs" "$result"
done
exit $status
