#!/bin/sh
# check-testface.sh [source root]
# A module's calls that only tests make (resets, views of its statics, fakes
# put in) sit in its one test face, `<folder>/<face>_testface.h`, not in the
# faces product code reads. Fails, printing each with file and line, when:
#  - product code includes a `*_testface.h`: only the files of tests/
#    folders, testing/, bench/ and fuzz/ do (the module's sources define the
#    calls without it);
#  - a `_`-prefixed call of a test face is declared in another product header
#    too (one home);
#  - a `_`-prefixed call declared in a product header is used by tests and by
#    no product code beyond its declarations and definition: a test accessor
#    outside its module's test face (KEEP lists the module interfaces' calls
#    that no product code makes yet, kept in their faces).
set -e
root="${1:-$(dirname "$0")/..}"
cd "$root"

KEEP="_d3d8rObjFindVertexFormat _modCallSystemFunc _modGetExtFile _modPassSystemFunc _modRegAddKey
_modRegDeleteKey _modRegGetKey _modRegGetKeyCount _modbSaveSpl _modpCollectExState _modpCollectObj
_modpCollectState _modpCollectUsrState _modpMeshCleanNodes _tioGetVarFloat _tioVListGetVar _tiobBlkExchange
_txmD3D8IsLoaded"

files=$(find . \( -path ./build -o -path './build-*' -o -path './.*' \) -prune -o -type f \
  \( -name '*.h' -o -name '*.hpp' -o -name '*.inl' -o -name '*.c' -o -name '*.cc' -o -name '*.cpp' \) -print |
  sed 's|^\./||' | LC_ALL=C sort)
[ -n "$files" ] || { echo "check-testface: no source files under $root" >&2; exit 2; }
# Two passes over the files (pass=2 between them): the first finds the
# declared calls, the second their uses.
# shellcheck disable=SC2086
awk -v keep="$KEEP" -v pass=1 '
function intest(p) { return p ~ /^(testing|bench|fuzz)\// || p ~ /(^|\/)tests\// }
function isheader(p) { return p ~ /\.(h|hpp|inl)$/ }
function isface(p) { return p ~ /_testface\.h$/ }
# The line without comments and string literals (a name in a message text is
# no use of it).
function code(s) {
  gsub(/"([^"\\]|\\.)*"/, "\"\"", s)
  sub(/\/\/.*$/, "", s)
  if (s ~ /^[ \t]*\*/ || s ~ /^[ \t]*\/\*/) return ""
  return s
}
# Whether the text before a name makes the line its declaration or
# definition: a type right before it, no operator, call or assignment.
function declares(pre) {
  gsub(/::/, "", pre)
  if (pre ~ /^[ \t]*#/) return 0
  if (pre ~ /[=(,?:!+\[.{}|-]/ || pre ~ /(^|[^A-Za-z0-9_])return([^A-Za-z0-9_]|$)/) return 0
  if (pre ~ /^[ \t]*(if|while|for|switch|else|do|case|delete|new|throw)([^A-Za-z0-9_]|$)/) return 0
  return pre ~ /[A-Za-z0-9_*&>][ \t]*$/
}
# The names of the line, each with the text before it: name[1..n], pre[1..n].
function names(line, re,   s, off, start, n, w) {
  s = line; off = 0; n = 0
  while (match(s, re)) {
    start = off + RSTART
    w = substr(s, RSTART, RLENGTH)
    off = start + RLENGTH - 1
    s = substr(s, RSTART + RLENGTH)
    if (start > 1 && substr(line, start - 1, 1) ~ /[A-Za-z0-9_]/) continue
    sub(/[ \t]*\($/, "", w)
    n++; nm[n] = w; before[n] = substr(line, 1, start - 1)
  }
  return n
}
function report(file, line, why) {
  printf "%s:%d: %s\n", file, line, why
  bad++
}
BEGIN { n = split(keep, K, /[ \n]+/); for (i = 1; i <= n; i++) kept[K[i]] = 1 }
pass == 1 {
  if (intest(FILENAME)) next
  if ($0 ~ /^[ \t]*#[ \t]*include[ \t]*[<"][^>"]*_testface\.h[>"]/)
    report(FILENAME, FNR, "product code includes a test face: " $0)
  line = code($0)
  if (!isheader(FILENAME)) next
  n = names(line, "_[A-Za-z][A-Za-z0-9_]*[ \t]*\\(")
  for (i = 1; i <= n; i++) {
    if (!declares(before[i])) continue
    if (isface(FILENAME)) inface[nm[i]] = FILENAME ":" FNR
    else if (!(nm[i] in declared)) { declared[nm[i]] = FILENAME; where[nm[i]] = FNR }
  }
  next
}
{
  n = names(code($0), "_[A-Za-z][A-Za-z0-9_]*")
  for (i = 1; i <= n; i++) {
    if (!(nm[i] in declared)) continue
    if (intest(FILENAME)) tests[nm[i]]++
    else if (!declares(before[i])) product[nm[i]]++
  }
}
END {
  for (name in inface)
    if (name in declared)
      report(declared[name], where[name], name " is declared in the test face " inface[name] " too")
  for (name in declared)
    if (tests[name] && !product[name] && !(name in kept) && !(name in inface))
      report(declared[name], where[name], name " is used only by tests: declare it in its module test face")
  if (bad) { printf "check-testface: %d fault(s); calls only tests make belong in a *_testface.h\n", bad; exit 1 }
  print "check-testface: ok"
}' $files pass=2 $files
