#!/bin/sh
# check-includes.sh [source root]
# Fails when an include breaks the layout rules, printing each with file and line:
#  - a `*_local.h` is included only inside its module: the header's folder or a
#    folder below it (a module's `tests/` folder belongs to the module, and so
#    does `testing/<module>/`, the white-box rigs its tests and benchmark share);
#  - layers point one way: platform, core, math, modeldb, engine, services,
#    gamelib, game, cars, race, ui, setup; a file includes its own layer or lower
#    ones, a module's tests may add testing/ and tools/, and a leaf header of
#    plain records (LEAVES below, which must include nothing of the project) is
#    open to every layer; tools/, testing/, bench/ and fuzz/ sit above them all;
#  - only platform/ includes SDL, GL/epoxy, OpenAL, ENet, FFmpeg, ImGui or libpng.
set -e
root="${1:-$(dirname "$0")/..}"
cd "$root"

LAYERS="platform core math modeldb engine services gamelib game cars race ui setup"
LEAVES="core/r3dtypes.h"

files=$(find . \( -path ./build -o -path './build-*' -o -path './.*' \) -prune -o -type f \
  \( -name '*.h' -o -name '*.hpp' -o -name '*.inl' -o -name '*.c' -o -name '*.cc' -o -name '*.cpp' \) -print |
  sed 's|^\./||' | LC_ALL=C sort)
# shellcheck disable=SC2086
awk -v layers="$LAYERS" -v leaves="$LEAVES" '
function top(p) { return substr(p, 1, index(p "/", "/") - 1) }
function dir(p) { sub(/\/[^\/]*$/, "", p); return p }
# The module folder of a file: its folder, with a trailing tests/... cut off;
# a white-box rig in testing/<module>/ belongs to the tests of that module.
function module(p,   d, i) {
  d = dir(p)
  if (d ~ /^tests(\/|$)/) return ""
  if (d ~ /^testing\/./) return substr(d, length("testing/") + 1)
  i = index(d "/", "/tests/")
  return i ? substr(d, 1, i - 1) : d
}
function report(file, line, text, why) {
  printf "%s:%d: %s: %s\n", file, line, why, text
  bad++
}
BEGIN {
  n = split(layers, L, " ")
  for (i = 1; i <= n; i++) level[L[i]] = i
  split("tools testing bench fuzz", U, " ")
  for (i in U) upper[U[i]] = 1
  n = split(leaves, V, " ")
  for (i = 1; i <= n; i++) leaf[V[i]] = 1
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
  if (name ~ /_local\.h$/) {
    d = dir(name)
    if (mod != d && index(mod "/", d "/") != 1)
      report(src, FNR, name, "a _local.h of another module")
  }
  if (!(stop in level)) next
  if (t in upper) {
    if (!(intests && (t == "testing" || t == "tools")))
      report(src, FNR, name, stop "/ is below " t "/")
  } else if (level[t] > level[stop] && !(name in leaf)) {
    report(src, FNR, name, stop "/ is below " t "/")
  }
}
END {
  if (bad) { printf "check-includes: %d include(s) break the layout rules\n", bad; exit 1 }
  print "check-includes: ok"
}' $files
