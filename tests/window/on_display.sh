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
exec xvfb-run -a -s "-screen 0 1700x900x24 -nolisten tcp" "$@"
