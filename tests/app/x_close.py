#!/usr/bin/python3
"""Closes a window as the window manager's close button does: sends it the
WM_DELETE_WINDOW message of WM_PROTOCOLS (the window is not destroyed; the
program decides).

usage: x_close.py WINDOW   (DISPLAY from the environment)
Exits 0 when the message was sent, 2 when the window is gone.
"""
import os
import sys

import Xlib.display
import Xlib.error
import Xlib.protocol.event
import Xlib.X


def main():
    wid = int(sys.argv[1], 0)
    d = Xlib.display.Display(os.environ["DISPLAY"])
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    w = d.create_resource_object("window", wid)
    ev = Xlib.protocol.event.ClientMessage(window=w, client_type=protocols,
                                           data=(32, [delete, Xlib.X.CurrentTime, 0, 0, 0]))
    try:
        w.send_event(ev, event_mask=0)
        d.sync()
    except Xlib.error.XError:
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
