#!/usr/bin/env bash
# Hosts the built LV2 bundle with lilv, independently of JUCE: lv2info must describe its
# ports, its presets must give port values as floats and the lilv host must run audio
# through it.
# usage: lilv_smoke.sh BUNDLE URI WORKDIR LILV_HOST
set -euo pipefail
bundle=$1 uri=$2 work=$3 host=$4
mkdir -p "$work"
export LV2_PATH
LV2_PATH=$(dirname "$bundle")

info="$work/lv2info.txt"
lv2info "$uri" > "$info"
grep -q 'Name: *velmora' "$info" || { echo "lv2info does not name velmora"; cat "$info"; exit 1; }

# One audio file channel per audio input port: the main pair, then the sidechain pair.
# lv2info lists each port's types in no fixed order, so count whole port entries.
count_ports() { # count_ports DIRECTION
  awk -v dir="lv2core#$1" '
    /^\tPort [0-9]+:/ { if (audio && inout) n++; audio = inout = 0; next }
    /lv2core#AudioPort/ { audio = 1 }
    index($0, dir) { inout = 1 }
    END { if (audio && inout) n++; print n + 0 }' "$info"
}
n_in=$(count_ports InputPort)
n_out=$(count_ports OutputPort)
echo "lv2info: $n_in audio inputs, $n_out audio outputs"
[[ $n_in -eq 4 && $n_out -eq 2 ]] || { echo "expected 4 audio inputs and 2 outputs"; cat "$info"; exit 1; }

# Every preset's port values are floats: hosts that take port values only as floats
# (Qtractor) ignore integers, and Turtle reads a number without a point or exponent as one.
not_floats=$(grep -ho 'pset:value [^ ;]*' "$bundle"/*.ttl | grep -Ev 'pset:value -?[0-9]*\.[0-9]+([eE][-+]?[0-9]+)?$|pset:value -?[0-9.]+[eE][-+]?[0-9]+$' || true)
[[ $(grep -ho 'pset:value' "$bundle"/*.ttl | wc -l) -gt 0 ]] || { echo "the bundle lists no preset port values"; exit 1; }
[[ -z $not_floats ]] || { echo "preset port values that are not floats:"; echo "$not_floats" | sort | uniq -c; exit 1; }
echo "every preset port value in the bundle is a float"

# lv2apply cannot feed the MIDI/transport atom port that velmora needs, so a small lilv
# host of our own runs the audio.
"$host" smoke "$uri"
