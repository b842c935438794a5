#!/usr/bin/env bash
# The LV2 build against velmora-render (the same processor, offline): the lilv host sends the
# transport the way Ardour 7 does (bar, beat within the bar, meter, tempo, speed and frame; no
# time:beat), the way hosts that send time:beat do, only once (hosts that send a position
# when it changes), as Qtractor does (once per beat, with the beats before the bar in
# time:barBeat and the whole beat within the bar in time:beat) or as the song's frame alone,
# or as MusE does (every block, the running beat in time:beat with the bar and the beat within
# it, all from its song position in ticks, rounded down), sets control ports or restores a
# preset, and the output must follow. Ardour's beat within the bar is a 32-bit float, so its
# cases allow a few millionths.
# usage: lilv_transport.sh BUNDLE URI WORKDIR LILV_HOST VELMORA_RENDER
set -euo pipefail
bundle=$1 uri=$2 work=$3 host=$4 render=$5
mkdir -p "$work"
export LV2_PATH
LV2_PATH=$(dirname "$bundle")

# Four seconds of the demo loop, unprocessed, as the music.
"$render" -q -o "$work/loop.wav" --bpm 128 --length 4
input="$work/loop-dry.wav"

# name | lilv host options | velmora-render options | tolerance | latency the plug-in reports
cases=(
  "Ardour's positions, defaults|--position ardour|--block 512|1e-4|0"
  "Ardour's positions, 93.75 bpm in blocks of 1024|--bpm 93.75 --block 1024 --position ardour|--bpm 93.75 --block 1024|1e-4|0"
  "Ardour's positions, 6/8 from bar 3, triplets and swing|--meter 6/8 --start-ppq 7.5 --position ardour --set rate=1 --set ratemod=1 --set swing=0.5|--time-sig 6/8 --start-ppq 7.5 --set rate=1/8 --set ratemod=Triplet --set swing=0.5|1e-4|0"
  "Ardour's positions on the MIDI port|--position ardour --position-port in --set nudge=0.2|--set nudge=0.2|1e-4|0"
  "time:beat, 6/8 from bar 3|--meter 6/8 --start-ppq 7.5 --position beat --set rate=3 --set curve=2|--time-sig 6/8 --start-ppq 7.5 --set rate=1/2 --set curve=Drop|0|0"
  "time:beat, a preset|--position beat --preset Stutter|--program Stutter|0|0"
  "a position in the first block only, a preset and a port|--position once --preset 'Trance Gate 1/8' --set mix=0.5|--program 'Trance Gate 1/8' --set mix=0.5|0|0"
  "stopped at beat 2.5|--stopped --start-ppq 2.5 --position ardour|--stopped --start-ppq 2.5|0|0"
  "lookahead 5 ms reported as latency|--position beat --set lookahead=5|--set lookahead=5|0|240"
  "Qtractor's positions, 3/4 at 100 bpm, 1/1 dotted|--bpm 100 --meter 3/4 --position qtractor --set rate=4 --set ratemod=2|--bpm 100 --time-sig 3/4 --set rate=1/1 --set ratemod=Dotted|1e-6|0"
  "Qtractor's positions, 6/8 from bar 3, 1/2|--meter 6/8 --start-ppq 7.5 --position qtractor --set rate=3|--time-sig 6/8 --start-ppq 7.5 --set rate=1/2|1e-6|0"
  "Qtractor's positions, 7/8 at 140 bpm, 1/2 triplet, swing|--bpm 140 --meter 7/8 --position qtractor --set rate=3 --set ratemod=1 --set swing=0.3|--bpm 140 --time-sig 7/8 --set rate=1/2 --set ratemod=Triplet --set swing=0.3|1e-6|0"
  "Qtractor's positions, 5/4 from beat 5.75, in blocks of 1024|--meter 5/4 --start-ppq 5.75 --block 1024 --position qtractor --set rate=4|--time-sig 5/4 --start-ppq 5.75 --block 1024 --set rate=1/1|1e-6|0"
  "Qtractor's positions, a gate from mid-bar|--start-ppq 6 --position qtractor --preset 'Trance Gate 1/8'|--start-ppq 6 --program 'Trance Gate 1/8'|1e-6|0"
  "Qtractor's positions, stopped at beat 2.5|--stopped --start-ppq 2.5 --position qtractor --set rate=3|--stopped --start-ppq 2.5 --set rate=1/2|1e-6|0"
  "MusE's positions, 3/4 at 100 bpm, 1/4 triplet, swing|--bpm 100 --meter 3/4 --position muse --set rate=2 --set ratemod=1 --set swing=0.4|--bpm 100 --time-sig 3/4 --set rate=1/4 --set ratemod=Triplet --set swing=0.4|1e-6|0"
  "MusE's positions, 6/8 from bar 3, 1/8 dotted|--meter 6/8 --start-ppq 7.5 --position muse --set rate=1 --set ratemod=2|--time-sig 6/8 --start-ppq 7.5 --set rate=1/8 --set ratemod=Dotted|1e-6|0"
  "MusE's positions, a gate from mid-bar, in blocks of 256|--start-ppq 6.3 --block 256 --position muse --preset 'Trance Gate 1/16'|--start-ppq 6.3 --block 256 --program 'Trance Gate 1/16'|1e-6|0"
  "MusE's positions, stopped at beat 2.5|--stopped --start-ppq 2.5 --position muse --set rate=3|--stopped --start-ppq 2.5 --set rate=1/2|1e-6|0"
  "the frame alone, 1/1|--position frame --set rate=4|--set rate=1/1|1e-6|0"
  "the frame alone, 6/8 from bar 3, 1/2 dotted|--meter 6/8 --start-ppq 7.5 --position frame --set rate=3 --set ratemod=2|--time-sig 6/8 --start-ppq 7.5 --set rate=1/2 --set ratemod=Dotted|1e-6|0"
)
# Qtractor 0.9, as it sends the position (once per beat, at 120 bpm in blocks of 512): every
# rate and modifier.
rates=(1/16 1/8 1/4 1/2 1/1)
modifiers=(Straight Triplet Dotted)
for r in "${!rates[@]}"; do
  for m in "${!modifiers[@]}"; do
    cases+=("Qtractor's positions, ${rates[$r]} ${modifiers[$m]}|--bpm 120 --position qtractor --set rate=$r --set ratemod=$m|--bpm 120 --set rate=${rates[$r]} --set ratemod=${modifiers[$m]}|1e-6|0")
  done
done
# MusE 4.1, as it sends the position (every block, its ticks rounded down), at 120 bpm in
# blocks of 512: every rate and modifier.
for r in "${!rates[@]}"; do
  for m in "${!modifiers[@]}"; do
    cases+=("MusE's positions, ${rates[$r]} ${modifiers[$m]}|--bpm 120 --position muse --set rate=$r --set ratemod=$m|--bpm 120 --set rate=${rates[$r]} --set ratemod=${modifiers[$m]}|1e-6|0")
  done
done

failures=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name host_options render_options tolerance latency <<< "$entry"
  echo "== $name"
  eval "host_args=($host_options)"
  eval "render_args=($render_options)"
  # Both run at 128 bpm unless a case says otherwise; the later option wins.
  if ! out=$("$host" render "$uri" "$input" "$work/lv2.wav" --bpm 128 "${host_args[@]}"); then
    echo "$out"; echo "FAILED: the lilv host could not render"; failures=$((failures + 1)); continue
  fi
  echo "$out"
  "$render" -q "$input" -o "$work/reference.wav" --bpm 128 "${render_args[@]}"
  if ! grep -q "latency $latency\$" <<< "$out"; then
    echo "FAILED: expected latency $latency"; failures=$((failures + 1)); continue
  fi
  # velmora-render compensates the latency; a host's render is that many frames late.
  "$host" compare "$work/lv2.wav" "$work/reference.wav" "$tolerance" --delay "$latency" \
    || { echo "FAILED: $name"; failures=$((failures + 1)); }
done

echo "$failures of ${#cases[@]} cases failed"
((failures == 0))
