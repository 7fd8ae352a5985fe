#!/usr/bin/env bash
# Configures and builds into build/ (or $QUARNEL_BUILD_DIR). Extra arguments go to cmake.
# QUARNEL_TARGETS="a b" builds only those targets (and what they need).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUARNEL_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${QUARNEL_BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
targets=()
for t in ${QUARNEL_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}"
