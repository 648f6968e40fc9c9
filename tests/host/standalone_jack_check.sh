#!/usr/bin/env bash
# The Standalone runs through JACK: with a private JACK server on the dummy backend, it opens its
# client, registers its ports and keeps processing.
set -euo pipefail
app=$1
data=$2

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@"
fi

home=$(mktemp -d)
export JACK_DEFAULT_SERVER="quorvane-test-$$"
pid=""
jack=""
source "$(dirname "$0")/quit_or_kill.sh"
cleanup() {
    [ -n "$pid" ] && quit_or_kill "$pid" "the Standalone"
    [ -n "$jack" ] && quit_or_kill "$jack" "jackd"
    rm -rf "$home"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; for f in "$home"/*.log; do echo "--- $f"; cat "$f"; done; exit 1; }

mkdir -p "$home/.config/Orlesk"
cp -r "$data" "$home/.config/Orlesk/Quorvane"
# The Standalone's saved audio setup: JACK, to and from the server's own ports.
cat >"$home/.config/Quorvane.settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"/>
  </VALUE>
</PROPERTIES>
XML

jackd --no-realtime -d dummy -r 48000 -p 512 >"$home/jackd.log" 2>&1 &
jack=$!
for _ in $(seq 1 40); do
    jack_lsp >/dev/null 2>&1 && break
    kill -0 "$jack" 2>/dev/null || fail "the JACK server did not start"
    sleep 0.25
done
jack_lsp >/dev/null 2>&1 || fail "the JACK server does not answer"

HOME=$home "$app" >"$home/standalone.log" 2>&1 &
pid=$!

# Up to 60 s: a sanitizer build on a loaded machine (seen at the end of a 2-core test run) may take
# more than 30 s to open its client.
for _ in $(seq 1 120); do
    ports=$(jack_lsp 2>/dev/null | grep -v '^system:' || true)
    if [ -n "$ports" ]; then
        sleep 1
        kill -0 "$pid" 2>/dev/null || fail "the Standalone quit while running through JACK"
        jack_lsp 2>/dev/null | grep -q "^${ports%%:*}:" || fail "its JACK client went away"
        echo "Standalone through JACK, ports: $(tr '\n' ' ' <<<"$ports")"
        exit 0
    fi
    kill -0 "$pid" 2>/dev/null || fail "the Standalone quit"
    sleep 0.5
done
fail "no JACK ports of the Standalone after 60 s"
