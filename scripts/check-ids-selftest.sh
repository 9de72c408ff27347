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
#define GM_NET_ID_ENTRIES(X)                       \
  X(GM_NET_ID_CAR_STATE, 0,  GM_NET_FROM_ANY)      \
  X(GM_NET_ID_START,     9u, GM_NET_FROM_HOST)  /* the start */
#define GM_NET_ID_DEFINE(name, id, sender) constexpr auto name = id;
GM_NET_ID_ENTRIES(GM_NET_ID_DEFINE)
EOF
  cat > "$tmp/t/game/gm_texts.h" <<'EOF'
constexpr int32_t UI_TEXT_OK = 10000, UI_TEXT_CANCEL = 10001,
                  UI_TEXT_BACK = 10003;
constexpr int32_t UI_TEXT_CHOICE_YES = 12;
inline constexpr int32_t UI_TEXT_HEAD[] = {40900, 40901};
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

# Plain constants that are no messages and no text ids pass: a count, a
# size, an object number sent as a number, a switch on something else.
tree
cat > "$tmp/t/mod/mod.cpp" <<'EOF'
constexpr int32_t MY_TEXT_MAX = 256, MY_NUMBER = 10000, MY_KIND = 3;
int32_t proc(uint32_t message, vekPtrInt param) {
  gmpSendTo(GM_ADR_SYSTEM, MY_NUMBER, GM_RACE_START, 0, nullptr);
  switch (kind) {
    case MY_KIND: return 1;
  }
  return show(UI_TEXT_OK);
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

tree
echo "constexpr uint32_t GM_ADR_DRIVE = 'GDRV';" > "$tmp/t/mod/mod.cpp"
expect FAIL "mod/mod.cpp:1: the game id GM_ADR_DRIVE is defined outside game/gm_messages.h"

# Text ids: one id under two names (on a continued line too), another name
# for one, one outside its home (a small id under a text prefix, an array).
tree
echo "constexpr int32_t UI_TEXT_QUIT = 10001;" >> "$tmp/t/game/gm_texts.h"
expect FAIL "game/gm_texts.h:5: text id UI_TEXT_QUIT = 10001 shares its value with UI_TEXT_CANCEL"

tree
printf 'constexpr int32_t UI_TEXT_MENU = 10006,\n                  UI_TEXT_RETURN = 10003;\n' >> "$tmp/t/game/gm_texts.h"
expect FAIL "text id UI_TEXT_RETURN = 10003 shares its value with UI_TEXT_BACK"

tree
echo "constexpr int32_t UI_TEXT_CHAMP_OK = UI_TEXT_OK;" > "$tmp/t/mod/mod.cpp"
expect FAIL "mod/mod.cpp:1: UI_TEXT_CHAMP_OK is another name for the text id UI_TEXT_OK"

tree
echo "constexpr int32_t TEXT_HOST_WAIT = 42110;  // the notice" > "$tmp/t/mod/mod.cpp"
expect FAIL "mod/mod.cpp:1: text id TEXT_HOST_WAIT is defined outside its home"

tree
echo "constexpr int32_t UI_TEXT_CHOICE_ON = 20;" > "$tmp/t/mod/mod.cpp"
expect FAIL "mod/mod.cpp:1: text id UI_TEXT_CHOICE_ON is defined outside its home"

tree
echo "inline constexpr int32_t OWN_CAPTION[2] = {41112, 41113};" > "$tmp/t/mod/mod.cpp"
expect FAIL "mod/mod.cpp:1: text id OWN_CAPTION is defined outside its home"

# A message under a name of no message pattern, found by its use: a case of
# a message switch, the message argument of a send; a bare number in a
# message switch.
tree
cat > "$tmp/t/mod/mod.cpp" <<'EOF'
constexpr uint32_t ROADCAR_GO = 600;
int32_t proc(uint32_t message, vekPtrInt param) {
  switch (message) {
    case ROADCAR_GO: return 1;
  }
}
EOF
expect FAIL "mod/mod.cpp:1: ROADCAR_GO = 600 is used as a message (mod/mod.cpp:4)"

tree
cat > "$tmp/t/mod/mod.cpp" <<'EOF'
constexpr uint32_t DEPART = 500;
void go(gmpADDRESS* address) { gmpSend(address, DEPART, 0, nullptr); }
EOF
expect FAIL "mod/mod.cpp:1: DEPART = 500 is used as a message (mod/mod.cpp:2)"

tree
cat > "$tmp/t/mod/mod.cpp" <<'EOF'
int32_t proc(uint32_t message, vekPtrInt param) {
  switch (message) {
    case 601: return 1;
  }
}
EOF
expect FAIL "mod/mod.cpp:3: a bare message number 601 in a message switch: name it GM_RACE_START"

# Net ids: used anywhere, defined in their block only and once there.
tree
cat > "$tmp/t/mod/mod.cpp" <<'EOF'
const gmnRECV_REC start{GM_NET_ID_START, 100, 2, nullptr, 0, 0};
int32_t hostOnly(int32_t id) { return id == GM_NET_ID_START; }
void send() { gmNet().gmnSend(-1, GM_NET_ID_CAR_STATE, bytes, 4, 0); }
EOF
expect PASS "check-ids: ok"

tree
sed -i 's/^  X(GM_NET_ID_START,     9u/  X(GM_NET_ID_START,     0x0/' "$tmp/t/game/gm_messages.h"
expect FAIL "game/gm_messages.h:5: net id GM_NET_ID_START = 0 shares its id with GM_NET_ID_CAR_STATE"

tree
sed -i 's/^  X(GM_NET_ID_START,  /  X(GM_NET_ID_CAR_STATE,/' "$tmp/t/game/gm_messages.h"
expect FAIL "game/gm_messages.h:5: net id GM_NET_ID_CAR_STATE is defined twice"

tree
echo "constexpr int32_t RDCR_NET_ID = 5;" > "$tmp/t/mod/mod.cpp"
expect FAIL "mod/mod.cpp:1: net id RDCR_NET_ID is defined outside its home"

tree
echo "constexpr int32_t GM_NET_ID_CHAT = 6;" >> "$tmp/t/game/gm_messages.h"
expect FAIL "game/gm_messages.h:8: net id GM_NET_ID_CHAT is defined outside its home"

tree
echo "#define CRAB_NET_ID_MOVE 21" > "$tmp/t/mod/mod.cpp"
expect FAIL "mod/mod.cpp:1: net id CRAB_NET_ID_MOVE is defined outside its home"

tree
echo "enum { GM_NET_ID_SPARE{19} };" > "$tmp/t/mod/mod.cpp"
expect FAIL "mod/mod.cpp:1: net id GM_NET_ID_SPARE is defined outside its home"

if [ "$failed" -ne 0 ]; then exit 1; fi
echo "check-ids-selftest: ok"
