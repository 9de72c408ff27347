#!/bin/sh
# run-fuzz-selftest.sh [scripts folder]
# Runs run-fuzz.sh with stand-in seed writers and fuzzer made here: a writer
# of a seed reaches the fuzzer; one that fails, or writes only empty files,
# fails the run before it, even over a corpus left by an earlier run.
scripts="${1:-$(dirname "$0")}"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
printf '#!/bin/sh\necho "fuzzed $*"\n' > "$tmp/fuzzer"
chmod +x "$tmp/fuzzer"

# writer NAME BODY: a seed writer running BODY with the folder as $1.
writer() {
  printf '#!/bin/sh\n%s\n' "$2" > "$tmp/$1"
  chmod +x "$tmp/$1"
}

# expect PASS|FAIL TEXT WRITER: run-fuzz.sh with WRITER over $tmp/corpus.
expect() {
  if FUZZ_SECONDS=1 sh "$scripts/run-fuzz.sh" "$tmp/$3" "$tmp/fuzzer" "$tmp/corpus" > "$tmp/out" 2>&1; then
    got=PASS
  else
    got=FAIL
  fi
  if [ "$got" != "$1" ] || ! grep -qF -- "$2" "$tmp/out"; then
    echo "expected $1 with \"$2\" from $3, got $got:"
    cat "$tmp/out"
    failed=1
  fi
}

writer good 'printf x > "$1/seed-0"'
writer empty ': > "$1/seed-0"'
writer none 'exit 0'
writer broken 'printf x > "$1/seed-0"; exit 3'

expect PASS "fuzzed" good
[ -s "$tmp/corpus/seed-0" ] || { echo "the seed did not reach the corpus"; failed=1; }
expect FAIL "empty wrote no non-empty seed file" empty
expect FAIL "none wrote no non-empty seed file" none
expect FAIL "broken failed" broken
exit $failed
