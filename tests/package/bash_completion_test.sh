#!/usr/bin/env bash
# Loads kelvane-cli's completion in a non-interactive bash, with bash-completion's helpers and
# without them, and checks what it offers at the end of each command line in a table.
# Usage: bash_completion_test.sh COMPLETION_FILE
set -euo pipefail
completion=$(realpath "$1")

fail() { echo "FAIL: $*" >&2; exit 1; }

main_script=/usr/share/bash-completion/bash_completion
if dir=$(pkg-config --variable=completionsdir bash-completion 2>/dev/null); then
  main_script=$(dirname "$dir")/bash_completion
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir outdir
touch plain.txt ./-notes

# A command line, completed at its end | what is offered, sorted (C order), space-separated.
cases=(
  "kelvane-cli |--help --version -h burn decrypt encrypt keygen migrate recover"
  "kelvane-cli mi|migrate"
  "kelvane-cli migrate --b|--burn"
  "kelvane-cli keygen -|--output= --passphrase --password-stdin -o -y"
  "kelvane-cli encrypt -r |"
  "kelvane-cli decrypt -i pl|plain.txt"
  "kelvane-cli encrypt --a|--age --armor"
  "kelvane-cli encrypt -r age1x pl|plain.txt"
  "kelvane-cli en|encrypt"
  "kelvane-cli --verbose de|decrypt"
  "kelvane-cli burn --r|--rounds"
  "kelvane-cli burn -|-- --rounds --verbose"
  "kelvane-cli burn --rounds |"
  "kelvane-cli burn --rounds=|"
  "kelvane-cli burn --rounds 3 pl|plain.txt"
  "kelvane-cli burn --p|"
  "kelvane-cli encrypt --verbose=|"
  "kelvane-cli encrypt --p|--password-stdin"
  "kelvane-cli decrypt --c|--code-page"
  "kelvane-cli decrypt --code-page 125|1250 1251 1252 1253 1254 1255 1256 1257 1258"
  "kelvane-cli encrypt --code-page=9|932 936 949 950"
  "kelvane-cli decrypt --code-page 1251 pl|plain.txt"
  "kelvane-cli burn --c|"
  "kelvane-cli decrypt --t|--target-directory="
  "kelvane-cli encrypt -t |outdir"
  "kelvane-cli decrypt --target-directory |outdir"
  "kelvane-cli encrypt --target-directory=|outdir"
  "kelvane-cli encrypt --target-directory=ou|outdir"
  "kelvane-cli encrypt -t outdir |-notes outdir plain.txt"
  "kelvane-cli decrypt -- -|-notes"
  "kelvane-cli rec|recover"
  "kelvane-cli recover --t|--threads --type"
  "kelvane-cli recover --type |7z auto gif jpeg mp3 mp4 office pdf png rar text zip"
  "kelvane-cli recover --type=p|pdf png"
  "kelvane-cli recover --alphabet |all alnum digits printable"
  "kelvane-cli recover --max-length 9 --known 25@0 --threads |"
  "kelvane-cli recover --type pdf pl|plain.txt"
)

# What the completion offers at the end of $2, with bash-completion loaded unless $1 is "plain".
offers() {
  (
    set +eu
    if [[ $1 != plain ]]; then source "$main_script" || exit 1; fi
    source "$completion" || exit 1
    # Cut the line into words as bash does: at blanks, and "=" a word of its own.
    local line=$2 word="" i
    COMP_WORDS=()
    for ((i = 0; i < ${#line}; i++)); do
      case ${line:i:1} in
        ' ') [[ -n $word ]] && COMP_WORDS+=("$word"); word="" ;;
        '=') [[ -n $word ]] && COMP_WORDS+=("$word"); COMP_WORDS+=("="); word="" ;;
        *) word+=${line:i:1} ;;
      esac
    done
    [[ -n $word || $line == *' ' ]] && COMP_WORDS+=("$word")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMP_LINE=$line COMP_POINT=${#line}
    COMPREPLY=()
    _kelvane_cli kelvane-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd ' '
  )
}

modes=(plain)
if [[ -r $main_script ]]; then
  modes+=(bash-completion)
else
  echo "note: no $main_script (Debian package bash-completion): checked without its helpers"
fi

failures=0
for mode in "${modes[@]}"; do
  errors=$(
    set +eu
    if [[ $mode != plain ]]; then source "$main_script"; fi
    source "$completion" 2>&1 >/dev/null
    complete -p kelvane-cli 2>&1 | grep -qx 'complete -F _kelvane_cli kelvane-cli' ||
      echo "kelvane-cli is not bound to _kelvane_cli"
  )
  [[ -z $errors ]] || fail "$mode: loading the completion: $errors"
  for case in "${cases[@]}"; do
    line=${case%|*} expected=${case##*|}
    got=$(offers "$mode" "$line" 2>&1)
    if [[ $got != "$expected" ]]; then
      echo "FAIL ($mode): '$line' offers '$got', not '$expected'" >&2
      failures=$((failures + 1))
    fi
  done
done
[[ $failures -eq 0 ]] || fail "$failures completion(s) wrong"
echo "completion checked: ${#cases[@]} command lines in ${#modes[@]} modes (${modes[*]})"
