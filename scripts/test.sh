#!/usr/bin/env bash
# Builds velmora and every test on Debian 12, then runs them all. Exits non-zero on any failure.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

bash "$root/scripts/setup.sh" --tests
mkdir -p "$build_dir"
configure -DVELMORA_BUILD_TESTS=ON
build
# Every run goes on after another fails, so one command reports all of them.
failures=()
# The fuzzers, in the address-sanitizer build.
bash "$root/tests/fuzz/run_fuzzers.sh" || failures+=("the fuzzers found a fault (see 'velmora fuzz:' above)")
# The C++ suite under ASan, LeakSanitizer and UBSan, in the same build.
bash "$root/tests/sanitizers/run_suite.sh" address || failures+=("the address-sanitizer suite failed")
# The cross-thread tests under ThreadSanitizer.
bash "$root/tests/sanitizers/run_suite.sh" thread || failures+=("the thread-sanitizer suite failed")

cd "$build_dir"
ctest --output-on-failure --parallel "$jobs" --timeout 600 || failures+=("the release-build tests failed")

for failure in "${failures[@]}"; do
    echo "velmora: $failure" >&2
done
((${#failures[@]} == 0))
