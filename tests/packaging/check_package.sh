#!/usr/bin/env bash
# Builds the Debian package from a build folder, unpacks it into a throwaway
# root and runs what it installed.
#   check_package.sh <build folder> <version>
set -euo pipefail
build="$1"; version="$2"
work="$(mktemp -d "${TMPDIR:-/tmp}/quarnel-package.XXXXXX")"
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb="$work/out/quarnel-orlix_${version}_amd64.deb"
[ -f "$deb" ] || { echo "FAIL: no $(basename "$deb")"; ls "$work/out"; exit 1; }
echo "built $(basename "$deb")"

# Library dependencies come from dpkg-shlibdeps; the platform plugins are named by hand.
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for dep in libqt6widgets6 libqt6core6 qt6-qpa-plugins; do
  [[ "$depends" == *"$dep"* ]] || { echo "FAIL: Depends lacks $dep"; exit 1; }
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
for f in usr/bin/quarnel-orlix \
         usr/share/applications/quarnel-orlix.desktop \
         usr/share/metainfo/example.quarnel.orlix.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/quarnel-orlix.svg \
         usr/share/icons/hicolor/48x48/apps/quarnel-orlix.png \
         usr/share/icons/hicolor/256x256/apps/quarnel-orlix.png \
         usr/share/doc/quarnel-orlix/copyright; do
  [ -e "$root/$f" ] || { echo "FAIL: the package lacks /$f"; exit 1; }
done
# The simulator is a development tool, not part of the package.
[ ! -e "$root/usr/bin/quarneld-sim" ] || { echo "FAIL: the package holds quarneld-sim"; exit 1; }

out="$("$root/usr/bin/quarnel-orlix" --version)"
echo "--version: $out"
[ "$out" = "Quarnel Orlix $version" ] || { echo "FAIL: --version printed '$out'"; exit 1; }
help="$("$root/usr/bin/quarnel-orlix" --help)"
for option in --connect --disconnect --version; do
  grep -q -- "$option" <<< "$help" || { echo "FAIL: --help lacks $option"; echo "$help"; exit 1; }
done
echo "--help lists --connect, --disconnect and --version"

desktop-file-validate "$root/usr/share/applications/quarnel-orlix.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/example.quarnel.orlix.metainfo.xml"

# Lintian errors fail; warnings are printed.
if lintian --version > /dev/null 2>&1; then
  lintian --tag-display-limit 0 "$deb" > "$work/lintian.log" 2>&1 || true
  cat "$work/lintian.log"
  if grep -q '^E: ' "$work/lintian.log"; then echo "FAIL: lintian errors"; exit 1; fi
else
  echo "FAIL: lintian is not installed (scripts/setup.sh installs it)"
  exit 1
fi
echo "package passed"
