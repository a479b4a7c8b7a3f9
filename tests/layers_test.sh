#!/usr/bin/env bash
# Each room of src/ includes only the rooms it is built on: reads every `#include "room/..."` line
# under src/ and names each file and line where a room includes one above it or beside it. The
# build's links catch the same, but only for what is built here, on this system.
# Usage: layers_test.sh SRC               checks SRC
#        layers_test.sh --self-check SRC  first shows, on copies of SRC in a temporary folder, that
#                                         the check fails for a wrong include, then checks SRC
set -euo pipefail

# The rooms each room may include besides itself.
declare -A allowed=(
  [text]=""
  [platform]="text"
  [runs]=""
  [keystream]="platform text"
  [cipher]="keystream platform runs text"
  [burn]="keystream platform runs text"
  [recover]="cipher keystream platform runs text"
  [age]="cipher burn recover keystream platform runs text"
  [cli]="age burn cipher recover keystream platform runs text"
  [ui]="age burn cipher recover keystream platform runs text forms"
  [forms]=""
)

# Prints a line for each include a room may not make, and for each folder that is no room.
violations() {
  local src=$1 folder room hit path number line included
  for folder in "$src"/*/; do
    room=$(basename "$folder")
    if [[ ! -v allowed[$room] ]]; then
      echo "src/$room: a folder with no row in the table of tests/layers_test.sh"
    fi
  done
  while IFS= read -r hit; do
    path=${hit%%:*}
    hit=${hit#*:}
    number=${hit%%:*}
    line=${hit#*:}
    path=${path#"$src"/}
    room=${path%%/*}
    [[ $path == */* && -v allowed[$room] ]] || continue
    [[ $line =~ \"([^/\"]+)/ ]] || continue
    included=${BASH_REMATCH[1]}
    [[ -v allowed[$included] && $included != "$room" ]] || continue
    if [[ " ${allowed[$room]} " != *" $included "* ]]; then
      echo "src/$path:$number: $room may not include $included: $line"
    fi
  done < <(grep -rnI -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$src" | sort || true)
}

check() {
  local found
  found=$(violations "$1")
  if [[ -n $found ]]; then
    printf '%s\n' "$found"
    return 1
  fi
}

# A wrong include added to a copy of the tree must be found, by its file and line.
self_check() {
  local src=$1 case room included file expected found failed=0
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cp -r "$src" "$work/src"
  if ! check "$work/src" >/dev/null; then
    echo "self-check: the copy of $src fails before anything was added to it" >&2
    return 1
  fi
  # A room above, one beside, a front end in the other, ours in the form library.
  for case in text:platform platform:keystream runs:text keystream:cipher cipher:burn \
              burn:recover recover:age age:cli cli:ui cli:forms ui:cli forms:text; do
    room=${case%%:*}
    included=${case#*:}
    file=$(find "$work/src/$room" -type f -name '*.h' | sort | head -n 1)
    cp "$file" "$work/kept"
    printf '\n  #  include "%s/anything.h"\n' "$included" >>"$file"
    expected="src/${file#"$work/src"/}:$(wc -l <"$file"): $room may not include $included"
    found=$(check "$work/src" || true)
    if [[ $found != *"$expected"* ]]; then
      echo "self-check: no \"$expected\" for the include added; the check said: ${found:-nothing}" >&2
      failed=1
    fi
    cp "$work/kept" "$file"
  done
  # A room the table does not know.
  mkdir "$work/src/newroom"
  echo '#include "text/utf8.h"' >"$work/src/newroom/a.h"
  found=$(check "$work/src" || true)
  if [[ $found != *"src/newroom: a folder with no row"* ]]; then
    echo "self-check: a folder outside the table went unnoticed; the check said: ${found:-nothing}" >&2
    failed=1
  fi
  return "$failed"
}

if [[ ${1:-} == --self-check ]]; then
  self_check "$2"
  shift
fi
check "$1"
