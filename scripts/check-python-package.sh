#!/usr/bin/env bash
# Checks the Python package as a researcher outside this tree installs it: into a fresh virtual
# environment that sees the system's NumPy and OpenCV (--system-site-packages), with
# `pip install --no-build-isolation .`; then `pip show`, the version the metadata gives, and the
# README's example run there from another folder, and stubtest, which holds the installed type
# stubs to the installed module (python/stubtest-allowlist.txt names what it cannot judge). Last,
# `python3 -m build --wheel --no-isolation` makes a wheel, which a second fresh environment
# installs and imports.
# Usage: scripts/check-python-package.sh [BUILD]   (an already configured build folder to reuse)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
python=/usr/bin/python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check-python-package: $*" >&2; exit 1; }
if [ -n "${1:-}" ]; then export TRELLON_CMAKE_BUILD; TRELLON_CMAKE_BUILD=$(cd "$1" && pwd); fi

version=$(sed -n 's/^project(Trellon VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")

"$python" -m venv --system-site-packages "$work/venv"
"$work/venv/bin/python" -m pip install --no-build-isolation --no-deps "$root" >"$work/pip.log" 2>&1 ||
  { cat "$work/pip.log"; fail "pip install failed"; }
shown=$("$work/venv/bin/python" -m pip show trellon)
grep -qx "Version: $version" <<<"$shown" || fail "pip show trellon does not give version $version"

cd "$work"
imported=$("$work/venv/bin/python" -c 'import importlib.metadata as m, trellon
print(m.version("trellon"), trellon.__version__, trellon.__file__)')
read -r metadata module file <<<"$imported"
[ "$metadata" = "$version" ] && [ "$module" = "$version" ] ||
  fail "the versions are $metadata (metadata) and $module (module), not $version"
case "$file" in "$work/venv/"*) ;; *) fail "trellon was imported from $file, not the environment";; esac

# The README's example: the lines between "$ /usr/bin/python3 - <<'END'" and "END", and the line
# after them, what it prints.
example=$(sed -n "/^\$ \/usr\/bin\/python3 - <<'END'\$/,/^END\$/p" "$root/README.md" | sed '1d;$d')
expected=$(sed -n "/^\$ \/usr\/bin\/python3 - <<'END'\$/,/^END\$/{/^END\$/{n;p}}" "$root/README.md")
[ -n "$example" ] || fail "no example found in README.md"
got=$("$work/venv/bin/python" - <<<"$example")
[ "$got" = "$expected" ] || fail "the README's example printed \"$got\", not \"$expected\""
echo "check-python-package: pip install . into a virtual environment: trellon $version, the README's example prints $got"

# From the scratch folder, so that the installed package is the one checked, not python/trellon.
"$work/venv/bin/python" -m mypy.stubtest --allowlist "$root/python/stubtest-allowlist.txt" \
  trellon >"$work/stubtest.log" 2>&1 ||
  { cat "$work/stubtest.log"; fail "stubtest: the stubs and the module differ"; }
echo "check-python-package: stubtest: $(tail -n 1 "$work/stubtest.log")"

(cd "$root" && "$python" -m build --wheel --no-isolation --outdir "$work/wheel" >"$work/wheel.log" 2>&1) ||
  { cat "$work/wheel.log"; fail "python3 -m build --wheel failed"; }
wheel=$(ls "$work"/wheel/trellon-"$version"-*.whl) || fail "no wheel made"
"$python" -m venv --system-site-packages "$work/wheel-venv"
"$work/wheel-venv/bin/python" -m pip install --no-deps "$wheel" >"$work/pip-wheel.log" 2>&1 ||
  { cat "$work/pip-wheel.log"; fail "the wheel does not install"; }
"$work/wheel-venv/bin/python" -c 'import trellon; trellon.Estimator()' ||
  fail "the wheel's trellon does not import"
echo "check-python-package: $(basename "$wheel") installs and imports"
