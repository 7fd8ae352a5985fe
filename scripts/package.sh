#!/usr/bin/env bash
# Builds the Debian package quarnel-orlix_<version>_amd64.deb (the client, its
# desktop entry, icons and AppStream metadata) into build-package/ (or
# $QUARNEL_PACKAGE_DIR) and checks it with lintian. Extra arguments go to cmake.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUARNEL_PACKAGE_DIR:-$root/build-package}"
"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${QUARNEL_BUILD_TYPE:-RelWithDebInfo}" \
  -DCMAKE_INSTALL_PREFIX=/usr -DQUARNEL_BUILD_TESTS=OFF -DQUARNEL_BUILD_BENCH=OFF "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
cpack --config "$build/CPackConfig.cmake" -B "$build" > "$build/cpack.log" 2>&1 || { cat "$build/cpack.log" >&2; exit 1; }
version="$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")"
deb="$build/quarnel-orlix_${version}_$(dpkg --print-architecture).deb"
echo "Checking $deb with lintian"
lintian --tag-display-limit 0 "$deb" | tee "$build/lintian.log" || true
if grep -q '^E: ' "$build/lintian.log"; then echo "lintian found errors." >&2; exit 1; fi
echo "$deb"
