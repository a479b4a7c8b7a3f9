#!/usr/bin/env bash
# The Windows downloads under Wine, in a fresh prefix of its own: the zip holds just the expected
# files; a silent install for the current user and one for all users each put the programs, the
# Start-menu shortcut and the Uninstall key where they belong, the installed programs run (the
# window only where there is a display), and the silent uninstall leaves the prefix's files and
# registry as they were; files of the user's own in the install folder stay. Each install registers
# the age files' type (opened by the Strong Format window), the Kelvane submenu on every file and
# Send to Kelvane in its hive; on a display the submenu's command lines, run as Explorer runs them,
# open the view each names with the file in it and the focus on the password box, the later ones
# handing their file to the running window, and an age file started through its type opens in the
# Strong Format window (for all users: Wine's HKEY_CLASSES_ROOT does not take the user's own
# classes); the uninstall takes every key and shortcut away again. On a display, an install
# walked through its pages by Enter shows Kelvane's picture on the welcome and finish pages, and the
# finish page's "Run Kelvane", ticked, starts the program; a silent install starts nothing.
# Usage: installer_wine_test.sh SETUP_EXE ZIP GUI_EXE CLI_EXE
set -euo pipefail
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/check.sh"
setup=$(realpath "$1")
zip=$(realpath "$2")
gui=$(realpath "$3")
cli=$(realpath "$4")
window_text=$(dirname "$gui")/window_text.exe
here=$(dirname "$(realpath "$0")")
version=$(basename "$setup" | sed -n 's/^kelvane-\(.*\)-setup\.exe$/\1/p')
[[ -n $version ]] || { echo "installer_wine_test.sh: $setup is no kelvane-VERSION-setup.exe" >&2; exit 2; }
work=$(mktemp -d)
# No Mono or Gecko to ask for, and no menu entries on the host for the Start-menu shortcuts.
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
cleanup() {
  timeout 60 wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
exec 3>&2  # the test's own log, for what the harness has to say
# A program run by Wine, its error stream passed on. The installer and the uninstaller write
# nothing there, and kelvane-cli starts each line it writes there with "kelvane-cli: ": a run that
# fails with anything else there was failed by Wine ("wine client error:0: recvmsg: Connection
# reset by peer") before it ran, and is run once more, saying so in the test's log.
wine_run() {  # PROGRAM [ARGUMENT]...
  local status=0 said
  said=$(mktemp)
  wine "$@" 2>"$said" || status=$?
  if [[ $status -ne 0 && -s $said ]] && ! grep -q '^kelvane-cli: ' "$said"; then
    echo "$* ended with status $status, and Wine said: $(tr '\r\n' '  ' <"$said"); once more" >&3
    status=0
    wine "$@" 2>"$said" || status=$?
  fi
  cat "$said" >&2
  rm -f "$said"
  return "$status"
}
# A window program started in the background: one that failed before any window showed (a failure
# of its own shows a box) was failed by Wine, and is started once more, saying so in the log.
started=""
shown_window=""
start_shown() {  # SECONDS TITLE_REGEX PROGRAM [ARGUMENT]...: starts it and waits for its window
  local seconds=$1 title=$2 tries end status
  shift 2
  for tries in 1 2; do
    wine "$@" >/dev/null 2>&1 &
    started=$!
    end=$((SECONDS + seconds))
    while ((SECONDS < end)); do
      shown_window=$(xdotool search --name "$title" 2>/dev/null | head -n 1) || true
      [[ -n $shown_window ]] && return 0
      kill -0 "$started" 2>/dev/null || break
      sleep 0.1
    done
    kill -0 "$started" 2>/dev/null && return 1
    status=0
    wait "$started" || status=$?
    [[ $status -ne 0 && $tries -eq 1 ]] || return 1
    echo "$* ended with status $status before its window showed; once more" >&3
  done
  return 1
}
equal() { [[ $1 == "$2" ]] || { echo "  got '$1', wanted '$2'" >&2; return 1; }; }
unix() { local path=${1#[Cc]:\\}; printf '%s/drive_c/%s' "$WINEPREFIX" "${path//\\//}"; }
settle() { timeout 120 wineserver -w; }  # every process of the prefix has ended
absent() { ! wine reg query "$1" >/dev/null 2>&1; }

# The zip: exactly the two programs and the two texts in kelvane-VERSION/, the programs as built.
listed=$(python3 - "$zip" "$version" "$gui" "$cli" <<'PYTHON'
import sys, zipfile
archive, version, gui, cli = sys.argv[1:]
top = f"kelvane-{version}/"
with zipfile.ZipFile(archive) as z:
    names = sorted(z.namelist())
    wanted = sorted(top + n for n in ["LICENSE.txt", "README-windows.txt", "kelvane-cli.exe", "kelvane.exe"])
    if names != wanted:
        print(f"it holds {names}")
    elif any(z.read(top + name) != open(path, "rb").read()
             for name, path in [("kelvane.exe", gui), ("kelvane-cli.exe", cli)]):
        print("its programs differ from the ones built")
    else:
        print("as expected")
PYTHON
)
check "the zip holds the two programs as built and the two texts, in one folder ($listed)" \
  test "$listed" = "as expected"

wineboot -i >/dev/null 2>&1
settle
IFS='|' read -r localappdata appdata programdata programfiles temp \
  < <(wine cmd /c 'echo %LOCALAPPDATA%^|%APPDATA%^|%ProgramData%^|%ProgramFiles%^|%TEMP%' | tr -d '\r')

snapshot() {  # FILE: the prefix's files (with their contents' sums) and its registry
  settle  # Wine writes the registry to its files when it ends
  (cd "$WINEPREFIX/drive_c" && find . -printf '%y %p\n' -type f -exec md5sum {} + | LC_ALL=C sort)
  # Each value beside its key, without the times of change; Wine notes the display's devices and
  # driver anew in every session.
  awk 'FNR == 1 { hive = FILENAME ~ /system/ ? "HKLM" : "HKCU"; key = "" }
    /^\[/ { sub(/\] [0-9]+$/, "]"); key = hive $0; print key; next } /^#time=/ { next }
    key != "" && NF { print key "\t" $0 }' "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg" |
    grep -v -E -e '\\\\CurrentControlSet\\\\(Control\\\\(Video|Class)|Enum)\\\\' -e '"DriverDateData"='
} >"$1"
snapshot before
programs_there=no
[[ -d $(unix "$localappdata\\Programs") ]] && programs_there=yes

installed() {  # NAME MODE DIR: the files, the shortcut and the Uninstall key of an install in MODE
  local name=$1 mode=$2 dir=$3 hive=HKCU other=HKLM menu=$appdata key values
  [[ $mode == AllUsers ]] && hive=HKLM other=HKCU menu=$programdata
  check "$name: the window program is in $dir" same "$gui" "$(unix "$dir")/kelvane.exe"
  check "$name: the console program is in $dir" same "$cli" "$(unix "$dir")/kelvane-cli.exe"
  check "$name: the licence, the notes and the uninstaller are in $dir" \
    test -f "$(unix "$dir")/LICENSE.txt" -a -f "$(unix "$dir")/README-windows.txt" -a -f "$(unix "$dir")/uninstall.exe"
  local shortcut="$menu\\Microsoft\\Windows\\Start Menu\\Programs\\Kelvane.lnk"
  check "$name: the Start-menu shortcut leads to the window program" \
    grep -qaF "$dir\\kelvane.exe" "$(unix "$shortcut")"
  key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelvane'
  values=$(wine reg query "$hive\\$key" 2>/dev/null | tr -d '\r') || true
  value() { printf '%s\n' "$values" | sed -n "s/^    $1    REG_[A-Z_]*    //p"; }
  check "$name: the Uninstall key names the version" equal "$(value DisplayVersion)" "$version"
  check "$name: the Uninstall key names the folder" equal "$(value InstallLocation)" "$dir"
  check "$name: the uninstall command" equal "$(value UninstallString)" "\"$dir\\uninstall.exe\" /$mode"
  check "$name: the silent uninstall command" \
    equal "$(value QuietUninstallString)" "\"$dir\\uninstall.exe\" /$mode /S"
  check "$name: no Uninstall key in $other" absent "$other\\$key"
  quiet_uninstall=$(value QuietUninstallString)
  registered "$name" "$hive" "$dir"
}

reg_value() {  # KEY NAME: a value's data, "" for the key's default value's
  local name=${2:-(Default)} shown
  if [[ -z ${2:-} ]]; then
    shown=$(wine reg query "$1" /ve 2>/dev/null | tr -d '\r') || true
  else
    shown=$(wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r') || true
  fi
  printf '%s\n' "$shown" | sed -n "s/^    $name    REG_[A-Z_]*    //p"
}
verbs=("encrypt:Encrypt" "decrypt:Decrypt" "burn:Burn" "strong:Move to the strong format")
sendto="$appdata\\Microsoft\\Windows\\SendTo\\Kelvane.lnk"
registered() {  # NAME HIVE DIR: the age files' type, the submenu and Send to, in the install's hive
  local name=$1 classes="$2\\Software\\Classes" dir=$3 verb
  check "$name: .age is Kelvane's type" equal "$(reg_value "$classes\\.age")" Kelvane.AgeFile
  check "$name: the age type has Kelvane's icon" \
    equal "$(reg_value "$classes\\Kelvane.AgeFile\\DefaultIcon")" "$dir\\kelvane.exe,0"
  check "$name: an age file opens in the Strong Format window" \
    equal "$(reg_value "$classes\\Kelvane.AgeFile\\shell\\open\\command")" "\"$dir\\kelvane.exe\" --strong \"%1\""
  check "$name: every file has the Kelvane submenu" \
    equal "$(reg_value "$classes\\*\\shell\\Kelvane" MUIVerb)" Kelvane
  for verb in "${verbs[@]}"; do
    check "$name: the submenu's ${verb#*:}" \
      equal "$(reg_value "$classes\\*\\shell\\Kelvane\\shell\\${verb%%:*}" MUIVerb)" "${verb#*:}"
    check "$name: ${verb#*:} starts kelvane.exe --${verb%%:*}" \
      equal "$(reg_value "$classes\\*\\shell\\Kelvane\\shell\\${verb%%:*}\\command")" \
      "\"$dir\\kelvane.exe\" --${verb%%:*} \"%1\""
  done
  check "$name: Send to Kelvane leads to the window program" \
    grep -qaF "$dir\\kelvane.exe" "$(unix "$sendto")"
}
unregistered() {  # NAME: no key and no shortcut of Kelvane's left, for the user or for everyone
  local hive
  for hive in HKCU HKLM; do
    for key in .age Kelvane.AgeFile '*\shell\Kelvane'; do
      check "$1: no $hive\\Software\\Classes\\$key" absent "$hive\\Software\\Classes\\$key"
    done
  done
  check "$1: no Send to Kelvane" test ! -e "$(unix "$sendto")"
}

# What the window shows, a line a visible control (window_text.exe): CLASS|TEXT|FLAGS.
shows() {  # TITLE LINE...: the window shows every one of the lines
  local seen line
  seen=$(wine "$window_text" "$1" 2>/dev/null | tr -d '\r') || return 1
  shift
  for line in "$@"; do
    grep -qxF -- "$line" <<<"$seen" || return 1
  done
}
shows_view() {  # NAME TITLE LINE...: waits a while for the window to show them
  local name=$1
  shift
  if ! within 60 shows "$@"; then
    echo "  $1 shows:" >&2
    { wine "$window_text" "$1" 2>/dev/null || true; } | tr -d '\r' | sed 's/^/    /' >&2
    check "$name" false
    return
  fi
  check "$name" true
}
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
# The processes of this prefix named kelvane.exe.
kelvanes() {
  local pid
  for pid in $(pgrep -f 'kelvane\.exe' || true); do
    tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX" && echo "$pid"
  done
  return 0
}
one_kelvane() { [[ $(kelvanes | wc -l) -eq 1 ]]; }
run_verb() {  # VERB FILE: the submenu's command line for the file, as Explorer runs it
  local command
  command=$(reg_value "HKCU\\Software\\Classes\\*\\shell\\Kelvane\\shell\\$1\\command")
  command=${command//%1/$(windows_path "$2")}
  [[ $command =~ ^\"([^\"]+)\"\ (--[a-z]+)\ \"(.*)\"$ ]] || { echo "  command: $command" >&2; return 1; }
  wine "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}" "${BASH_REMATCH[3]}" >/dev/null 2>&1 &
  started=$!
}
ended() { ! kill -0 "$1" 2>/dev/null; }
close_kelvane() {
  wine taskkill /f /im kelvane.exe >/dev/null 2>&1 || true
  settle
}
printf 'The minutes.\n' >"$work/c.txt"
printf 'legacy bytes' >"$work/a.enc"
printf 'age-encryption.org/v1\n-> scrypt c2FsdA 18\nbm90aGluZw\n' >"$work/b.age"
wc=$(windows_path "$work/c.txt")
wa=$(windows_path "$work/a.enc")
wb=$(windows_path "$work/b.age")
verbs_open_their_views() {
  check "Verbs: Encrypt starts the window" run_verb encrypt "$work/c.txt"
  first=$started
  shows_view "Verbs: Encrypt opens the Encrypt view with the file, the output and the password" \
    Kelvane "Button|Encrypt|" "Edit|$wc|" "Edit|$wc.enc|" "Edit||focus password"
  check "Verbs: Decrypt hands its file over" run_verb decrypt "$work/a.enc"
  check "Verbs: and ends" wait_for 30 ended "$started"
  shows_view "Verbs: Decrypt opens the Decrypt view with the file, the output and the password" \
    Kelvane "Button|Decrypt|" "Edit|$wa|" "Edit|${wa%.enc}|" "Edit||focus password"
  check "Verbs: Burn hands its file over" run_verb burn "$work/c.txt"
  check "Verbs: and ends" wait_for 30 ended "$started"
  shows_view "Verbs: Burn opens the Burn view with the file and the rounds" \
    Kelvane "Button|Burn It|" "Edit|$wc|" "Edit|50|focus"
  check "Verbs: Move to the strong format hands its file over" run_verb strong "$work/a.enc"
  check "Verbs: and ends" wait_for 30 ended "$started"
  shows_view "Verbs: Move to the strong format opens the Strong Format window with the file" \
    "Strong Format" "Edit|$wa|" "Edit|$wa.age|" "Edit||focus password"
  check "Verbs: one kelvane.exe all along" one_kelvane
  check "Verbs: the first is it" kill -0 "$first"
  close_kelvane
}

# The uninstall command as Windows runs it. The uninstaller copies itself to a folder ~nsuN.tmp in
# %TEMP%, starts the copy and ends at once; the copy removes the install and ends, leaving itself
# and its folder to be deleted at the next restart. So: wait for every process of the prefix to end,
# start Wine anew (which, as Windows at a restart, deletes what was left to delete), and check that
# what is left of the uninstaller is its empty folder, which NSIS asks to delete before the copy
# in it, so that it stays; it goes by hand.
uninstall() {  # NAME
  local exe arguments copy
  [[ $quiet_uninstall =~ ^\"([^\"]+)\"\ (.*)$ ]] || { check "$1: a silent uninstall command" false; return; }
  exe=${BASH_REMATCH[1]}
  read -ra arguments <<<"${BASH_REMATCH[2]}"
  check "$1: the uninstaller starts" wine_run "$exe" "${arguments[@]}"
  check "$1: the uninstall ends within two minutes" settle
  wine_run cmd /c exit
  settle
  copy=$(find "$(unix "$temp")" -mindepth 1 -maxdepth 1 -name '~nsu*.tmp' -print -quit)
  check "$1: only the uninstaller's empty folder is left in %TEMP%" rmdir "$copy"
}

unchanged() {  # NAME: the prefix's files and registry are as before the install
  snapshot after
  check "$1: the files and the registry are as before" diff before after
}

# For the current user, without administrator rights: the default.
check "CurrentUser: the silent install ends well" wine_run "$setup" /S
check "CurrentUser: the silent install starts nothing" settle
dir="$localappdata\\Programs\\Kelvane"
installed CurrentUser CurrentUser "$dir"
check "CurrentUser: the installed console program tells its version" \
  equal "$(wine_run "$dir\\kelvane-cli.exe" --version | tr -d '\r')" "kelvane-cli $version"
if [[ -n ${DISPLAY:-} ]]; then
  # The window, closed as a user closes it: Alt+F4 typed into it; else as taskkill asks, politely.
  start_shown 30 '^Kelvane$' "$dir\\kelvane.exe" || true
  window_program=$started
  window=$shown_window
  check "CurrentUser: the installed window program shows its window" test -n "$window"
  closed_by=Alt+F4
  if [[ -n $window ]]; then
    timeout 10 xdotool windowfocus --sync "$window" key --clearmodifiers alt+F4 2>/dev/null || true
  fi
  program_ended() { ! kill -0 "$window_program" 2>/dev/null; }
  if ! wait_for 30 program_ended; then
    closed_by=taskkill
    wine taskkill /im kelvane.exe >/dev/null 2>&1 || true
    wait_for 15 program_ended || { closed_by=nothing; kill -KILL "$window_program" || true; }
  fi
  check "CurrentUser: the window program ends well when closed (by $closed_by)" wait "$window_program"
else
  echo "skipped: no display (the installed window program)"
fi
if [[ -n ${DISPLAY:-} ]]; then
  verbs_open_their_views
else
  echo "skipped: no display (the submenu's command lines)"
fi
uninstall CurrentUser
unregistered CurrentUser
unchanged CurrentUser

# For all users: Wine's user is an administrator, so Program Files, the common Start menu, HKLM.
check "AllUsers: the silent install ends well" wine_run "$setup" /S /AllUsers
installed AllUsers AllUsers "$programfiles\\Kelvane"
check "AllUsers: the installed console program tells its version" \
  equal "$(wine_run "$programfiles\\Kelvane\\kelvane-cli.exe" --version | tr -d '\r')" "kelvane-cli $version"
if [[ -n ${DISPLAY:-} ]]; then
  # As a double click does: the file started, Windows finds its program through its type.
  wine start /unix "$work/b.age" >/dev/null 2>&1 &
  shows_view "AllUsers: an age file started opens in the Strong Format window, ready to decrypt" \
    "Strong Format" "Edit|$wb|" "Edit|${wb%.age}|" "Edit||focus password"
  close_kelvane
else
  echo "skipped: no display (an age file started)"
fi
uninstall AllUsers
unregistered AllUsers
unchanged AllUsers

# A file of the user's own in the install folder stays, and the folder with it; the rest goes.
check "Again: the silent install ends well" wine_run "$setup" /S
installed Again CurrentUser "$dir"
printf 'mine\n' >"$(unix "$dir")/notes.txt"
uninstall Again
check "a file of the user's own in the install folder stays" test -f "$(unix "$dir")/notes.txt"
check "the installed files go beside it" \
  test "$(find "$(unix "$dir")" -mindepth 1 -printf '%P\n')" = notes.txt
rm -f "$(unix "$dir")/notes.txt"
rmdir "$(unix "$dir")" 2>/dev/null || true
[[ $programs_there == yes ]] || rmdir "$(unix "$localappdata\\Programs")" 2>/dev/null || true
unchanged "With a file of the user's own"

# The pages, each taken by Enter as its default button, on the display. Kelvane's picture is told
# by its colours: the icon's navy, orange and yellow, none of them in the installer tool's own.
window_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }
has_kelvane_window() { [[ -n $(window_named Kelvane) ]]; }
setup_window=""
setup_shows() { setup_window=$(window_named 'Kelvane Setup *') && [[ -n $setup_window ]]; }
look=""
colours=""
setup_look() {  # the setup window's pixels: a digest into look, the picture's colours into colours
  eval "$(xdotool getwindowgeometry --shell "$setup_window")"
  xwd -silent -root >setup.xwd
  look=$(python3 "$here/xwd_to_png.py" --region-hash setup.xwd "$X,$Y,$WIDTH,$HEIGHT")
  colours=$(python3 "$here/xwd_to_png.py" --colours setup.xwd "$X,$Y,$WIDTH,$HEIGHT" 102048 FF8C00 FFDC40)
}
picture_shown() {
  local navy orange yellow
  setup_look
  read -r navy orange yellow <<<"$colours"
  ((navy > 10000 && orange > 1000 && yellow > 1000))
}
look_changed() { setup_look && [[ $look != "$1" ]]; }
next_page() {  # presses Enter and waits for the next page
  setup_look
  local before=$look
  timeout 10 xdotool windowfocus --sync "$setup_window" key Return 2>/dev/null || true
  within 120 look_changed "$before"
}
if [[ -n ${DISPLAY:-} ]]; then
  start_shown 120 '^Kelvane Setup *$' "$setup" || true
  check "Pages: the setup window shows" within 120 setup_shows
  check "Pages: the welcome page shows Kelvane's picture" within 30 picture_shown
  check "Pages: to the licence" next_page
  check "Pages: to the install mode" next_page
  check "Pages: to the folder" next_page
  check "Pages: to the install, which finishes" next_page
  check "Pages: the finish page shows Kelvane's picture" within 120 picture_shown
  timeout 10 xdotool windowfocus --sync "$setup_window" key Return 2>/dev/null || true
  check "Pages: the finish page's Run Kelvane, ticked, starts the program" \
    within 120 has_kelvane_window
  window=$(window_named Kelvane)
  if [[ -n $window ]]; then
    timeout 10 xdotool windowfocus --sync "$window" key --clearmodifiers alt+F4 2>/dev/null || true
  fi
  check "Pages: the program and the setup end" settle
  installed Pages CurrentUser "$dir"
  uninstall Pages
  unchanged Pages
else
  echo "skipped: no display (the installer's pages)"
fi

report
