#!/usr/bin/env bash
# Builds Tumblora and runs every test: unit, offscreen toolkit, asset and end-to-end tests (a short
# soak among them); then the unit and toolkit tests again, and a whole session of the real program,
# in a build with AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer; then every fuzz
# target for a bounded number of inputs. Every stage runs, whatever became of the ones before; the
# summary at the end says how each went, and the command fails if any of them failed.
set -uo pipefail
cd "$(dirname "$0")/.."
failed=()
summary=()

# stage NAME COMMAND...: runs one stage and notes how it went.
stage() {
  local name=$1
  shift
  local started=$SECONDS
  echo "=== $name"
  if "$@"; then
    summary+=("passed  $name ($((SECONDS - started)) s)")
  else
    summary+=("FAILED  $name ($((SECONDS - started)) s)")
    failed+=("$name")
  fi
}

stage "build" bash scripts/build.sh
stage "tests" ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure --parallel 2 --timeout 300

# Any sanitizer report fails its test: the build stops at the first error, and LeakSanitizer's exit
# status fails a program that leaves a block of ours unfreed. Packaging and the plain end-to-end tests
# are the first build's business.
ASAN_BUILD=${ASAN_BUILD_DIR:-build-asan}
sanitizer_build() {
  cmake -S . -B "$ASAN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTUMBLORA_SANITIZE=ON \
    -DTUMBLORA_TOOLS=OFF >/dev/null && cmake --build "$ASAN_BUILD" --parallel
}
stage "sanitizer build" sanitizer_build
# intercept_tls_get_addr=0: this toolchain's LeakSanitizer at times reads a bogus dynamic-TLS range
# (of a library loaded at run time) and dies with "Tracer caught signal 11" after a test passed;
# without that tracking it did not in any of our runs. It only stops treating dynamic TLS as a root,
# so a leak can still show, never hide.
stage "sanitizer tests" env ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 \
  LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$ASAN_BUILD" --output-on-failure --parallel 2 --timeout 300 -LE '^(e2e|install)$'

stage "fuzzing" bash fuzz/run.sh

# The Debian package: built twice from two folders and compared byte for byte, lintian on the source
# and binary packages, the installed-program test on the unpacked package.
stage "package" python3 tests/install_test/test_debian_package.py -v

echo "=== summary"
printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "All tests passed."
