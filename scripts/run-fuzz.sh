#!/bin/sh
# run-fuzz.sh <seed writer> <fuzzer> <corpus folder>
# Writes the seed corpus, then fuzzes for FUZZ_SECONDS (default 5: the short
# pass of `make test`; `make fuzz` sets a longer one).
set -e
seeds="$1"; fuzzer="$2"; corpus="$3"
secs="${FUZZ_SECONDS:-5}"
mkdir -p "$corpus" "$corpus.crashes"
# Bounded here, whatever FUZZ_SECONDS asks: a hang ends as a failure.
timeout 300 "$seeds" "$corpus"
exec timeout $((secs * 2 + 120)) "$fuzzer" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$corpus.crashes/" -print_final_stats=1 "$corpus"
