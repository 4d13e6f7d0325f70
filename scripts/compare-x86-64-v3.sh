#!/usr/bin/env bash
# Shows that the build for x86-64-v3 processors (cmake -DTRELLON_X86_64_V3=ON) estimates exactly
# what the default build does: builds both, renders the test scene sets, runs
# `trellon-cli estimate --csv` with each, for every estimation method, over every rendered scene
# and over the pictures (*.bmp) of any folders named as arguments, and compares the records
# without their time column.
#
#   scripts/compare-x86-64-v3.sh [FOLDER...]
#
# BUILD_DIR and V3_BUILD_DIR choose the two build trees (default build and build-v3 in the
# repository), JOBS the build's parallel jobs (6), METHODS the methods (edges texture fused). Exits 0 when every record matches, 1 when one
# differs (the differences are printed), 2 when this processor cannot run the x86-64-v3 build.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
default_build=${BUILD_DIR:-$root/build}
v3_build=${V3_BUILD_DIR:-$root/build-v3}
jobs=${JOBS:-6}
methods=${METHODS:-edges texture fused}

if ! grep -qw avx2 /proc/cpuinfo || ! grep -qw fma /proc/cpuinfo; then
  echo "compare-x86-64-v3: this processor has no AVX2 and FMA, so it cannot run the x86-64-v3 build" >&2
  exit 2
fi

build() {  # build DIR ON|OFF
  cmake -S "$root" -B "$1" -DCMAKE_BUILD_TYPE=Release -DTRELLON_X86_64_V3="$2" >/dev/null
  cmake --build "$1" -j "$jobs" --target trellon-cli render_test_scenes >/dev/null
}
build "$default_build" OFF
build "$v3_build" ON

# Both builds read the same files: the scenes rendered by the default build.
scenes=$("$default_build/testing/render_test_scenes")
pictures=()
while IFS= read -r picture; do pictures+=("$picture"); done < <(
  for folder in $scenes "$@"; do find "$folder" -maxdepth 1 -name '*.bmp'; done | sort)
if [ ${#pictures[@]} -eq 0 ]; then
  echo "compare-x86-64-v3: no pictures to compare" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The header names the time column "ms". Only the path, the first field, may hold commas (then it
# is quoted), so the time column is found counting from the end of each record.
without_time() {
  awk -F, 'BEGIN { OFS = "," }
           NR == 1 { for (i = 1; i <= NF; ++i) if ($i == "ms") fromEnd = NF - i; print; next }
           { $(NF - fromEnd) = ""; print }'
}
status=0
for method in $methods; do
  for build in default v3; do
    tree=$default_build
    [ "$build" = v3 ] && tree=$v3_build
    "$tree/cli/trellon-cli" estimate --csv --method "$method" "${pictures[@]}" 2>/dev/null |
      without_time >"$work/$build.csv"
  done
  if [ "$(wc -l <"$work/default.csv")" -le 1 ]; then
    echo "compare-x86-64-v3: $method: no records" >&2
    exit 1
  fi
  if diff -u "$work/default.csv" "$work/v3.csv"; then
    echo "compare-x86-64-v3: $method: ${#pictures[@]} pictures, every record the same"
  else
    echo "compare-x86-64-v3: $method: the x86-64-v3 build estimates differently" >&2
    status=1
  fi
done
exit $status
