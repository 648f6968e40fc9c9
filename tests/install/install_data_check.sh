#!/usr/bin/env bash
# The installer's data step into a scratch user folder that already holds one of the user's own
# presets under a factory name: only presets and tutorial pages arrive, and the user's file stays.
#   install_data_check.sh <install_data.sh> <factory data folder>
set -euo pipefail
install_data=$1
factory=$2
user=$(mktemp -d)
trap 'rm -rf "$user"' EXIT

mkdir -p "$user/Presets"
echo "mine" >"$user/Presets/Tape Slapback.pst"

bash "$install_data" "$factory" "$user"

status=0
hidden=$(find "$user" -name '.*')
if [ -n "$hidden" ]; then
    echo "hidden files installed: $hidden"
    status=1
fi

unexpected=$(find "$user" -type f ! -path "$user/Presets/*.pst" ! -path "$user/Tutorial/*")
if [ -n "$unexpected" ]; then
    echo "neither presets nor tutorial pages: $unexpected"
    status=1
fi

presets=$(find "$user/Presets" -name '*.pst' | wc -l)
factory_presets=$(find "$factory/Presets" -maxdepth 2 -name '*.pst' | wc -l)
if [ "$presets" -ne "$factory_presets" ]; then
    echo "$presets presets installed, $factory_presets in the factory folder"
    status=1
fi

if [ ! -f "$user/Tutorial/Tutorial.txt" ]; then
    echo "no tutorial index installed"
    status=1
fi

if [ "$(cat "$user/Presets/Tape Slapback.pst")" != "mine" ]; then
    echo "the user's own preset was replaced"
    status=1
fi

exit $status
