#!/usr/bin/env bash
# Builds velmora's libFuzzer targets (clang, ASan and UBSan on everything, JUCE included) in
# the address-sanitizer build and runs each for a bounded time on a copy of its seed
# corpus. Exits non-zero on any crash, sanitizer report or broken invariant, and names the
# saved input that caused it.
#
#   VELMORA_FUZZ_SECONDS     how long each fuzzer runs (default 30; six of them, two at a time on two cores)
#   VELMORA_ASAN_BUILD_DIR   the address-sanitizer build (default build-asan in the checkout)
#
# Replay a finding:  build-asan/tests/fuzz/velmora_state_fuzzer <file>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/common.sh"

fuzz_build="$asan_build_dir"
seconds="${VELMORA_FUZZ_SECONDS:-30}"

say() { printf 'velmora fuzz: %s\n' "$*"; }

# The address-sanitizer build, shared with the sanitizer run of the test suite.
configure_sanitized address "$fuzz_build"
cmake --build "$fuzz_build" --parallel "$jobs" --target velmora_state_fuzzer velmora_curve_fuzzer \
    velmora_shapes_fuzzer velmora_resources_fuzzer velmora_native_fuzzer velmora_preset_fuzzer

# name, longest input: a state blob is a few KB of XML; a curve is a short JSON text; a shape
# library runs to a few KB; a request path is short; native calls decode a few values per byte;
# a preset with gates in its twelve patterns is a few KB of JSON.
run_fuzzer() {
    local name=$1 max_len=$2
    local exe="$fuzz_build/tests/fuzz/velmora_${name}_fuzzer"
    local corpus="$fuzz_build/fuzz/corpus/$name" findings="$fuzz_build/fuzz/findings/$name"
    local log="$fuzz_build/fuzz/$name.log"

    # The working corpus keeps what earlier runs found; the seeds in the checkout stay as they are.
    mkdir -p "$corpus" "$findings"
    cp "$root/tests/fuzz/corpus/$name/"* "$corpus/"
    # Inputs that once found a fault start every run, so a fault that comes back shows at once.
    cp "$root/tests/fuzz/findings/$name-"* "$corpus/" 2>/dev/null || true

    local status=0
    "$exe" "$corpus" -max_total_time="$seconds" -max_len="$max_len" \
        -timeout=10 -rss_limit_mb=4096 -artifact_prefix="$findings/" >"$log" 2>&1 || status=$?

    local done_line
    done_line=$(grep -E '^Done [0-9]+ runs in [0-9]+ second' "$log" | tail -n 1 || true)
    if ((status == 0)) && [[ -n "$done_line" ]]; then
        local runs secs
        read -r runs secs < <(sed -E 's/^Done ([0-9]+) runs in ([0-9]+) second.*/\1 \2/' <<<"$done_line")
        say "$name: $runs executions in $secs s ($((runs / (secs > 0 ? secs : 1))) exec/s), no faults"
        return 0
    fi

    grep -E -m 20 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|velmora fuzz check failed|SUMMARY' "$log" >&2 || tail -n 30 "$log" >&2
    local unit runs
    unit=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)
    runs=$(sed -n 's/^#\([0-9]*\).*/\1/p' "$log" | tail -n 1)
    say "$name: FAILED (exit $status) after about ${runs:-0} executions; input: ${unit:-none written}; log: $log" >&2
    return 1
}

# Each fuzzer keeps one core busy, so they run side by side, as many at a time as there are
# cores, and report in this order once all have finished.
names=(state curve shapes resources native preset)
max_lens=(16384 4096 16384 1024 4096 16384)
mkdir -p "$fuzz_build/fuzz"
pids=()
for i in "${!names[@]}"; do
    while (($(jobs -rp | wc -l) >= jobs)); do wait -n || true; done
    run_fuzzer "${names[i]}" "${max_lens[i]}" >"$fuzz_build/fuzz/${names[i]}.report" 2>&1 &
    pids+=($!)
done
failed=0
for i in "${!names[@]}"; do
    if wait "${pids[i]}"; then
        cat "$fuzz_build/fuzz/${names[i]}.report"
    else
        failed=1
        cat "$fuzz_build/fuzz/${names[i]}.report" >&2
    fi
done
exit "$failed"
