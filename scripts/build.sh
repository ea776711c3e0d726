#!/usr/bin/env bash
# Installs what is missing for building and testing, then configures and builds Tumblora with its
# tests and tools in build/ (or $BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build}
# On: a folder the run command made has them off.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTUMBLORA_TESTS=ON \
  -DTUMBLORA_TOOLS=ON "$@"
cmake --build "$BUILD_DIR" --parallel
