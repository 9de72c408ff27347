#!/bin/sh
# check-testface-selftest.sh [scripts folder]
# Runs check-testface.sh on small trees made here: a clean one passes; a
# product file including a test face, a test face's call declared in a face
# too, and a call only tests make declared in a face each fail with their
# line named.
set -e
scripts="${1:-$(dirname "$0")}"
check=check-testface.sh
. "$scripts/selftest-common.sh"

# A module with a face, a private header, a test face and a source; its
# test, a test helper and a benchmark reach the test face.
tree() {
  rm -rf "$tmp/t"
  mkdir -p "$tmp/t/mod/tests" "$tmp/t/other" "$tmp/t/testing" "$tmp/t/bench"
  cat > "$tmp/t/mod/mod.h" <<'EOT'
int32_t modGet();
EOT
  cat > "$tmp/t/mod/mod_local.h" <<'EOT'
int32_t _modCount();
EOT
  cat > "$tmp/t/mod/mod_testface.h" <<'EOT'
// Tests only.
void _modReset();
EOT
  cat > "$tmp/t/mod/mod.cpp" <<'EOT'
#include "mod/mod.h"
#include "mod/mod_local.h"
int32_t _modCount() { return g_count; }
int32_t modGet() { return _modCount(); }
void _modReset() { g_count = 0; }
EOT
  cat > "$tmp/t/mod/tests/mod_test.cpp" <<'EOT'
#include "mod/mod_local.h"
#include "mod/mod_testface.h"
TEST(Mod, Count) { _modReset(); EXPECT_EQ(_modCount(), 0); }
EOT
  printf '#include "mod/mod_testface.h"\n' > "$tmp/t/testing/helper.cpp"
  printf '#include "mod/mod_testface.h"\n' > "$tmp/t/bench/mod_bench.cpp"
  : > "$tmp/t/other/other.cpp"
}

tree
expect PASS "check-testface: ok"

# Product code includes a test face: the module's own source or another's.
tree
sed -i '2a #include "mod/mod_testface.h"' "$tmp/t/mod/mod.cpp"
expect FAIL "mod/mod.cpp:3: product code includes a test face"
tree
printf '#include <mod/mod_testface.h>\n' > "$tmp/t/other/other.cpp"
expect FAIL "other/other.cpp:1: product code includes a test face"

# A test face's call declared in a face as well.
tree
echo 'void _modReset();' >> "$tmp/t/mod/mod.h"
expect FAIL "mod/mod.h:2: _modReset is declared in the test face mod/mod_testface.h:2 too"

# A call only tests make, declared in the private header: product code's
# only use goes; a mention in a comment or a message text is no use.
tree
cat > "$tmp/t/mod/mod.cpp" <<'EOT'
#include "mod/mod_local.h"
int32_t _modCount() { return g_count; }
// _modCount() is for tests
int32_t modGet() { vekError("_modCount(): none"); return g_count; }
EOT
expect FAIL "mod/mod_local.h:1: _modCount is used only by tests"
# Taken by its address in product code it is used.
echo 'modCOUNTER g_counter = {1, _modCount};' >> "$tmp/t/mod/mod.cpp"
expect PASS "check-testface: ok"

[ "$failed" = 0 ] && echo "check-testface-selftest: ok"
exit $failed
