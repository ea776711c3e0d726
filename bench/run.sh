#!/usr/bin/env bash
# Builds Tumblora with its benchmark programs in build-bench/ (or $BENCH_BUILD_DIR) and prints one
# table of figures: the real executable on a private Xvfb + openbox desktop beside a bare Qt program.
# Extra arguments go to bench/bench.py (--runs, --rolls, --idle-seconds, --start-runs, --startup-runs,
# --wake-seconds, --a11y-bus).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD=${BENCH_BUILD_DIR:-build-bench}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTUMBLORA_BENCH=ON -DTUMBLORA_TESTS=OFF -DTUMBLORA_TOOLS=OFF >/dev/null
cmake --build "$BUILD" --parallel >/dev/null
exec python3 bench/bench.py --build "$BUILD" "$@"
