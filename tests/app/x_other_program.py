#!/usr/bin/python3
"""Another program on the display: a plain X client with one window, which
the window manager can activate in place of the program under test. Prints
the window's id once it is mapped, then keeps the window until killed.

usage: x_other_program.py TITLE   (DISPLAY from the environment)
"""
import os
import sys

import Xlib.display
import Xlib.X


def main():
    d = Xlib.display.Display(os.environ["DISPLAY"])
    s = d.screen()
    w = s.root.create_window(40, 40, 300, 200, 0, s.root_depth, background_pixel=s.white_pixel,
                             event_mask=Xlib.X.StructureNotifyMask)
    w.set_wm_name(sys.argv[1] if len(sys.argv) > 1 else "Another program")
    w.map()
    d.flush()
    while d.next_event().type != Xlib.X.MapNotify:
        pass
    print(w.id, flush=True)
    while True:
        d.next_event()


if __name__ == "__main__":
    sys.exit(main())
