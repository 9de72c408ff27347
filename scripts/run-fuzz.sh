#!/bin/sh
# run-fuzz.sh <seed writer> <fuzzer> <corpus folder>
# Writes the seed corpus, then fuzzes for FUZZ_SECONDS (default 5: the short
# pass of `make test`; `make fuzz` sets a longer one).
set -e
seeds="$1"; fuzzer="$2"; corpus="$3"
secs="${FUZZ_SECONDS:-5}"
mkdir -p "$corpus" "$corpus.crashes"
"$seeds" "$corpus"
exec "$fuzzer" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$corpus.crashes/" -print_final_stats=1 "$corpus"
