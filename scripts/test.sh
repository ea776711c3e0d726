#!/usr/bin/env bash
# Builds Tumblora and runs every test: unit, offscreen toolkit, asset and end-to-end tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure --parallel 2 --timeout 300
