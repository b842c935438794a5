#!/usr/bin/env bash
# Builds and runs velmora's benchmarks: processBlock per stereo frame at 48 kHz in 512-frame
# blocks for each mode, next to a plain vector multiply and a compressor-based ducker.
# Extra arguments go to the benchmark program (e.g. --benchmark_filter=worst).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

bash "$root/scripts/setup.sh" --tests
mkdir -p "$build_dir"
configure -DVELMORA_BUILD_BENCHMARKS=ON
build --target velmora_bench
"$build_dir/bench/velmora_bench" --benchmark_min_time=1 "$@"
