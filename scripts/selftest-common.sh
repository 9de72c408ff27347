# selftest-common.sh: what the checks' self-tests share, sourced by them after
# they set $scripts (this folder) and $check (the check's script name): a
# scratch folder $tmp (the tree under $tmp/t) removed at exit, the count of
# failures in $failed, and their one assertion.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0

# expect PASS|FAIL TEXT: runs the check on the tree; TEXT must be in its output.
expect() {
  if sh "$scripts/$check" "$tmp/t" > "$tmp/out" 2>&1; then got=PASS; else got=FAIL; fi
  if [ "$got" != "$1" ] || ! grep -qF -- "$2" "$tmp/out"; then
    echo "expected $1 with \"$2\", got $got:"
    cat "$tmp/out"
    failed=1
  fi
}
