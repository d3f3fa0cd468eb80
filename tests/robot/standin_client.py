#!/usr/bin/python3
"""A tiny X client standing in for the program in the watchdog's tests: it
maps WINDOWS top-level windows carrying its pid, lists them in the root's
_NET_CLIENT_LIST (there is no window manager), answers _NET_WM_PING as Qt
does (the event sent back to the root), and holds MEGABYTES of memory.
Prints "ready" once all that is in place."""

import argparse
import os
import sys

import Xlib.X
import Xlib.Xatom
import Xlib.display
import Xlib.protocol.event


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--display", required=True)
    p.add_argument("--windows", type=int, default=1)
    p.add_argument("--megabytes", type=int, default=0)
    args = p.parse_args()
    held = bytearray(os.urandom(1024)) * (args.megabytes * 1024)  # touched, so resident
    d = Xlib.display.Display(args.display)
    root = d.screen().root
    A = {n: d.intern_atom(n) for n in ("_NET_CLIENT_LIST", "_NET_WM_PID", "WM_PROTOCOLS", "_NET_WM_PING",
                                       "_NET_WM_NAME", "UTF8_STRING", "CARDINAL", "WINDOW")}
    wins = []
    for i in range(args.windows):
        w = root.create_window(10 * i, 10 * i, 100, 80, 0, d.screen().root_depth,
                               event_mask=Xlib.X.StructureNotifyMask)
        w.change_property(A["_NET_WM_PID"], A["CARDINAL"], 32, [os.getpid()])
        w.change_property(A["_NET_WM_NAME"], A["UTF8_STRING"], 8, ("stand-in %d" % i).encode())
        w.change_property(A["WM_PROTOCOLS"], Xlib.Xatom.ATOM, 32, [A["_NET_WM_PING"]])
        w.map()
        wins.append(w)
    root.change_property(A["_NET_CLIENT_LIST"], A["WINDOW"], 32, [w.id for w in wins])
    d.sync()
    print("ready", len(held), flush=True)
    while True:
        ev = d.next_event()
        if (ev.type == Xlib.X.ClientMessage and ev.client_type == A["WM_PROTOCOLS"]
                and ev.data[1][0] == A["_NET_WM_PING"]):
            pong = Xlib.protocol.event.ClientMessage(window=root, client_type=A["WM_PROTOCOLS"], data=ev.data)
            root.send_event(pong, event_mask=Xlib.X.SubstructureNotifyMask | Xlib.X.SubstructureRedirectMask)
            d.flush()


if __name__ == "__main__":
    sys.exit(main())
