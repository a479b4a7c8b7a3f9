#!/usr/bin/env bash
# Makes the Debian package with scripts/package and checks it as a distribution would: lintian, the
# AppStream metainfo, the control fields and the files it holds; and what a desktop makes of it: an
# age file's type, and Kelvane as the program that opens it. That is asked of a scratch data folder
# (XDG_DATA_HOME) filled from the package, or, with KELVANE_INSTALL_DEB=1 as root on a throwaway
# machine, of the system itself with the package installed, its triggers updating the databases.
# Usage: package_test.sh SOURCE_DIR BUILD_DIR VERSION
set -euo pipefail
source=$1 build=$2 version=$3

fail() { echo "FAIL: $*" >&2; exit 1; }
for tool_and_package in lintian:lintian appstreamcli:appstream dpkg-shlibdeps:dpkg-dev file:file \
  desktop-file-validate:desktop-file-utils update-mime-database:shared-mime-info \
  xdg-mime:xdg-utils mimetype:libfile-mimeinfo-perl; do
  tool=${tool_and_package%%:*}
  command -v "$tool" >/dev/null ||
    fail "$tool is missing: install the Debian package ${tool_and_package#*:}"
done

start=$SECONDS
deb=$(bash "$source/scripts/package" "$build" | tee /dev/stderr | tail -n 1)
echo "made $deb in $((SECONDS - start)) s"
[[ $deb == */kelvane_${version}_$(dpkg --print-architecture).deb ]] || fail "package named $deb"

# Errors and warnings fail; the informational tags left are listed in the output.
start=$SECONDS
report=$(lintian --fail-on error,warning --display-info --tag-display-limit 0 "$deb" 2>&1) &&
  status=0 || status=$?
grep -v '^running with root privileges' <<<"$report" || true
[[ $status -eq 0 ]] || fail "lintian complains about $deb"
echo "lintian: $((SECONDS - start)) s"

field() { dpkg-deb -f "$deb" "$1"; }
for pair in "Package:kelvane" "Version:$version" "Section:utils" "Priority:optional" \
  "Maintainer:Robin Example <robin@example.org>" "Homepage:https://example.org/"; do
  [[ $(field "${pair%%:*}") == "${pair#*:}" ]] || fail "${pair%%:*} is '$(field "${pair%%:*}")'"
done
# Computed from the programs: the C library for both, Qt's widgets for the window.
depends=$(field Depends)
for library in libc6 libqt6widgets6; do
  [[ $depends =~ (^|, )$library\ \( ]] || fail "Depends lacks $library: $depends"
done
[[ $(field Description | wc -l) -gt 3 ]] || fail "no long description"

listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in usr/bin/kelvane usr/bin/kelvane-cli \
  usr/share/applications/org.example.Kelvane.desktop \
  usr/share/metainfo/org.example.Kelvane.metainfo.xml \
  usr/share/icons/hicolor/32x32/apps/org.example.Kelvane.png \
  usr/share/icons/hicolor/scalable/apps/org.example.Kelvane.svg \
  usr/share/man/man1/kelvane.1.gz usr/share/man/man1/kelvane-cli.1.gz \
  usr/share/bash-completion/completions/kelvane-cli \
  usr/share/doc/kelvane/copyright usr/share/doc/kelvane/changelog.gz \
  usr/share/mime/packages/org.example.Kelvane.xml \
  usr/share/icons/hicolor/scalable/mimetypes/application-x-age-encrypted.svg \
  usr/share/kio/servicemenus/org.example.Kelvane.desktop \
  usr/share/nemo/actions/kelvane-encrypt.nemo_action usr/share/nemo/actions/kelvane-decrypt.nemo_action \
  usr/share/nemo/actions/kelvane-burn.nemo_action usr/share/nemo/actions/kelvane-strong.nemo_action; do
  grep -qx "\./$path" <<<"$listing" || fail "the package lacks /$path"
done

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$deb" "$tree"
entry=$tree/usr/share/applications/org.example.Kelvane.desktop
complaints=$(desktop-file-validate "$entry" 2>&1 | grep -v ': hint: ' || true)
[[ -z $complaints ]] || fail "desktop entry: $complaints"
grep -qx 'Exec=kelvane %F' "$entry" || fail "the desktop entry does not take the files"
grep -qx 'MimeType=application/x-age-encrypted;' "$entry" || fail "the desktop entry lists no age type"

# The file managers' menus: each of the four choices starts the window with its option and the
# files chosen.
menu=$tree/usr/share/kio/servicemenus/org.example.Kelvane.desktop
for verb_and_name in "encrypt:Encrypt with Kelvane" "decrypt:Decrypt with Kelvane" \
  "burn:Burn with Kelvane" "strong:Move to the strong format"; do
  verb=${verb_and_name%%:*} name=${verb_and_name#*:}
  grep -A3 -x "\[Desktop Action $verb\]" "$menu" | grep -qx "Name=$name" ||
    fail "Dolphin's menu lacks \"$name\""
  grep -A3 -x "\[Desktop Action $verb\]" "$menu" | grep -qx "Exec=kelvane --$verb %F" ||
    fail "Dolphin's \"$name\" starts something else"
  action=$tree/usr/share/nemo/actions/kelvane-$verb.nemo_action
  grep -qx "Name=$name" "$action" && grep -qx "Exec=kelvane --$verb %F" "$action" ||
    fail "Nemo's \"$name\" is not as it should be"
done
grep -qx 'Actions=encrypt;decrypt;burn;strong;' "$menu" || fail "Dolphin's menu lists other actions"

# An age file, binary or armored, by its name or by its first bytes, and its default program.
files=$(mktemp -d)
trap 'rm -rf "$tree" "$files"' EXIT
printf 'age-encryption.org/v1\n-> scrypt c2FsdA 18\n' >"$files/b.age"
cp "$files/b.age" "$files/binary"
printf -- '-----BEGIN AGE ENCRYPTED FILE-----\nYWdlLWVuY3J5cHRpb24ub3JnL3YxCg==\n' >"$files/armored"
printf 'plain\n' >"$files/plain.txt"
desktop=(env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID)
if [[ ${KELVANE_INSTALL_DEB:-0} == 1 && $(id -u) -eq 0 ]]; then
  dpkg -i "$deb" >/dev/null
  trap 'dpkg -r kelvane >/dev/null; rm -rf "$tree" "$files"' EXIT
  [[ -f /usr/share/mime/application/x-age-encrypted.xml ]] ||
    fail "the package's triggers did not update the MIME database"
  grep -q '^application/x-age-encrypted=.*org.example.Kelvane.desktop' \
    /usr/share/applications/mimeinfo.cache ||
    fail "the package's triggers did not update the desktop database"
  asked="the system, with the package installed"
else
  data=$files/data
  mkdir -p "$data/mime/packages" "$data/applications"
  cp "$tree/usr/share/mime/packages/org.example.Kelvane.xml" "$data/mime/packages/"
  XDG_DATA_HOME=$data update-mime-database "$data/mime"
  cp "$entry" "$data/applications/"
  update-desktop-database "$data/applications"
  desktop+=(XDG_DATA_HOME="$data")
  asked="a scratch data folder filled from the package"
fi
for file in b.age binary armored; do
  type=$("${desktop[@]}" xdg-mime query filetype "$files/$file")
  [[ $type == application/x-age-encrypted ]] || fail "$file is of type '$type'"
done
type=$("${desktop[@]}" xdg-mime query filetype "$files/plain.txt")
[[ $type == text/plain ]] || fail "plain.txt is of type '$type'"
program=$("${desktop[@]}" xdg-mime query default application/x-age-encrypted)
[[ $program == org.example.Kelvane.desktop ]] || fail "age files open with '$program'"
echo "age files' type and program: as they should be, asked of $asked"
appstreamcli validate --pedantic --no-net "$tree/usr/share/metainfo/org.example.Kelvane.metainfo.xml" ||
  fail "the metainfo does not validate"
[[ $("$tree/usr/bin/kelvane-cli" --version) == "kelvane-cli $version" ]] ||
  fail "the packaged kelvane-cli does not run"
echo "package checked: $deb"
