#!/usr/bin/env bash
# Builds velmora and every test on Debian 12, then runs them all. Exits non-zero on any failure.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# Where the time goes, printed at the end: each step's wall time.
timings=()
step_start=$SECONDS
timed() { # timed LABEL: closes the step begun at the last call
    timings+=("$(printf '%5d s  %s' $((SECONDS - step_start)) "$1")")
    step_start=$SECONDS
}

bash "$root/scripts/setup.sh" --tests
timed "set-up"
mkdir -p "$build_dir"
configure -DVELMORA_BUILD_TESTS=ON
build
timed "release build"
# Every run goes on after another fails, so one command reports all of them.
failures=()
# The fuzzers, in the address-sanitizer build.
bash "$root/tests/fuzz/run_fuzzers.sh" || failures+=("the fuzzers found a fault (see 'velmora fuzz:' above)")
timed "address-sanitizer build and fuzzers"
# The C++ suite under ASan, LeakSanitizer and UBSan, in the same build.
bash "$root/tests/sanitizers/run_suite.sh" address || failures+=("the address-sanitizer suite failed")
timed "address-sanitizer suite"
# The cross-thread tests under ThreadSanitizer.
bash "$root/tests/sanitizers/run_suite.sh" thread || failures+=("the thread-sanitizer suite failed")
timed "thread-sanitizer build and suite"

cd "$build_dir"
ctest --output-on-failure --parallel "$jobs" --timeout 600 || failures+=("the release-build tests failed")
timed "release-build tests"

printf 'velmora: where the time went\n' >&2
printf '  %s\n' "${timings[@]}" >&2
for failure in "${failures[@]}"; do
    echo "velmora: $failure" >&2
done
((${#failures[@]} == 0))
