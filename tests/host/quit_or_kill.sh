# Sourced by the host checks. quit_or_kill PID NAME asks a process to quit; one still running after
# 20 s (a loaded machine, a sanitizer build) is killed, so that a check never waits for ever.
quit_or_kill() {
    kill "$1" 2>/dev/null || true
    for _ in $(seq 1 40); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.5
    done
    if kill -0 "$1" 2>/dev/null; then
        echo "note: $2 had not quit 20 s after SIGTERM; killed"
        kill -KILL "$1" 2>/dev/null || true
    fi
    wait "$1" 2>/dev/null || true
}
