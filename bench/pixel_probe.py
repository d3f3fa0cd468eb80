#!/usr/bin/python3
"""Times the real program as a user sees it: sends a key through XTest and
watches a rectangle of the screen until its pixels change, then until they
settle. Also times the first paint after launch and what a held key does.

    pixel_probe.py launch --rect X,Y,W,H --timeout S -- PROGRAM ARGS...
    pixel_probe.py keys --rect X,Y,W,H --repeat N [--before KEY]... [--soon MS] [--drag X,Y,DX,DY] [--pause S]
                   [--after KEY] KEY [KEY...]
    pixel_probe.py hold --rect X,Y,W,H --seconds S KEY
    pixel_probe.py drag --rect X,Y,W,H (--press X,Y,W,H | --at X,Y) --seconds S [--step DX,DY]
    pixel_probe.py open --rect X,Y,W,H --repeat N FILE

Keys are xdotool-style names ("ctrl+a", "Right", "Escape", "ctrl+z").
Prints one line per measure: name, median, minimum and maximum in ms.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

from Xlib import X, XK, display
from Xlib.ext import xtest

SETTLE_S = 0.4  # pixels unchanged this long: the program has finished drawing


def grab(d, rect):
    x, y, w, h = rect
    return d.screen().root.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF).data


def keycodes(d, name):
    codes = []
    for part in name.split("+"):
        alias = {"ctrl": "Control_L", "shift": "Shift_L", "alt": "Alt_L", "super": "Super_L"}.get(part.lower(), part)
        sym = XK.string_to_keysym(alias)
        if sym == 0 and len(alias) == 1:
            sym = ord(alias)
        code = d.keysym_to_keycode(sym)
        if code == 0:
            sys.exit(f"pixel_probe: no key for {part!r}")
        codes.append(code)
    return codes


def press(d, codes):
    for c in codes:
        xtest.fake_input(d, X.KeyPress, c)
    d.sync()


def release(d, codes):
    for c in reversed(codes):
        xtest.fake_input(d, X.KeyRelease, c)
    d.sync()


def wait_settled(d, rect, limit_s=30.0):
    """Waits until the rectangle stops changing; returns the time of its last change."""
    last = grab(d, rect)
    last_change = time.monotonic()
    end = last_change + limit_s
    while time.monotonic() < end:
        now = grab(d, rect)
        t = time.monotonic()
        if now != last:
            last, last_change = now, t
        elif t - last_change >= SETTLE_S:
            return last_change
    return last_change


def drag(d, x, y, dx, dy, steps=20):
    """Presses the first button at (x, y), moves by (dx, dy) in steps and lets go."""
    root = d.screen().root
    root.warp_pointer(x, y)
    d.sync()
    time.sleep(0.05)
    xtest.fake_input(d, X.ButtonPress, 1)
    d.sync()
    for i in range(1, steps + 1):
        time.sleep(0.02)
        xtest.fake_input(d, X.MotionNotify, x=x + dx * i // steps, y=y + dy * i // steps)
        d.sync()
    time.sleep(0.05)
    xtest.fake_input(d, X.ButtonRelease, 1)
    d.sync()


def first_change(d, rect, before, t0, limit_s=30.0):
    while time.monotonic() - t0 < limit_s:
        if grab(d, rect) != before:
            return time.monotonic()
    return None


def report(name, samples):
    if not samples:
        print(f"{name}: no change seen")
        return
    ms = [s * 1000 for s in samples]
    print(f"{name}: median {statistics.median(ms):.0f} ms  min {min(ms):.0f}  max {max(ms):.0f}  (n={len(ms)})"
          f"  in turn: {' '.join(f'{m:.0f}' for m in ms)}")


def drawn(data, percent=2):
    """True once the rectangle holds more than a plain background (more than
    percent of its pixels off the commonest)."""
    step = 4 * 7  # every seventh pixel is enough to tell
    pixels = [data[i:i + 3] for i in range(0, len(data) - 3, step)]
    if not pixels:
        return False
    common = max(set(pixels), key=pixels.count)
    return sum(1 for p in pixels if p != common) * 100 > len(pixels) * percent


def cmd_launch(d, args):
    t0 = time.monotonic()
    # Not our standard output: a caller reading it would wait for the program.
    proc = subprocess.Popen(args.program, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    painted = None
    while time.monotonic() - t0 < args.timeout:
        if proc.poll() is not None:
            sys.exit(f"pixel_probe: the program ended with status {proc.returncode}")
        if drawn(grab(d, args.rect)):
            painted = time.monotonic()
            break
        time.sleep(0.005)
    settled = wait_settled(d, args.rect)
    print(f"first paint: {((painted or settled) - t0) * 1000:.0f} ms after launch; settled at {(settled - t0) * 1000:.0f} ms")
    print(f"pid {proc.pid}")


def cmd_keys(d, args):
    for key in args.key:
        codes = keycodes(d, key)
        changed, settled = [], []
        for _ in range(args.repeat):
            shown = None
            for i, prepare in enumerate(args.before or []):
                # Let the preparing keys take effect before the measured one;
                # each but the last settles before the next.
                if i:
                    wait_settled(d, args.rect)
                before_codes = keycodes(d, prepare)
                ready = grab(d, args.rect)
                press(d, before_codes)
                release(d, before_codes)
                shown = first_change(d, args.rect, ready, time.monotonic(), limit_s=10)
            if args.drag:
                # A mouse drag (press, moves, release) before the measured key.
                wait_settled(d, args.rect)
                ready = grab(d, args.rect)
                drag(d, *args.drag)
                # The program may take the whole drag before it shows anything.
                first_change(d, args.rect, ready, time.monotonic(), limit_s=30)
            if args.pause:
                # A busy program shows nothing new for a while: settled pixels
                # alone do not say that it has finished.
                time.sleep(args.pause)
            if args.soon is not None and shown is not None:
                # The measured key as a quick user sends it: that long after
                # the preparing key's pixels showed, whatever the program
                # still does for it.
                time.sleep(max(0.0, shown + args.soon / 1000 - time.monotonic()))
            else:
                wait_settled(d, args.rect)
            before = grab(d, args.rect)
            t0 = time.monotonic()
            press(d, codes)
            release(d, codes)
            t1 = first_change(d, args.rect, before, t0)
            if t1 is None:
                continue
            changed.append(t1 - t0)
            settled.append(wait_settled(d, args.rect) - t0)
            if os.environ.get("ZD_PROBE_MARKS"):
                # The key and its first change on CLOCK_MONOTONIC, which
                # `perf record -k CLOCK_MONOTONIC` stamps its samples with.
                with open(os.environ["ZD_PROBE_MARKS"], "a") as marks:
                    marks.write(f"{key} {t0:.6f} {t1:.6f}\n")
            if args.after:
                # A key that puts back what the measured one did (an undo).
                after_codes = keycodes(d, args.after)
                ready = grab(d, args.rect)
                press(d, after_codes)
                release(d, after_codes)
                first_change(d, args.rect, ready, time.monotonic(), limit_s=10)
                wait_settled(d, args.rect)
        report(f"{key} first change", changed)
        report(f"{key} settled", settled)


def cmd_hold(d, args):
    codes = keycodes(d, args.key)
    wait_settled(d, args.rect)
    last = grab(d, args.rect)
    t0 = time.monotonic()
    frames, gaps, previous = 0, [], t0
    press(d, codes)
    while time.monotonic() - t0 < args.seconds:
        now = grab(d, args.rect)
        if now != last:
            t = time.monotonic()
            frames += 1
            gaps.append(t - previous)
            last, previous = now, t
    release(d, codes)
    released = time.monotonic()
    # Repeats still queued keep the program busy after the release: wait for
    # the canvas to show them, then for it to settle. A canvas that showed its
    # last change before the release shows none: give up after a few seconds
    # (a backlog of queued repeats has never taken longer to start showing).
    late = first_change(d, args.rect, last, released, limit_s=5)
    settled = (wait_settled(d, args.rect) if late else released) - released
    if late:
        frames += 1
    longest = max(gaps) * 1000 if gaps else args.seconds * 1000
    # The first two changes are the press and the first auto-repeat, which
    # the X server sends only after its repeat delay; after them the gaps
    # are the program's frames while the key repeats.
    repeating = gaps[2:]
    frames_note = (f"; once repeating: {len(repeating)} gaps, median {statistics.median(repeating) * 1000:.0f} ms, "
                   f"longest {max(repeating) * 1000:.0f} ms") if repeating else ""
    print(f"hold {args.key} {args.seconds:.1f} s: {frames} canvas changes in all; longest gap while held {longest:.0f} ms; "
          f"last change {settled * 1000:.0f} ms after release{frames_note}")


def fill_point(d, rect):
    """A screen point inside a filled graphic of the rectangle: a 5 x 5 patch
    of one colour with another colour 11 pixels away on every side (the
    graphic's outline between, not a plain sheet)."""
    x0, y0, w, h = rect
    data = grab(d, rect)
    def at(x, y):
        i = (y * w + x) * 4
        return data[i:i + 3]
    for y in range(h // 2 - h // 4, h // 2 + h // 4, 2):
        for x in range(w // 2 - w // 4, w // 2 + w // 4, 2):
            c = at(x, y)
            if not all(at(x + i, y + j) == c for i in range(-2, 3) for j in range(-2, 3)):
                continue
            if all(at(x + i, y + j) != c for i, j in ((-11, 0), (11, 0), (0, -11), (0, 11))):
                return x0 + x, y0 + y
    sys.exit("pixel_probe: no filled graphic in the rectangle to press on")


def cmd_drag(d, args):
    """Presses on a graphic of the (selected) canvas in the press rectangle
    and drags at 60 Hz, forth and back, counting the changes of the watched
    rectangle while dragging (away from the pointer and the position tip
    that follows it)."""
    wait_settled(d, args.rect)
    x, y = args.at if args.at else fill_point(d, args.press)
    root = d.screen().root
    xtest.fake_input(d, X.MotionNotify, x=x, y=y)
    d.sync()
    time.sleep(0.2)
    xtest.fake_input(d, X.ButtonPress, 1)
    d.sync()
    last = grab(d, args.rect)
    t0 = time.monotonic()
    frames, gaps, previous = 0, [], t0
    period = 1 / args.hz
    step, n = args.step, 0
    next_move = t0
    while time.monotonic() - t0 < args.seconds:
        if time.monotonic() >= next_move:
            sign = 1 if (n // args.turn) % 2 == 0 else -1
            n += 1
            x, y = x + sign * step[0], y + sign * step[1]
            xtest.fake_input(d, X.MotionNotify, x=round(x), y=round(y))
            d.sync()
            next_move += period
        now = grab(d, args.rect)
        if now != last:
            t = time.monotonic()
            frames += 1
            gaps.append(t - previous)
            last, previous = now, t
    xtest.fake_input(d, X.ButtonRelease, 1)
    d.sync()
    released = time.monotonic()
    late = first_change(d, args.rect, last, released, limit_s=120)
    settled = (wait_settled(d, args.rect) if late else released) - released
    longest = max(gaps) * 1000 if gaps else args.seconds * 1000
    median = f"{statistics.median(gaps) * 1000:.0f}" if gaps else "-"
    first = f"{gaps[0] * 1000:.0f}" if gaps else "-"
    print(f"drag {args.seconds:.1f} s at {args.hz:g} Hz ({n} moves): {frames} canvas changes while dragging; "
          f"first frame {first} ms after the press; "
          f"gaps median {median} ms, longest {longest:.0f} ms (the first from the press among them); "
          f"last change {settled * 1000:.0f} ms after release")


def type_text(d, text):
    """Types text through XTest, one key at a time (Shift where the keysym needs it)."""
    for ch in text:
        sym = XK.string_to_keysym({"/": "slash", ".": "period", "-": "minus", "_": "underscore", " ": "space"}.get(ch, ch))
        if sym == 0:
            sym = ord(ch)
        code = d.keysym_to_keycode(sym)
        shift = d.keycode_to_keysym(code, 0) != sym
        codes = ([d.keysym_to_keycode(XK.string_to_keysym("Shift_L"))] if shift else []) + [code]
        press(d, codes)
        release(d, codes)
        time.sleep(0.005)


def cmd_open(d, args):
    """File > Open of FILE from a running program whose front window shows an
    empty canvas under the rectangle (the open panel beside it, not over it):
    Ctrl+O, the path typed into the panel, then Return, timed from Return to
    the first drawn pixels of the opened drawing's canvas and to their
    settling; the opened window is closed (Ctrl+W) after each."""
    ctrl_o, ret, ctrl_w = keycodes(d, "ctrl+o"), keycodes(d, "Return"), keycodes(d, "ctrl+w")
    painted, settled = [], []
    for _ in range(args.repeat):
        wait_settled(d, args.rect)
        press(d, ctrl_o)
        release(d, ctrl_o)
        time.sleep(args.panel)
        type_text(d, args.file)
        time.sleep(0.5)
        if drawn(grab(d, args.rect)):
            sys.exit("pixel_probe: the rectangle is not an empty canvas before Return (the panel over it?)")
        press(d, ret)
        t0 = time.monotonic()
        release(d, ret)
        first = None
        while time.monotonic() - t0 < 30:
            if drawn(grab(d, args.rect), args.covered):
                first = time.monotonic()
                break
        if first is None:
            sys.exit("pixel_probe: the opened drawing never showed under the rectangle")
        painted.append(first - t0)
        settled.append(wait_settled(d, args.rect) - t0)
        if os.environ.get("ZD_PROBE_MARKS"):
            # Return and the first drawn pixels on CLOCK_MONOTONIC, as for keys.
            with open(os.environ["ZD_PROBE_MARKS"], "a") as marks:
                marks.write(f"open {t0:.6f} {first:.6f}\n")
        press(d, ctrl_w)
        release(d, ctrl_w)
        time.sleep(args.pause)
    print("each first paint: " + " ".join(f"{s * 1000:.0f}" for s in painted) + " ms")
    report("first paint after Return", painted)
    report("settled", settled)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = p.add_subparsers(dest="cmd", required=True)
    for name in ("launch", "keys", "hold", "drag", "open"):
        s = sub.add_parser(name)
        s.add_argument("--rect", required=True, type=lambda v: tuple(int(n) for n in v.split(",")))
        if name == "launch":
            s.add_argument("--timeout", type=float, default=60)
            s.add_argument("program", nargs=argparse.REMAINDER)
        elif name == "keys":
            s.add_argument("--repeat", type=int, default=7)
            s.add_argument("--before", action="append",
                           help="a key sent (and let settle) before each measured one; given again, the keys in turn")
            s.add_argument("--soon", type=float,
                           help="MS: the measured key this long after the last --before key's pixels first changed, "
                                "not once the canvas settled")
            s.add_argument("--after", help="a key sent (and let settle) after each measured one")
            s.add_argument("--drag", type=lambda v: tuple(int(n) for n in v.split(",")),
                           help="X,Y,DX,DY: a mouse drag from (X, Y) by (DX, DY) before each measured key, after --before")
            s.add_argument("--pause", type=float, default=0, help="seconds to wait after --before and --drag")
            s.add_argument("key", nargs="+")
        elif name == "hold":
            s.add_argument("--seconds", type=float, default=2)
            s.add_argument("key")
        elif name == "open":
            s.add_argument("--repeat", type=int, default=5)
            s.add_argument("--panel", type=float, default=1.5, help="seconds the open panel is given to come up")
            s.add_argument("--pause", type=float, default=2, help="seconds after the opened window is closed")
            s.add_argument("--covered", type=float, default=2,
                           help="PERCENT: the opened canvas counts as drawn once more than this of the rectangle's "
                                "pixels are off its background (a window moving its status bar into the rectangle "
                                "covers a few)")
            s.add_argument("file")
        else:
            s.add_argument("--seconds", type=float, default=2)
            s.add_argument("--step", default="3,2", type=lambda v: tuple(float(n) for n in v.split(",")))
            s.add_argument("--hz", type=float, default=60, help="pointer moves a second")
            s.add_argument("--turn", type=int, default=30, help="moves before the drag turns back")
            s.add_argument("--press", type=lambda v: tuple(int(n) for n in v.split(",")),
                           help="X,Y,W,H: press inside a filled graphic of this rectangle")
            s.add_argument("--at", type=lambda v: tuple(int(n) for n in v.split(",")),
                           help="X,Y: press at this screen point instead (a knob)")
    args = p.parse_args()
    if args.cmd == "drag" and not (args.press or args.at):
        p.error("drag needs --press or --at")
    if args.cmd == "launch" and args.program and args.program[0] == "--":
        args.program = args.program[1:]
    d = display.Display()
    {"launch": cmd_launch, "keys": cmd_keys, "hold": cmd_hold, "drag": cmd_drag, "open": cmd_open}[args.cmd](d, args)


if __name__ == "__main__":
    main()
