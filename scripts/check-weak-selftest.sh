#!/bin/sh
# check-weak-selftest.sh [scripts folder]
# Runs check-weak.sh on small trees made here: a clean one passes, and each
# way of making a weak symbol in product code fails with its line named,
# while the same line in a test folder passes.
set -e
scripts="${1:-$(dirname "$0")}"
check=check-weak.sh
. "$scripts/selftest-common.sh"

# A tree of one product file and one test file.
tree() {
  rm -rf "$tmp/t"
  mkdir -p "$tmp/t/mod/tests" "$tmp/t/testing"
  cat > "$tmp/t/mod/mod.cpp" <<'EOT'
// A strict weak order: compare_exchange_weak is no weak symbol.
int32_t modGet() { return 1; }
EOT
  : > "$tmp/t/mod/tests/mod_test.cpp"
}

tree
expect PASS "check-weak: ok"

for line in '__attribute__((weak)) int32_t modSeam() { return 0; }' \
  'int32_t modSeam() __attribute__ ((visibility("default"), weak));' \
  'static int32_t modAlias() __attribute__((weakref("modGet")));' \
  'int32_t __attribute__((__weak__)) modSeam();' \
  '[[gnu::weak]] int32_t modSeam();' \
  '#pragma weak modSeam'; do
  tree
  echo "$line" >> "$tmp/t/mod/mod.cpp"
  expect FAIL "mod/mod.cpp:3:"
  # The same line in a module's tests or in testing/ is a test's own.
  tree
  echo "$line" > "$tmp/t/mod/tests/mod_test.cpp"
  echo "$line" > "$tmp/t/testing/helper.cpp"
  expect PASS "check-weak: ok"
done

[ "$failed" = 0 ] && echo "check-weak-selftest: ok"
exit $failed
