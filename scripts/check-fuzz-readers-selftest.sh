#!/bin/sh
# check-fuzz-readers-selftest.sh [scripts folder]
# Runs check-fuzz-readers.sh on small trees made here: a whole one passes,
# and each kind of fault fails with the target or line named.
set -e
scripts="${1:-$(dirname "$0")}"
check=check-fuzz-readers.sh
. "$scripts/selftest-common.sh"

# A tree of two registered targets and two readers, the second covered by
# both targets.
tree() {
  rm -rf "$tmp/t"
  mkdir -p "$tmp/t/fuzz"
  printf 'alpha\nbeta\n' > "$tmp/t/fuzzers.txt"
  cat > "$tmp/t/fuzz/READERS" <<'EOT'
# reader | data | targets
alphaRead (a/a.cpp) | alpha files | alpha
betaRead (b/b.cpp) | beta packets | beta alpha
EOT
}

# bad LINE FAULT: the tree with LINE as its fourth line fails, naming that
# line and FAULT. Each LINE names only registered targets, so it fails for
# its own fault alone.
bad() {
  tree
  printf '%s\n' "$1" >> "$tmp/t/fuzz/READERS"
  expect FAIL "READERS line 4: $2"
}

tree
expect PASS "2 targets listed"

tree
echo "gammaRead (g.cpp) | gamma | gamma" >> "$tmp/t/fuzz/READERS"
expect FAIL "READERS names gamma, which is not registered"

tree
echo "gamma" >> "$tmp/t/fuzzers.txt"
expect FAIL "registered target gamma is not in READERS"

bad "deltaRead (d.cpp) | delta" "2 fields"
bad "deltaRead (d.cpp) | delta | alpha | beta" "4 fields"
bad "   | delta | alpha" "no reader"
bad "deltaRead (d.cpp) |   | alpha" "no data"
bad "deltaRead (d.cpp) | delta |   " "no target"

exit $failed
