#!/usr/bin/env bash
# Checks the Debian package as a user gets it: builds the .deb in a scratch build folder, removes
# that folder, installs the package with apt-get, and then, with nothing of the build left,
#  - renders a scene with the installed trellon-scenes and estimates it with trellon-cli,
#  - starts the installed trellon in a real window (app/smoke_test.sh),
#  - builds examples/consumer against the installed library and gets the same estimate,
#  - finds the desktop entry valid and the icon beside it,
#  - finds every library the programs need in a package the .deb depends on.
# The package is removed again at the end unless it was installed before. Needs root or sudo.
# Usage: scripts/check-package.sh [JOBS]
set -euo pipefail

jobs=${1:-6}
root=$(cd "$(dirname "$0")/.." && pwd)
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

work=$(mktemp -d)
was_installed=no
if dpkg-query -W -f='${Status}' trellon 2>/dev/null | grep -q "install ok installed"; then
  was_installed=yes
fi
cleanup() {
  if [ "$was_installed" = no ] && dpkg-query -W trellon >/dev/null 2>&1; then
    $sudo apt-get purge -y -qq trellon >/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "check-package: $*" >&2; exit 1; }

bash "$root/scripts/install-deps.sh"

echo "check-package: building the package"
cmake -S "$root" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DTRELLON_BUILD_TESTS=OFF \
  -DTRELLON_BUILD_BENCH=OFF >"$work/configure.log"
cmake --build "$work/build" -j "$jobs" --target trellon trellon-cli trellon-scenes >"$work/build.log"
(cd "$work/build" && cpack -G DEB >"$work/cpack.log")
mv "$work"/build/trellon_*.deb "$work/"
rm -rf "$work/build"
deb=$(ls "$work"/trellon_*.deb)
echo "check-package: $(basename "$deb"), $(dpkg-deb -f "$deb" Depends)"

echo "check-package: installing it"
$sudo apt-get install -y -qq --no-install-recommends "$deb" >"$work/apt.log" ||
  { cat "$work/apt.log"; fail "apt-get install failed"; }
for program in trellon trellon-cli trellon-scenes; do
  [ -x "/usr/bin/$program" ] || fail "/usr/bin/$program is not installed"
done

# The package that owns a file, known to dpkg by the path it shipped (before or after /usr merged
# /lib, through the library's symbolic link or its real file).
owner_of() {
  local real
  real=$(realpath "$1")
  for candidate in "$1" "$real" "${1#/usr}" "${real#/usr}" "/usr$1" "/usr$real"; do
    if dpkg -S "$candidate" >/dev/null 2>&1; then
      dpkg -S "$candidate" | grep -v '^diversion' | head -n 1 | cut -d: -f1
      return 0
    fi
  done
  return 1
}

# Every shared library a program names must come from a package the .deb depends on, directly.
depends=$(dpkg-deb -f "$deb" Depends | tr ',|' '\n\n' | awk '{print $1}' | sort -u)
for program in trellon trellon-cli trellon-scenes; do
  for library in $(readelf -d "/usr/bin/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    # ldd names the dynamic loader by its path alone ("/lib64/ld-linux-x86-64.so.2 (0x...)").
    path=$(ldd "/usr/bin/$program" |
      awk -v l="$library" '$1 == l {print $3} $1 ~ "/" l "$" {print $1}' | head -n 1)
    [ -n "$path" ] && [ "$path" != "not" ] || fail "$program: $library is not found"
    owner=$(owner_of "$path") || fail "$program: no package owns $path"
    grep -qx "$owner" <<<"$depends" || fail "$program needs $library from $owner, not in Depends"
  done
done

echo "check-package: estimating a rendered scene with the installed programs"
cd "$work"
/usr/bin/trellon-scenes --count 1 --width 640 --height 480 --seed 7 scenes >/dev/null
picture=$(ls scenes/*.bmp)
truth=$(sed -n 5p "${picture%.bmp}.txt")
line=$(/usr/bin/trellon-cli estimate "$picture")
echo "  $line (ground truth $truth)"
read -r x y ms path <<<"$line"
read -r gx gy <<<"$truth"
[ "$path" = "$picture" ] || fail "estimate printed \"$line\""
distance=$(awk -v x="$x" -v y="$y" -v gx="$gx" -v gy="$gy" \
  'BEGIN { printf "%.1f", sqrt((x - gx) ^ 2 + (y - gy) ^ 2) }')
awk -v d="$distance" 'BEGIN { exit !(d <= 30) }' ||
  fail "the estimate lies $distance pixels from the ground truth"
/usr/bin/trellon-cli estimate --csv "$picture" | grep -q ",true,edges,edges$" || fail "no estimate found"

# The video command loads its module from /usr/lib/trellon: a missing file is then the file's fault.
video=$(/usr/bin/trellon-cli video "$work/none.avi" 2>&1) && fail "video of a missing file succeeded"
grep -q "cannot open the video file" <<<"$video" || fail "trellon-cli video: $video"

echo "check-package: building a program against the installed library"
cmake -S "$root/examples/consumer" -B consumer >consumer-configure.log ||
  { cat consumer-configure.log; fail "find_package(Trellon) fails against the package"; }
cmake --build consumer >consumer-build.log || { cat consumer-build.log; fail "the consumer does not build"; }
[ "$(consumer/estimate_pictures "$picture")" = "$picture,$x,$y,true" ] ||
  fail "the consumer's estimate is not trellon-cli's"

echo "check-package: starting the installed desktop program"
bash "$root/app/smoke_test.sh" /usr/bin/trellon

echo "check-package: the desktop entry and its icon"
desktop-file-validate /usr/share/applications/trellon.desktop
icon=$(sed -n 's/^Icon=//p' /usr/share/applications/trellon.desktop)
[ -f "/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no icon $icon"
[ "$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' /usr/share/applications/trellon.desktop)" = trellon ] ||
  fail "the desktop entry does not start trellon"

echo "check-package: passed"
