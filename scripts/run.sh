#!/usr/bin/env bash
# Sets up what is missing, builds, and runs Veldo. Arguments go to the program,
# e.g. scripts/run.sh serve --open
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
exec ./build/veldo "$@"
