#!/usr/bin/env bash
# What velmora's window costs the machine while it is open, as a desktop without a GPU renders
# it: each case on a private Xvfb (software rendering; openbox as window manager for the cases
# that minimise the window, none for the others, as the harsher case), the programs pinned to the cores given, and the share of one core taken over SECONDS, after the
# window has settled, by the web process (WebKitWebProcess) and by the whole process tree.
# Also how long the window takes from its creation to showing its first state.
#
#   bench/window_cpu.sh [--build DIR] [--cores LIST] [--seconds N] [--runs N] [CASE...]
#
# Cases (each the median of --runs runs, default 3):
#   standalone at rest  the Standalone app, no audio device: the transport stands still and
#                       the picture with it
#   standalone minimised  the same, minimised by the window manager (xdotool windowminimize)
#   stopped             the plug-in's window (tests/window/WindowPlayer.cpp: a processor as a
#                       host runs it) at 960 x 464, its host's transport stopped, no audio
#   playing             the same window with a beat playing through the processor in real time
#                       (512-frame blocks at 48 kHz, the transport running at 120 bpm)
#   minimised           the playing window, minimised by the window manager
# Needs a build with -DVELMORA_BUILD_TESTS=ON (the player is a test program), Xvfb, openbox
# and xdotool (Debian: xvfb openbox xdotool).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build" cores="12-14" secs=10 runs=3 only=()
while (($#)); do
    case "$1" in
        --build) build=$2; shift 2 ;;
        --cores) cores=$2; shift 2 ;;
        --seconds) secs=$2; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        -*) echo "usage: $0 [--build DIR] [--cores LIST] [--seconds N] [--runs N] [CASE...]" >&2; exit 2 ;;
        *) only+=("$1"); shift ;;
    esac
done
standalone="$build/velmora_artefacts/Release/Standalone/velmora"
player="$build/tests/window/velmora_window_player"
for tool in Xvfb openbox xdotool; do
    command -v "$tool" >/dev/null || { echo "window_cpu.sh: $tool is missing" >&2; exit 1; }
done
[[ -x "$standalone" && -x "$player" ]] || { echo "window_cpu.sh: build velmora_Standalone and velmora_window_player in $build first" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-window-cpu.XXXXXX")
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT

# The process and every process under it.
tree() { echo "$1"; local c; for c in $(pgrep -P "$1"); do tree "$c"; done; }
# Clock ticks of the tree and of its web processes: "total web".
ticks() {
    local t=0 w=0 p s
    for p in $(tree "$1"); do
        s=$(awk '{print $14 + $15}' "/proc/$p/stat" 2>/dev/null) || continue
        t=$((t + ${s:-0}))
        [[ "$(cat "/proc/$p/comm" 2>/dev/null)" == WebKitWebProces ]] && w=$((w + ${s:-0}))
    done
    echo "$t $w"
}
hz=$(getconf CLK_TCK)

# One run of a case: prints "web% total% ready-ms".
measure() {
    local kind=$1 disp=":$((300 + RANDOM % 400))" home="$work/home-$RANDOM" app xvfb wm= ready=-
    mkdir -p "$home"
    # The X server shares the cores: a desktop's display server competes with the window too.
    taskset -c "$cores" Xvfb "$disp" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 & xvfb=$!; pids+=("$xvfb")
    sleep 1
    if [[ "$kind" == *minimised ]]; then
        DISPLAY=$disp taskset -c "$cores" openbox >/dev/null 2>&1 & wm=$!; pids+=("$wm")
        sleep 0.5
    fi
    case "$kind" in
        standalone*)
            HOME=$home DISPLAY=$disp taskset -c "$cores" "$standalone" >"$work/out" 2>&1 & app=$!
            sleep 8
            if [[ "$kind" == "standalone minimised" ]]; then
                # Asked until the window manager has done it (it may still be taking the window).
                local win tries
                for tries in 1 2 3 4 5 6 7 8 9 10; do
                    for win in $(DISPLAY=$disp xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
                        DISPLAY=$disp xdotool windowminimize "$win" >/dev/null 2>&1 || true
                    done
                    sleep 0.5
                    DISPLAY=$disp xprop -id "$win" WM_STATE 2>/dev/null | grep -q Iconic && break
                done
                sleep 2
            fi ;;
        *)
            local args=(--seconds $((secs + 30)))
            [[ "$kind" == stopped ]] && args+=(--stopped)
            [[ "$kind" == minimised ]] && args+=(--minimised)
            HOME=$home DISPLAY=$disp taskset -c "$cores" "$player" "${args[@]}" >"$work/out" 2>&1 & app=$!
            for _ in $(seq 300); do grep -q '^ready' "$work/out" && break; sleep 0.1; done
            ready=$(awk '/^ready/ {print $2}' "$work/out")
            sleep 6 ;;
    esac
    pids+=("$app")
    local t0 w0 t1 w1
    read -r t0 w0 < <(ticks "$app"); sleep "$secs"; read -r t1 w1 < <(ticks "$app")
    kill "$app" 2>/dev/null || true; sleep 1; kill -9 "$app" 2>/dev/null || true
    kill ${wm:-} "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true
    awk -v t=$((t1 - t0)) -v w=$((w1 - w0)) -v hz="$hz" -v s="$secs" -v r="${ready:--}" \
        'BEGIN { printf "%.1f %.1f %s\n", 100 * w / hz / s, 100 * t / hz / s, r }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-22s %12s %12s %14s\n' case "web process" "whole app" "first frame"
cases=("standalone at rest" "standalone minimised" stopped playing minimised)
((${#only[@]})) && cases=("${only[@]}")
for kind in "${cases[@]}"; do
    : >"$work/runs"
    for _ in $(seq "$runs"); do measure "$kind" >>"$work/runs"; done
    web=$(cut -d' ' -f1 "$work/runs" | median)
    all=$(cut -d' ' -f2 "$work/runs" | median)
    first=$(cut -d' ' -f3 "$work/runs" | grep -v -- - | median || true)
    [[ "$first" == "" || "$kind" == standalone* ]] && first=
    printf '%-22s %11s%% %11s%% %14s\n' "$kind" "$web" "$all" "${first:+$first ms}"
done
echo "(share of one core over $secs s, median of $runs runs; first frame: from the window's creation)"
