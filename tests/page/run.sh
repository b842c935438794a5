#!/usr/bin/env bash
# Browser tests of the editor page: Debian's Chromium, driven by playwright-core under Node's
# own test runner, against a local server standing in for the plug-in's resource provider.
# Works from any directory; exits non-zero on any failure.
#
#   VELMORA_JUCE_JS_DIR   the framework's javascript folder served under /js/juce/
#                         (default: deps/juce/modules/juce_gui_extra/native/javascript)
#   VELMORA_ARTEFACT_DIR  where the screenshots go (default: build/test-artefacts/page)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
chromium=/usr/bin/chromium

fail() { printf 'velmora page tests: error: %s\n' "$*" >&2; exit 1; }

[[ -x "$chromium" ]] || fail "$chromium is missing; install Debian's 'chromium' package (scripts/setup.sh --tests does)"
command -v node >/dev/null || fail "node is missing; install Debian's 'nodejs' package (scripts/setup.sh --tests does)"
command -v npm >/dev/null || fail "npm is missing; install Debian's 'npm' package (scripts/setup.sh --tests does)"

juce_js="${VELMORA_JUCE_JS_DIR:-$root/deps/juce/modules/juce_gui_extra/native/javascript}"
[[ -f "$juce_js/index.js" && -f "$juce_js/check_native_interop.js" ]] \
    || fail "no JUCE front-end library in $juce_js (run scripts/setup.sh, or set VELMORA_JUCE_JS_DIR)"
export VELMORA_JUCE_JS_DIR="$(cd "$juce_js" && pwd)"

artefacts="${VELMORA_ARTEFACT_DIR:-$root/build/test-artefacts/page}"
mkdir -p "$artefacts"
export VELMORA_ARTEFACT_DIR="$(cd "$artefacts" && pwd)"

# npm rewrites node_modules/.package-lock.json on every install, so a lock file newer than it
# means the dependencies changed since.
if [[ ! -f "$here/node_modules/.package-lock.json" || "$here/package-lock.json" -nt "$here/node_modules/.package-lock.json" ]]; then
    (cd "$here" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null) \
        || fail "npm ci failed in $here"
fi

# One browser at a time: the files run one after another where Node can be told so.
serial=()
node --test-concurrency=1 -e '' 2>/dev/null && serial=(--test-concurrency=1)

status=0
(cd "$here" && node --test "${serial[@]}" --test-reporter=spec ./*.test.mjs) || status=$?
printf 'velmora page tests: screenshots in %s\n' "$VELMORA_ARTEFACT_DIR"
exit "$status"
