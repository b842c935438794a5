#!/usr/bin/env bash
# The Standalone app shows velmora's page, and the page is live: a click on the "1/16" rate
# option lights it only once the choice has gone to the plug-in and its parameter has come
# back to the page. Killed, the app takes its web view process with it. Runs on a virtual
# display, with no sound hardware; screenshots are kept.
# usage: page_round_trip.sh PATH_TO_APP
set -euo pipefail
app=$1
artefacts=${VELMORA_ARTEFACT_DIR:-$PWD}
mkdir -p "$artefacts"
export HOME
HOME=$(mktemp -d "${TMPDIR:-/tmp}/velmora-standalone-home.XXXXXX")
trap 'rm -rf "$HOME"' EXIT

xvfb-run -a -s "-screen 0 1700x900x24 -nolisten tcp" bash -c '
    set -euo pipefail
    app=$1 artefacts=$2
    "$app" > "$artefacts/standalone.log" 2>&1 &
    pid=$!
    trap "kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true" EXIT

    # The page is a window of its own inside the app, at the editor'"'"'s size of 960 x 464.
    page=""
    for _ in $(seq 60); do
        for w in $(xdotool search --onlyvisible --name "^velmora$" 2>/dev/null); do
            xdotool getwindowgeometry "$w" | grep -q "Geometry: 960x464" && page=$w
        done
        [[ -n "$page" ]] && break
        sleep 0.5
    done
    [[ -n "$page" ]] || { echo "no 960 x 464 page window appeared"; cat "$artefacts/standalone.log"; exit 1; }
    # At 960 x 464 the page is scaled by (464 - 40) / 580; its first rate option, 1/16, then
    # covers about 29 x 22 pixels from (331, 51) of the page window. The window moves when
    # the app shows its notice bar, so it is looked up again every time.
    locate() {
        eval "$(xdotool getwindowgeometry --shell "$page")"
        ox=$((X + 331)) oy=$((Y + 51))
    }
    lit_share() {
        locate
        import -window root "$1"
        convert "$1" -crop 29x22+$ox+$oy +repage -depth 8 txt:- |
            awk -F"[(),]" "NR > 1 { n++; if (\$3 > 220 && \$4 < 200 && \$5 < 190) a++ } END { printf \"%d\", 100 * a / n }"
    }

    sleep 3
    before=$(lit_share "$artefacts/standalone-960x464.png")
    ((before < 50)) || { echo "1/16 is lit before any click (${before}% accent)"; exit 1; }
    lit=""
    for _ in $(seq 20); do
        locate
        xdotool mousemove $((ox + 14)) $((oy + 11)) click 1
        sleep 1
        after=$(lit_share "$artefacts/standalone-960x464-clicked-1-16.png")
        ((after >= 50)) && { lit=yes; break; }
    done
    [[ -n "$lit" ]] || { echo "1/16 never lit after clicks (${after}% accent)"; exit 1; }
    echo "the page lit 1/16 after the round trip (${after}% accent)"

    # When the app dies without closing its window (killed, crashed), the web view process it
    # started must not live on without it.
    children=$(pgrep -P "$pid" -f -- "--juce-gtkwebkitfork-child" || true)
    [[ -n "$children" ]] || { echo "found no web view process of the app"; exit 1; }
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null || true
    for _ in $(seq 50); do
        left=""
        for c in $children; do kill -0 "$c" 2>/dev/null && left+=" $c"; done
        [[ -z "$left" ]] && { echo "the web view process ended with the app"; exit 0; }
        sleep 0.2
    done
    kill -KILL $left 2>/dev/null || true
    echo "the web view process outlived the killed app by 10 s:$left"
    exit 1
' _ "$app" "$artefacts"
