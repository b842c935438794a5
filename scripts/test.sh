#!/usr/bin/env bash
# Builds velmora and every test on Debian 12, then runs them all. Exits non-zero on any failure.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

bash "$root/scripts/setup.sh" --tests
mkdir -p "$build_dir"
configure -DVELMORA_BUILD_TESTS=ON
build
# The state and custom-curve fuzzers, in their own clang build with sanitizers. A fault they
# find fails the command, after CTest has had its say.
fuzz_status=0
bash "$root/tests/fuzz/run_fuzzers.sh" || fuzz_status=$?
cd "$build_dir"
ctest --output-on-failure --parallel "$jobs" --timeout 600
if ((fuzz_status != 0)); then
    echo "velmora: the fuzzers found a fault (see 'velmora fuzz:' above)" >&2
    exit "$fuzz_status"
fi
