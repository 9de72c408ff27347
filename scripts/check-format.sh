#!/bin/sh
# Fails when a C++ file the repository tracks differs from what clang-format
# (the .clang-format at the root) makes of it, and names each such file.
# Usage: check-format.sh [repository root]; clang-format must be on PATH.
set -e
root="${1:-$(dirname "$0")/..}"
cd "$root"
command -v clang-format >/dev/null || { echo "check-format: clang-format not found" >&2; exit 2; }
# One run over every file; --dry-run reports each difference as an error.
if ! git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --style=file --dry-run --Werror 2>&1 |
  grep -E '^[^ ].*: error:' | cut -d: -f1 | sort -u | sed 's/^/check-format: differs from its clang-format layout: /' |
  { ! grep .; }; then
  exit 1
fi
