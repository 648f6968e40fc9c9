#!/usr/bin/env bash
# The editor on an X server without a window manager, as hosts and test machines often run: there
# the atoms a window manager makes do not exist yet, and a window put on the screen then draws an X
# error, which ends a process that has no handler for it. First a host (JUCE's own hosting code, no
# handler) makes the editor of the built VST3 with a data folder, without showing it: it must live on. Then, once
# those atoms exist, as they do after any host showed a window, the editor is put on the screen and a
# knob turned: the value bubble opens as a window of its own, only then; and "Save as" opens the
# framework's file dialog inside the window, in its look.
set -euo pipefail
hosttests=$1
unittests=$2

# Always a fresh server of our own, never the caller's display (which may have a window manager);
# kept as it is when its last client leaves, so that atoms made below stay.
if [ -z "${QUORVANE_BARE_X:-}" ]; then
    exec env QUORVANE_BARE_X=1 xvfb-run -a -s "-screen 0 1280x800x24 -noreset" bash "$0" "$@"
fi

atom_exists() { [ -n "$(xlsatoms -name "$1" 2>/dev/null)" ]; }

# Each program's result: every test chosen ran (none skipped), and the process ended by itself.
run() {
    local log status=0
    log=$(mktemp)
    "$@" >"$log" 2>&1 || status=$?
    cat "$log"
    if [ "$status" -ne 0 ]; then
        echo "FAIL: $1 ended with status $status"
        rm -f "$log"
        exit 1
    fi
    if grep -q "SKIPPED" "$log" || ! grep -q "PASSED" "$log"; then
        echo "FAIL: nothing was tested on the display"
        rm -f "$log"
        exit 1
    fi
    rm -f "$log"
}

atom_exists WM_PROTOCOLS && { echo "FAIL: the server is not bare: WM_PROTOCOLS exists"; exit 1; }
run "$hosttests" --gtest_filter='*MakingTheEditorPutsNoWindowOnTheScreen/VST3'

# The atoms that a window manager, or a host's own window, would have made.
for atom in WM_PROTOCOLS WM_TAKE_FOCUS WM_DELETE_WINDOW _NET_WM_PING WM_CHANGE_STATE WM_STATE \
    _NET_WM_WINDOW_TYPE _NET_WM_STATE _NET_WM_STATE_HIDDEN; do
    xprop -root -f "$atom" 8s -set "$atom" made
    atom_exists "$atom" || { echo "FAIL: the atom $atom was not made"; exit 1; }
done
# Under AddressSanitizer: the X library, which the framework loads and unloads at run time, keeps
# blocks that the leak checker can no longer name; the same tests run without a display are checked.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
run "$unittests" --gtest_filter='EditorOnScreen.*:PanelMechanics.TheBubbleIsATemporaryWindowInThePanelsLook'
echo "The editor made no window until a knob showed its value, on a server without a window manager"
