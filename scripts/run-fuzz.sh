#!/bin/sh
# run-fuzz.sh <seed writer> <fuzzer> <corpus folder>
# Writes the seed corpus, then fuzzes for FUZZ_SECONDS (default 5: the short
# pass of `make test`; `make fuzz` sets a longer one). A seed writer that
# fails or writes no non-empty file fails the run before any fuzzing.
set -e
seeds="$1"; fuzzer="$2"; corpus="$3"
secs="${FUZZ_SECONDS:-5}"
mkdir -p "$corpus" "$corpus.crashes"
# The writer's seeds land in a folder of their own first, so an old corpus
# cannot stand in for them; bounded here, whatever FUZZ_SECONDS asks.
fresh="$corpus.seeds"
rm -rf "$fresh"
mkdir -p "$fresh"
if ! timeout 300 "$seeds" "$fresh"; then
  echo "$(basename "$seeds") failed"
  exit 1
fi
if [ -z "$(find "$fresh" -type f -size +0c | head -n 1)" ]; then
  echo "$(basename "$seeds") wrote no non-empty seed file"
  exit 1
fi
cp -R "$fresh/." "$corpus/"
rm -rf "$fresh"
exec timeout $((secs * 2 + 120)) "$fuzzer" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$corpus.crashes/" -print_final_stats=1 "$corpus"
