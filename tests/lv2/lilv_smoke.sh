#!/usr/bin/env bash
# Hosts the built LV2 bundle with lilv, independently of JUCE: lv2info must describe it and
# lv2apply must run a short stereo file through it unchanged (velmora passes audio through
# at its default settings only while nothing is ducked, so this checks the ports, not DSP).
# usage: lilv_smoke.sh BUNDLE URI WORKDIR
set -euo pipefail
bundle=$1 uri=$2 work=$3
mkdir -p "$work"
export LV2_PATH
LV2_PATH=$(dirname "$bundle")

info="$work/lv2info.txt"
lv2info "$uri" > "$info"
grep -q 'Name: *velmora' "$info" || { echo "lv2info does not name velmora"; cat "$info"; exit 1; }
inputs=$(grep -c 'lv2:AudioPort' "$info" || true)
echo "lv2info: $(grep -c 'Port ' "$info") ports"

# One audio file channel per audio input port (main and sidechain).
n_in=$(awk '/Port [0-9]+:/{p=1; t=""} p && /Type:/{t=1} p && /lv2:InputPort/{i=1} /lv2:AudioPort/{a=1} /^$/{ if (a && i) n++; a=0; i=0; p=0 } END{print n+0}' "$info")
[[ $n_in -ge 2 ]] || { echo "expected at least two audio inputs, found $n_in ($inputs audio ports)"; exit 1; }

sox -n -r 48000 -b 32 -e floating-point -c "$n_in" "$work/in.wav" synth 0.5 sine 220 sine 330 sine 440 sine 550 gain -6
lv2apply -i "$work/in.wav" -o "$work/out.wav" "$uri"

sox "$work/in.wav" "$work/main.wav" remix 1 2
peak=$(sox -m -v 1 "$work/main.wav" -v -1 "$work/out.wav" -n stat 2>&1 | awk '/Maximum amplitude/{print $3}')
echo "largest difference between input and output: $peak"
awk -v p="$peak" 'BEGIN{exit !(p + 0 == 0)}'
