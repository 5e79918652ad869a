#!/usr/bin/env bash
# Fuzzes every reader of outside bytes with AFL++ and fails on any crash:
#   tools/fuzz.sh [seconds per target] [target...]
# The fuzz targets (tests/fuzz) are built exactly as the program is (GCC, cp936 literals)
# with afl-g++ in its GCC mode, under AddressSanitizer and UndefinedBehaviorSanitizer, in
# build-fuzz/ (TORVANE_FUZZ_DIR sets another folder; TORVANE_FUZZ_CMAKE_ARGS adds cmake
# arguments, for example a compiler launcher; TORVANE_FUZZ_JOBS the build's parallel jobs,
# all processors unless set). Each target starts from its kept corpus;
# what it finds stays in <folder>/findings/<target>/default/{crashes,hangs,queue}.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
shift || true
dir=${TORVANE_FUZZ_DIR:-$root/build-fuzz}
bash "$root/tools/setup.sh"

# shellcheck disable=SC2086
AFL_USE_ASAN=1 CC=afl-gcc CXX=afl-g++ cmake -S "$root" -B "$dir" -G Ninja -DTORVANE_SANITIZE=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo ${TORVANE_FUZZ_CMAKE_ARGS:-} >/dev/null
AFL_USE_ASAN=1 AFL_QUIET=1 cmake --build "$dir" --target fuzz_targets -j "${TORVANE_FUZZ_JOBS:-$(nproc)}" >/dev/null

# afl-fuzz wants crashes to abort and no symbolising in the target.
export ASAN_OPTIONS=abort_on_error=1:symbolize=0:detect_leaks=0
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:symbolize=0
export AFL_NO_UI=1 AFL_SKIP_CPUFREQ=1 AFL_NO_AFFINITY=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1
# The targets are known to be instrumented; without the check afl-fuzz sizes its map from
# the target (64 KiB in GCC mode) instead of 8 MiB, which is ten times faster per run.
export AFL_SKIP_BIN_CHECK=1 AFL_MAP_SIZE=65536
export TORVANE_NO_AUDIO=1 TORVANE_GAME_DIR="$dir/game"

failed=0
while read -r name corpus; do
  [ -n "$name" ] || continue
  if [ $# -gt 0 ] && ! printf '%s\n' "$@" | grep -qx "$name"; then continue; fi
  bin="$dir/fuzz/fuzz_$name"
  out="$dir/findings/$name"
  rm -rf "$out"
  mkdir -p "$out"
  if ! afl-fuzz -i "$corpus" -o "$out" -V "$seconds" -m none -t 1000+ -- "$bin" @@ >"$out/afl.log" 2>&1; then
    echo "fuzz $name: afl-fuzz did not run (see $out/afl.log)" >&2
    tail -5 "$out/afl.log" >&2
    failed=1
    continue
  fi
  stats="$out/default/fuzzer_stats"
  execs=$(awk -F' *: *' '$1=="execs_done"{print $2}' "$stats")
  speed=$(awk -F' *: *' '$1=="execs_per_sec"{print $2}' "$stats")
  paths=$(awk -F' *: *' '$1=="corpus_count"{print $2}' "$stats")
  crashes=$(find "$out/default/crashes" -name 'id:*' 2>/dev/null | wc -l)
  # A hang is kept only when the input still takes over ten seconds on its own.
  hangs=0
  for h in "$out"/default/hangs/id:*; do
    [ -e "$h" ] || continue
    rc=0
    timeout 10 "$bin" "$h" >/dev/null 2>&1 || rc=$?
    if [ "$rc" -eq 124 ]; then hangs=$((hangs + 1)); fi
  done
  echo "fuzz $name: $execs runs ($speed/s), $paths inputs kept, $crashes crashes, $hangs hangs"
  if [ "$crashes" -gt 0 ] || [ "$hangs" -gt 0 ]; then
    failed=1
    for c in "$out"/default/crashes/id:* "$out"/default/hangs/id:*; do
      [ -e "$c" ] && echo "  $c" >&2
    done
  fi
done <"$dir/fuzz/targets.txt"
exit $failed
