#!/usr/bin/env bash
# The Standalone starts on a virtual display and opens its window.
set -euo pipefail
app=$1
data=$2

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@"
fi

home=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$home"' EXIT
mkdir -p "$home/.config/Orlesk"
cp -r "$data" "$home/.config/Orlesk/Quorvane"

HOME=$home "$app" >"$home/log" 2>&1 &
pid=$!

for _ in $(seq 1 60); do
    if xwininfo -root -tree 2>/dev/null | grep -q '"Quorvane"'; then
        sleep 1
        kill -0 "$pid" || { cat "$home/log"; echo "FAIL: the Standalone quit"; exit 1; }
        echo "Standalone window: $(xwininfo -root -tree | grep '"Quorvane"' | head -n 1 | sed 's/^ *//')"
        exit 0
    fi
    kill -0 "$pid" 2>/dev/null || { cat "$home/log"; echo "FAIL: the Standalone quit before opening its window"; exit 1; }
    sleep 0.5
done

cat "$home/log"
echo "FAIL: no Quorvane window after 30 s"
exit 1
