#!/bin/sh
# Creates a test's private home (runtime folder 0700) and runs the test in it.
home="$1"; shift
mkdir -p "$home/config" "$home/data" "$home/cache" "$home/run" "$home/tmp" "${QUARNEL_TEST_OUTPUT:-$home}"
chmod 700 "$home/run"
exec "$@"
