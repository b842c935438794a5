#!/usr/bin/env bash
# Runs a windowed test program on a virtual display large enough for velmora's largest
# window. usage: on_display.sh PROGRAM [ARGUMENTS...]
set -euo pipefail
command -v xvfb-run >/dev/null || { echo "on_display.sh: xvfb-run is missing (Debian package xvfb)" >&2; exit 1; }
mkdir -p "${VELMORA_ARTEFACT_DIR:-.}"
# A home of its own: the user's shape library of a test run is never the machine's.
export HOME
HOME=$(mktemp -d "${TMPDIR:-/tmp}/velmora-window-home.XXXXXX")
trap 'rm -rf "$HOME"' EXIT
# In the address-sanitizer build, leaks go unchecked in windowed programs: GTK and WebKit keep
# allocations for the life of the process, some in libraries unloaded before the check runs,
# which LeakSanitizer cannot tell from leaks. The headless runs of the same code check them.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
exec xvfb-run -a -s "-screen 0 1700x900x24 -nolisten tcp" "$@"
