#!/usr/bin/python3
"""Waits until a program's event loop has handled everything sent to it so
far: a _NET_WM_PING sent to one of its windows comes back only once the
program reads it, after the input events queued before it. Twice, so that
what the first turn posted (a redraw, a window to show) has had its turn too.

usage: x_answers.py WINDOW [LIMIT_SECONDS]   (DISPLAY from the environment)
Exits 0 when the program answered, 1 when it did not within the limit (a
hang guard, not a pace), 2 when the window is gone.
"""
import os
import select
import sys
import time

import Xlib.display
import Xlib.error
import Xlib.protocol.event
import Xlib.X


def main():
    wid = int(sys.argv[1], 0)
    limit = float(sys.argv[2]) if len(sys.argv) > 2 else 120.0
    d = Xlib.display.Display(os.environ["DISPLAY"])
    root = d.screen().root
    # The answer goes to the root window, for the window manager.
    root.change_attributes(event_mask=Xlib.X.StructureNotifyMask | Xlib.X.SubstructureNotifyMask)
    protocols = d.intern_atom("WM_PROTOCOLS")
    ping = d.intern_atom("_NET_WM_PING")
    w = d.create_resource_object("window", wid)
    deadline = time.time() + limit
    for stamp in (int(time.time()) & 0x7fffffff, (int(time.time()) + 1) & 0x7fffffff):
        ev = Xlib.protocol.event.ClientMessage(window=w, client_type=protocols,
                                               data=(32, [ping, stamp, wid, 0, 0]))
        try:
            w.send_event(ev, event_mask=0)
            d.flush()
        except Xlib.error.XError:
            return 2
        while True:
            if time.time() > deadline:
                return 1
            if not d.pending_events():
                # Wakes at least every tenth of a second to check the limit.
                select.select([d.fileno()], [], [], 0.1)
                if not d.pending_events():
                    continue
            e = d.next_event()
            if (e.type == Xlib.X.ClientMessage and e.client_type == protocols
                    and e.data[1][0] == ping and e.data[1][1] == stamp):
                break
    return 0


if __name__ == "__main__":
    sys.exit(main())
