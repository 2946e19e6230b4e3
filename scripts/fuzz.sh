#!/usr/bin/env bash
# Runs a fuzzing harness (tests/fuzz) for SECONDS on its seed corpus, building the fuzz preset (clang) first.
# Usage: scripts/fuzz.sh HARNESS SECONDS, or scripts/fuzz.sh all SECONDS for every harness at once.
# Inputs found along the way are kept in build/fuzz/corpus-work/<harness>/ for the next run; an input that
# crashes or breaks a round trip is written to build/fuzz/findings/ and fails the command. HUSHLING_BUILD_JOBS
# limits the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."

harnesses=(wire protocol gamedata_record gamedata_document backend form storage hub match_result)
if [ $# -ne 2 ] || ! [[ "$2" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 HARNESS|all SECONDS   (harnesses: ${harnesses[*]})" >&2
  exit 2
fi
target="$1"
seconds="$2"
if [ "$target" = all ]; then
  selected=("${harnesses[@]}")
elif [[ " ${harnesses[*]} " == *" $target "* ]]; then
  selected=("$target")
else
  echo "fuzz: unknown harness '$target' (harnesses: ${harnesses[*]})" >&2
  exit 2
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz ${HUSHLING_BUILD_JOBS:+-j "$HUSHLING_BUILD_JOBS"}

build=build/fuzz
mkdir -p "$build/findings" "$build/logs"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

run() {
  local name="$1"
  mkdir -p "$build/corpus-work/$name"
  # A slow input is a finding too: the readers face peers and clients.
  "$build/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$name-" "$build/corpus-work/$name" "$build/tests/fuzz/corpus/$name"
}

if [ ${#selected[@]} -eq 1 ]; then
  run "${selected[0]}"
  exit
fi

# Every harness at once, each with its own log; the command fails when any of them does.
declare -A pids
for name in "${selected[@]}"; do
  run "$name" >"$build/logs/$name.log" 2>&1 &
  pids[$name]=$!
done
failed=()
for name in "${selected[@]}"; do
  if wait "${pids[$name]}"; then
    echo "fuzz: $name: $(grep -m1 -o 'Done [0-9]* runs' "$build/logs/$name.log" || echo done) in ${seconds} s, clean"
  else
    failed+=("$name")
    echo "fuzz: $name FAILED (log: $build/logs/$name.log):" >&2
    grep -E 'FUZZ CHECK FAILED|^first:|^second:|ERROR:|SUMMARY|Test unit written' "$build/logs/$name.log" \
      | cut -c1-400 | head -20 >&2 || true
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]}" >&2
  exit 1
fi
