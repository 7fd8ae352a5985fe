#!/bin/sh
# Runs a test with a private home under the build folder and a private runtime
# folder (0700) made under the system's temporary folder and removed afterwards.
# Sockets live in the runtime folder: a Unix socket path holds at most 107 bytes,
# so it must never depend on where the checkout is.
home="$1"; shift
mkdir -p "$home/config" "$home/data" "$home/cache" "${QUARNEL_TEST_OUTPUT:-$home}" || exit 1
base="${TMPDIR:-/tmp}"
# A long temporary folder would bring the same problem back.
[ "${#base}" -le 40 ] && [ -d "$base" ] || base=/tmp
run="$(mktemp -d "$base/quarnel-test.XXXXXX")" || exit 1
chmod 700 "$run"
mkdir "$run/tmp"
export XDG_RUNTIME_DIR="$run" TMPDIR="$run/tmp"

"$@" &
child=$!
# ctest stops a test that runs too long with SIGTERM: pass it on, then clean up.
trap 'kill -TERM "$child" 2>/dev/null' TERM INT HUP
status=0
wait "$child" || status=$?
# wait returns early (status > 128) when a trapped signal arrives; wait for the end.
while kill -0 "$child" 2>/dev/null; do wait "$child" || status=$?; done
rm -rf "$run"
exit "$status"
