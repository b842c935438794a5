#!/usr/bin/env bash
# Installs everything velmora needs to build on Debian 12, and nothing twice.
#
#   scripts/setup.sh            packages and JUCE, for building the plug-ins
#   scripts/setup.sh --tests    also the test tools and Steinberg's VST3 validator source
#   scripts/setup.sh --bench    the same, and the LV2 plug-ins the benchmarks compare against
#
# Sources that Debian 12 does not ship (JUCE 8, the VST3 SDK) come from Debian 13's
# source packages through a private apt state under deps/, so the system's own apt
# configuration is never touched. Every download is unpacked beside its final place and
# only moved there once it is complete and checked, so an interrupted run never leaves
# a half-unpacked tree that a later run would trust.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
deps="$root/deps"
want_tests=0
want_bench=0
case "${1:-}" in
    --tests) want_tests=1 ;;
    --bench) want_tests=1 want_bench=1 ;;
esac

say()  { printf 'velmora setup: %s\n' "$*"; }
fail() { printf 'velmora setup: error: %s\n' "$*" >&2; exit 1; }

build_packages=(
    build-essential cmake ninja-build pkg-config ccache dpkg-dev patch ca-certificates
    libwebkit2gtk-4.1-dev libgtk-3-dev libasound2-dev libjack-jackd2-dev
    libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev libxrandr-dev
    libxinerama-dev libxcursor-dev libxcomposite-dev libgl1-mesa-dev
    libjpeg-dev libpng-dev zlib1g-dev
    # velmora-render reads and writes audio files through libsndfile (FLAC, Ogg Vorbis and
    # MP3 with it), and draws the text of its gain picture in DejaVu Sans.
    libsndfile1-dev fonts-dejavu-core
)
test_packages=(
    libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool openbox imagemagick
    lilv-utils liblilv-dev sox clang libclang-rt-14-dev lld chromium
    # A font with the full-width plus of the page's save button, for faithful screenshots.
    fonts-droid-fallback
    # Ardour 7, run headless, renders through the VST3 and LV2 builds as a DAW does.
    ardour python3
)
# LV2 peers the benchmarks measure velmora against (scripts/bench.sh); no test needs them.
bench_packages=(lsp-plugins-lv2 calf-plugins)

# The page tests run on Node and fetch playwright-core with npm. A machine that already has
# the commands keeps its own Node (some builds bundle npm and conflict with Debian's 'npm').
node_packages_needed() {
    command -v node >/dev/null || printf '%s\n' nodejs
    command -v npm >/dev/null || printf '%s\n' npm
}

missing_packages() {
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || printf '%s\n' "$p"
    done
}

install_packages() {
    local missing
    mapfile -t missing < <(missing_packages "$@")
    ((${#missing[@]} == 0)) && return 0
    [[ $(id -u) -eq 0 ]] || fail "missing Debian packages (run as root, or install them): ${missing[*]}"
    say "installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q >/dev/null || fail "apt-get update failed; check the network and /etc/apt/sources.list"
    apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null \
        || fail "apt-get could not install: ${missing[*]}"
}

# The machine's own Debian mirror, so the private state asks the same server the system does.
debian_mirror() {
    local uri
    uri=$(grep -hs -m1 -E '^URIs:.*/debian/?$' /etc/apt/sources.list.d/*.sources | awk '{print $2}' | head -n1 || true)
    [[ -n "$uri" ]] || uri=$(grep -hs -m1 -E '^deb .*/debian/? ' /etc/apt/sources.list | awk '{print $2}' | head -n1 || true)
    printf '%s\n' "${uri:-http://deb.debian.org/debian}"
}

apt_state="$deps/apt"
private_apt() {
    apt-get -q -o Dir::Etc::sourcelist="$apt_state/sources.list" -o Dir::Etc::sourceparts=- \
        -o Dir::State::Lists="$apt_state/lists" -o Dir::Cache="$apt_state/cache" \
        -o APT::Sandbox::User=root "$@"
}

private_apt_ready=0
prepare_private_apt() {
    ((private_apt_ready)) && return 0
    mkdir -p "$apt_state/lists/partial" "$apt_state/cache/archives/partial"
    printf 'deb-src %s trixie main\n' "$(debian_mirror)" > "$apt_state/sources.list"
    private_apt update >/dev/null 2>"$apt_state/update.log" \
        || fail "could not read Debian 13 source lists (see $apt_state/update.log)"
    private_apt_ready=1
}

# JUCE 8 from Debian 13's 'juce' source package: Debian's patches make it use the system's
# zlib, libpng and libjpeg, which its "+ds" tree needs. The one version our patches in
# scripts/patches are made for is asked for by name.
juce_package_version="8.0.6+ds-2"
juce_release="8.0.6"
juce_version() { sed -n 's/^project(JUCE VERSION \([0-9.]*\).*/\1/p' "$1/CMakeLists.txt" 2>/dev/null; }

fetch_juce() {
    local dest="$deps/juce"
    if [[ -d "$dest" ]]; then
        [[ "$(juce_version "$dest")" == "$juce_release" ]] && return 0
        fail "$dest holds JUCE '$(juce_version "$dest")', not $juce_release, which velmora's patches are made for; delete it and run again"
    fi
    prepare_private_apt
    say "fetching JUCE $juce_release source (Debian 13 package 'juce' $juce_package_version)"
    local work
    work=$(mktemp -d "$deps/.juce.XXXXXX")
    (cd "$work" && private_apt source "juce=$juce_package_version" >"$work.log" 2>&1) \
        || { rm -rf "$work"; fail "could not fetch Debian 13's 'juce' source package $juce_package_version, the version velmora's JUCE patches are made for (see $work.log); if the mirror no longer has it, the patches in scripts/patches must be brought to the version it has"; }
    local tree
    tree=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'juce-*' | head -n1)
    [[ -n "$tree" && "$(juce_version "$tree")" == "$juce_release" ]] \
        || { rm -rf "$work"; fail "the 'juce' source package $juce_package_version did not unpack as JUCE $juce_release"; }
    mv "$tree" "$dest"
    rm -rf "$work" "$work.log"
    say "JUCE $(juce_version "$dest") is in $dest"
}

# Steinberg's VST3 SDK from Debian 13's 'vst3sdk' source package, for its validator.
# The mirror lacks that version's .dsc, so the tarballs are fetched alone and laid out
# the way the SDK's own CMake expects.
fetch_vst3sdk() {
    local dest="$deps/vst3sdk"
    [[ -f "$dest/CMakeLists.txt" && -d "$dest/public.sdk/samples/vst-hosting/validator" ]] && return 0
    [[ -e "$dest" ]] && rm -rf "$dest"
    prepare_private_apt
    say "fetching the VST3 SDK source (Debian 13 package 'vst3sdk')"
    local work
    work=$(mktemp -d "$deps/.vst3sdk.XXXXXX")
    (cd "$work" && private_apt source --download-only --tar-only vst3sdk >"$work.log" 2>&1) \
        || { rm -rf "$work"; fail "could not fetch the 'vst3sdk' source package (see $work.log)"; }
    local top="$work/sdk" t part
    mkdir -p "$top"
    for t in "$work"/vst3sdk_*.orig*.tar.*; do
        part=$(basename "$t" | sed -n 's/.*\.orig-\([a-z0-9.-]*\)\.tar\..*/\1/p')
        case "$part" in
            "")                 mkdir -p "$top" && tar -xf "$t" -C "$top" --strip-components=1 ;;
            base)               mkdir -p "$top/base" && tar -xf "$t" -C "$top/base" --strip-components=1 ;;
            cmake)              mkdir -p "$top/cmake" && tar -xf "$t" -C "$top/cmake" --strip-components=1 ;;
            pluginterfaces)     mkdir -p "$top/pluginterfaces" && tar -xf "$t" -C "$top/pluginterfaces" --strip-components=1 ;;
            public-sdk)         mkdir -p "$top/public.sdk" && tar -xf "$t" -C "$top/public.sdk" --strip-components=1 ;;
            vstgui4)            mkdir -p "$top/vstgui4" && tar -xf "$t" -C "$top/vstgui4" --strip-components=1 ;;
            *)                  say "ignoring unexpected tarball $(basename "$t")" ;;
        esac
    done
    [[ -f "$top/CMakeLists.txt" && -d "$top/public.sdk/samples/vst-hosting/validator" ]] \
        || { rm -rf "$work"; fail "the 'vst3sdk' source package did not unpack as expected"; }
    mv "$top" "$dest"
    rm -rf "$work" "$work.log"
    say "VST3 SDK is in $dest"
}

# Our fixes to the JUCE tree, each a patch in scripts/patches with a note on why, applied in
# name order. The tree lists the patches it has taken, because a patch followed by another to
# the same lines no longer applies in reverse and would otherwise be applied twice. A tree
# patched before that list existed counts a patch that applies in reverse as in place. A tree
# that took a patch no longer in scripts/patches (one renamed or split) is fetched afresh.
patch_juce() {
    local p name applied="$deps/juce/.velmora-patches"
    touch "$applied"
    while read -r name; do
        if [[ -n "$name" && ! -f "$root/scripts/patches/$name" ]]; then
            say "the JUCE tree took $name, which is gone from scripts/patches: fetching JUCE afresh"
            rm -rf "$deps/juce"
            fetch_juce
            touch "$applied"
            break
        fi
    done <"$applied"
    for p in "$root"/scripts/patches/juce-*.patch; do
        name=$(basename "$p")
        grep -qxF "$name" "$applied" && continue
        if ! patch -d "$deps/juce" -p1 -R --dry-run -s -f <"$p" >/dev/null 2>&1; then
            # Tried first, so a patch that does not fit leaves the tree as it was.
            patch -d "$deps/juce" -p1 --dry-run -s -f <"$p" >/dev/null 2>&1 \
                || fail "$name does not apply to the JUCE $juce_release tree in $deps/juce; delete that folder and run again (the patches are made for Debian's juce $juce_package_version)"
            patch -d "$deps/juce" -p1 -s -f <"$p" >/dev/null
            say "applied $name"
        fi
        echo "$name" >>"$applied"
    done
}

mkdir -p "$deps"
install_packages "${build_packages[@]}"
if ((want_tests)); then
    mapfile -t node_packages < <(node_packages_needed)
    install_packages "${test_packages[@]}" "${node_packages[@]}"
fi
((want_bench)) && install_packages "${bench_packages[@]}"
fetch_juce
patch_juce
((want_tests)) && fetch_vst3sdk
exit 0
