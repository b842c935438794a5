#!/usr/bin/env bash
# Builds velmora from scratch on Debian 12, installs the plug-ins where Linux hosts look
# (~/.vst3/velmora.vst3 and ~/.lv2/velmora.lv2) and renders a demo loop through velmora.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

bash "$root/scripts/setup.sh"
mkdir -p "$build_dir"
configure
build --target velmora_VST3 velmora_LV2 velmora_Standalone velmora-render

# Replace each installed bundle whole, so a host never sees half of an old one.
install_bundle() {
    local from=$1 to=$2
    mkdir -p "$(dirname "$to")"
    rm -rf "$to.new"
    cp -r "$from" "$to.new"
    rm -rf "$to"
    mv "$to.new" "$to"
}
install_bundle "$artefacts/VST3/velmora.vst3" "$HOME/.vst3/velmora.vst3"
install_bundle "$artefacts/LV2/velmora.lv2" "$HOME/.lv2/velmora.lv2"

# A four-on-the-floor loop at 120 bpm, pumped by velmora's default "Classic Pump".
out="$root/out"
renderer="$build_dir/tools/velmora-render"
"$renderer" -o "$out/velmora-demo.wav" --gain-png "$out/velmora-demo-gain.png"

cat <<MSG

velmora is built and installed:
  VST3        $HOME/.vst3/velmora.vst3
  LV2         $HOME/.lv2/velmora.lv2
  Standalone  $artefacts/Standalone/velmora
  Renderer    $renderer   (velmora-render --help)

Demo rendered through velmora:
  $out/velmora-demo.wav       (the same loop unprocessed: $out/velmora-demo-dry.wav)
  $out/velmora-demo-gain.png  (the gain velmora applied, in dB over bars and beats)

Rescan plug-ins in your DAW (Bitwig, Reaper, Ardour, Carla, ...) and insert "velmora"
by marrowquintelle on a track; route a kick to its "Sidechain" input to duck from it.
MSG
