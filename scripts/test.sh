#!/usr/bin/env bash
# Builds velmora and every test on Debian 12, then runs them all. Exits non-zero on any failure.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

bash "$root/scripts/setup.sh" --tests
mkdir -p "$build_dir"
configure -DVELMORA_BUILD_TESTS=ON
build
cd "$build_dir"
ctest --output-on-failure --parallel "$jobs" --timeout 600
