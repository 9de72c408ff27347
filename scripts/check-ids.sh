#!/bin/sh
# check-ids.sh [source root]
# Fails when an id has more than one home, printing each case with file and
# line:
#  - two four-character constants (class, address and other ids) of the
#    product code share a value ('ITEM' of two tests is two programs' own);
#  - two messages (gmpMSG constants) share a number, or a constant is another
#    name for a message (X = GMP_INIT);
#  - a message is defined outside the tables (core/messages/gmp.h for the
#    framework, engine/svc/svc.h for the engine, game/gm_messages.h for the
#    game), or a constant named like one (..._MSG_..., GMR_...) is not a gmpMSG;
#    a game address or class id (GM_ADR_..., GM_CLASS_...) is defined outside
#    game/gm_messages.h;
#  - a handler casts the parameter of a message declared with a type (a cast
#    of `param` under `case X:` or beside `== X`) instead of X.read(param),
#    or a send casts a record for one instead of using the typed send;
#  - a plain integer constant of the product code is used as a message (a
#    `case X:` of a switch on the message, or the message argument of a
#    gmpSend.../gmpBroadcast... call) with a value from 1 to the highest
#    number of the tables, whatever its name; a bare number in a message
#    switch is the number of a message of the tables;
#  - a text id (an integer constant named ..._TEXT_..., ..._TEXT or
#    ..._CAPTION, not a count or size such as ..._MAX or ..._STRIDE, whose
#    value is a string table id: 10000 or above, or any value under a
#    UI_/GM_/DROVAK_/VEKG_TEXT_ name) of the product code is defined outside
#    its home (TEXT_HOMES), two text ids share a value, or a constant is
#    another name for one (X = UI_TEXT_OK);
#  - a game net id (a constant or macro named GM_NET_ID_..., ..._NET_ID or
#    ..._NET_ID_...) of the product code is defined outside its home, the
#    GM_NET_ID_ENTRIES block of game/gm_messages.h, or two entries of the
#    block share a name or an id.
# ALLOW below lists what shares a value or a name on purpose, with the reason.
set -e
root="${1:-$(dirname "$0")/..}"
cd "$root"

TABLES="core/messages/gmp.h engine/svc/svc.h game/gm_messages.h"
# The library's texts (below the game) and the game's, the screens' included.
TEXT_HOMES="gamelib/vekgame.h game/gm_texts.h"
# The game net ids: one X(name, id, sender) line each in this block.
NET_ID_HOME="game/gm_messages.h"
NET_ID_BLOCK="GM_NET_ID_ENTRIES"
# Entries: a name, a name prefix ending in *, or a four-character value.
ALLOW="
MOD_MSG_*        the model database's kind messages: a numbering of their own, in modeldb/mod.h
RACE_MSG_LINE_*  lines of the referee's message console, not messages
DEMO_GATE_MSG_*  numbers the demo data writes into a gate's keys; no module sends them
GMR_TEX_*        the interface textures' kinds and list limits, named so by the interface; not messages
WIN_WM_*         the window system's messages (platform/win/winwindow.h), a numbering of their own that the window procedures switch on
'VEKC'           the configuration file's magic and the string table's key tag: two formats
"

files=$(find . \( -path ./build -o -path './build-*' -o -path './.*' \) -prune -o -type f \
  \( -name '*.h' -o -name '*.hpp' -o -name '*.inl' -o -name '*.cc' -o -name '*.cpp' \) -print |
  sed 's|^\./||' | LC_ALL=C sort)
# shellcheck disable=SC2086
awk -v tables="$TABLES" -v texthomes="$TEXT_HOMES" -v allow="$ALLOW" -v netHome="$NET_ID_HOME" \
    -v netBlock="$NET_ID_BLOCK" '
function report(file, line, why) { printf "%s:%d: %s\n", file, line, why; bad++ }
function allowed(key,   p) {
  if (key in allowName) return 1
  for (p in allowPrefix) if (index(key, p) == 1) return 1
  return 0
}
function intValue(v,   i, r) {
  sub(/[uUlL]+$/, "", v)
  if (v !~ /^0[xX]/) return v + 0
  r = 0
  for (i = 3; i <= length(v); i++) r = r * 16 + index("0123456789abcdef", tolower(substr(v, i, 1))) - 1
  return r
}
function product(f) { return f !~ /(^|\/)tests\// && f !~ /^(testing|bench|fuzz)\// }
# A text id by its name and value (a decimal literal; an array by its first).
function isText(name, value) {
  if (name !~ /(^|_)(TEXT|CAPTION)(_|$)/) return 0
  if (name ~ /_(STRIDE|HEADS|MAX|FLAGS|SIZE|KINDS|COUNT|ORDINAL|BAND|LENGTH|MODE)$/) return 0
  if (value !~ /^[0-9]+$/) return 0
  return value + 0 >= 10000 || name ~ /^(UI|GM|DROVAK|VEKG)_TEXT_/
}
function text(name, value, file, n, scalar) {
  if (!product(file) || !isText(name, value)) return
  textDefined[name] = 1
  if (!(file in textHome))
    report(file, n, "text id " name " is defined outside its home (" texthomes ")")
  if (!scalar) return
  if ((value + 0) in textByValue && textByValue[value + 0] != name)
    report(file, n, "text id " name " = " value " shares its value with " textByValue[value + 0] " (" textAt[value + 0] ")")
  else if (!((value + 0) in textByValue)) { textByValue[value + 0] = name; textAt[value + 0] = file ":" n }
}
# The declarators of a constexpr line: NAME = VALUE or NAME{VALUE}, comma separated.
function declare(line, file, n,   type, rest, name, value, typed, key, parts, i, k) {
  if (!match(line, /^[ \t]*(inline[ \t]+)?(static[ \t]+)?constexpr[ \t]+/)) return
  rest = substr(line, RLENGTH + 1)
  if (match(rest, /^gmpMSG<[^;{]*>[ \t]+/)) {
    type = substr(rest, 1, RLENGTH); sub(/[ \t]+$/, "", type)
    rest = substr(rest, RLENGTH + 1)
    typed = type !~ /^gmpMSG<[ \t]*(void[ \t]*)?>$/
    if (!match(rest, /^[A-Za-z_][A-Za-z_0-9]*[ \t]*\{[ \t]*[0-9]+[uU]?[ \t]*\}/)) return
    name = rest; sub(/[ \t{].*/, "", name)
    value = rest; sub(/^[^{]*\{[ \t]*/, "", value); sub(/[ \t]*\}.*/, "", value)
    msgs[++nm] = name; msgValue[name] = intValue(value); msgFile[name] = file; msgLine[name] = n
    if (typed) typedMsg[name] = 1
    if (!(file in table)) report(file, n, "message " name " is defined outside the tables (" tables ")")
    return
  }
  if (!match(rest, /^(const[ \t]+)?(unsigned|int|long|u?int(8|16|32|64)_t)[ \t]+/)) return
  rest = substr(rest, RLENGTH + 1)
  sub(/;.*/, "", rest)
  if (match(rest, /^[A-Za-z_][A-Za-z_0-9]*[ \t]*\[[^\]]*\][ \t]*=[ \t]*\{[ \t]*/)) {
    name = rest; sub(/[ \t\[].*/, "", name)
    value = substr(rest, RLENGTH + 1); sub(/[ \t,}].*/, "", value)
    text(name, value, file, n, 0)
    return
  }
  k = split(rest, parts, ",")
  for (i = 1; i <= k; i++) {
    if (!match(parts[i], /^[ \t]*[A-Za-z_][A-Za-z_0-9]*[ \t]*=[ \t]*/)) continue
    name = parts[i]; sub(/^[ \t]*/, "", name); sub(/[ \t=].*/, "", name)
    value = substr(parts[i], RLENGTH + 1); sub(/[ \t]+$/, "", value)
    if (name ~ /(^|_)MSG(_|$)/ || name ~ /^GMR_/ || (name ~ /^GMP_/ && file !~ /^core\/messages\//)) {
      if (!allowed(name)) report(file, n, name " is named as a message but is not a gmpMSG of the tables")
    }
    if (name ~ /^GM_(ADR|CLASS)_/ && file != "game/gm_messages.h")
      report(file, n, "the game id " name " is defined outside game/gm_messages.h")
    if (value ~ /^[A-Za-z_][A-Za-z_0-9]*$/) { alias[++na] = value; aliasName[na] = name; aliasAt[na] = file ":" n; continue }
    text(name, value, file, n, 1)
    if (product(file) && !(file in table) && value ~ /^([0-9]+|0[xX][0-9a-fA-F]+)[uUlL]*$/) {
      plain[name] = intValue(value); plainAt[name] = file ":" n
    }
    if (value ~ /^'\''[^'\''][^'\''][^'\''][^'\'']'\''$/ && product(file)) {
      key = value
      if (key in idName && idName[key] != name && !allowed(key))
        report(file, n, name " = " key " shares its value with " idName[key] " (" idAt[key] ")")
      else if (!(key in idName)) { idName[key] = name; idAt[key] = file ":" n }
    }
  }
}
BEGIN {
  netIdName = "(^|[^A-Za-z_0-9])([A-Z][A-Z0-9]*_)*NET_ID(_[A-Z0-9]+)*"
  caseLabel = "case[ \t]+([A-Za-z_0-9]+(::[A-Za-z_0-9]+)*|\047[^\047]+\047)[ \t]*:"
  n = split(tables, T, " "); for (i = 1; i <= n; i++) table[T[i]] = 1
  n = split(texthomes, T, " "); for (i = 1; i <= n; i++) textHome[T[i]] = 1
  # The message argument of each send: the call and the place of the argument.
  split("gmpSend:2 gmpSendTo:3 gmpBroadcast:1 gmpBroadcastClass:2 gmpBroadcastEx:1 gmpPostMessage:2 gmpDlgSend:2 gmpDlgBroadcast:2", S, " ")
  for (i in S) { split(S[i], w, ":"); sendArg[w[1]] = w[2] }
  n = split(allow, A, "\n")
  for (i = 1; i <= n; i++) {
    if (A[i] ~ /^[ \t]*$/) continue
    split(A[i], w, /[ \t]+/)
    if (w[1] ~ /\*$/) { sub(/\*$/, "", w[1]); allowPrefix[w[1]] = 1 } else allowName[w[1]] = 1
  }
}
# Pass 1: the net ids, the entries of their block and any definition elsewhere.
pass == 1 && FNR == 1 { inNetBlock = 0 }
pass == 1 && product(FILENAME) && $0 ~ /NET_ID/ {
  code = $0; sub(/\/\/.*/, "", code)
  if (FILENAME == netHome && code ~ ("^[ \t]*#[ \t]*define[ \t]+" netBlock "\\(")) inNetBlock = 1
  else if (inNetBlock && match(code, /^[ \t]*X\([ \t]*[A-Za-z_][A-Za-z_0-9]*[ \t]*,[ \t]*[0-9a-fA-FxX]+[uU]?[ \t]*,/)) {
    entry = substr(code, RSTART, RLENGTH); sub(/^[ \t]*X\([ \t]*/, "", entry)
    split(entry, w, /[ \t]*,[ \t]*/); name = w[1]; v = intValue(w[2])
    if (name in netIdAt) report(FILENAME, FNR, "net id " name " is defined twice (" netIdAt[name] ")")
    else if (v in netIdByValue)
      report(FILENAME, FNR, "net id " name " = " v " shares its id with " netIdByValue[v] " (" netIdAt[netIdByValue[v]] ")")
    else { netIdAt[name] = FILENAME ":" FNR; netIdByValue[v] = name }
  } else if (code ~ netIdName "[ \t]*(=[^=]|\{)" ||
             code ~ ("^[ \t]*#[ \t]*define[ \t]*" netIdName "([ \t]|$)") ||
             code ~ ("(^|[^A-Za-z_0-9])X\\([ \t]*" netIdName "[ \t]*,")) {
    match(code, netIdName); name = substr(code, RSTART, RLENGTH); sub(/^[^A-Z]/, "", name)
    report(FILENAME, FNR, "net id " name " is defined outside its home (the " netBlock " block of " netHome ")")
  }
}
pass == 1 && inNetBlock && $0 !~ /\\[ \t]*$/ { inNetBlock = 0 }
# Pass 1: the declarations, a statement over several lines joined.
pass == 1 && pending != "" {
  pending = pending " " $0
  if ($0 ~ /;/ || ++pendingLines > 8) { declare(pending, FILENAME, pendingAt); pending = "" }
  next
}
pass == 1 {
  if ($0 ~ /^[ \t]*(inline[ \t]+)?(static[ \t]+)?constexpr[ \t]/ && $0 !~ /;/ && $0 !~ /[{(][ \t]*$/) {
    pending = $0; pendingAt = FNR; pendingLines = 0; next
  }
  declare($0, FILENAME, FNR); next
}
# Pass 2: the handlers and the sends of typed messages.
FNR == 1 {
  delete active; grouping = 0; msgSwitch = 0
  if (!valuesKnown) { for (i = 1; i <= nm; i++) tableMsg[msgValue[msgs[i]]] = msgs[i]; valuesKnown = 1 }
}
{
  line = $0
  code = line; sub(/\/\/.*/, "", code)
  if (code ~ /^}/) msgSwitch = 0
  if (code ~ /switch[ \t]*\(/) msgSwitch = code ~ /switch[ \t]*\([ \t]*(message|msg|uMsg)[ \t]*\)/
  if (msgSwitch && product(FILENAME) && !(FILENAME in table)) {
    rest = code
    while (match(rest, /case[ \t]+[A-Za-z_0-9]+[ \t]*:/)) {
      label = substr(rest, RSTART + 4, RLENGTH - 5); gsub(/[ \t]/, "", label)
      rest = substr(rest, RSTART + RLENGTH)
      if (label ~ /^[0-9]+$/ && (label + 0) in tableMsg)
        report(FILENAME, FNR, "a bare message number " label " in a message switch: name it " tableMsg[label + 0])
      else if (label in plain && !(label in usedAt)) usedAt[label] = FILENAME ":" FNR
    }
  }
  if (product(FILENAME) && !(FILENAME in table) && code ~ /gmp[A-Za-z]+[ \t]*\(/) {
    rest = code
    while (match(rest, /gmp[A-Za-z]+[ \t]*\(/)) {
      call = substr(rest, RSTART, RLENGTH); sub(/[ \t]*\($/, "", call)
      rest = substr(rest, RSTART + RLENGTH)
      if (!(call in sendArg)) continue
      k = split(rest, args, ",")
      if (k < sendArg[call]) continue
      arg = args[sendArg[call]]; gsub(/[ \t)]/, "", arg)
      if (arg in plain && !(arg in usedAt)) usedAt[arg] = FILENAME ":" FNR
    }
  }
  if (code ~ /^}/ || code ~ /switch[ \t]*\(/ || code ~ /default[ \t]*:/) { delete active; grouping = 0 }
  if (code ~ caseLabel) {
    if (!grouping) delete active
    rest = code
    while (match(rest, caseLabel)) {
      label = substr(rest, RSTART, RLENGTH); sub(/^case[ \t]+/, "", label); sub(/[ \t]*:$/, "", label)
      active[label] = 1
      rest = substr(rest, RSTART + RLENGTH)
    }
    grouping = (rest ~ /^[ \t]*(\[\[fallthrough\]\];)?[ \t]*$/)
  } else if (code !~ /^[ \t]*$/) grouping = 0
  cast = code ~ /(reinterpret_cast|static_cast|const_cast)<[^>]*>\([ \t]*(param|parameter|lParam|p)[ \t]*\)/ ||
         code ~ /\([ \t]*(const[ \t]+)?[A-Za-z_][A-Za-z_0-9:]*[ \t]*\*+[ \t]*\)[ \t]*(param|parameter)([^A-Za-z_0-9]|$)/
  sendCast = code ~ /(reinterpret_cast|static_cast)<[ \t]*(vekPtrInt|intptr_t)[ \t]*>/ &&
             code ~ /(gmp(Send|SendTo|Broadcast|BroadcastClass|BroadcastEx|PostMessage|SetTimer|DlgSend|DlgBroadcast)|_gmpSendLive)[ \t]*\(/
  if (!cast && !sendCast) next
  for (m in typedMsg) {
    if (index(code, m) && code ~ ("(^|[^A-Za-z_0-9])" m "([^A-Za-z_0-9]|$)")) {
      if (cast && code ~ ("==[ \t]*" m "([^A-Za-z_0-9]|$)"))
        report(FILENAME, FNR, "the parameter of " m " is cast by hand: read it with " m ".read(param)")
      else if (sendCast && !cast)
        report(FILENAME, FNR, "a record for " m " is cast by hand: send it with the typed send or " m ".param()")
    }
    if (cast && (m in active))
      report(FILENAME, FNR, "the parameter of " m " is cast by hand: read it with " m ".read(param)")
  }
}
END {
  for (i = 1; i <= nm; i++) {
    name = msgs[i]; v = msgValue[name]
    if ((v in msgByValue) && msgByValue[v] != name)
      report(msgFile[name], msgLine[name], "message " name " shares its number " v " with " msgByValue[v])
    else msgByValue[v] = name
  }
  for (i = 1; i <= na; i++) {
    split(aliasAt[i], at, ":")
    if (alias[i] in msgValue) report(at[1], at[2], aliasName[i] " is another name for the message " alias[i])
    else if (alias[i] in textDefined && product(at[1])) report(at[1], at[2], aliasName[i] " is another name for the text id " alias[i])
  }
  for (i = 1; i <= nm; i++) { v = msgValue[msgs[i]]; if (i == 1 || v > msgMax) msgMax = v }
  for (name in usedAt) {
    if (plain[name] < 1 || plain[name] > msgMax || allowed(name)) continue
    split(plainAt[name], at, ":")
    report(at[1], at[2], name " = " plain[name] " is used as a message (" usedAt[name] ") but is not a gmpMSG of the tables")
  }
  if (bad) { printf "check-ids: %d id(s) with more than one home or cast by hand\n", bad; exit 1 }
  print "check-ids: ok"
}' pass=1 $files pass=2 $files
