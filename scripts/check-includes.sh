#!/bin/sh
# check-includes.sh [source root] [build folder]
# Fails when an include breaks the layout rules, printing each with file and line:
#  - a `*_local.h` is included only inside its module: the header's folder or a
#    folder below it (a module's `tests/` folder belongs to the module);
#  - layers point one way: platform, core, math, modeldb, engine, services,
#    gamelib, game, cars, race, ui, setup, apps (the programs); a file includes
#    its own layer or lower ones, a module's tests may add testing/, tools/ and
#    apps/ (a test that runs a program in-process), and a leaf header of plain
#    records (LEAVES below, which must include nothing of the project) is open
#    to every layer; tools/, testing/, bench/ and fuzz/ sit above them all;
#  - only platform/ includes SDL, GL/epoxy, OpenAL, ENet, FFmpeg, ImGui or libpng;
#  - inside ui/ the folders are libraries in order (UI_ORDER below, lowest
#    first; folders of one rank do not include each other): a folder's file
#    includes its own folder's headers and those of lower ranks; the files
#    directly in ui/ (the installer, the umbrella ui/ui.h) and every tests/
#    folder (they run on the whole interface) sit above them all, and no
#    folder includes ui/ui.h.
#  - the folders of a module split in folders (ORDERS below: the module, its
#    umbrella header, its folders from the bottom up) point one way too: a
#    file in a folder includes its own folder's headers, those of the folders
#    below it and the module's own top-level headers, never the umbrella; a
#    top-level file other than the umbrella includes no folder; a folder
#    not in the order is reported.
# Given a build folder, it also fails when a symbol of a higher layer is linked
# into a lower layer's library, printing each with the library (nm over the
# static libraries of the build tree; a library's layer is its folder's):
#  - a lower library needs a symbol that only libraries of higher layers define;
#  - a lower library's weak definition gives way to a higher library's strong
#    one (a stand-in answered from above instead of through a table).
#  A library built only from a tests/ folder belongs to its module's tests and
#  sits with testing/, tools/, bench/ and fuzz/ above them all.
# It also runs check-weak.sh (product code makes no weak symbol at all) and
# check-testface.sh (calls only tests make sit in a module's test face, which
# product code never includes).
set -e
root="${1:-$(dirname "$0")/..}"
build="$2"
scripts=$(cd "$(dirname "$0")" && pwd)
cd "$root"

LAYERS="platform core math modeldb engine services gamelib game cars race ui setup apps"
# The interface's libraries, one a folder of ui/, with their ranks from the
# bottom up: the one place the interface's order is written (ui/ui.h,
# ui/CMakeLists.txt and README.md point here).
UI_ORDER="texts=1 desc=1 sound=1 draw=1 lobby=1 controls=2 chat=3 frame=4 console=5 panel=5 cockpit=5
minimap=6 options=6 race=7 finish=7 menus=7 twoplayer=8 multi=9"
LEAVES="core/r3dtypes.h core/le.h"
# module:umbrella:folders from the bottom up; entries split by ";".
ORDERS="race/world:world.h:collisions inhab props hazards scenery creatures water"

files=$(find . \( -path ./build -o -path './build-*' -o -path './.*' \) -prune -o -type f \
  \( -name '*.h' -o -name '*.hpp' -o -name '*.inl' -o -name '*.c' -o -name '*.cc' -o -name '*.cpp' \) -print |
  sed 's|^\./||' | LC_ALL=C sort)
status=0
# shellcheck disable=SC2086
awk -v layers="$LAYERS" -v leaves="$LEAVES" -v uiorder="$UI_ORDER" -v orders="$ORDERS" '
function top(p) { return substr(p, 1, index(p "/", "/") - 1) }
# The ui/ library of a path: its folder under ui/ ("" for a file directly in
# ui/ or in ui/tests/).
function uilib(p,   rest) {
  if (index(p, "ui/") != 1) return ""
  rest = substr(p, 4)
  if (index(rest, "/") == 0) return ""
  rest = substr(rest, 1, index(rest, "/") - 1)
  return rest == "tests" ? "" : rest
}
function dir(p) { sub(/\/[^\/]*$/, "", p); return p }
# The module folder of a file: its folder, with a trailing tests/... cut off.
function module(p,   d, i) {
  d = dir(p)
  if (d ~ /^tests(\/|$)/) return ""
  i = index(d "/", "/tests/")
  return i ? substr(d, 1, i - 1) : d
}
function report(file, line, text, why) {
  printf "%s:%d: %s: %s\n", file, line, why, text
  bad++
}
# The ordered module a path lies in, or "".
function ordered(p,   m) {
  for (m in umbrella) if (index(p, m "/") == 1) return m
  return ""
}
# The rank of a path in its ordered module: 0 for a top-level file, the
# place of its folder from 1 up, above them all the umbrella; -1 for a
# folder outside the order.
function rank(p, m,   rest, f) {
  rest = substr(p, length(m) + 2)
  if (index(rest, "/") == 0) return rest == umbrella[m] ? nfolders[m] + 1 : 0
  f = substr(rest, 1, index(rest, "/") - 1)
  return ((m SUBSEP f) in place) ? place[m, f] : -1
}
BEGIN {
  n = split(layers, L, " ")
  for (i = 1; i <= n; i++) level[L[i]] = i
  split("tools testing bench fuzz", U, " ")
  for (i in U) upper[U[i]] = 1
  n = split(leaves, V, " ")
  for (i = 1; i <= n; i++) leaf[V[i]] = 1
  n = split(uiorder, O, /[ \n]+/)
  for (i = 1; i <= n; i++) if (split(O[i], kv, "=") == 2) uirank[kv[1]] = kv[2] + 0
  n = split(orders, O, ";")
  for (i = 1; i <= n; i++) {
    split(O[i], P, ":")
    umbrella[P[1]] = P[2]
    nfolders[P[1]] = split(P[3], F, " ")
    seq[P[1]] = F[1]
    for (j = 1; j <= nfolders[P[1]]; j++) {
      place[P[1], F[j]] = j
      if (j > 1) seq[P[1]] = seq[P[1]] " < " F[j]
    }
  }
}
FNR == 1 { src = FILENAME; stop = top(src); mod = module(src); intests = (src ~ /(^|\/)tests\//) }
/^[ \t]*#[ \t]*include[ \t]*[<"]/ {
  # A leaf stays a leaf: it includes nothing of the project.
  if ((src in leaf) && $0 ~ /^[ \t]*#[ \t]*include[ \t]*"/)
    report(src, FNR, $0, "a leaf header of plain records includes a project header")
  name = $0
  sub(/^[ \t]*#[ \t]*include[ \t]*[<"]/, "", name)
  sub(/[>"].*$/, "", name)
  if (name ~ /^(SDL|GL\/|GLES|EGL\/|KHR\/|epoxy\/|AL\/|enet\/|libav|libsw|libpostproc|imgui|backends\/imgui|png\.h$|pngconf\.h$)/) {
    if (stop != "platform") report(src, FNR, name, "only platform/ includes third-party headers")
    next
  }
  t = top(name)
  if (!(t in level) && !(t in upper)) next
  om = ordered(src)
  if (om != "" && ordered(name) == om) {
    rs = rank(src, om)
    rn = rank(name, om)
    if (rs < 0) report(src, FNR, name, "a folder of " om "/ outside its order")
    else if (rn < 0) report(src, FNR, name, "includes a folder of " om "/ outside its order")
    else if (rn > rs)
      report(src, FNR, name, "the folders of " om "/ point one way (" seq[om] " < the umbrella " umbrella[om] ")")
  }
  if (name ~ /_local\.h$/) {
    d = dir(name)
    if (mod != d && index(mod "/", d "/") != 1)
      report(src, FNR, name, "a _local.h of another module")
  }
  if (stop == "ui" && t == "ui" && !intests) {
    sl = uilib(src); tl = uilib(name)
    if (sl != "" && name == "ui/ui.h")
      report(src, FNR, name, "ui/" sl "/ includes the umbrella ui/ui.h")
    else if (sl != "" && tl == "" && name ~ /^ui\//)
      report(src, FNR, name, "ui/" sl "/ is below the files of ui/")
    else if (sl != "" && tl != "" && sl != tl) {
      if (!(sl in uirank)) report(src, FNR, name, "ui/" sl "/ has no rank in UI_ORDER")
      else if (!(tl in uirank)) report(src, FNR, name, "ui/" tl "/ has no rank in UI_ORDER")
      else if (uirank[tl] >= uirank[sl]) report(src, FNR, name, "ui/" sl "/ is not above ui/" tl "/")
    }
  }
  if (!(stop in level)) next
  if (t in upper) {
    if (!(intests && (t == "testing" || t == "tools")))
      report(src, FNR, name, stop "/ is below " t "/")
  } else if (level[t] > level[stop] && !(name in leaf) && !(intests && t == "apps")) {
    report(src, FNR, name, stop "/ is below " t "/")
  }
}
END {
  if (bad) { printf "check-includes: %d include(s) break the layout rules\n", bad; exit 1 }
  print "check-includes: ok"
}' $files || status=1
sh "$scripts/check-weak.sh" . || status=1
sh "$scripts/check-testface.sh" . || status=1

[ -n "$build" ] || exit $status
cd "$build" || { echo "check-includes: no build folder $build" >&2; exit 2; }
NM="${NM:-nm}"
command -v "$NM" >/dev/null && command -v "${AR:-ar}" >/dev/null ||
  { echo "check-includes: $NM or ${AR:-ar} not found" >&2; exit 2; }
libs=$(find . \( -path './_deps' -o -path './.*' \) -prune -o -type f -name 'lib*.a' -print | sed 's|^\./||' |
  LC_ALL=C sort)
[ -n "$libs" ] || { echo "check-includes: no static library in $build (not built?)" >&2; exit 2; }
report=$({
  # "@ library folder tests": whether every member comes from a tests/ folder
  # (the member's object under the target's CMakeFiles folder).
  for lib in $libs; do
    dir=${lib%/*}
    target=${lib##*/}
    target=${target#lib}
    target=${target%.a}
    own=" $(find "$dir/CMakeFiles/$target.dir" -name '*.o' ! -path '*/tests/*' 2>/dev/null | sed 's|.*/||' |
      tr '\n' ' ')"
    tests=1
    for member in $("${AR:-ar}" t "$lib"); do
      case "$own" in *" $member "*) tests=0 && break ;; esac
    done
    echo "@ $lib ${lib%%/*} $tests"
  done
  # shellcheck disable=SC2086
  "$NM" -A -P -g $libs
} | awk -v layers="$LAYERS" '
BEGIN {
  n = split(layers, L, " ")
  for (i = 1; i <= n; i++) level[L[i]] = i
  split("tools testing bench fuzz", U, " ")
  for (i in U) level[U[i]] = n + 1
  top = n + 1
}
$1 == "@" {
  if ($3 in level) rank[$2] = $4 ? top : level[$3]
  next
}
{
  lib = $1
  sub(/\[.*$/, "", lib)
  if (!(lib in rank)) next
  name = $2
  type = $3
  r = rank[lib]
  if (type == "U" || type == "w") { needs[lib SUBSEP name] = 1; next }
  defines[lib SUBSEP name] = 1
  if (!(name in lowest) || r < lowest[name]) { lowest[name] = r; lowestlib[name] = lib }
  if (type == "W" || type == "V") weak[lib SUBSEP name] = 1
  else if (r < top && (!(name in strong) || r > strong[name])) { strong[name] = r; stronglib[name] = lib }
}
END {
  for (k in needs) {
    split(k, p, SUBSEP)
    if (rank[p[1]] == top || (k in defines) || !(p[2] in lowest) || lowest[p[2]] <= rank[p[1]]) continue
    printf "%s: needs %s, which only a higher layer defines (%s)\n", p[1], p[2], lowestlib[p[2]] | "sort"
    bad++
  }
  for (k in weak) {
    split(k, p, SUBSEP)
    if (rank[p[1]] == top || !(p[2] in strong) || strong[p[2]] <= rank[p[1]]) continue
    printf "%s: its weak %s gives way to a higher layer (%s)\n", p[1], p[2], stronglib[p[2]] | "sort"
    bad++
  }
  close("sort")
  if (bad) { printf "check-includes: %d symbol(s) of a higher layer linked into a lower library\n", bad; exit 1 }
  print "check-includes: libraries ok"
}') || status=1
# Symbols read as the code names them.
if command -v c++filt >/dev/null; then printf '%s\n' "$report" | c++filt; else printf '%s\n' "$report"; fi
exit $status
