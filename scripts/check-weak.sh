#!/bin/sh
# check-weak.sh [source root]
# Fails when product code makes a weak symbol (__attribute__((weak)) or
# weakref, __weak__, [[gnu::weak]], #pragma weak), printing each with file and
# line: any strong definition linked into the program would replace it without
# a word. A test seam is a table entry or an injected hook instead. Product
# code is every C and C++ file but those of tests/ folders, testing/, bench/,
# fuzz/ and the build trees.
set -e
root="${1:-$(dirname "$0")/..}"
cd "$root"

files=$(find . \( -path ./build -o -path './build-*' -o -path './.*' -o -path ./testing -o -path ./bench \
  -o -path ./fuzz -o -name tests \) -prune -o -type f \
  \( -name '*.h' -o -name '*.hpp' -o -name '*.inl' -o -name '*.c' -o -name '*.cc' -o -name '*.cpp' \) -print |
  sed 's|^\./||' | LC_ALL=C sort)
[ -n "$files" ] || { echo "check-weak: no source files under $root" >&2; exit 2; }
# shellcheck disable=SC2086
if grep -nHE '__attribute__.*[^[:alnum:]_](weak|weakref)([^[:alnum:]_]|$)|__weak__|gnu::weak|^[[:space:]]*#[[:space:]]*pragma[[:space:]]+weak' \
  $files; then
  echo "check-weak: product code makes weak symbols; a test seam is a table entry or an injected hook"
  exit 1
fi
echo "check-weak: ok"
