#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ (or $FUZZ_BUILD_DIR) and runs each of them.
#
#   bash fuzz/run.sh                  the test command's bounded run: every kept regression input
#                                     once, then a fixed number of fresh inputs per target
#   bash fuzz/run.sh --long [SECONDS] [TARGET...]
#                                     each target (or the ones named: text_to_number, count_answer,
#                                     png_decoder, sound_decoder) for SECONDS (default 1800), growing a
#                                     corpus kept in the build folder, so that the next long run
#                                     starts from it
#
# Seeds: the embedded face strip and icon for the PNG decoder, the embedded roll sound for the Ogg
# Vorbis decoder, fuzz/seeds/text/ for the two text targets; fuzz/regressions/<target>/ always joins
# in. An input that breaks a target is written to <build>/findings/<target>/: fix the fault, then
# move the input into fuzz/regressions/<target>/ so that every later run tries it again.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${FUZZ_BUILD_DIR:-build-fuzz}
mode=short
seconds=1800
only=()
if [ "${1:-}" = "--long" ]; then
  mode=long
  seconds=${2:-1800}
  only=("${@:3}")
fi

build_log=$(mktemp /tmp/tumblora-fuzz-build-XXXXXX.log)
if ! { CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
         -DTUMBLORA_FUZZ=ON -DTUMBLORA_TESTS=OFF -DTUMBLORA_TOOLS=OFF &&
       cmake --build "$BUILD" --target fuzzers --parallel; } >"$build_log" 2>&1; then
  cat "$build_log"
  echo "fuzz: the fuzz targets did not build"
  rm -f "$build_log"
  exit 1
fi
rm -f "$build_log"

work=$(mktemp -d /tmp/tumblora-fuzz-XXXXXX)
trap 'rm -rf "$work"' EXIT

# target, fresh inputs in the bounded run, seed files or folders
targets=(
  "text_to_number 200000 fuzz/seeds/text"
  "count_answer 200000 fuzz/seeds/text"
  "png_decoder 20000 media/assets/face_strip.png media/assets/icons/32.png"
  "sound_decoder 20000 media/assets/roll_sound.ogg"
)

# Reports go to the log; a leak in a target counts like a crash. Memory is bounded too: a decoder
# that lets a few bytes claim gigabytes fails the run, while one plain allocation for the largest
# picture the PNG decoder accepts (16384 x 16384 x 4 bytes) stays allowed.
limits=(-rss_limit_mb=1536 -malloc_limit_mb=2048 -timeout=20)
# The kept inputs are small files whose headers claim huge chunks or pictures: they must stay cheap,
# so they run under a tighter bound that no picture-sized or chunk-sized block fits in.
kept_limits=(-rss_limit_mb=512 -malloc_limit_mb=256 -timeout=20)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

failed=0
for entry in "${targets[@]}"; do
  read -r name runs seeds <<<"$entry"
  if [ ${#only[@]} -gt 0 ] && [[ " ${only[*]} " != *" $name "* ]]; then continue; fi
  fuzzer="$BUILD/fuzz/${name}_fuzz"
  seed_dir="$work/$name-seeds"
  mkdir -p "$seed_dir" "$BUILD/findings/$name"
  for seed in $seeds; do cp -r "$seed" "$seed_dir/"; done
  regressions="fuzz/regressions/$name"
  kept=()
  [ -d "$regressions" ] && kept=("$regressions")
  log="$BUILD/findings/$name.log"
  start=$(date +%s)

  # Every kept input first, each once: a fixed fault must stay fixed.
  if compgen -G "$regressions/*" >/dev/null; then
    if ! "$fuzzer" -runs=1 "${kept_limits[@]}" "$regressions"/* >"$log" 2>&1; then
      echo "fuzz $name: a kept regression input fails again (log: $log)"
      tail -n 30 "$log"
      failed=1
      continue
    fi
  fi

  if [ "$mode" = long ]; then
    corpus="$BUILD/corpus/$name"
    mkdir -p "$corpus"
    flags=(-max_total_time="$seconds")
  else
    corpus="$work/$name-corpus"
    mkdir -p "$corpus"
    flags=(-runs="$runs" -seed=1)
  fi
  if "$fuzzer" "${flags[@]}" "${limits[@]}" -artifact_prefix="$BUILD/findings/$name/" \
      "$corpus" "$seed_dir" "${kept[@]}" >>"$log" 2>&1; then
    summary=$(grep -E '^#[0-9]+.*(DONE|pulse|NEW|REDUCE|INITED)' "$log" | tail -n 1 | sed -E 's/ +/ /g')
    echo "fuzz $name: clean in $(( $(date +%s) - start )) s ($summary)"
  else
    echo "fuzz $name: FOUND A FAULT (input in $BUILD/findings/$name/, log: $log)"
    grep -E 'ERROR|broken:|runtime error|SUMMARY' "$log" | head -n 10
    failed=1
  fi
done
exit $failed
