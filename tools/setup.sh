#!/bin/sh
# Sets up TREL on a Debian 12 machine, builds it, and then runs it or tests it.
#   tools/setup.sh run [TREL ARGUMENTS...]  install packages, build, start trel
#   tools/setup.sh test                     install packages, build with sanitizers, run every test
# Packages are installed with apt-get when run as root; otherwise the exact
# apt-get line is printed and the script stops.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-}
[ $# -gt 0 ] && shift

PACKAGES="cmake ninja-build g++ pkg-config clang libclang-rt-14-dev libgtest-dev libgmock-dev \
libbenchmark-dev liballegro4-dev libpng-dev cc65 cc1541 cbmconvert xvfb xauth x11-apps xdotool"

case "$mode" in
  run|test) ;;
  *) echo "usage: $0 run [ARGS...] | test" >&2; exit 2 ;;
esac

missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y $missing
  else
    echo "These Debian packages are missing. Install them as root, then run this again:"
    echo "  apt-get install -y$missing"
    exit 1
  fi
fi

jobs=$(nproc 2>/dev/null || echo 4)
if [ "$mode" = run ]; then
  cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=Release
  cmake --build "$top/build" --target trel
  exec "$top/build/trel" "$@"
fi

cmake -S "$top" -B "$top/build-test" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTREL_SANITIZE=ON -DTREL_WERROR=ON
cmake --build "$top/build-test"
ctest --test-dir "$top/build-test" --output-on-failure -j "$jobs"
"$top/fuzz/run.sh" 30
