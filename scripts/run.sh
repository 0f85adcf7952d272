#!/usr/bin/env bash
# Installs, builds, starts the simulated instrument and the desktop program attached to it.
# Without a display the program runs on a virtual one (xvfb-run).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$here/build"
"$here/scripts/setup.sh" "$build"
bin="$build/bin"

if [ ! -x "$bin/kmzaradadizu" ] || [ ! -x "$bin/kmsim" ]; then
  # Until the desktop program is built: show what the sample test file holds.
  exec "$bin/vud" info "$(ls "$here"/data/samples/*.vud | head -n 1)"
fi

# The program folder is the executable's folder: settings, logs and test records go there.
mkdir -p "$bin/Test Record"
cp -n "$here"/data/samples/*.vud "$bin/Test Record/" 2>/dev/null || true
# RS232 reaches the simulator through its pseudo-terminal link; USB (the default) through
# libKM4710.so beside the program.
[ -e "$bin/Vud.ini" ] || printf '[Common]\r\nComm=%s\r\n' "$bin/kmsim-tty" > "$bin/Vud.ini"

"$bin/kmsim" --link "$bin/kmsim-tty" > "$build/kmsim.out" 2>&1 &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "$bin/kmsim-tty" ] && break; sleep 0.1; done

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "$bin/kmzaradadizu" "$@"
else
  xvfb-run -a -s "-screen 0 1600x1000x24" "$bin/kmzaradadizu" "$@"
fi
