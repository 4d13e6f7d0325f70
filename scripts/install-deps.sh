#!/usr/bin/env bash
# Installs every Debian package that building, testing, benchmarking and fuzzing Trellon needs.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libopencv-dev
  libcli11-dev  # trellon-cli's command line
  qtbase5-dev qtbase5-dev-tools
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  clang-tidy  # make lint
  clang-format pyflakes3  # scripts/check-style.sh
  xvfb xauth xdotool
  openbox x11-utils x11-apps  # a window manager, xwininfo and xprop, xwd: app/inspection_windows_test.sh
  fonts-noto-cjk
  bc  # scripts/batch-throughput.sh
  desktop-file-utils  # scripts/check-package.sh
  chromium  # headless, renders the --html pages in cli/html_page_browser_test.cc
  # The Python module, its tests and the Dask batch (python/)
  python3-dev pybind11-dev python3-numpy python3-opencv python3-pytest
  python3-dask python3-distributed
  python3-pandas  # the DataFrame round trips of python/tests/test_datasets.py
  python3-venv python3-pip python3-setuptools python3-wheel python3-build  # pip install ., wheels
  mypy  # stubtest, scripts/check-python-package.sh
  python3-tqdm python3-pandas  # the README's notebook example, run by python/tests/test_readme.py
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
