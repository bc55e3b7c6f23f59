#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian package from a build, checks it with lintian, installs it with apt and runs
# the installed programs as a user would: the companion's version, zones and a report, and
# the desktop program from /usr/bin printing a recommendation as a user who may not write
# there. Removes the package again afterwards unless VZ_KEEP_PACKAGE=1.
#   scripts/package.sh [BUILD_DIR]   (default build; built already, needs root)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=$(realpath "${1:-build}")
PACKAGE=vazazadizuzevevadurez
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

echo "== package"
rm -f "$BUILD_DIR/${PACKAGE}"_*.deb
(cd "$BUILD_DIR" && cpack -G DEB >/dev/null)
DEB=$(ls "$BUILD_DIR/${PACKAGE}"_*.deb)
dpkg-deb --field "$DEB" Package Version Depends Recommends Installed-Size

echo "== lintian"
# Every tag is shown; errors and warnings fail. What remains is overridden in
# packaging/lintian-overrides, each with its reason.
status=0
report=$(lintian --fail-on error,warning --display-info --pedantic --show-overrides "$DEB" 2>&1) ||
  status=$?
echo "$report" | grep -v '^running with root privileges' || echo "(no tags)"
[ "$status" = 0 ] || { echo "lintian found errors or warnings"; exit 1; }

echo "== install"
export DEBIAN_FRONTEND=noninteractive
WORK=$(mktemp -d)
chmod 755 "$WORK"
cleanup() {
  rm -rf "$WORK"
  if [ "${VZ_KEEP_PACKAGE:-0}" != 1 ]; then
    $SUDO apt-get purge -y -qq -o DPkg::Lock::Timeout=600 "$PACKAGE" >/dev/null || true
  fi
}
trap cleanup EXIT
$SUDO apt-get install -y -qq -o DPkg::Lock::Timeout=600 "$DEB" >/dev/null

fail() { echo "installed package: $*"; exit 1; }

echo "== installed programs"
# One version everywhere: package, metainfo release, both programs.
VERSION=$(dpkg-query -W -f='${Version}' "$PACKAGE")
RELEASE=$(grep -oE '<release version="[^"]+"' /usr/share/metainfo/*"$PACKAGE".metainfo.xml |
          cut -d'"' -f2)
[ "$(/usr/bin/pulszonen --version)" = "pulszonen $VERSION" ] || fail "pulszonen --version"
[ "$(/usr/bin/$PACKAGE --version)" = "$PACKAGE $VERSION" ] || fail "$PACKAGE --version"
[ "$RELEASE" = "$VERSION" ] || fail "metainfo release $RELEASE, package $VERSION"
echo "version $VERSION in package, metainfo and both programs"

# The installed companion computes what the built one computes.
ZONES=$(/usr/bin/pulszonen --hfmax 185 --level 4 --gender w)
echo "$ZONES"
[ "$ZONES" = "$("$BUILD_DIR/cli/pulszonen" --hfmax 185 --level 4 --gender w)" ] ||
  fail "zones differ from the build's"
[ "$(echo "$ZONES" | grep -c 's/min$')" = 3 ] || fail "not three zones"

(cd "$WORK" && env -u QT_QPA_PLATFORM /usr/bin/pulszonen --report empfehlung.pdf \
   --name "Muster, Max" --hfmax 185) || fail "report"
pdftotext "$WORK/empfehlung.pdf" - | grep -q "Muster, Max" || fail "the report lacks the name"
echo "report: $(pdfinfo "$WORK/empfehlung.pdf" | grep -E '^Pages:' | tr -s ' ')"

man -w pulszonen >/dev/null && man -w "$PACKAGE" >/dev/null || fail "manual pages"
[ -r /usr/share/bash-completion/completions/pulszonen ] || fail "bash completion"
desktop-file-validate "/usr/share/applications/$PACKAGE.desktop" || fail "desktop entry"

echo "== desktop program from /usr/bin"
# As a user who cannot write into /usr/bin (root could), so the chart picture for the
# report goes to the user's cache folder.
HOME_DIR=$WORK/home
mkdir -p "$HOME_DIR" "$WORK/runtime"
chmod 700 "$WORK/runtime"
cp forms/tests/smoke.sh forms/tests/virtual-display.sh "$WORK/"
chown -R nobody:nogroup "$HOME_DIR" "$WORK/runtime"
runuser -u nobody -- env -u XDG_CACHE_HOME XDG_RUNTIME_DIR="$WORK/runtime" HOME="$HOME_DIR" \
  bash "$WORK/smoke.sh" "/usr/bin/$PACKAGE" "$HOME_DIR/.cache/Vazazadizuzevevadurez/Chart.bmp" ||
  fail "smoke run"
[ ! -e /usr/bin/Chart.bmp ] || fail "a chart picture was written into /usr/bin"
echo "package checks passed"
