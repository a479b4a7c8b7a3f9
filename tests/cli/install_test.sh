#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what a desktop and a shell find there.
# Usage: install_test.sh CMAKE BUILD_DIR SOURCE_DIR VERSION WITH_WINDOW(0|1)
set -euo pipefail
cmake=$1 build=$2 source=$3 version=$4 with_window=$5

fail() { echo "FAIL: $*" >&2; exit 1; }
for tool_and_package in desktop-file-validate:desktop-file-utils groff:groff-base; do
  tool=${tool_and_package%%:*}
  command -v "$tool" >/dev/null ||
    fail "$tool is missing: install the Debian package ${tool_and_package#*:}"
done

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null

programs=(kelvane-cli)
[[ $with_window == 1 ]] && programs+=(kelvane)
for program in "${programs[@]}"; do
  [[ -x $prefix/bin/$program ]] || fail "bin/$program is not installed"
done
[[ $("$prefix/bin/kelvane-cli" --version) == "kelvane-cli $version" ]] ||
  fail "the installed kelvane-cli does not run"

entry=$prefix/share/applications/org.example.Kelvane.desktop
[[ -f $entry ]] || fail "no desktop entry"
# Hints are advice on categories, not faults; errors and warnings are.
complaints=$(desktop-file-validate "$entry" 2>&1 | grep -v ': hint: ' || true)
[[ -z $complaints ]] || fail "desktop entry: $complaints"
grep -qx 'Exec=kelvane %F' "$entry" || fail "the desktop entry does not start kelvane with the files"
grep -qx 'Icon=org.example.Kelvane' "$entry" || fail "the desktop entry names another icon"

icons=$prefix/share/icons/hicolor
cmp "$icons/32x32/apps/org.example.Kelvane.png" "$source/src/ui/resources/kelvane-32.png" ||
  fail "32x32 icon"
cmp "$icons/scalable/apps/org.example.Kelvane.svg" "$source/src/ui/resources/kelvane.svg" ||
  fail "scalable icon"

pages=(kelvane-cli)
[[ $with_window == 1 ]] && pages+=(kelvane)
for name in "${pages[@]}"; do
  page=$prefix/share/man/man1/$name.1
  [[ -f $page ]] || fail "no manual page for $name"
  grep -q "Kelvane $version" "$page" || fail "the manual page of $name lacks the version"
  warnings=$(LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 "$page" 2>&1)
  [[ -z $warnings ]] || fail "manual page of $name: $warnings"
done

metainfo=$prefix/share/metainfo/org.example.Kelvane.metainfo.xml
[[ -f $metainfo ]] || fail "no metainfo"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo lacks release $version"
grep -q '<launchable type="desktop-id">org.example.Kelvane.desktop</launchable>' "$metainfo" ||
  fail "the metainfo launches another desktop entry"

# Named after the command, where bash-completion looks for it on first use.
cmp "$prefix/share/bash-completion/completions/kelvane-cli" \
  "$source/data/kelvane-cli.bash-completion" || fail "bash completion"

echo "install tree complete: ${programs[*]}, desktop entry, icons, manual pages, metainfo," \
  "bash completion"
