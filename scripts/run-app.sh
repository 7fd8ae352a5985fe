#!/usr/bin/env bash
# Installs what is missing, builds the application and the simulator (nothing
# else), starts the simulator (unless a service already listens) and then the
# application.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
QUARNEL_TARGETS="quarnel-orlix quarneld-sim" "$root/scripts/build.sh"
build="${QUARNEL_BUILD_DIR:-$root/build}"

app="$build/src/app/quarnel-orlix"
sim="$build/sim/quarneld-sim"
if [ ! -x "$sim" ]; then echo "quarneld-sim is not built yet (the simulator is still to come)."; fi
if [ ! -x "$app" ]; then echo "The application window is not built yet; nothing to start."; exit 0; fi

sim_pid=""
if [ -x "$sim" ]; then
  # The simulator refuses to start (exit 1) when a live service already listens.
  sim_log="$(mktemp)"
  sim_err="$(mktemp)"
  "$sim" --quiet > "$sim_log" 2> "$sim_err" < /dev/null &
  sim_pid=$!
  trap '[ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null; rm -f "$sim_log" "$sim_err"' EXIT
  for _ in $(seq 1 100); do
    if grep -q '^READY' "$sim_log"; then echo "quarneld-sim is running."; break; fi
    if ! kill -0 "$sim_pid" 2>/dev/null; then
      sim_pid=""
      if grep -q 'already listens' "$sim_err"; then
        echo "A service already listens; using it."
      else
        # Any other refusal (a socket path that is too long, say): the app
        # would only retry in vain, so say why and stop.
        echo "quarneld-sim could not start:" >&2
        cat "$sim_err" >&2
        exit 1
      fi
      break
    fi
    sleep 0.1
  done
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found; running under Xvfb."
  xvfb-run -a -s "-screen 0 1400x900x24" "$app"
else
  "$app"
fi
