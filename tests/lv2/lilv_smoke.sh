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

# Hosts keep a project's and a preset's control values by port index: every parameter keeps
# its port, and parameters added later come after all the others.
expected_ports="0 audio_in_1
1 audio_in_2
2 audio_in_3
3 audio_in_4
4 audio_out_1
5 audio_out_2
6 in
7 out
8 latency
9 freeWheeling
10 enabled
11 time
12 mix
13 depth
14 smooth
15 rate
16 ratemod
17 swing
18 nudge
19 curve
20 band
21 dynamic
22 trigger
23 lookahead
24 sensitivity
25 holdoff
26 focus
27 listen
28 notelow
29 notehigh
30 pattern
31 patternswitch
32 patternoctave
33 patternnotes
34 cycle
35 ratemode
36 ratehz
37 aftertrigger
38 retrigger"
ports=$(awk '/^\tPort [0-9]+:/ { port = $2; sub(":", "", port) } /^\t\tSymbol:/ { print port, $2 }' "$info")
[[ $ports == "$expected_ports" ]] || { echo "port indices moved:"; diff <(echo "$expected_ports") <(echo "$ports"); exit 1; }
echo "every port at its index, the detector's controls after the first twelve, the pattern bank's after them, then time's"

# No empty IRI ("<>"): hosts resolve one to the bundle's own file (lv2info showed dsp.ttl as
# the author's e-mail and homepage).
if grep -n '<>' "$bundle"/*.ttl; then echo "the bundle's Turtle holds empty IRIs (above)"; exit 1; fi
if grep -E '^\s*Author (Email|Homepage):.*file:' "$info"; then echo "lv2info reads an author link as a file"; exit 1; fi
echo "no empty IRI in the bundle"

# A small lilv host of our own runs noise through it with every port connected (lv2apply's
# run, without a transport, is lv2apply_check.sh).
"$host" smoke "$uri"
