#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy) over every C++ source file of the project that the
# build compiles, and over the project's headers they include. Generated files (Qt's moc and uic
# output in the build folder) are left out because they are not in the repository.
# Usage: scripts/lint.sh BUILD [JOBS]. Prints the findings; exits 1 when there is any.
set -euo pipefail

build=$(realpath "${1:?usage: lint.sh BUILD [JOBS]}")
jobs=${2:-6}
root=$(cd "$(dirname "$0")/.." && pwd)
tidy=${CLANG_TIDY:-clang-tidy-14}
database="$build/compile_commands.json"
[ -f "$database" ] || { echo "lint: no $database (configure first)" >&2; exit 2; }

cd "$root"
# The repository's sources that the build compiles (the fuzz entry points only exist in a clang
# fuzz build, for instance).
mapfile -t files < <(git ls-files '*.cc' | while read -r f; do
  if grep -qF "\"file\": \"$root/$f\"" "$database"; then echo "$root/$f"; fi
done)
# Headers of the repository's own folders; the build folder's generated headers never match.
folders=$(git ls-files '*.h' | cut -d/ -f1 | sort -u | paste -sd'|')
header_filter="^$root/($folders)/"

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
export tidy build header_filter logs
# GCC's own link-time optimisation flags (pybind11 gives the Python module -fno-fat-lto-objects in
# a Release build) mean nothing to clang, which would otherwise count them as findings.
printf '%s\n' "${files[@]}" | xargs -P "$jobs" -I{} sh -c \
  'out="$logs/$(echo "{}" | tr / _).log"
   "$tidy" -p "$build" --quiet --header-filter="$header_filter" \
     --extra-arg=-Wno-ignored-optimization-argument "{}" >"$out" 2>&1 || touch "$out.failed"' 

failed=$(find "$logs" -name '*.failed' | wc -l)
# clang-tidy's own counts ("N warnings generated.") are about headers outside the filter.
cat "$logs"/*.log | grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' || true
echo "lint: ${#files[@]} files, $failed with findings"
[ "$failed" -eq 0 ]
