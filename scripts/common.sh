# Shared by the run and test commands: where things are and how the build is configured.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${VELMORA_BUILD_DIR:-$root/build}"
artefacts="$build_dir/velmora_artefacts/Release"
jobs="${VELMORA_JOBS:-$(nproc)}"

# ccache keys on paths relative to the checkout, so a fresh clone elsewhere reuses the cache.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
# A source the cache has not seen is compiled once, not preprocessed first as well: ccache reads
# the compiler's own list of included files instead (up to a fifth of a source's time).
export CCACHE_DEPEND=1
# Sources built with a precompiled header (the framework's headers, cmake/Precompiled.cmake)
# are cached too: its time macros and build time do not make a source's result differ.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime

configure() {
    cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >"$build_dir/configure.log" 2>&1 \
        || { tail -n 40 "$build_dir/configure.log" >&2; echo "velmora: configuring the build failed (log: $build_dir/configure.log)" >&2; exit 1; }
}

build() {
    cmake --build "$build_dir" --parallel "$jobs" "$@"
}

# A clang build with sanitizers in a directory of its own (see cmake/Sanitizers.cmake):
#   configure_sanitized address DIR   ASan, LSan and UBSan; the whole C++ suite and the fuzzers
#   configure_sanitized thread DIR    TSan; the cross-thread tests
configure_sanitized() {
    local kind=$1 dir=$2
    local options=(-DVELMORA_SANITIZE="$kind" -DVELMORA_BUILD_TESTS=ON)
    [[ $kind == address ]] && options+=(-DVELMORA_BUILD_FUZZERS=ON)
    if grep -qs "^VELMORA_SANITIZE:STRING=$kind\$" "$dir/CMakeCache.txt"; then
        return 0
    fi
    mkdir -p "$dir"
    CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${options[@]}" \
        >"$dir/configure.log" 2>&1 \
        || { tail -n 40 "$dir/configure.log" >&2; echo "velmora: configuring $dir failed (log: $dir/configure.log)" >&2; exit 1; }
}
asan_build_dir="${VELMORA_ASAN_BUILD_DIR:-$root/build-asan}"
tsan_build_dir="${VELMORA_TSAN_BUILD_DIR:-$root/build-tsan}"
