#!/usr/bin/env bash
# The house style, checked: every tracked C++ file as clang-format (the repository's .clang-format)
# writes it, and the Python package and its tests free of pyflakes findings (unused imports,
# undefined names). Prints what is off and fails on it.
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
unformatted=()
while IFS= read -r -d '' file; do
  if ! clang-format --dry-run -Werror "$file" >/dev/null 2>&1; then unformatted+=("$file"); fi
done < <(git ls-files -z '*.cc' '*.h')
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "check-style: not as clang-format writes them (run clang-format -i on them):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  status=1
fi
if ! pyflakes3 python/; then
  echo "check-style: pyflakes findings in python/ (above)" >&2
  status=1
fi
exit $status
