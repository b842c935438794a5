#!/usr/bin/env bash
# velmora's LV2 and VST3 builds in a real DAW: Ardour 7, headless, renders the demo loop
# through each (shared/tools/ardour-render.sh, which retries Ardour's own export when it
# aborts), and the two must sound the same: with the defaults, with a factory program, with a
# parameter set through Ardour's automation control, and ducked from a sidechain track. The
# tempo, 93.75 bpm in Ardour's blocks of 1024 frames, is one at which Ardour's position is
# exact; what is left is the LV2's beat within the bar, a 32-bit float in Ardour.
# usage: ardour_check.sh LV2_BUNDLE LV2_URI VST3_BUNDLE WORKDIR VELMORA_RENDER LILV_HOST
set -euo pipefail
lv2=$1 uri=$2 vst3=$3 work=$4 render=$5 host=$6
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
# Ardour 7.3's export aborts now and then whatever the plug-in (the tool's header); on a busy
# machine it has aborted four times running, so each render gets up to eight tries.
export AR_RETRIES="${AR_RETRIES:-8}"

tool=${VELMORA_ARDOUR_RENDER:-}
for candidate in "$root/../shared/tools/ardour-render.sh" /work/shared/tools/ardour-render.sh; do
  [[ -z "$tool" && -x "$candidate" ]] && tool=$candidate
done
if [[ -z "$tool" ]]; then
  echo "SKIPPED: ardour-render.sh not found (set VELMORA_ARDOUR_RENDER)"; exit 77
fi
command -v ardour7-lua >/dev/null || { echo "ardour7-lua not found: scripts/setup.sh --tests installs Ardour"; exit 1; }

rm -rf "$work" && mkdir -p "$work"
"$render" -q -o "$work/loop.wav" --bpm 93.75 --length 4
input="$work/loop-dry.wav"
# A short low thump on every beat (0.64 s at 93.75 bpm) for the sidechain.
kick="$work/kick.wav"
sox -n -r 48000 -c 1 -e floating-point -b 32 "$kick" synth 0.08 sine 60 fade 0 0.08 0.07 pad 0 0.56 repeat 6 trim 0 4

ardour() { # ardour FORMAT OUT [options...]
  local format=$1 out=$2; shift 2
  local attempt
  # After one of its aborted exports, Ardour 7.3 now and then exports pure silence and reports
  # success; the demo loop never renders silent, so such a file is rendered again.
  for attempt in 1 2 3; do
    if [[ $format == LV2 ]]; then
      AR_PTYPE=LV2 AR_LV2_URI=$uri "$tool" "$lv2" "$input" "$out" --bpm 93.75 "$@"
    else
      "$tool" "$vst3" "$input" "$out" --bpm 93.75 "$@"
    fi 2> "$out.log" || { cat "$out.log"; echo "FAILED: Ardour could not render through the $format"; return 1; }
    grep -E 'preset:|set |sidechain:|attempt' "$out.log" || true
    grep -qE 'out ch0 rms=0\.000000 .* peak=0\.000000' "$out.log" || return 0
    echo "Ardour exported silence through the $format (render $attempt); rendering again"
  done
  echo "FAILED: Ardour exported silence through the $format three times"
  return 1
}

# name | LV2 options | VST3 options (VST3 values are normalised: choice i of N is i/(N-1))
cases=(
  "defaults|||"
  "program Subtle Glue|preset:Subtle Glue|preset:Subtle Glue"
  "Rate 1/8 and Curve Drop through Ardour's controls|--param Rate=1 --param Curve=2|--param Rate=0.25 --param Curve=0.3333333333"
  "AUDIO trigger from a sidechain track|--param Trigger=2 --sidechain $kick|--param Trigger=1 --sidechain $kick"
)

failures=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name lv2_options vst3_options _ <<< "$entry"
  echo "== $name"
  lv2_preset="" vst3_preset=""
  [[ $lv2_options == preset:* ]] && lv2_preset=${lv2_options#preset:} && lv2_options=""
  [[ $vst3_options == preset:* ]] && vst3_preset=${vst3_options#preset:} && vst3_options=""
  read -r -a lv2_args <<< "$lv2_options"
  read -r -a vst3_args <<< "$vst3_options"
  tag=$(tr -dc 'a-zA-Z0-9' <<< "$name")
  AR_PRESET_LABEL=$lv2_preset ardour LV2 "$work/$tag-lv2.wav" "${lv2_args[@]}" || { failures=$((failures + 1)); continue; }
  AR_PRESET_LABEL=$vst3_preset ardour VST3 "$work/$tag-vst3.wav" "${vst3_args[@]}" || { failures=$((failures + 1)); continue; }
  "$host" compare "$work/$tag-lv2.wav" "$work/$tag-vst3.wav" 1e-4 || { echo "FAILED: $name"; failures=$((failures + 1)); }
  # Whatever the case set took effect: it sounds unlike the defaults.
  if [[ $name != defaults ]] && "$host" compare "$work/$tag-lv2.wav" "$work/defaults-lv2.wav" 0.05 >/dev/null; then
    echo "FAILED: $name sounds like the defaults"; failures=$((failures + 1))
  fi
done

echo "$failures of ${#cases[@]} cases failed"
((failures == 0))
