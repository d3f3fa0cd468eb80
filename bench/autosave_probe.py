#!/usr/bin/python3
"""Keys sent one after the other across an autosave, each timed from its XTest
event to the first change of the watched rectangle; the next key goes as soon
as the last one showed (after GAP ms). Keys alternate between the given ones.

    autosave_probe.py --rect X,Y,W,H --seconds S --copy FILE [--gap MS] KEY [KEY...]

Prints every key's delay, then the median and the slowest of all keys, and
of the keys sent in the second before FILE (the autosaved copy) got its
date, which the write gives it as it ends.
"""
import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pixel_probe as pp  # noqa: E402
from Xlib import display  # noqa: E402


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--rect", required=True, type=lambda v: tuple(int(n) for n in v.split(",")))
    p.add_argument("--seconds", type=float, default=8)
    p.add_argument("--gap", type=float, default=20)
    p.add_argument("--copy", required=True)
    p.add_argument("key", nargs="+")
    a = p.parse_args()
    d = display.Display()
    codes = [pp.keycodes(d, k) for k in a.key]
    keys = []  # (wall time sent, delay s or None)
    end = time.monotonic() + a.seconds
    i = 0
    while time.monotonic() < end:
        before = pp.grab(d, a.rect)
        c = codes[i % len(codes)]
        sent_wall, t0 = time.time(), time.monotonic()
        pp.press(d, c)
        pp.release(d, c)
        t1 = pp.first_change(d, a.rect, before, t0, limit_s=5)
        keys.append((sent_wall, None if t1 is None else t1 - t0))
        i += 1
        time.sleep(a.gap / 1000)
    for sent, delay in keys:
        print(f"key {sent:.3f} {'-' if delay is None else f'{delay * 1000:.0f}'}")
    seen = [k for k in keys if k[1] is not None]
    pp.report("all keys", [k[1] for k in seen])
    try:
        dated = os.stat(a.copy).st_mtime
    except OSError:
        print("autosave: no copy written")
        return
    near = [k[1] for k in seen if dated - 1.0 <= k[0] <= dated + 0.05]
    print(f"autosave: copy dated {dated:.3f}")
    pp.report("keys sent in the second before the copy's date", near)
    if seen:
        print(f"slowest key: {max(k[1] for k in seen) * 1000:.0f} ms, sent {max(seen, key=lambda k: k[1])[0] - dated:+.3f} s from the copy's date")


if __name__ == "__main__":
    main()
