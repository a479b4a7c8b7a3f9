#!/usr/bin/env bash
# kelvane.exe under Wine on an X display, driven as a person would, with the mouse and the
# keyboard: an encrypt whose output has the console's bytes, a long encrypt whose progress bar
# moves and that Stop ends with no output, and Exit. Needs DISPLAY (scripts/test runs it under
# xvfb-run).
# Usage: gui_wine_test.sh LINUX_CLI WINDOWS_GUI [SCREENSHOT.png]
set -euo pipefail
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/check.sh"
linux=$(realpath "$1")
gui=$(realpath "$2")
screenshot=${3:+$(realpath -m "$3")}
here=$(dirname "$(realpath "$0")")
[[ -n ${DISPLAY:-} ]] || { echo "gui_wine_test.sh needs an X display" >&2; exit 2; }
export WINEDEBUG=-all
work=$(mktemp -d)
pid=""
cleanup() {
  [[ -n $pid ]] && kill "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
window_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }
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
click() {  # X Y in client pixels
  xdotool mousemove "$((client_x + $1))" "$((client_y + $2))" click 1
  sleep 0.2
}
type_into() {  # X Y TEXT: clicks a box and types
  click "$1" "$2"
  xdotool key ctrl+a BackSpace
  xdotool type --delay 20 "$3"
}
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
dump() { xwd -silent -root >"$1"; }

head -c 300000 /dev/urandom >plain.bin
# Long enough under Wine for the bar to move and for Stop to come well before the end; sparse, so
# only what the run writes before Stop takes room.
truncate -s 1G large.bin
wine "$gui" &
pid=$!
check "the main window shows" wait_for 60 has_window Kelvane
find_client

# The Encrypt view by its button, both paths and the password typed, then the Encrypt button. The
# first click on a window just shown may only activate it: a second changes nothing.
click 84 32
click 84 32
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

# A long run: the bar at the status line's right end moves, and Stop ends the run with no output.
type_into 368 52 "$(windows_path "$work/large.bin")"
type_into 368 92 "$(windows_path "$work/large.out")"
type_into 352 132 "abcdefghi"
type_into 352 172 "abcdefghi"
click 280 216
sleep 1
bar="$((client_x + 551 - 170)),$((client_y + 236)),165,15"
bar_now() { dump now.xwd && python3 "$here/xwd_to_png.py" --region-hash now.xwd "$bar"; }
first=$(bar_now)
bar_moved() { [[ $(bar_now) != "$first" ]]; }
check "the progress bar moves" wait_for 20 bar_moved
click 432 216
check "Stop ends the run and wipes its copy" wait_for 30 nothing_left
check "Stop leaves no output" test ! -e large.out
check "no box after Stop" no_window Error

# Exit ends the program.
click 84 200
ended() { ! kill -0 "$pid" 2>/dev/null; }
if wait_for 30 ended; then
  status=0
  wait "$pid" || status=$?
  pid=""
  check "Exit ends the program with status 0" test "$status" -eq 0
else
  check "Exit ends the program" false
fi

report
