#!/usr/bin/env bash
# kelvane.exe under Wine on an X display, driven as a person would, with the mouse and the
# keyboard: started under another name by a launcher that gives it yet another first word, its
# default error box is captioned with its file's name; an encrypt whose output has the console's
# bytes; a long encrypt whose progress bar moves and that Stop ends with no output; the About
# window painted as it first opens; the Strong Format window's settings in the registry; and Exit.
# Needs DISPLAY (scripts/test runs it under xvfb-run) and launch_as.exe (built with the Windows
# tests) beside kelvane.exe. KELVANE_SCREEN names the display's framebuffer file (Xvfb -fbdir),
# what the screen shows; without it the About window is looked at as X holds it (xwd -id).
# Usage: gui_wine_test.sh LINUX_CLI WINDOWS_GUI [SCREENSHOT.png]
set -euo pipefail
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/check.sh"
linux=$(realpath "$1")
gui=$(realpath "$2")
screenshot=${3:+$(realpath -m "$3")}
here=$(dirname "$(realpath "$0")")
launcher=$(dirname "$gui")/launch_as.exe
[[ -n ${DISPLAY:-} ]] || { echo "gui_wine_test.sh needs an X display" >&2; exit 2; }
[[ -f $launcher ]] || { echo "gui_wine_test.sh: no $launcher (build the Windows tests)" >&2; exit 2; }
export WINEDEBUG=-all
work=$(mktemp -d)
pid=""
cleanup() {
  if [[ -n $pid ]]; then
    kill "$pid" 2>/dev/null
    # The launcher's child is a process of its own.
    wine taskkill /f /im KELVANE.Test.exe >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
exec 3>&2  # the test's own log, for what the harness has to say
window_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }
windows_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | wc -l; }
has_window() { [[ -n $(window_named "$1") ]]; }
no_window() { [[ -z $(window_named "$1") ]]; }

# The main window's client area, from its outer geometry: 551 x 253 client pixels below the menu.
client_x=0
client_y=0
find_client() {
  main=$(window_named Kelvane)
  eval "$(xdotool getwindowgeometry --shell "$main")"
  local border=$(((WIDTH - 551) / 2))
  client_x=$((X + border))
  client_y=$((Y + HEIGHT - border - 253))
}
dump() { xwd -silent -root >"$1"; }
# A digest of what the screen shows in a rectangle of client pixels (X Y W H).
region() {
  dump region.xwd
  python3 "$here/xwd_to_png.py" --region-hash region.xwd "$((client_x + $1)),$((client_y + $2)),$3,$4"
}
changed() { [[ $(region "${@:2}") != "$1" ]]; }  # BEFORE X Y W H
click() {  # X Y in client pixels
  xdotool mousemove "$((client_x + $1))" "$((client_y + $2))" click 1
}
# Keys go to the control that has the focus when Wine takes them from the display, which may be
# before it has handled a click that came first: type once the clicked box shows its caret.
type_into() {  # X Y TEXT: clicks the box centred there and types into it
  local box=("$(($1 - 86))" "$(($2 - 10))" 172 20)  # from the left edge, where the caret starts
  local before
  before=$(region "${box[@]}")
  click "$1" "$2"
  within 10 changed "$before" "${box[@]}" || echo "line ${BASH_LINENO[0]}: no caret seen at $1,$2" >&2
  xdotool key ctrl+a BackSpace
  xdotool type --delay 20 "$3"
}
# Clicks a view's button and waits for the work area to change; the first click on a window just
# shown may only activate it, and then a second one is needed.
choose_view() {  # X Y of the button
  local area=(170 0 381 234)
  local before
  before=$(region "${area[@]}")
  click "$1" "$2"
  within 3 changed "$before" "${area[@]}" && return
  click "$1" "$2"
  within 10 changed "$before" "${area[@]}"
}
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

head -c 300000 /dev/urandom >plain.bin
# Long enough under Wine for the bar to move and for Stop to come well before the end; sparse, so
# only what the run writes before Stop takes room.
truncate -s 1G large.bin
# The program file under a name of its own, started with a first word that names another.
cp "$gui" KELVANE.Test.exe
start_program() {
  wine "$launcher" "$(windows_path "$work/KELVANE.Test.exe")" Other.v2.exe &
  pid=$!
}
program_ended() { ! kill -0 "$pid" 2>/dev/null; }
shown_or_ended() { has_window Kelvane || program_ended; }
start_program
wait_for 60 shown_or_ended || true
# Kelvane says why it fails in a box: one that ended with no window at all was failed by Wine
# before it ran, and is started once more, saying so in the test's log.
if program_ended && ! has_window Kelvane; then
  status=0
  wait "$pid" || status=$?
  echo "kelvane.exe ended with status $status before any window of its own showed; once more" >&3
  start_program
fi
check "the main window shows" wait_for 60 has_window Kelvane
find_client

# An output in a folder that does not exist: the default error box, captioned with the program
# file's name up to its first dot, lowered after the first letter; not with the first word.
check "the Encrypt view shows" choose_view 84 32
type_into 368 52 "$(windows_path "$work/plain.bin")"
type_into 368 92 "$(windows_path "$work/no-such-folder/out.bin")"
type_into 352 132 "pw"
type_into 352 172 "pw"
click 280 216
error_box() { [[ $(windows_named Kelvane) -eq 2 ]] || has_window Other; }
check "the default error box shows" wait_for 60 error_box
check "captioned with the program file's name" test "$(windows_named Kelvane)" -eq 2
check "not with the command line's first word" no_window Other
xdotool key Return  # the box has the focus
one_window() { [[ $(windows_named Kelvane) -eq 1 ]]; }
check "the error box goes with Enter" wait_for 10 one_window
click 432 216  # Stop: the run's buttons are usable again

# Both paths and the password typed, then the Encrypt button.
type_into 368 52 "$(windows_path "$work/plain.bin")"
type_into 368 92 "$(windows_path "$work/window.bin")"
type_into 352 132 "s3same!"
type_into 352 172 "s3same!"
[[ -n $screenshot ]] && dump "$work/screen.xwd"
click 280 216
check "the completion box shows" wait_for 60 has_window Information
xdotool key Return  # the box has the focus
check "the completion box goes with Enter" wait_for 10 no_window Information
printf 's3same!\n' | "$linux" encrypt --password-stdin plain.bin console.bin >/dev/null
check "the window writes the console's bytes" cmp -s window.bin console.bin
if [[ -n $screenshot ]]; then
  eval "$(xdotool getwindowgeometry --shell "$(window_named Kelvane)")"
  python3 "$here/xwd_to_png.py" --crop "$X,$Y,$WIDTH,$HEIGHT" "$work/screen.xwd" "$screenshot"
fi

# A long run: the bar at the status line's right end shows and moves, and Stop ends the run with
# no output.
type_into 368 52 "$(windows_path "$work/large.bin")"
type_into 368 92 "$(windows_path "$work/large.out")"
type_into 352 132 "abcdefghi"
type_into 352 172 "abcdefghi"
bar=(381 236 165 15)
idle=$(region "${bar[@]}")
click 280 216
check "the progress bar shows" within 20 changed "$idle" "${bar[@]}"
first=$(region "${bar[@]}")
check "the progress bar moves" within 20 changed "$first" "${bar[@]}"
click 432 216
check "Stop ends the run and wipes its copy" wait_for 30 nothing_left
check "Stop leaves no output" test ! -e large.out
check "no box after Stop" no_window Error

# The About window, from the menu bar, is painted when it first opens: its black, the silver of its
# text and the flames' orange and yellow. Looked at on the screen itself: a GetImage of the root
# window (xwd -root) gives Wine's windows that lie wholly inside another as black.
about_colours=""
about_look() {
  local about
  about=$(window_named About)
  [[ -n $about ]] || return 1
  eval "$(xdotool getwindowgeometry --shell "$about")"
  if [[ -n ${KELVANE_SCREEN:-} ]]; then
    cp "$KELVANE_SCREEN" about.xwd
    about_region="$X,$Y,$WIDTH,$HEIGHT"
  else
    xwd -silent -id "$about" >about.xwd
    about_region="0,0,$WIDTH,$HEIGHT"
  fi
  about_colours=$(python3 "$here/xwd_to_png.py" --colours about.xwd "$about_region" \
    000000 C0C0C0 FF8C00 FFDC40)
}
about_painted() {
  local black silver orange yellow
  about_look || return 1
  read -r black silver orange yellow <<<"$about_colours"
  ((black > 40000 && silver > 500 && orange > 1000 && yellow > 1000))
}
[[ -n ${KELVANE_SCREEN:-} ]] || echo "gui_wine_test.sh: no KELVANE_SCREEN; the About window is seen as X holds it"
click 125 -10  # "About" on the menu bar (after File, Tools and Help), above the client area
check "the About window shows" wait_for 30 has_window About
check "the About window is painted as it opens" within 10 about_painted
timeout 10 xdotool windowfocus --sync "$(window_named About)" key --clearmodifiers alt+F4 \
  2>/dev/null || true
check "the About window closes" within 10 no_window About

# The Strong Format window, from the Tools menu: its armor ticked stays ticked in the registry, in
# the user's settings of the program, once the window has closed; never a passphrase.
settings='HKCU\Software\Kelvane'
wine reg delete "$settings" /f >/dev/null 2>&1 || true
# Alt+T opens the Tools menu, S its Strong Format item; pressed again if Wine missed them.
open_strong_format() { xdotool key --clearmodifiers alt+t s; within 3 has_window "Strong Format"; }
close_strong_format() {
  timeout 10 xdotool windowfocus --sync "$(window_named "Strong Format")" key --clearmodifiers \
    alt+F4 2>/dev/null || true
  within 10 no_window "Strong Format"
}
armor_kept() {
  wine reg query "$settings" /v StrongFormat/Armor 2>/dev/null | tr -d '\r' | grep -q 'REG_SZ *1$'
}
# With the keyboard, once the window has the focus: Alt+R ticks Armor, and the window closed
# keeps it. A key Wine let go by before the window took it leaves Armor as it was: once more then.
focused_on_strong_format() {
  [[ $(xdotool getwindowfocus 2>/dev/null) == "$(window_named "Strong Format")" ]]
}
tick_armor_and_close() {
  within 30 open_strong_format && within 10 focused_on_strong_format || return 1
  xdotool key --clearmodifiers alt+r
  close_strong_format && within 5 armor_kept
}
check "the Strong Format window shows" within 30 open_strong_format
check "it takes the focus" within 10 focused_on_strong_format
xdotool key --clearmodifiers Tab Tab Tab Tab Tab Tab  # to the passphrase box
xdotool type --delay 20 "not kept"
check "the Strong Format window closes" close_strong_format
check "its armor ticked is kept in the registry" within 90 tick_armor_and_close
check "no passphrase is" bash -c "! wine reg query '$settings' /s 2>/dev/null | grep -q 'not kept'"

# Exit ends the program.
click 84 200
if wait_for 30 program_ended; then
  status=0
  wait "$pid" || status=$?
  pid=""
  check "Exit ends the program with status 0" test "$status" -eq 0
else
  check "Exit ends the program" false
fi
# The program keeps its settings as it ends: the prefix is left as the test found it.
wine reg delete "$settings" /f >/dev/null 2>&1 || true

report
