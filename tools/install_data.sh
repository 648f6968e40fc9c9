#!/usr/bin/env bash
# Copies the factory presets and the tutorial pages into a user's data folder, beside what is there:
#   bash tools/install_data.sh <factory data folder> <user data folder>
# Only presets (".pst", in the presets folder or one sub-folder deep, as the preset menu looks) and
# the tutorial's files: nothing hidden (such as the repository's .gitattributes), and no file already
# there is replaced.
set -euo pipefail
source=$1
target=$2

copy_files() { # <from folder> <to folder> <depth> <find tests...>
    local from=$1 to=$2 depth=$3
    shift 3
    [ -d "$from" ] || return 0
    find "$from" -mindepth 1 -maxdepth "$depth" -name '.*' -prune -o -type f "$@" -print0 |
        while IFS= read -r -d '' file; do
            local relative=${file#"$from"/}
            mkdir -p "$to/$(dirname "$relative")"
            cp -n "$file" "$to/$relative"
        done
}

mkdir -p "$target/Presets" "$target/Tutorial"
copy_files "$source/Presets" "$target/Presets" 2 -name '*.pst'
copy_files "$source/Tutorial" "$target/Tutorial" 1
