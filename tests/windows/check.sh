# What the Wine process tests share: `check NAME COMMAND...` runs a check, counts it and tells a
# failure; `report` prints the counts and fails when a check did.
passed=0
failed=0
# A command outside a check that fails ends the script: say which, rather than end in silence.
trap 'echo "stopped: line $LINENO: $BASH_COMMAND (status $?)" >&2' ERR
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
# After `COMMAND || ran_badly WHAT`: tells how a run ended that the checks after it will judge.
ran_badly() {
  echo "$1 ended with status $?" >&2
}
report() {
  echo "$passed passed, $failed failed"
  trap - ERR
  [[ $failed -eq 0 ]]
}
