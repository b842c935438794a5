#!/usr/bin/env bash
# Starts the Standalone app on a virtual display, with no sound hardware, and checks that
# it is still running a few seconds later. usage: smoke.sh PATH_TO_APP
set -euo pipefail
app=$1
log=$(mktemp)
trap 'rm -f "$log"' EXIT
export HOME=${TMPDIR:-/tmp}/velmora-standalone-home
mkdir -p "$HOME"
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    "$1" > "$2" 2>&1 &
    pid=$!
    sleep 5
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"; echo "the Standalone app exited early (status $?)"; exit 1
    fi
    kill "$pid"; wait "$pid" 2>/dev/null || true
    echo "the Standalone app stayed up for 5 s"
' _ "$app" "$log" || { cat "$log"; exit 1; }
