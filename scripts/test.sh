#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test: the core's unit tests, the
# interface's unit tests and the end-to-end tests against a running veldo.
#   scripts/test.sh                  everything, in build/, after the C++ formatting check
#                                    (scripts/format.sh --check)
#   scripts/test.sh --sanitize       only the core's unit tests, built in build-sanitize/ with
#                                    AddressSanitizer and UndefinedBehaviorSanitizer
# VELDO_JOBS sets the parallel jobs of the builds and the unit tests (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=0
for arg in "$@"; do
  case "$arg" in
    --sanitize) sanitize=1 ;;
    *) echo "usage: scripts/test.sh [--sanitize]" >&2; exit 2 ;;
  esac
done

jobs="${VELDO_JOBS:-$(nproc)}"
bash scripts/setup.sh --tests --no-build

if (( sanitize )); then
  # A build of its own: the core and its unit tests only (no benchmarks, no interface, which
  # the unit tests do not use), unoptimised with assertions on: -O0 halves the build's time
  # against -O1 and the tests still take seconds. Any sanitizer report fails the
  # test that caused it: UB aborts (-fno-sanitize-recover), ASan stops at the first error,
  # and LeakSanitizer checks each test process at exit.
  echo "== core unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
  launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B build-sanitize -DVELDO_SANITIZE=ON -DVELDO_BUILD_BENCH=OFF -DVELDO_BUILD_WEB=OFF \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g -DCMAKE_C_FLAGS_DEBUG=-g "${launcher[@]}" >/dev/null
  cmake --build build-sanitize --target veldo_tests -j"$jobs"
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
  export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan-suppressions.txt:print_suppressions=0}"
  ctest --test-dir build-sanitize --output-on-failure -j"$jobs"
  exit 0
fi

echo "== formatting"
bash scripts/format.sh --check

bash scripts/setup.sh --tests  # builds build/; the packages are in place by now

echo "== core unit tests"
ctest --test-dir build --output-on-failure -j"$jobs"

echo "== interface unit tests"
npx vitest run --config web/vite.config.ts

echo "== end-to-end tests"
VELDO_BIN="$PWD/build/veldo" node --test --test-concurrency=1 tests/
