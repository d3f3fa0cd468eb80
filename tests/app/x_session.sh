# Sourced by the tests that drive the real program on private X servers:
# checks the tools (exit 77, skipped, when one is missing), makes a work
# folder that goes with every process started at exit, a fresh home, and
# start_display NAME VAR, which starts an X server with openbox and sets VAR
# to its display name (the server picks a free display itself, so tests
# beside this one do not race for it), 1280x800 unless a third argument
# gives the screen (WIDTHxHEIGHTxDEPTH). It runs in this shell, not in a
# command substitution, so that cleanup knows the servers it must end.
# usage: source x_session.sh TOOL...   (Xvfb and openbox are always needed)
for tool in Xvfb openbox "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is not installed"
        exit 77
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/zdxtest.XXXXXX") || exit 1
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

failed=0
fail() {
    echo "FAILED: $*"
    failed=1
}

start_display() {
    local name=$1 var=$2 screen=${3:-1280x800x24} tries=0
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$work/$name.display" >"$work/$name.xvfb.log" 2>&1 &
    pids+=($!)
    local server=$!
    until [ -s "$work/$name.display" ]; do
        tries=$((tries + 1))
        if [ "$tries" -gt 100 ] || ! kill -0 "$server" 2>/dev/null; then
            cat "$work/$name.xvfb.log"
            return 1
        fi
        sleep 0.1
    done
    local display=":$(head -1 "$work/$name.display")"
    DISPLAY=$display openbox >"$work/$name.openbox.log" 2>&1 &
    pids+=($!)
    # A window mapped before the window manager has taken the screen may be
    # left unmapped, and activating one fails: wait (up to 30 s on a loaded
    # machine) until it says it manages the screen.
    if command -v xprop >/dev/null 2>&1; then
        for tries in $(seq 1 300); do
            DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
            sleep 0.1
        done
    fi
    printf -v "$var" %s "$display"
}

for d in home config data cache state runtime; do mkdir -p "$work/$d"; done
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
       XDG_CACHE_HOME="$work/cache" XDG_STATE_HOME="$work/state" XDG_RUNTIME_DIR="$work/runtime"

# start_program PROGRAM [NAME=VALUE...]: starts the program on $DISPLAY (with
# those settings added to its environment) and waits up to 30 s for its
# Untitled window: sets app to its process and doc to the window, or says why
# and exits 1. Both the process and the name must match (--all).
start_program() {
    local program=$1 i
    shift
    env -u ZD_RUNNING_TESTS -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$@" "$program" >"$work/program.log" 2>&1 &
    app=$!
    pids+=($app)
    doc=
    for i in $(seq 1 150); do
        kill -0 "$app" 2>/dev/null || break
        doc=$(xdotool search --all --onlyvisible --pid "$app" --name '^Untitled$' 2>/dev/null | head -n 1)
        [ -n "$doc" ] && break
        sleep 0.2
    done
    if [ -z "$doc" ]; then
        echo "FAILED: the document window did not open"
        tail -n 40 "$work/program.log"
        exit 1
    fi
}

# The first visible window of the program whose name matches the pattern,
# waited for up to 20 s; fails when none comes.
window_named() {
    local i id
    for i in $(seq 1 100); do
        id=$(xdotool search --all --onlyvisible --pid "$app" --name "$1" 2>/dev/null | head -n 1)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.2
    done
    return 1
}
# Activates the window and gives it half a second to take the keyboard.
activate() {
    xdotool windowactivate --sync "$1" >/dev/null 2>&1
    sleep 0.5
}
# The program's windows in the window manager's stacking order, bottom first,
# and a window's place in it (0 when it is not there).
stacking() { xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g'; }
position_in_stack() {
    local n=0 w
    for w in $(stacking); do
        n=$((n + 1))
        if [ $((w)) -eq $(($1)) ]; then echo "$n"; return; fi
    done
    echo 0
}

# Waits until the program has handled the input sent so far: it answers a
# ping to the window from its event loop (x_answers.py). Says so and exits 1
# when it does not within two minutes (hung or gone).
x_session_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
program_answers() {
    /usr/bin/python3 "$x_session_dir/x_answers.py" "$1" 120 && return 0
    echo "FAILED: the program did not answer (hung or gone)"
    tail -n 40 "$work/program.log"
    exit 1
}
