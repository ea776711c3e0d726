#!/usr/bin/env bash
# Installs what building and playing need, builds the program alone (no tests, tools or benchmarks)
# in build/ (or $BUILD_DIR), and starts it. A second run only checks that nothing changed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --run
BUILD_DIR=${BUILD_DIR:-build}
# A build folder the test command made keeps its settings: only the program's target is built.
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTUMBLORA_TESTS=OFF \
    -DTUMBLORA_TOOLS=OFF
fi
cmake --build "$BUILD_DIR" --parallel --target tumblora
exec "$BUILD_DIR/app/tumblora"
