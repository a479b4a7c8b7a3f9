#!/usr/bin/env bash
# Runs a Windows test program under Wine for CTest. A run that fails before the program has
# printed a thing never reached the program (Wine could not start it, "wine client error"): it is
# Wine's failure, and the run is made once more, saying so. A failure the program reports itself
# is never run again.
# Usage: wine_run.sh PROGRAM [ARGUMENT...]
set -uo pipefail
printed=$(mktemp)
said=$(mktemp)
trap 'rm -f "$printed" "$said"' EXIT
run() {
  status=0
  wine "$@" >"$printed" 2>"$said" || status=$?
}
run "$@"
if [[ $status -ne 0 && ! -s $printed ]]; then
  echo "wine_run.sh: $(basename "$1") ended with status $status before printing anything" \
    "(Wine said: $(tr '\r\n' '  ' <"$said")); once more" >&2
  run "$@"
fi
cat "$printed"
cat "$said" >&2
exit "$status"
