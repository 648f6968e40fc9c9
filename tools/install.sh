#!/usr/bin/env bash
# Builds a Release, installs the VST3, the LV2 and the factory data folder for this user, then starts the Standalone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tools/packages.sh"
install_packages

build=$root/build/release
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$(nproc)" --target Quorvane_VST3 Quorvane_LV2 Quorvane_Standalone

artefacts=$build/Quorvane_artefacts/Release
data=$HOME/.config/Orlesk/Quorvane

mkdir -p "$HOME/.vst3" "$HOME/.lv2" "$data"
rm -rf "$HOME/.vst3/Quorvane.vst3" "$HOME/.lv2/Quorvane.lv2"
cp -r "$artefacts/VST3/Quorvane.vst3" "$HOME/.vst3/"
cp -r "$artefacts/LV2/Quorvane.lv2" "$HOME/.lv2/"
# Factory presets and pages are added beside the user's own; nothing already there is replaced.
bash "$root/tools/install_data.sh" "$root/data" "$data"

echo "Installed:"
echo "  VST3        $HOME/.vst3/Quorvane.vst3"
echo "  LV2         $HOME/.lv2/Quorvane.lv2"
echo "  Data folder $data"
echo "  Standalone  $artefacts/Standalone/Quorvane"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$artefacts/Standalone/Quorvane"
fi
echo "No display: start the Standalone above from a desktop session."
