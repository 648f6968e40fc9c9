#!/usr/bin/env bash
# The Standalone starts on a virtual display and opens its own window: a screenshot of it must show
# the banner exactly as resources/TitleBar.png draws it, above the grey panel area. Started again
# without a data folder, it must show the banner above the white error page instead. The
# screenshots are left in the build folder (standalone-window.png, standalone-error.png).
set -euo pipefail
app=$1
data=$2

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@"
fi

banner=$(cd "$data/.." && pwd)/resources/TitleBar.png
# Debian's ImageMagick by its full names: another "convert" may come first on the PATH.
convert=/usr/bin/convert
compare=/usr/bin/compare
import=/usr/bin/import

out=$(dirname "$app")
while [ "$out" != / ] && [ ! -f "$out/CMakeCache.txt" ]; do out=$(dirname "$out"); done
[ -f "$out/CMakeCache.txt" ] || out=$(dirname "$app")

home=$(mktemp -d)
pid=
source "$(dirname "$0")/quit_or_kill.sh"
stop() {
    [ -n "$pid" ] && quit_or_kill "$pid" "the Standalone"
    pid=
}
trap 'stop; rm -rf "$home"' EXIT

# Starts the Standalone with HOME=$1 and sets id to its window's once the window is there.
start() {
    HOME=$1 "$app" >"$home/log" 2>&1 &
    pid=$!
    local candidate
    for _ in $(seq 1 60); do
        # The one that shows: the Standalone may make a window of that name that it never maps, and
        # a screenshot of that one would wait for ever.
        for candidate in $(xwininfo -root -tree 2>/dev/null | grep ' "Quorvane": ' | awk '{print $1}' || true); do
            if xwininfo -id "$candidate" 2>/dev/null | grep -q 'Map State: IsViewable'; then
                id=$candidate
                return 0
            fi
        done
        kill -0 "$pid" 2>/dev/null || { cat "$home/log"; echo "FAIL: the Standalone quit before opening its window"; exit 1; }
        sleep 0.5
    done
    cat "$home/log"
    echo "FAIL: no Quorvane window after 30 s"
    exit 1
}

pixel() { "$convert" "$1" -format "%[pixel:p{$2,$3}]" info:; }

# A screenshot of window $1 into $2; import is given 5 s a try, so that the check never waits for ever.
grab() {
    for _ in 1 2 3; do
        timeout 5 "$import" -window "$1" "$2" 2>/dev/null && return 0
        sleep 0.5
    done
    echo "FAIL: no screenshot of window $1" >&2
    return 1
}

# Takes screenshots of window $1 into $2 until the banner shows in one (at most 10 s); prints the
# banner's position as X Y.
find_banner() {
    local geometry
    for _ in $(seq 1 20); do
        # The window may not be mapped or drawn yet.
        if ! timeout 5 "$import" -window "$1" "$2" 2>/dev/null; then
            sleep 0.5
            continue
        fi
        # Where the banner's plain background lies: its bounding box is the banner.
        geometry=$("$convert" "$2" -alpha off -fill black +opaque '#262A31' -fill white -opaque '#262A31' \
            -format '%@' info: 2>/dev/null || true)
        if [[ $geometry =~ ^770x50\+([0-9]+)\+([0-9]+)$ ]]; then
            echo "${BASH_REMATCH[1]} ${BASH_REMATCH[2]}"
            return 0
        fi
        sleep 0.5
    done
    echo "FAIL: no banner in the screenshot $2 (background box: ${geometry:-none})" >&2
    return 1
}

# The lettering and the marks, left of the preset controls, pixel for pixel as the picture has them.
check_banner() {
    local x=$2 y=$3 differing
    "$convert" "$1" -alpha off -crop "485x50+$x+$y" +repage "$home/shown.png"
    "$convert" "$banner" -alpha off -crop 485x50+0+0 +repage "$home/drawn.png"
    differing=$("$compare" -metric AE "$home/shown.png" "$home/drawn.png" null: 2>&1 || true)
    [ "$differing" = 0 ] || { echo "FAIL: the banner in $1 differs from $banner in $differing pixels"; return 1; }
}

expect_pixel() {
    local got
    got=$(pixel "$1" "$2" "$3")
    [ "$got" = "$4" ] || { echo "FAIL: $1 at ($2, $3) is $got, not $4 ($5)"; return 1; }
}

# The plug-in's own window, with its data folder.
mkdir -p "$home/with/.config/Orlesk"
cp -r "$data" "$home/with/.config/Orlesk/Quorvane"
start "$home/with"
shot=$out/standalone-window.png
position=$(find_banner "$id" "$shot")
read -r x y <<<"$position"
sleep 1
kill -0 "$pid" || { cat "$home/log"; echo "FAIL: the Standalone quit"; exit 1; }
grab "$id" "$shot"
check_banner "$shot" "$x" "$y"
expect_pixel "$shot" $((x + 98)) $((y + 250)) "srgb(211,211,211)" "the gap between the first two panels"
expect_pixel "$shot" $((x + 769)) $((y + 469)) "srgb(211,211,211)" "the panel area's bottom right corner"
echo "Standalone window $id: banner at ($x, $y), panels below; screenshot $shot"
stop

# Without a data folder: the banner over the error page, on white.
mkdir -p "$home/without"
start "$home/without"
shot=$out/standalone-error.png
position=$(find_banner "$id" "$shot")
read -r x y <<<"$position"
sleep 1
grab "$id" "$shot"
check_banner "$shot" "$x" "$y"
expect_pixel "$shot" $((x + 98)) $((y + 250)) "srgb(255,255,255)" "the error page, where a gap would be"
expect_pixel "$shot" $((x + 1)) $((y + 469)) "srgb(255,255,255)" "the margin around the error page"
ink=$("$convert" "$shot" -crop "706x40+$((x + 32))+$((y + 132))" +repage -alpha off -threshold 50% \
    -negate -format '%[fx:int(mean*w*h+0.5)]' info:)
[ "$ink" -gt 100 ] || { echo "FAIL: no text on the error page ($ink dark pixels)"; exit 1; }
echo "Standalone without data folder, window $id: banner at ($x, $y), error page below; screenshot $shot"
