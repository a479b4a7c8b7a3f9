# What the Wine process tests share: `check NAME COMMAND...` runs a check, counts it and tells a
# failure; `report` prints the counts and fails when a check did; and the waits and tests of files
# they all make.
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
# After `COMMAND 2>said || ran_badly WHAT`: tells how a run ended that the checks after it will
# judge, and what it said on its error stream.
ran_badly() {
  echo "$1 ended with status $?" >&2
  [[ ! -s said ]] || sed 's/^/  it said: /' said >&2
}
report() {
  echo "$passed passed, $failed failed"
  trap - ERR
  [[ $failed -eq 0 ]]
}

wait_for() {  # SECONDS COMMAND...: polls until the command succeeds
  local tries=$(($1 * 10))
  shift
  for _ in $(seq "$tries"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
# As wait_for, by the clock: a look at the screen takes a while on a busy machine.
within() {  # SECONDS COMMAND...: polls until the command succeeds, for at most that long
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < end)) || return 1
    sleep 0.1
  done
}
same() { cmp -s "$1" "$2"; }
nothing_left() {  # no working copy and no hidden result in the current folder
  [[ -z $(find . -maxdepth 1 \( -name 'encrypt.*nc' -o -name '.kelvane-*' \) -print -quit) ]]
}
