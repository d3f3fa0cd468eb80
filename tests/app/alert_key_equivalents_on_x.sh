#!/usr/bin/env bash
# Starts the real program on a private X server under openbox with two
# documents, changes one and closes its window: while the question whether to
# save the changes has the keyboard, Ctrl+Q does what File > Quit does at that
# moment. The question stays up (the quit waits for its answer); Don't Save
# then closes the window and the program ends by itself with status 0 (the
# other document, unchanged, closes without a question). With Cancel instead the quit asks again, as it
# does after File > Quit, and Cancel there keeps the program and its window.
# Other key equivalents typed in the question (Undo, Close) do nothing to the
# document behind it: after Cancel it is still changed. Ctrl+Q typed in the
# question of a quit under way is that quit: one Cancel ends it, also when
# a second quit from the other window waits behind the first.
# Exits 77 (skipped) when Xvfb, openbox or xdotool is missing.
# usage: alert_key_equivalents_on_x.sh PROGRAM
set -u
program=${1:?usage: alert_key_equivalents_on_x.sh PROGRAM}
source "$(dirname "$0")/x_session.sh" xdotool
start_display main DISPLAY || { echo "skipped: Xvfb did not start"; exit 77; }
export DISPLAY

# Starts the program, opens a second document, makes a change (a new canvas)
# in the first and asks to close its window; sets question to the question's
# window, or fails.
ask_on_close() {
    start_program "$program"
    activate "$doc"
    xdotool key ctrl+n
    local i
    for i in $(seq 1 100); do
        [ "$(xdotool search --all --onlyvisible --pid "$app" --name '^Untitled' 2>/dev/null | wc -l)" -ge 2 ] && break
        sleep 0.2
    done
    [ "$i" -lt 100 ] || { fail "Ctrl+N opened no second document"; return 1; }
    activate "$doc"
    xdotool key ctrl+alt+n 2>/dev/null
    sleep 0.5
    xdotool key ctrl+w
    question=$(window_named '^Do you want to save') || { fail "no question on closing the window"; return 1; }
    activate "$question"
}
shown() { xdotool search --all --onlyvisible --pid "$app" --name "$1" >/dev/null 2>&1; }
# Waits up to 15 s for the program to end; sets status to its exit status, or "running".
wait_for_end() {
    local i
    status=running
    for i in $(seq 1 75); do
        if ! kill -0 "$app" 2>/dev/null; then
            wait "$app"
            status=$?
            return
        fi
        sleep 0.2
    done
}

# Ctrl+Q, then Don't Save: the window goes and the program ends.
if ask_on_close; then
    xdotool key ctrl+q
    sleep 1.5
    shown '^Do you want to save' || fail "Ctrl+Q took the question away without an answer"
    kill -0 "$app" 2>/dev/null || fail "Ctrl+Q ended the program before the question was answered"
    xdotool key alt+d
    wait_for_end
    [ "$status" = 0 ] || fail "Ctrl+Q then Don't Save: the program's status $status (running: it did not end), not 0"
fi
kill "$app" 2>/dev/null && wait "$app" 2>/dev/null

# Ctrl+C, Ctrl+Q, then Cancel: as after File > Quit, the quit asks again
# once the question goes, and Cancel there keeps the program and its window.
if ask_on_close; then
    xdotool key ctrl+c
    sleep 0.3
    xdotool key ctrl+q
    sleep 1.5
    xdotool key alt+c
    sleep 1.5
    if again=$(window_named '^Do you want to save'); then
        activate "$again"
        xdotool key alt+c
        sleep 2
        kill -0 "$app" 2>/dev/null || fail "Ctrl+Q, Cancel and Cancel again ended the program"
        shown '^Untitled' || fail "Ctrl+Q, Cancel and Cancel again: the document window went"
        shown '^Do you want to save' && fail "Ctrl+Q, Cancel and Cancel again: a question is still shown"
    else
        fail "Ctrl+Q then Cancel: the quit did not ask about the changes"
    fi
fi
kill "$app" 2>/dev/null && wait "$app" 2>/dev/null

# Ctrl+Z and Ctrl+W in the question, then Cancel: the change is still there
# (the title's mark of a changed document) and no second question came.
if ask_on_close; then
    xdotool key ctrl+z
    sleep 0.5
    xdotool key ctrl+w
    sleep 1.5
    xdotool key alt+c
    sleep 1.5
    shown '^Do you want to save' && fail "Ctrl+W typed in the question asked again after Cancel"
    shown '^Untitled.*[*]$' || fail "Ctrl+Z typed in the question undid the change behind it ($(xdotool getwindowname "$doc" 2>/dev/null))"
    kill -0 "$app" 2>/dev/null || fail "Ctrl+Z, Ctrl+W and Cancel ended the program"
fi
kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
# Ctrl+Q, then Ctrl+Q in the quit's own question, then Escape: no question
# is left and the program runs on.
if ask_on_close; then
    xdotool key alt+c
    sleep 1
    activate "$doc"
    xdotool key ctrl+q
    if question=$(window_named '^Do you want to save'); then
        activate "$question"
        xdotool key ctrl+q
        sleep 1
        xdotool key Escape
        sleep 1.5
        shown '^Do you want to save' && fail "Ctrl+Q typed in the quit's question started a second quit: Escape left a question"
        kill -0 "$app" 2>/dev/null || fail "Ctrl+Q twice and Escape ended the program"
    else
        fail "Ctrl+Q with a changed document asked nothing"
    fi
fi
kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
# Both documents changed, Ctrl+Q in one window and Ctrl+Q in the other
# while the first quit asks: Escape ends the first, the second asks; Ctrl+Q
# typed in its question and Escape leave no question.
if ask_on_close; then
    xdotool key alt+c
    sleep 1
    other=$(window_named '^Untitled 2') || fail "no second document window"
    for w in "$doc" "$other"; do
        activate "$w"
        xdotool key ctrl+alt+n 2>/dev/null
        sleep 0.5
    done
    xdotool key ctrl+q
    if question=$(window_named '^Do you want to save'); then
        sleep 0.5
        for w in "$doc" "$other"; do
            # The window whose document the question is not about.
            shown "^Do you want to save.*“$(xdotool getwindowname "$w" 2>/dev/null | cut -d: -f1)”" && continue
            activate "$w"
            xdotool key ctrl+q
            sleep 1
            break
        done
        activate "$question"
        xdotool key Escape
        sleep 1.5
        if second=$(window_named '^Do you want to save'); then
            activate "$second"
            xdotool key ctrl+q
            sleep 1
            xdotool key Escape
            sleep 1.5
            shown '^Do you want to save' && fail "two quits: Ctrl+Q typed in the second's question started a third"
        else
            fail "two quits: the second asked nothing once the first was cancelled"
        fi
        kill -0 "$app" 2>/dev/null || fail "two quits cancelled ended the program"
    else
        fail "Ctrl+Q with two changed documents asked nothing"
    fi
fi
kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
[ "$failed" = 0 ] || tail -n 20 "$work/program.log"
exit "$failed"
