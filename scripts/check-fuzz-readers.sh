#!/bin/sh
# check-fuzz-readers.sh <source tree> [fuzzer list]
# Keeps fuzz/READERS whole: every target it names is registered, and every
# registered target is named there. The fuzzer list (default <source
# tree>/fuzzers.txt) has one line a registered target, its name first, as
# the build writes it. That each seed writer writes a seed is checked by the
# target's own short pass (scripts/run-fuzz.sh).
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

# The targets the list names: the third field of each reader's line, or
# "!" and the line's fault.
: > "$tmp/named"
n=0
while IFS= read -r line; do
  n=$((n + 1))
  case "$line" in '#'* | '') continue ;; esac
  targets=$(printf '%s\n' "$line" | awk -F ' [|] ' '
    NF != 3 { print "!" NF " fields"; exit }
    $1 !~ /[^ ]/ { print "!no reader"; exit }
    $2 !~ /[^ ]/ { print "!no data"; exit }
    $3 !~ /[^ ]/ { print "!no target"; exit }
    { print $3 }')
  case "$targets" in
    '!'*)
      fail "READERS line $n: ${targets#!}, not \"reader | data | targets\": $line"
      continue
      ;;
  esac
  for t in $targets; do echo "$t"; done >> "$tmp/named"
done < "$readers"
sort -u "$tmp/named" -o "$tmp/named"
awk 'NF { print $1 }' "$list" | sort -u > "$tmp/registered"

comm -23 "$tmp/named" "$tmp/registered" > "$tmp/unregistered"
while read -r t; do
  fail "READERS names $t, which is not registered (DROVAK_FUZZERS)"
done < "$tmp/unregistered"
comm -13 "$tmp/named" "$tmp/registered" > "$tmp/unlisted"
while read -r t; do
  fail "registered target $t is not in READERS"
done < "$tmp/unlisted"
[ $status -eq 0 ] && echo "$(wc -l < "$tmp/registered") targets listed"
exit $status
