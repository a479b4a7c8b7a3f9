#!/usr/bin/env bash
# Makes the Debian package with scripts/package and checks it as a distribution would: lintian, the
# AppStream metainfo, the control fields and the files it holds.
# Usage: package_test.sh SOURCE_DIR BUILD_DIR VERSION
set -euo pipefail
source=$1 build=$2 version=$3

fail() { echo "FAIL: $*" >&2; exit 1; }
for tool_and_package in lintian:lintian appstreamcli:appstream dpkg-shlibdeps:dpkg-dev file:file; do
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
  usr/share/doc/kelvane/copyright usr/share/doc/kelvane/changelog.gz; do
  grep -qx "\./$path" <<<"$listing" || fail "the package lacks /$path"
done

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$deb" "$tree"
appstreamcli validate --pedantic --no-net "$tree/usr/share/metainfo/org.example.Kelvane.metainfo.xml" ||
  fail "the metainfo does not validate"
[[ $("$tree/usr/bin/kelvane-cli" --version) == "kelvane-cli $version" ]] ||
  fail "the packaged kelvane-cli does not run"
echo "package checked: $deb"
