# What the Wine process tests share: `check NAME COMMAND...` runs a check, counts it and tells a
# failure; `report` prints the counts and fails when a check did.
passed=0
failed=0
check() {
  local name=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $name" >&2
  fi
}
report() {
  echo "$passed passed, $failed failed"
  [[ $failed -eq 0 ]]
}
