#!/bin/sh
# check-ids-selftest.sh [scripts folder]
# Runs check-ids.sh on small trees made here: a clean one passes, and each
# kind of fault fails with its line named.
set -e
scripts="${1:-$(dirname "$0")}"
check=check-ids.sh
. "$scripts/selftest-common.sh"

# A tree of the three tables and one module file.
tree() {
  rm -rf "$tmp/t"
  mkdir -p "$tmp/t/core/messages" "$tmp/t/engine/svc" "$tmp/t/game" "$tmp/t/mod"
  cat > "$tmp/t/core/messages/gmp.h" <<'EOF'
constexpr gmpMSG<> GMP_CREATE{1};
EOF
  cat > "$tmp/t/engine/svc/svc.h" <<'EOF'
constexpr gmpMSG<gmCAMERA> GMP_RENDER{104};
EOF
  cat > "$tmp/t/game/gm_messages.h" <<'EOF'
constexpr gmpMSG<> GM_RACE_START{601};
constexpr uint32_t GM_ADR_SYSTEM = 'GSYS';
EOF
  : > "$tmp/t/mod/mod.cpp"
}

tree
cat > "$tmp/t/mod/mod.cpp" <<'EOF'
int32_t proc(uint32_t message, vekPtrInt param) {
  switch (message) {
    case GMP_RENDER: draw(GMP_RENDER.read(param)); return 1;
    case GMP_CREATE: return make(reinterpret_cast<const carCREATE*>(param));
  }
}
EOF
expect PASS "check-ids: ok"

tree
echo "constexpr uint32_t MY_CLASS = 'GSYS';" > "$tmp/t/mod/mod.cpp"
expect FAIL "mod/mod.cpp:1: MY_CLASS = 'GSYS' shares its value with GM_ADR_SYSTEM"

tree
echo "constexpr gmpMSG<> GM_RACE_GO{601};" >> "$tmp/t/game/gm_messages.h"
expect FAIL "message GM_RACE_GO shares its number 601 with GM_RACE_START"

tree
echo "constexpr gmpMSG<> MY_MESSAGE{700};" > "$tmp/t/mod/mod.cpp"
expect FAIL "mod/mod.cpp:1: message MY_MESSAGE is defined outside the tables"

tree
echo "constexpr uint32_t GM_MSG_OWN = 701;" > "$tmp/t/mod/mod.cpp"
expect FAIL "mod/mod.cpp:1: GM_MSG_OWN is named as a message but is not a gmpMSG of the tables"

tree
echo "constexpr uint32_t FIRST = GM_RACE_START;" > "$tmp/t/mod/mod.cpp"
expect FAIL "mod/mod.cpp:1: FIRST is another name for the message GM_RACE_START"

tree
cat > "$tmp/t/mod/mod.cpp" <<'EOF'
int32_t proc(uint32_t message, vekPtrInt param) {
  switch (message) {
    case GMP_CREATE:
    case GMP_RENDER: {
      auto* view = reinterpret_cast<gmCAMERA*>(param);
      return 1;
    }
  }
}
EOF
expect FAIL "mod/mod.cpp:5: the parameter of GMP_RENDER is cast by hand"

tree
echo "  if (message == GMP_RENDER) draw((gmCAMERA*)param);" > "$tmp/t/mod/mod.cpp"
expect FAIL "mod/mod.cpp:1: the parameter of GMP_RENDER is cast by hand"

tree
echo "  gmpBroadcast(GMP_RENDER, reinterpret_cast<vekPtrInt>(camera), 0);" > "$tmp/t/mod/mod.cpp"
expect FAIL "mod/mod.cpp:1: a record for GMP_RENDER is cast by hand"

if [ "$failed" -ne 0 ]; then exit 1; fi
echo "check-ids-selftest: ok"
