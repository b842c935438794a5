#!/usr/bin/env bash
# The C++ test suite again, in a sanitizer build (clang, everything instrumented, JUCE and
# the plug-in bundles included). Exits non-zero on any failure or sanitizer report.
#
#   run_suite.sh address   every test of the release build except those that drive programs
#                          we cannot instrument (Steinberg's validator, Ardour, Chromium, the
#                          Standalone app's sound system), under ASan, LeakSanitizer and UBSan;
#                          the build is the one the fuzzers use
#   run_suite.sh thread    the cross-thread tests under ThreadSanitizer
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/common.sh"

kind=${1:-}
case "$kind" in
    address)
        dir="$asan_build_dir"
        configure_sanitized address "$dir"
        build_targets=()
        # Reports are fatal and name their stack. LeakSanitizer looks past what the desktop
        # libraries under the web view keep for the life of the process (lsan.supp).
        export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=0"
        export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
        export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$root/tests/fuzz/ubsan.supp"
        # The hostile-host tests at a quarter of their length: instrumented code runs several
        # times slower, and the release run has them whole.
        export VELMORA_TORTURE_SCALE="${VELMORA_TORTURE_SCALE:-0.25}"
        ;;
    thread)
        dir="$tsan_build_dir"
        configure_sanitized thread "$dir"
        build_targets=(--target velmora_thread_tests velmora_thread_window_tests)
        ;;
    *)
        echo "usage: $0 address|thread" >&2
        exit 2
        ;;
esac

cmake --build "$dir" --parallel "$jobs" "${build_targets[@]}"
cd "$dir"
ctest --output-on-failure --parallel "$jobs" --timeout 900
