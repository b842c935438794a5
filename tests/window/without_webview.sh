#!/usr/bin/env bash
# Runs a windowed test program as on a machine where the WebKitGTK library cannot be loaded:
# inside a private mount namespace the library file reads as empty. Exits 77 (skipped) where
# this sandbox cannot make a mount namespace. usage: without_webview.sh PROGRAM [ARGUMENTS...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
hide=""
for name in libwebkit2gtk-4.1.so libwebkit2gtk-4.0.so; do
    for dir in /usr/lib/x86_64-linux-gnu /usr/lib/aarch64-linux-gnu /usr/lib64 /usr/lib; do
        [[ -e "$dir/$name" ]] && hide+=" $(readlink -f "$dir/$name")"
    done
done
[[ -n "$hide" ]] || { echo "without_webview.sh: no WebKitGTK library to hide" >&2; exit 1; }
unshare -m true 2>/dev/null || { echo "without_webview.sh: cannot make a mount namespace here; skipped" >&2; exit 77; }
export VELMORA_HIDE="$hide"
exec unshare -m bash -c 'for library in $VELMORA_HIDE; do mount --bind /dev/null "$library"; done; exec bash "$0" "$@"' \
    "$here/on_display.sh" "$@"
