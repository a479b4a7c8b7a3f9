#!/usr/bin/env bash
# kelvane started with files as a file manager starts it, as processes on a virtual X display
# (Xvfb), driven with the keyboard and the mouse (xdotool): `kelvane --decrypt a.enc` opens the
# Decrypt view with a.enc and the output proposed, the focus in the password box (what is typed
# there decrypts it); a second `kelvane b.age` hands the file to the running window and ends, and
# the Strong Format window decrypts it with the passphrase and Enter; a third `kelvane c.txt`
# gives that window c.txt to encrypt; the process list holds one kelvane all along. Killed, the
# window leaves its socket behind, and the next start takes it over: `kelvane b.age` as the first
# start opens the Strong Format window ready to decrypt, and `kelvane c.txt` then adds c.txt to it.
# Usage: start_process_test.sh KELVANE KELVANE_CLI
set -euo pipefail
gui=$(realpath "$1")
cli=$(realpath "$2")
here=$(dirname "$(realpath "$0")")
source "$here/../windows/check.sh"
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "start_process_test.sh needs $tool" >&2; exit 2; }
done
work=$(mktemp -d)
display_pid=""
first=""
cleanup() {
  if [[ -n $first ]]; then
    {
      kill -9 "$first"
      wait "$first"
    } 2>/dev/null || true
  fi
  [[ -n $display_pid ]] && kill "$display_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
# A display and a user session of the test's own: the running window it finds is its own.
exec 4>"$work/display"
Xvfb -displayfd 4 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
display_pid=$!
has_display() { [[ -s $work/display ]]; }
wait_for 30 has_display
export DISPLAY=:$(head -n1 "$work/display")
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY

window_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }
has_window() { [[ -n $(window_named "$1") ]]; }
# The processes named kelvane in this test's session.
ours() {
  local pid
  for pid in $(pgrep -x kelvane || true); do
    tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qx "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR" &&
      echo "$pid"
  done
  return 0
}
only_first() { [[ $(ours) == "$first" ]]; }
# Keys go to the window with the X focus; with no window manager to give it, the test does.
type_in() {  # WINDOW_NAME KEYS...
  local window
  window=$(window_named "$1")
  xdotool windowfocus --sync "$window"
  shift
  for keys in "$@"; do
    case $keys in
      Tab | Return) xdotool key "$keys" ;;
      *) xdotool type --delay 10 "$keys" ;;
    esac
  done
}
# A click at client pixels X Y of the main window, whose client area is below its menu bar.
click_main() {
  local main
  main=$(window_named Kelvane)
  eval "$(xdotool getwindowgeometry --shell "$main")"
  xdotool mousemove "$((X + $1))" "$((Y + HEIGHT - 253 + $2))" click 1
}
close_box() {
  check "the completion box shows" wait_for 30 has_window Information
  type_in Information Return
  no_box() { ! has_window Information; }
  wait_for 10 no_box
}
file_is() { [[ -f $1 ]] && cmp -s "$1" "$2"; }
starts_as_age() { [[ -f $1 && $(head -c 21 "$1") == age-encryption.org/v1 ]]; }

printf 'The minutes of the meeting.\n' >plain.txt
printf 'pw\n' | "$cli" encrypt --password-stdin plain.txt a.enc >/dev/null
printf 'correct horse\n' | "$cli" encrypt --age --password-stdin plain.txt b.age >/dev/null
printf 'Another file.\n' >c.txt

"$gui" --decrypt a.enc &
first=$!
check "the main window shows" wait_for 60 has_window Kelvane
# The password typed twice where the focus is, then the Decrypt button: a.enc decrypts to "a".
type_in Kelvane pw Tab pw
click_main 280 216
check "a.enc, in Edit1, decrypts to the output proposed" wait_for 60 file_is a plain.txt
close_box

check "a second start hands b.age over and ends" timeout 30 "$gui" b.age
check "the running window shows the Strong Format window" wait_for 30 has_window "Strong Format"
check "no second kelvane runs" only_first
type_in "Strong Format" "correct horse" Return
check "b.age, ready to decrypt, decrypts to b with Enter" wait_for 60 file_is b plain.txt
close_box

check "a third start hands c.txt over and ends" timeout 30 "$gui" c.txt
type_in "Strong Format" "new words" Tab "new words" Return
check "c.txt, ready to encrypt, encrypts to c.txt.age with Enter" wait_for 60 starts_as_age c.txt.age
close_box
check "still one kelvane" only_first
check "a missing file ends the later start too" timeout 30 "$gui" --burn gone.txt
check "and starts nothing" only_first

# A window killed leaves its lock and socket; the next start runs the window itself: `kelvane
# b.age` opens the Strong Format window ready to decrypt, and a later `kelvane c.txt` adds c.txt.
{
  kill -9 "$first"
  wait "$first" || true
} 2>/dev/null  # bash's word of the kill: wanted here
first=""
no_window() { [[ -z $(window_named Kelvane) ]]; }
wait_for 10 no_window
rm b c.txt.age
"$gui" b.age &
first=$!
check "after a crash the next start shows its window" wait_for 60 has_window "Strong Format"
check "and is the one kelvane" only_first
type_in "Strong Format" "correct horse" Return
check "b.age, given to the first start, decrypts with Enter" wait_for 60 file_is b plain.txt
close_box
check "c.txt is handed over" timeout 30 "$gui" c.txt
check "and no second kelvane runs" only_first
type_in "Strong Format" "new words" Tab "new words" Return
check "c.txt encrypts in that window" wait_for 60 starts_as_age c.txt.age
close_box
report
