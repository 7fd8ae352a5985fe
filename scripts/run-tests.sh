#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
# Warnings are errors here: a new warning in our own code fails the tests.
"$root/scripts/build.sh" -DQUARNEL_WERROR=ON "$@"
build="${QUARNEL_BUILD_DIR:-$root/build}"
# Most tests wait on the simulator or a window: five at a time per core.
ctest --test-dir "$build" --output-on-failure --parallel "$(($(nproc) * 5))" --timeout 600
