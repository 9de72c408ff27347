#!/bin/sh
# check-fuzz-readers-selftest.sh [scripts folder]
# Runs check-fuzz-readers.sh on small trees made here: a whole one passes,
# and each kind of fault fails with the target named.
set -e
scripts="${1:-$(dirname "$0")}"
check=check-fuzz-readers.sh
. "$scripts/selftest-common.sh"

# target NAME [SEED TEXT]: a folder calling drovak_fuzz(NAME), registered,
# whose seed writer writes the text (none when it is empty).
target() {
  mkdir -p "$tmp/t/fuzz/$1" "$tmp/t/bin"
  echo "drovak_fuzz($1 SOURCES fuzz_$1.cpp SEEDS seeds_$1.cpp)" > "$tmp/t/fuzz/$1/CMakeLists.txt"
  printf '#!/bin/sh\nprintf "%%s" "%s" > "$1/seed-0"\n' "$2" > "$tmp/t/bin/seeds_$1"
  chmod +x "$tmp/t/bin/seeds_$1"
  echo "$1 $tmp/t/bin/seeds_$1" >> "$tmp/t/fuzzers.txt"
}

# A tree of two readers, the second covered by two targets.
tree() {
  rm -rf "$tmp/t"
  mkdir -p "$tmp/t/fuzz"
  : > "$tmp/t/fuzzers.txt"
  target alpha "bytes"
  target beta "more"
  cat > "$tmp/t/fuzz/READERS" <<'EOT'
# reader | data | targets
alphaRead (a/a.cpp) | alpha files | alpha
betaRead (b/b.cpp) | beta packets | beta alpha
EOT
}

tree
expect PASS "2 targets listed"

tree
echo "gammaRead (g.cpp) | gamma | gamma" >> "$tmp/t/fuzz/READERS"
expect FAIL "READERS names gamma, which no folder of fuzz/ builds"

tree
mkdir -p "$tmp/t/fuzz/gamma"
echo "drovak_fuzz(gamma SOURCES f.cpp)" > "$tmp/t/fuzz/gamma/CMakeLists.txt"
echo "gammaRead (g.cpp) | gamma | gamma" >> "$tmp/t/fuzz/READERS"
expect FAIL "READERS names gamma, which is not registered"

tree
echo "drovak_fuzz(alphabet SOURCES f.cpp)" > "$tmp/t/fuzz/alpha/CMakeLists.txt"
expect FAIL "READERS names alpha, which no folder of fuzz/ builds"

tree
target gamma "x"
expect FAIL "registered target gamma is not in READERS"

tree
target gamma ""
echo "gammaRead (g.cpp) | gamma | gamma" >> "$tmp/t/fuzz/READERS"
expect FAIL "seeds_gamma wrote no non-empty seed file"

tree
target gamma "x"
echo "exit 3" >> "$tmp/t/bin/seeds_gamma"
echo "gammaRead (g.cpp) | gamma | gamma" >> "$tmp/t/fuzz/READERS"
expect FAIL "seeds_gamma failed"

tree
echo "deltaRead (d.cpp) | delta" >> "$tmp/t/fuzz/READERS"
expect FAIL "READERS line 4"

exit $failed
