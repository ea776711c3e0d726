#!/usr/bin/env bash
# Builds Tumblora and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec "${BUILD_DIR:-build}/app/tumblora"
