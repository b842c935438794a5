#!/usr/bin/env bash
# Makes the README's picture of velmora's window, docs/images/window.png: the real plug-in
# window (the editor and its WebKitGTK page, as a host shows it) on a virtual display, with a
# beat playing through the plug-in and one shape saved, at the window's opening size of
# 960 x 464. The window tests take the same picture, and one at 1600 x 780, on every run.
#
#   scripts/screenshot.sh
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

bash "$root/scripts/setup.sh" --tests
mkdir -p "$build_dir"
configure -DVELMORA_BUILD_TESTS=ON
build --target velmora_editor_window_tests

shots=$(mktemp -d "${TMPDIR:-/tmp}/velmora-screenshot.XXXXXX")
trap 'rm -rf "$shots"' EXIT
VELMORA_ARTEFACT_DIR="$shots" bash "$root/tests/window/on_display.sh" \
    "$build_dir/tests/window/velmora_editor_window_tests" --gtest_filter='EditorWindow.ScreenshotsAtTheDefaultAndLargestSizes' \
    >"$shots/run.log" 2>&1 || { tail -n 30 "$shots/run.log" >&2; echo "velmora screenshot: the window test failed" >&2; exit 1; }

picture="$shots/editor-960x464.png"
[[ -f "$picture" ]] || { echo "velmora screenshot: the window test made no picture" >&2; exit 1; }
mkdir -p "$root/docs/images"
cp "$picture" "$root/docs/images/window.png"
echo "velmora screenshot: docs/images/window.png"
