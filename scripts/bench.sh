#!/usr/bin/env bash
# Builds and runs velmora's benchmarks and prints one plain-text table, also kept in
# build/bench-results/table.txt (docs/performance.md says what each row and column means):
#   - processBlock per stereo frame at 48 kHz in 512- and 32-frame blocks, called in-process,
#     next to a plain vector multiply and a compressor-based ducker;
#   - the built VST3 through JUCE's VST3 hosting, next to a do-nothing VST3 (the wrapper's cost);
#   - the built LV2 through JUCE's LV2 hosting, next to a do-nothing LV2, LSP's sidechain
#     compressor and Calf's Pulsator (Debian's lsp-plugins-lv2 and calf-plugins), and velmora's
#     cost through each format less its do-nothing plug-in's;
#   - velmora-render over a 3-minute file, against sox applying a gain.
# About two and a half minutes on a 2-core machine once built, and two more for every further run.
#
#   scripts/bench.sh [--runs N] [--no-render] [BENCHMARK OPTIONS]
#
# --runs N runs both benchmark programs N times, one after the other, and the table gives each
# figure as the median of the N runs' medians. Benchmark options go to both benchmark programs,
# e.g. --benchmark_filter='ducker|worst'.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

render=1
runs=1
passthrough=()
while (($#)); do
    case "$1" in
        --no-render) render=0 ;;
        --runs)
            [[ $# -ge 2 && $2 =~ ^[1-9][0-9]*$ ]] || { echo "velmora bench: --runs takes a whole number of runs, 1 or more" >&2; exit 2; }
            runs=$2
            shift ;;
        *) passthrough+=("$1") ;;
    esac
    shift
done

bash "$root/scripts/setup.sh" --bench
mkdir -p "$build_dir"
configure -DVELMORA_BUILD_BENCHMARKS=ON
build --target velmora_bench velmora_host_bench velmora-render

results="$build_dir/bench-results"
rm -rf "$results"
mkdir -p "$results"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# Google Benchmark 1.7 takes the minimum time as a bare number of seconds. The repetitions of
# all the benchmarks of a program run in random order, so that a spell of load from elsewhere on
# the machine spreads over every row instead of landing on a few; the table takes their medians.
options=(--benchmark_min_time=0.4 --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
         --benchmark_display_aggregates_only=true --benchmark_out_format=json)
# Each program's own report goes to a log beside its JSON; the table below is made from the JSON.
run() {
    local name=$1 program=$2
    echo "velmora bench: $name (log: $results/$name.log)"
    "$program" "${options[@]}" --benchmark_out="$results/$name.json" "${passthrough[@]}" >"$results/$name.log" 2>&1 \
        || { tail -n 20 "$results/$name.log" >&2; echo "velmora bench: $program failed" >&2; exit 1; }
}
json=()
for ((r = 1; r <= runs; r++)); do
    run "in-process-$r" "$build_dir/bench/velmora_bench"
    run "hosted-$r" "$build_dir/bench/velmora_host_bench"
    json+=("$results/in-process-$r.json" "$results/hosted-$r.json")
done

# The renderer over three minutes of stereo pink noise, against sox applying a plain gain to the
# same file; the median of three wall times each.
render_options=()
if ((render)); then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    sox -n -r 48000 -c 2 -b 24 "$work/in.wav" synth 180 pinknoise vol 0.5
    timed() {
        local name=$1 seconds
        shift
        seconds=$( { TIMEFORMAT=%R; time "$@" >/dev/null 2>"$work/stderr"; } 2>&1 ) \
            || { cat "$work/stderr" >&2; echo "velmora bench: $name failed" >&2; exit 1; }
        echo "$name $seconds" >>"$results/render.txt"
    }
    echo "velmora bench: velmora-render and sox over a 3-minute file"
    for _ in 1 2 3; do
        timed "velmora-render (defaults)" "$build_dir/tools/velmora-render" -q "$work/in.wav" -o "$work/velmora.wav"
        timed "sox vol 0.5" sox "$work/in.wav" "$work/sox.wav" vol 0.5
    done
    render_options=(--render "$results/render.txt" --render-seconds 180)
fi

machine="$(lscpu | sed -n 's/^Model name: *//p' | head -n1), $(nproc) cores; load average (1, 5, 15 min) $load_before before the run, $(cut -d' ' -f1-3 /proc/loadavg) after"
python3 "$root/bench/print_table.py" "${json[@]}" "${render_options[@]}" \
    --machine "$machine" | tee "$results/table.txt"
