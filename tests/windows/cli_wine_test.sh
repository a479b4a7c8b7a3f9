#!/usr/bin/env bash
# kelvane-cli.exe under Wine against kelvane-cli on Linux, as processes: the same bytes both ways
# for every test vector, a burn that leaves nothing, a run killed midway that leaves nothing, four
# runs side by side in one folder, files another program holds open, and age files both ways, also
# through standard input and output, and with SSH keys and protected identities against the real
# age. On a console, the progress line is drawn over in place.
# Usage: cli_wine_test.sh LINUX_CLI WINDOWS_CLI HOLD_FILE CONSOLE_SCREEN
set -euo pipefail
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/check.sh"
linux=$(realpath "$1")
windows=$(realpath "$2")
hold_file=$(realpath "$3")
console_screen=$(realpath "$4")
export WINEDEBUG=-all
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
exec 3>&2  # the test's own log, for what the harness has to say
# kelvane-cli.exe under Wine. kelvane-cli says why whenever it fails, on a line that starts
# "kelvane-cli: "; a run that fails without one was failed by Wine before the program ran (as
# "wine client error:0: recvmsg: Connection reset by peer" tells), and is given once more with the
# same standard input, saying so in the test's log. Only what the run that counts wrote is passed
# on. win_once runs it once: for a run the test itself ends from outside.
win() {
  local status=0 input= words printed
  if [[ -p /dev/stdin ]]; then
    input=$(mktemp)
    cat >"$input"
  fi
  words=$(mktemp)
  printed=$(mktemp)
  once() {
    status=0
    if [[ -n $input ]]; then
      wine "$windows" "$@" <"$input" >"$printed" 2>"$words" || status=$?
    else
      wine "$windows" "$@" >"$printed" 2>"$words" || status=$?
    fi
  }
  once "$@"
  if [[ -z ${only_once:-} && $status -ne 0 ]] && ! grep -q '^kelvane-cli: ' "$words"; then
    echo "kelvane-cli.exe $* ended with status $status and no word of its own" \
      "(it said: $(tr '\r\n' '  ' <"$words")); once more" >&3
    once "$@"
  fi
  cat "$printed"
  cat "$words" >&2
  rm -f "$words" "$printed" ${input:+"$input"}
  return "$status"
}
win_once() {
  local only_once=yes
  win "$@"
}
lines() { tr -d '\r'; }  # what the console program wrote, without its line ends' carriage returns
copy_made() { [[ -n $(find . -maxdepth 1 -name 'encrypt.*nc' -print -quit) ]]; }
working_copy() {  # waits until a run's working copy is there; its name
  wait_for 20 copy_made || true
  find . -maxdepth 1 -name 'encrypt.*nc' -print -quit
}

# Every size and password group count of the Linux suite, and a password in code page 1251.
for size in 0 1 254 255 256 2047 2048 2049 100000; do
  head -c "$size" /dev/urandom >"plain-$size"
done
vectors=("a" "abc" "abcd" "abcdef" "abcdefg" "abcdefghi" $'\xc3\xa9t\xc3\xa9' $'\xd0\xbf\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c')
for size in 0 1 254 255 256 2047 2048 2049 100000; do
  for password in "${vectors[@]}"; do
    page=1252
    [[ $password == $'\xd0'* ]] && page=1251
    name="$size bytes, password '$password' (code page $page)"
    rm -f sealed.linux sealed.windows opened.windows opened.linux
    printf '%s\n' "$password" | "$linux" encrypt --code-page "$page" --password-stdin "plain-$size" sealed.linux >/dev/null
    printf '%s\n' "$password" | win encrypt --code-page "$page" --password-stdin "plain-$size" sealed.windows >/dev/null 2>said ||
      ran_badly "the Windows encrypt of $name"
    check "same encryption: $name" same sealed.linux sealed.windows
    printf '%s\n' "$password" | win decrypt --code-page "$page" --password-stdin sealed.linux opened.windows >/dev/null 2>said ||
      ran_badly "the Windows decrypt of $name"
    check "Windows opens Linux's: $name" same "plain-$size" opened.windows
    printf '%s\n' "$password" | "$linux" decrypt --code-page "$page" --password-stdin sealed.windows opened.linux >/dev/null 2>said ||
      ran_badly "the Linux decrypt of $name"
    check "Linux opens Windows's: $name" same "plain-$size" opened.linux
  done
done
check "no copy left by the vectors" nothing_left

# -t takes the base name as Windows cuts it, at "\" and "/" and after a drive, and never writes a
# result over its input; the messages join names with the separator the user typed.
mkdir -p sub out
cp plain-2049 sub/a.txt
for input in 'sub\a.txt' "$(winepath -w "$PWD/sub/a.txt")"; do
  for target in out .; do
    rm -f out/a.txt a.txt
    shown=$(printf 'abc\n' | win encrypt --password-stdin -t "$target" "$input" 2>&1 | lines) ||
      ran_badly "-t $target $input"
    check "-t $target $input writes $target\\a.txt ($shown)" \
      test -f "$target/a.txt" -a "$shown" = 'File successfully Encrypted'
    check "-t $target $input leaves the input as it was" same plain-2049 sub/a.txt
    printf 'abc\n' | "$linux" decrypt --password-stdin "$target/a.txt" opened.linux >/dev/null 2>&1
    check "-t $target $input writes the input encrypted" same plain-2049 opened.linux
  done
done
rm -f out/* a.txt
printf 'abc\n' | win encrypt --password-stdin -t out/ 'sub\a.txt' plain-1 2>&1 | lines >shown ||
  ran_badly "-t out/ with two inputs"
check "messages name the results with the separator typed" \
  diff -u - shown <<<$'out/a.txt: File successfully Encrypted\nout/plain-1: File successfully Encrypted'
for target in sub 'sub\..\sub' "$(winepath -w "$PWD/sub")"; do
  status=0
  shown=$(printf 'abc\n' | win encrypt --password-stdin -t "$target" 'sub\a.txt' 2>&1 | lines) ||
    status=$?
  check "-t $target refuses to write sub\\a.txt over itself ($shown)" test "$status" -eq 2 -a "$shown" = \
    "kelvane-cli: sub\\a.txt would be written over itself in $target; choose another target directory"
  check "-t $target leaves the input as it was" same plain-2049 sub/a.txt
done

# Wildcards typed at the command prompt (a batch file's line, as cmd.exe passes it on) reach every
# file they match; one in quotes is a name; one that matches nothing is an error that names it.
mkdir -p typed sealed
for name in one.txt two.txt three.txt other.enc; do cp plain-254 "typed/$name"; done
prompt() {  # COMMAND-LINE [INPUT]: runs kelvane-cli.exe with it in cmd.exe, in typed/, INPUT on
  # its standard input; its exit status
  printf '@"%s" %s\r\n@exit %%ERRORLEVEL%%\r\n' "$(winepath -w "$windows")" "$1" >typed.bat
  printf '%s' "${2:-}" >prompt.in
  local shown status=0
  shown=$( (cd typed && wine cmd /c "$(winepath -w ../typed.bat)") <prompt.in 2>&1) || status=$?
  # A failure without a word of kelvane-cli's own is Wine's, as win() takes it: Wine's cmd.exe, too,
  # now and then fails to find a program it finds the next time (errorlevel 9009, "Can't
  # recognize"). kelvane-cli.exe never ran, so it is asked once more.
  if [[ $status -ne 0 ]] && ! grep -q '^kelvane-cli: ' <<<"$shown"; then
    echo "cmd.exe ran no kelvane-cli.exe to its end ($status: $shown); once more" >&3
    status=0
    shown=$( (cd typed && wine cmd /c "$(winepath -w ../typed.bat)") <prompt.in 2>&1) || status=$?
  fi
  printf '%s\n' "$shown"
  return "$status"
}
shown=$(prompt 'encrypt --password-stdin -t ..\sealed *.txt' $'abc\n' 2>&1 | lines) ||
  ran_badly "*.txt at the prompt"
check "*.txt at the prompt reaches every file ($shown)" \
  test "$(ls sealed | tr '\n' ' ')" = 'one.txt three.txt two.txt '
for name in one.txt two.txt three.txt; do
  printf 'abc\n' | "$linux" decrypt --password-stdin "sealed/$name" opened.linux >/dev/null 2>&1
  check "*.txt at the prompt encrypts $name" same plain-254 opened.linux
done
# A pattern in quotes is no name a Windows file can have: refused as typed, before any run.
for typed in 'burn "t*.txt"' 'encrypt --password-stdin -t ..\sealed "*.txt"' \
  'decrypt --password-stdin "o?e.txt" one.out'; do
  status=0
  prompt "$typed" $'abc\n' >shown 2>&1 || status=$?
  pattern=$(sed -n 's/.*"\(.*\)".*/\1/p' <<<"$typed")
  check "a quoted pattern is refused as typed: $typed ($(lines <shown))" \
    test "$status" -eq 2 -a "$(lines <shown)" = "kelvane-cli: $pattern: Invalid filename."
done
check "a quoted pattern writes nothing" test "$(ls sealed | tr '\n' ' ')" = 'one.txt three.txt two.txt '
status=0
prompt 'burn sub\*.none' >shown 2>&1 || status=$?
check "a pattern that matches nothing is named ($(lines <shown))" \
  test "$status" -eq 2 -a "$(lines <shown)" = 'kelvane-cli: sub\*.none: no file matches'
check "nothing is left by the runs at the prompt" test "$(ls typed | wc -l)" -eq 4
rm -rf sub out typed sealed shown opened.linux typed.bat prompt.in

cp plain-100000 victim
win burn --rounds 3 victim >/dev/null 2>said || ran_badly "the Windows burn"
check "a burn leaves no file" test ! -e victim

# Files another program holds open sharing reading and writing, as an editor may: an output gets
# the result written in place, with nothing left beside it; a file to burn is overwritten every
# round, then reported as one that could not be deleted, and stays.
hold() {  # FILE: holds it from another Windows process till `release`; waits till it is held
  rm -f held/release
  start_holder() {
    wine "$hold_file" "held\\$1" 'held\release' >held.log 2>&1 &
    holder=$!
  }
  holding_or_ended() { grep -q '^held' held.log || ! kill -0 "$holder" 2>/dev/null; }
  start_holder "$1"
  wait_for 30 holding_or_ended || true
  # Ended without holding the file and without a word of its own: Wine's failure, as in win().
  if ! grep -q -e '^held' -e '^hold_file: ' held.log && ! kill -0 "$holder" 2>/dev/null; then
    echo "hold_file.exe ended without holding $1 (it said: $(tr '\r\n' '  ' <held.log)); once more" >&3
    start_holder "$1"
  fi
  wait_for 30 grep -q '^held' held.log
}
release() { touch held/release && wait "$holder"; }
mkdir held
cp plain-1 held/out
hold out
shown=$(printf 'abc\n' | win encrypt --password-stdin plain-100000 'held\out' 2>&1 | lines) ||
  ran_badly "the encrypt to a held output"
release
check "a held output gets the result ($shown)" test "$shown" = 'File successfully Encrypted'
printf 'abc\n' | "$linux" decrypt --password-stdin held/out opened.linux >/dev/null 2>&1
check "a held output holds the input encrypted" same plain-100000 opened.linux
check "nothing is left beside a held output" test "$(ls -A held)" = "$(printf 'out\nrelease')"
rm -rf held/* opened.linux
cp plain-100000 held/victim
hold victim
shown=$(win burn --rounds 2 'held\victim' 2>&1 | lines) && status=0 || status=$?
release
check "a held file to burn is reported ($status: $shown)" \
  test "$status" -eq 1 -a "$shown" = 'kelvane-cli: File could not be deleted'
# Overwritten to its end in whole blocks of 255 bytes, as every burn is.
check "a held file to burn is overwritten" \
  test "$(stat -c %s held/victim)" -eq $((255 * 393)) -a -z "$(cmp -s -n 100000 plain-100000 held/victim && echo same)"
check "nothing else is left beside a held file to burn" \
  test "$(ls -A held)" = "$(printf 'release\nvictim')"
rm -rf held held.log

# A link as the output or as the file to burn is refused, and the file it leads to stays whole
# (Wine shows the host's links as plain files, and its file replacement deletes what one leads to).
cp plain-100000 linked-file
ln -s linked-file link
printf 'abc\n' | win encrypt --password-stdin plain-1 link >/dev/null 2>&1 && linked=0 || linked=$?
check "a link as the output is refused" test "$linked" -eq 1
win burn link >/dev/null 2>&1 && linked=0 || linked=$?
check "a link as the file to burn is refused" test "$linked" -eq 1
check "the file a link leads to stays whole" same plain-100000 linked-file
check "the link stays" test -L link
rm -f link linked-file

# A run killed from outside midway: the system deletes what the process held. The file need only
# be large enough for the run to outlast the moment between its working copy showing and the kill.
head -c $((64 << 20)) /dev/zero >big
printf 'abcdefghi\n' | win_once encrypt --password-stdin big killed.out >/dev/null 2>&1 &
runner=$!
check "the killed run was at work" test -n "$(working_copy)"
pkill -KILL -f 'kelvane-cli.exe encrypt --password-stdin big killed.out' || true
wait "$runner" 2>/dev/null || true
check "a killed run leaves no working copy and no hidden result" wait_for 5 nothing_left
check "a killed run leaves no output" test ! -e killed.out

# On a terminal the password is asked twice, on the console, without echo.
asked=$(python3 - "$windows" <<'PYTHON'
import os, pty, re, select, sys, termios, time
pid, fd = pty.fork()
if pid == 0:
    os.execvp("wine", ["wine", sys.argv[1], "encrypt", "plain-100000", "asked.windows"])
shown = b""
def text():  # what the console shows, without its cursor sequences
    return re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", shown)
def wait_for(wanted):
    global shown
    end = time.time() + 60
    while wanted not in text() and time.time() < end:
        if select.select([fd], [], [], 0.2)[0]:
            try:
                shown += os.read(fd, 4096)
            except OSError:
                break
    return wanted in text()
def quiet():
    # Wine's console takes over the terminal's echo a moment after it starts: typing before that
    # would be echoed by the terminal itself, whatever the program asked of its console.
    end = time.time() + 60
    while termios.tcgetattr(fd)[3] & termios.ECHO and time.time() < end:
        time.sleep(0.01)
    return not termios.tcgetattr(fd)[3] & termios.ECHO
ok = wait_for(b"Password:") and quiet()
os.write(fd, b"abcdefg\r")
ok = ok and wait_for(b"Verify Password:") and quiet()
os.write(fd, b"abcdefg\r")
ok = ok and wait_for(b"Encrypted")
os.waitpid(pid, 0)
print("asked" if ok and b"abcdefg" not in text() else "not asked: %r" % text())
PYTHON
)
check "the password is asked twice without echo ($asked)" test "$asked" = asked
printf 'abcdefg\n' | "$linux" encrypt --password-stdin plain-100000 asked.linux >/dev/null
check "the password asked gives the same bytes" same asked.linux asked.windows

# Ctrl-C (SIGINT, which Wine passes on as the console's Ctrl-C) stops a run: the working copy is
# wiped (seen through a second name given to it meanwhile), no output, the status of a program
# Ctrl-C ended (0xC000013A, of which the shell sees the low byte).
printf 'abcdefghi\n' | win_once encrypt --password-stdin big stopped.out >/dev/null 2>&1 &
runner=$!
copy=$(working_copy)
check "the stopped run was at work" test -n "$copy"
[[ -n $copy ]] && ln "$copy" watched-copy
pkill -INT -f 'kelvane-cli.exe encrypt --password-stdin big stopped.out' || true
status=0
wait "$runner" || status=$?
check "Ctrl-C ends the run as interrupted" test "$status" -eq $((0xC000013A & 0xFF))
check "Ctrl-C leaves no output" test ! -e stopped.out
check "Ctrl-C leaves no copy" nothing_left
wiped() {  # the file holds only the wipe pattern, in whole blocks
  python3 - "$1" <<'PYTHON'
import sys
data = open(sys.argv[1], "rb").read()
state, block = 0x4B454C56, bytearray()
for _ in range(255):
    state = (state * 134775813 + 1) & 0xFFFFFFFF
    block.append(state >> 24)
sys.exit(0 if data and len(data) % 255 == 0 and data == bytes(block) * (len(data) // 255) else 1)
PYTHON
}
check "Ctrl-C wipes the working copy" wiped watched-copy
rm -f watched-copy big

# On a console (one of Wine's, which takes no terminal sequences), the progress line is drawn over
# in place, and the line after it starts clean: no sequence is shown as text.
on_console() {  # runs kelvane-cli.exe with its output on a console; what it showed in screen.txt
  local status=0
  rm -f screen.txt
  wine "$console_screen" screen.txt screen.in "$(winepath -w "$windows")" "$@" || status=$?
  # A failure without a word of kelvane-cli's own is Wine's, as win() takes it.
  if [[ $status -ne 0 ]] && ! grep -q '^kelvane-cli: ' screen.txt 2>/dev/null; then
    echo "console_screen.exe kelvane-cli.exe $* ended with status $status and no word; once more" >&3
    status=0
    wine "$console_screen" screen.txt screen.in "$(winepath -w "$windows")" "$@" || status=$?
  fi
  return "$status"
}
not_in_screen() { [[ -s screen.txt ]] && ! grep -qF "$1" screen.txt; }
last_look() {  # the rows the console showed last, empty ones aside
  awk '/^--$/ { look = rows; rows = ""; next } NF { rows = rows $0 "\n" } END { printf "%s", look }' \
    screen.txt
}
# Long enough for the line to show (after a second) even on a fast disk; sparse, so only the result
# takes room.
truncate -s 256M long
printf 'abcdefghi\n' >screen.in
on_console encrypt --password-stdin long screen.out && status=0 || status=$?
check "an encrypt on a console ends well ($status)" test "$status" -eq 0
check "the console showed the progress line" grep -q '%$' screen.txt
check "the console showed no terminal sequence as text" not_in_screen $'\x1b'
check "after the progress line the console shows the message alone ($(last_look))" \
  test "$(last_look)" = 'File successfully Encrypted'
rm -f long screen.*

# Four runs side by side in one folder: each waits its turn for the working copy.
pids=()
for i in 1 2 3 4; do
  head -c $((4 << 20)) /dev/urandom >"side-$i"
  printf 'abcdefg%s\n' "$i" | "$linux" encrypt --password-stdin "side-$i" "side-$i.linux" >/dev/null
  (printf 'abcdefg%s\n' "$i" | win encrypt --password-stdin "side-$i" "side-$i.windows" >/dev/null 2>&1) &
  pids+=($!)
done
for i in 1 2 3 4; do
  check "run $i side by side ends well" wait "${pids[$((i - 1))]}"
  check "run $i side by side gives its own result" same "side-$i.linux" "side-$i.windows"
done
check "no copy left by the runs side by side" nothing_left

# The strong format both ways: age files of either program open in the other, with a passphrase,
# to recipients (a Windows identity among them), armored, and moved from a legacy file.
head -c 200000 /dev/urandom >age-plain
"$linux" keygen -o linux.key 2>/dev/null
win keygen -o windows.key >/dev/null 2>said || ran_badly "the Windows keygen"
linux_recipient=$(sed -n 's/^# public key: //p' linux.key)
windows_recipient=$(sed -n 's/^# public key: //p' windows.key | tr -d '\r')
printf 'age pass\n' | "$linux" encrypt --age --password-stdin age-plain pass.linux.age >/dev/null
printf 'age pass\n' | win decrypt --password-stdin pass.linux.age age-opened.windows >/dev/null 2>said ||
  ran_badly "the Windows decrypt of a passphrase age file"
check "Windows opens Linux's passphrase age file" same age-plain age-opened.windows
printf 'age pass\n' | win encrypt --age --password-stdin age-plain pass.windows.age >/dev/null 2>said ||
  ran_badly "the Windows encrypt of a passphrase age file"
# The crypto library's own notes (its entropy gatherer's "diskperf -y") are not the program's to say.
check "an age encrypt that ends well says nothing on its error stream ($(lines <said))" test ! -s said
printf 'age pass\n' | "$linux" decrypt --password-stdin pass.windows.age age-opened.linux >/dev/null 2>said ||
  ran_badly "the Linux decrypt of a passphrase age file"
check "Linux opens Windows's passphrase age file" same age-plain age-opened.linux
rm -f age-opened.*
"$linux" encrypt -a -r "$windows_recipient" age-plain keys.linux.age >/dev/null
win decrypt -i windows.key keys.linux.age age-opened.windows >/dev/null 2>said ||
  ran_badly "the Windows decrypt with its identity"
check "Windows opens Linux's armored age file with a Windows identity" same age-plain age-opened.windows
win encrypt -a -r "$linux_recipient" -r "$windows_recipient" age-plain keys.windows.age >/dev/null 2>said ||
  ran_badly "the Windows encrypt to recipients"
check "an encrypt to recipients that ends well says nothing on its error stream ($(lines <said))" \
  test ! -s said
"$linux" decrypt -i linux.key keys.windows.age age-opened.linux >/dev/null 2>said ||
  ran_badly "the Linux decrypt of Windows's file to recipients"
check "Linux opens Windows's armored age file to its recipient" same age-plain age-opened.linux
rm -f age-opened.*
for i in $(seq 3000); do echo "line $i of a legacy report"; done >legacy-plain
printf 'abc123\n' | "$linux" encrypt --password-stdin legacy-plain legacy.enc >/dev/null
printf 'abc123\nnew pass\n' | win migrate --password-stdin legacy.enc legacy.windows.age >/dev/null 2>said ||
  ran_badly "the Windows migrate"
check "a migrate that ends well says nothing on its error stream ($(lines <said))" test ! -s said
printf 'new pass\n' | "$linux" decrypt --password-stdin legacy.windows.age age-opened.linux >/dev/null 2>said ||
  ran_badly "the Linux decrypt of Windows's migrated file"
check "Linux opens a legacy file Windows moved to age" same legacy-plain age-opened.linux
printf 'wrong9\nnew pass\n' | win migrate --password-stdin --burn legacy.enc refused.age >/dev/null 2>&1 &&
  refused=0 || refused=$?
check "Windows refuses a wrong legacy password and burns nothing" \
  test "$refused" -eq 1 -a -e legacy.enc -a ! -e refused.age
# '-': standard input and output, through pipes both ways; a reader that ends early is a broken
# pipe, told, with status 1.
"$linux" encrypt --age -r "$windows_recipient" - - <age-plain |
  win decrypt -i windows.key - - >age-opened.windows 2>said || ran_badly "the Windows decrypt of - to -"
check "Windows opens Linux's age file from standard input to standard output" same age-plain age-opened.windows
win encrypt --age -r "$linux_recipient" - - <age-plain 2>said |
  "$linux" decrypt -i linux.key - - >age-opened.linux 2>/dev/null || ran_badly "the Windows encrypt of - to -"
check "Linux opens Windows's age file from its standard output" same age-plain age-opened.linux
# Straight to the pipe, not through win, which keeps what a run prints until it ends.
broken_pipe_run() {
  local status=0
  wine "$windows" decrypt -i windows.key keys.linux.age - 2>said || status=$?
  if [[ $status -ne 0 ]] && ! grep -q '^kelvane-cli: ' said; then
    echo "kelvane-cli.exe decrypt to a broken pipe ended with status $status and no word of its" \
      "own (it said: $(tr '\r\n' '  ' <said)); once more" >&3
    status=0
    wine "$windows" decrypt -i windows.key keys.linux.age - 2>said || status=$?
  fi
  echo "$status" >piped.status
}
broken_pipe_run | head -c1 >/dev/null
check "a broken standard output ends a Windows decrypt with status 1 ($(cat piped.status))" \
  test "$(cat piped.status)" = 1
check "  and says so ($(lines <said))" test "$(lines <said)" = \
  "kelvane-cli: standard output: broken pipe: the program reading it has ended."
# SSH keys and protected identities both ways with the real age (Debian package age) and keys
# from ssh-keygen: ed25519 without a passphrase, RSA-3072 with one (given on standard input to the
# Windows program, typed on its terminal to age).
pty="python3 $(dirname "$(realpath "${BASH_SOURCE[0]}")")/../age/age_pty.py"
ssh-keygen -q -t ed25519 -N '' -C ed -f ed
ssh-keygen -q -t rsa -b 3072 -N 'rsa pass' -a 16 -C rsa -f rsa
age-keygen -o theirs.key 2>/dev/null
declare -A key_pass=([ed]=x [rsa]="rsa pass")
for key in ed rsa; do
  age -R "$key.pub" -o "theirs-$key.age" age-plain
  printf '%s\n' "${key_pass[$key]}" | win decrypt --password-stdin -i "$key" "theirs-$key.age" \
    age-opened.windows >/dev/null 2>said || ran_badly "the Windows decrypt with the SSH key $key"
  check "Windows opens age's file to the SSH key $key" same age-plain age-opened.windows
  win encrypt --age -R "$key.pub" age-plain "ours-$key.age" >/dev/null 2>said ||
    ran_badly "the Windows encrypt to the SSH key $key"
  $pty "${key_pass[$key]}" age -d -i "$key" -o age-opened.linux "ours-$key.age" 2>/dev/null ||
    ran_badly "age -d -i $key"
  check "age opens Windows's file to the SSH key $key" same age-plain age-opened.linux
  check "Windows prints the public key of $key" \
    test "$(win keygen -y "$key" | lines)" = "$(cut -d' ' -f1,2 "$key.pub")"
  rm -f age-opened.*
done
printf '# the team\n%s\n\n%s\n' "$(age-keygen -y theirs.key)" "$(cat ed.pub)" >mixed.txt
win encrypt -a -R mixed.txt age-plain mixed.windows.age >/dev/null 2>said ||
  ran_badly "the Windows encrypt to a mixed recipients file"
win encrypt --age -R - age-plain mixed-stdin.windows.age <mixed.txt >/dev/null 2>said ||
  ran_badly "the Windows encrypt to recipients from standard input"
for sealed in mixed.windows.age mixed-stdin.windows.age; do
  age -d -i theirs.key -o age-opened.1 "$sealed"
  age -d -i ed -o age-opened.2 "$sealed"
  check "age opens Windows's $sealed with the age key and with the SSH key" \
    bash -c "cmp -s age-plain age-opened.1 && cmp -s age-plain age-opened.2"
  rm -f age-opened.*
done
printf 'not it\n' | win decrypt --password-stdin -i rsa theirs-rsa.age age-opened.windows \
  >/dev/null 2>said && status=0 || status=$?
check "Windows refuses a wrong SSH key passphrase, writing nothing" \
  test "$status" -eq 1 -a ! -e age-opened.windows
check "  saying so of the key ($(lines <said))" \
  grep -q "kelvane-cli: rsa: wrong passphrase for the identity file" said
# A protected identity file made by each, opened by the other.
printf 'id pass\n' | win keygen --passphrase --password-stdin -o windows-protected.age \
  >/dev/null 2>said || ran_badly "the Windows keygen --passphrase"
protected_recipient=$(lines <said | sed -n 's/^Public key: //p')
age -r "$protected_recipient" -o to-windows-protected.age age-plain
$pty "id pass" age -d -i windows-protected.age -o age-opened.linux to-windows-protected.age \
  2>/dev/null || ran_badly "age -d -i Windows's protected identity"
check "age opens a file with Windows's protected identity" same age-plain age-opened.linux
$pty "their pass" age -p -o theirs-protected.age theirs.key 2>/dev/null || ran_badly "age -p of an identity"
age -r "$(age-keygen -y theirs.key)" -o to-theirs.age age-plain
printf 'their pass\n' | win decrypt --password-stdin -i theirs-protected.age to-theirs.age \
  age-opened.windows >/dev/null 2>said || ran_badly "the Windows decrypt with age's protected identity"
check "Windows opens a file with age's protected identity" same age-plain age-opened.windows
rm -f age-opened.*
check "no copy left by the age runs" nothing_left

report
