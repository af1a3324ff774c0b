#!/bin/sh
# Builds every fuzz target with clang++ and runs each for a bounded time from
# its seed corpus in fuzz/corpus/NAME (copied, so the repository stays clean).
# Usage: fuzz/run.sh [SECONDS]   (default 30)
set -eu
seconds=${1:-30}
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-fuzz"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTREL_FUZZ=ON -DTREL_TESTS=OFF -DTREL_BENCH=OFF >/dev/null
cmake --build "$build" >/dev/null
# Any sanitizer report fails the target, even one that could carry on.
UBSAN_OPTIONS=${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}halt_on_error=1:print_stacktrace=1
export UBSAN_OPTIONS
status=0
for src in "$top"/fuzz/*.cpp; do
  name=$(basename "$src" .cpp)
  work="$build/corpus-$name"
  rm -rf "$work"
  mkdir -p "$work"
  if [ -d "$top/fuzz/corpus/$name" ]; then
    cp "$top/fuzz/corpus/$name"/* "$work"/ 2>/dev/null || true
  fi
  echo "fuzz: $name for ${seconds}s"
  if ! "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -print_final_stats=0 \
       -artifact_prefix="$build/crash-$name-" "$work" >"$build/fuzz-$name.log" 2>&1; then
    echo "fuzz: $name FAILED (see $build/fuzz-$name.log)"
    tail -n 40 "$build/fuzz-$name.log"
    status=1
  fi
done
exit $status
