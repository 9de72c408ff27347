# selftest-expect.sh: the one assertion of the checks' self-tests, sourced by
# them. They set $scripts (this folder), $check (the check's script name) and
# $tmp (their scratch folder, the tree in $tmp/t), and start with failed=0.

# expect PASS|FAIL TEXT: runs the check on the tree; TEXT must be in its output.
expect() {
  if sh "$scripts/$check" "$tmp/t" > "$tmp/out" 2>&1; then got=PASS; else got=FAIL; fi
  if [ "$got" != "$1" ] || ! grep -qF -- "$2" "$tmp/out"; then
    echo "expected $1 with \"$2\", got $got:"
    cat "$tmp/out"
    failed=1
  fi
}
