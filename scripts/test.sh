#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test: the core's unit tests, the
# interface's unit tests and the end-to-end tests against a running veldo.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --tests

echo "== core unit tests"
ctest --test-dir build --output-on-failure -j"$(nproc)"

echo "== interface unit tests"
npx vitest run --config web/vite.config.ts

echo "== end-to-end tests"
VELDO_BIN="$PWD/build/veldo" node --test --test-concurrency=1 tests/
