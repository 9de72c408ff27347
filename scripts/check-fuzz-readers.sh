#!/bin/sh
# check-fuzz-readers.sh <source tree> [fuzzer list]
# Keeps fuzz/READERS whole: every target it names is built by a folder of
# fuzz/ calling drovak_fuzz(<name>) and is registered, every registered target is
# named there, and each target's seed writer writes at least one non-empty
# file. The fuzzer list (default <source tree>/fuzzers.txt) has one line a
# registered target, "<name> <seed writer>", as the build writes it.
# Seed writers write into a scratch folder of their own, four at a time,
# each bounded; a run needs nothing from the short fuzz passes.
tree="$1"
list="${2:-$tree/fuzzers.txt}"
readers="$tree/fuzz/READERS"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
fail() {
  echo "$*"
  status=1
}

[ -f "$readers" ] || { echo "no $readers"; exit 1; }
[ -f "$list" ] || { echo "no fuzzer list $list"; exit 1; }

# The targets the list names: the third field of each reader's line.
: > "$tmp/named"
n=0
while IFS= read -r line; do
  n=$((n + 1))
  case "$line" in '#'* | '') continue ;; esac
  targets=$(printf '%s\n' "$line" | awk -F ' [|] ' 'NF == 3 && $1 ~ /[^ ]/ && $2 ~ /[^ ]/ { print $3 }')
  if [ -z "$(printf '%s' "$targets" | tr -d ' ')" ]; then
    fail "READERS line $n: not \"reader | data | targets\": $line"
    continue
  fi
  for t in $targets; do echo "$t"; done >> "$tmp/named"
done < "$readers"
sort -u "$tmp/named" -o "$tmp/named"
awk 'NF { print $1 }' "$list" | sort -u > "$tmp/registered"

while read -r t; do
  # A folder may build more than one target (a reader run in two roles).
  if ! cat "$tree"/fuzz/*/CMakeLists.txt 2>/dev/null | grep -q "drovak_fuzz($t\([[:space:]]\|$\)"; then
    fail "READERS names $t, which no folder of fuzz/ builds with drovak_fuzz($t)"
  elif ! grep -qx "$t" "$tmp/registered"; then
    fail "READERS names $t, which is not registered (DROVAK_FUZZERS)"
  fi
done < "$tmp/named"
comm -13 "$tmp/named" "$tmp/registered" | while read -r t; do
  echo "registered target $t is not in READERS"
  echo x >> "$tmp/unlisted"
done
[ -f "$tmp/unlisted" ] && status=1

# Each writer into $tmp/seeds/NAME, four at a time; a note in $tmp/bad
# when one fails or writes no non-empty file.
mkdir -p "$tmp/seeds"
awk 'NF >= 2 { print $1, $2 }' "$list" | xargs -P 4 -L 1 sh -c '
  out="$0/seeds/$1"
  mkdir -p "$out"
  if ! (cd "$(dirname "$2")" && timeout 120 "$2" "$out") > "$0/$1.log" 2>&1; then
    { echo "seeds_$1 failed:"; cat "$0/$1.log"; } >> "$0/bad"
  elif [ -z "$(find "$out" -type f -size +0c | head -n 1)" ]; then
    echo "seeds_$1 wrote no non-empty seed file" >> "$0/bad"
  fi' "$tmp"
if [ -f "$tmp/bad" ]; then
  cat "$tmp/bad"
  status=1
fi
[ $status -eq 0 ] && echo "$(wc -l < "$tmp/registered") targets listed, each with seeds"
exit $status
