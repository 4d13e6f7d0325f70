#!/usr/bin/env bash
# Checks the installed C++ library as a program outside this tree uses it: installs the build into
# a scratch prefix, builds examples/consumer there with find_package(Trellon), renders two scenes
# and checks that the consumer's estimates equal trellon-cli's, for every method.
# Usage: scripts/check-install.sh [BUILD] [JOBS]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
jobs=${2:-4}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check-install: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log"
[ -f "$work/prefix/lib/cmake/Trellon/TrellonConfig.cmake" ] || fail "no TrellonConfig.cmake installed"
[ -f "$work/prefix/include/trellon/estimation/still_run.h" ] || fail "no public header installed"

cmake -S "$root/examples/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$work/prefix" \
  >"$work/configure.log" || { cat "$work/configure.log"; fail "the consumer does not configure"; }
cmake --build "$work/consumer" -j "$jobs" >"$work/build.log" ||
  { cat "$work/build.log"; fail "the consumer does not build"; }

"$work/prefix/bin/trellon-scenes" --count 2 --seed 7 "$work/scenes" >/dev/null
for method in $("$work/prefix/bin/trellon-cli" estimate --help | sed -n "s/^  *\([a-z]*\)\( (default)\)\{0,1\}: .*/\1/p"); do
  expected=$("$work/prefix/bin/trellon-cli" estimate --csv --method "$method" "$work"/scenes/*.bmp |
             tail -n +2 | cut -d, -f1-3,6)
  got=$("$work/consumer/estimate_pictures" --method "$method" "$work"/scenes/*.bmp)
  [ "$got" = "$expected" ] || fail "$method: the consumer gives
$got
where trellon-cli gives
$expected"
  echo "check-install: $method: the installed library's estimates equal trellon-cli's"
done
