#!/bin/bash
# A bounded run of a libFuzzer target: SECONDS of fuzzing from the seed
# corpus and the kept crashes. New inputs go to WORK/corpus (the committed
# corpus is only read). Prints the run's figures; when the target breaks,
# its log and where the input that broke it is, to keep as a regression.
# usage: run_bounded.sh FUZZER WORK SECONDS SEEDS...
set -euo pipefail
fuzzer=$1
work=$2
seconds=$3
shift 3
name=$(basename "$fuzzer")
rm -rf "$work"
mkdir -p "$work/corpus"
status=0
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -error_exitcode=1 -timeout_exitcode=1 -artifact_prefix="$work/" "$work/corpus" "$@" > "$work/log" 2>&1 ||
  status=$?
stat() { sed -n "s/^stat::$1: *//p" "$work/log"; }
if [ "$status" -ne 0 ]; then
  tail -n 60 "$work/log"
  echo "$name: broke after $(stat number_of_executed_units) inputs (exit $status); the input is:"
  kept=$(find "$work" -maxdepth 1 \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \))
  echo "${kept:-  (none kept; see $work/log)}"
  echo "Keep it: copy it into tests/fuzz/regressions/${name#fuzz_}/ and fix the code; the replay test runs it from then on."
  exit 1
fi
echo "$name: $(stat number_of_executed_units) inputs in $seconds s, $(stat average_exec_per_sec) exec/s," \
  "$(stat new_units_added) new inputs, peak RSS $(stat peak_rss_mb) MB"
grep -a 'DONE' "$work/log" | tail -n 1
