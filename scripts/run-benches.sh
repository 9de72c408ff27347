#!/bin/sh
# Runs every benchmark program of a build tree.
set -e
dir="$1"
for b in $(find "$dir/bench" -type f -perm -u+x -name '*_bench' | sort); do
  echo "== $(basename "$b")"
  "$b"
done
