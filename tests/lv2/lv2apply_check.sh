#!/usr/bin/env bash
# lilv's lv2apply, the simplest LV2 host: it connects only audio and control ports (the others
# to a float of its own), gives the plug-in no URID map or any other feature, sends no
# transport and runs one frame at a time. velmora must run in it, at its default 120 bpm from
# the start of the file, and sound as velmora-render does. lv2apply feeds every audio input,
# the sidechain's too, from a mono file.
# usage: lv2apply_check.sh BUNDLE URI WORKDIR VELMORA_RENDER LILV_HOST
set -euo pipefail
bundle=$1 uri=$2 work=$3 render=$4 host=$5
mkdir -p "$work"
export LV2_PATH
LV2_PATH=$(dirname "$bundle")

# Four seconds of the demo loop, in mono for lv2apply and as the same on both channels for
# velmora-render, 32-bit float.
"$render" -q -o "$work/loop.wav" --length 4
sox -V1 "$work/loop-dry.wav" -c 1 "$work/mono.wav"
sox -V1 "$work/mono.wav" -c 2 "$work/stereo.wav"

# name | lv2apply controls | velmora-render options
cases=(
  "defaults||"
  "1/8 dotted, Drop, swing|-c rate 1 -c ratemod 2 -c curve 2 -c swing 0.4|--set rate=1/8 --set ratemod=Dotted --set curve=Drop --set swing=0.4"
  "AUDIO, the file on the sidechain too|-c trigger 2 -c holdoff 120|--sidechain $work/stereo.wav --set trigger=AUDIO --set holdoff=120"
  "dynamic, band and mix|-c dynamic 1 -c band 0.3 -c mix 0.7|--set dynamic=1 --set band=0.3 --set mix=0.7"
)

failures=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name controls options <<< "$entry"
  echo "== $name"
  eval "control_args=($controls)"
  eval "render_args=($options)"
  rm -f "$work/applied.wav"
  if ! lv2apply -i "$work/mono.wav" -o "$work/applied.wav" "${control_args[@]}" "$uri"; then
    echo "FAILED: lv2apply could not run velmora"; failures=$((failures + 1)); continue
  fi
  "$render" -q "$work/stereo.wav" -o "$work/rendered.wav" --bpm 120 "${render_args[@]}"
  "$host" compare "$work/applied.wav" "$work/rendered.wav" 1e-6 || { echo "FAILED: $name"; failures=$((failures + 1)); }
done

echo "$failures of ${#cases[@]} cases failed"
((failures == 0))
