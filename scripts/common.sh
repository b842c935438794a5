# Shared by the run and test commands: where things are and how the build is configured.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${VELMORA_BUILD_DIR:-$root/build}"
artefacts="$build_dir/velmora_artefacts/Release"
jobs="${VELMORA_JOBS:-$(nproc)}"

# ccache keys on paths relative to the checkout, so a fresh clone elsewhere reuses the cache.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1

configure() {
    cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >"$build_dir/configure.log" 2>&1 \
        || { tail -n 40 "$build_dir/configure.log" >&2; echo "velmora: configuring the build failed (log: $build_dir/configure.log)" >&2; exit 1; }
}

build() {
    cmake --build "$build_dir" --parallel "$jobs" "$@"
}
