#!/usr/bin/env bash
# Sets up what is missing on a Debian machine and builds Veldo into build/.
#   scripts/setup.sh [--tests] [--no-build]
#     --tests      also install what the test suites and the format check need
#     --no-build   set up only (scripts/test.sh --sanitize builds its own folder)
set -euo pipefail
cd "$(dirname "$0")/.."

want_tests=0
want_build=1
for arg in "$@"; do
  case "$arg" in
    --tests) want_tests=1 ;;
    --no-build) want_build=0 ;;
    *) echo "usage: scripts/setup.sh [--tests] [--no-build]" >&2; exit 2 ;;
  esac
done

packages=(build-essential cmake pkg-config libsqlite3-dev libboost-json1.81-dev libboost-system1.81-dev libcpp-httplib-dev
  libbrotli-dev libssl-dev zlib1g-dev libcurl4-openssl-dev libgtk-3-dev libwebkit2gtk-4.1-dev
  libpango1.0-dev libcairo2-dev libqrcodegencpp-dev libjpeg-dev libpq-dev
  libgtest-dev libgmock-dev libbenchmark-dev xdg-utils)
if (( want_tests )); then
  # Browser tests, the desktop window under a virtual display with its own session bus,
  # and reading back the PDFs the core writes.
  # clang-format: scripts/format.sh. postgresql: the team server's tests start a throwaway
  # cluster (python3 finds it a free port).
  packages+=(chromium sqlite3 xvfb xauth dbus-daemon xdotool scrot minisign poppler-utils clang-format postgresql python3)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  missing+=(nodejs npm)
fi
if (( ${#missing[@]} )); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi

node_major=$(node -p 'process.versions.node.split(".")[0]')
if (( node_major < 20 )); then
  echo "Veldo's interface build needs Node.js 20 or newer (found $(node --version))." >&2
  exit 1
fi

# npm packages exactly as the lock file says; only when the lock changed since the last install.
if [[ ! -f node_modules/.package-lock.json ]] || ! cmp -s package-lock.json node_modules/.veldo-lock; then
  npm ci --no-audit --no-fund
  cp package-lock.json node_modules/.veldo-lock
fi

(( want_build )) || exit 0
jobs="${VELDO_JOBS:-$(nproc)}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
