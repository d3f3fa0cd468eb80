#!/usr/bin/python3
"""Lists what a screen reader meets in the real program without a name.

Starts the program as a robot run does (its own display, buses and home), opens
its windows one after another through the menus, and after each step writes
every element of every window that has a role a user acts on but no name, with
its ancestors, as the desktop's accessibility interface (AT-SPI) shows them.

  a11ydump.py [--display 70] [--app build/app/ZorvDravel] [--tree] [--out DIR] [STEP ...]

A STEP is a menu path ("View>Show Inspectors") or a robot action as JSON; with
none, a list that opens the inspectors, the floating panels, the resource
browser, the export, print and page set-up panels, the open panel and an alert.
--tree also writes each step's whole tree to DIR/tree-N.txt. The exit status
is 0 when nothing was unnamed, 1 when something was.
"""

import argparse
import json
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
ROOT = os.environ.get("ZD_ROBOT_ROOT") or os.path.dirname(os.path.dirname(HERE))

# The roles the robot counts as controls a screen reader must name.
NAMED_ROLES = {"push button", "toggle button", "check box", "radio button", "combo box", "text", "entry",
               "spin button", "slider", "page tab", "list item", "menu item", "tool bar", "panel", "list",
               "tree", "table", "canvas", "scroll bar"}

ESC = {"t": "key", "keys": ["Escape"]}
def _click(role, name, n=0):
    return {"t": "click", "el": {"role": role, "name": name, "n": n}}


def _popup(name, item):
    return {"t": "popup", "el": {"role": "combo box", "name": name, "n": 0}, "item": item}


TABS = ["Object", "Type", "Properties", "Canvas", "Document"]
DEFAULT_STEPS = (
    [[]]
    + [[_click("page tab", t)] for t in TABS]
    + [[_click("label", "Rectangle"), _click("page tab", t)] for t in TABS]
    + [[_click("label", "Line"), _click("page tab", t)] for t in TABS[:2]]
    + [[_click("label", "Group"), _click("page tab", "Object")]]
    + [
        # A metadata list's new row, its field editing it.
        [_click("page tab", "Document"), _click("push button", "Add"), ESC],
        [["Window", "Inspectors", "    Floating"]],
        [["Window", "Inspectors", "Save Workspace…"], ESC],
        [["Format", "Font", "Show Colors"]],
        # Every page of the Colors panel's page pop-up (it goes by the page it shows).
        [["Format", "Font", "Show Colors"], _popup("Swatches", "Patterns")],
        [["Format", "Font", "Show Colors"], _popup("Patterns", "Pattern Palette")],
        [["Format", "Font", "Show Colors"], _popup("Pattern Palette", "Swatches")],
        [["Format", "Font", "Show Fonts"]],
        [["Window", "Style Tray"]],
        [["Format", "Choose Diagram Style…"], ESC],
        [["File", "Export…"], ESC],
        [["File", "Page Setup…"], ESC],
        [["File", "Print…"], ESC],
        [["File", "Open…"], ESC],
        [{"t": "type", "el": {"role": "combo box", "name": "Zoom"}, "text": "abc", "end": "Return"}, ESC],
        [["Help", "Controls Gallery"]],
    ]
)


def parse_step(s):
    if s.startswith("{"):
        return json.loads(s)
    return s.split(">")


def outside(args):
    from session import Session, stop_all

    class Cfg:
        pass

    cfg = Cfg()
    cfg.root = ROOT
    cfg.sanitize = False
    cfg.app = os.path.abspath(args.app)
    out = os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)
    docs = [os.path.join(ROOT, "resources", "samples", "AllGraphics.dravel")]
    s = Session(cfg, out, ":%d" % args.display, docs)
    try:
        s.start()
        argv = ["/usr/bin/python3", os.path.abspath(__file__), "--inside", str(s.app.pid), "--out", out,
                "--app", cfg.app] + (["--tree"] if args.tree else []) + args.steps
        return subprocess.run(argv, env=s.env).returncode
    finally:
        stop_all()


def inside(args):
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi

    import driver

    Atspi.set_timeout(4000, 15000)
    dargs = argparse.Namespace(pid=args.inside, app=args.app, log=os.path.join(args.out, "dump-actions.jsonl"),
                               seed=1, seconds=0, replay=None, skip=[], doc=[], quit=False)
    d = driver.Driver(dargs)
    t0 = time.time()
    while time.time() - t0 < 30 and d.alive():
        s = d.refresh()
        if s is not None and any(w.menubar is not None for w in s.windows):
            break
        time.sleep(0.5)
    time.sleep(1.5)

    def label(acc):
        try:
            n = acc.get_name() or ""
            return "%s %r" % (acc.get_role_name(), n) if n else acc.get_role_name()
        except Exception:
            return "?"

    def walk(acc, chain, found, lines, depth):
        if depth > 40:
            return
        try:
            st = acc.get_state_set()
            if not st.contains(Atspi.StateType.SHOWING):
                return
            role = acc.get_role_name()
            name = acc.get_name() or ""
            e = acc.get_extents(Atspi.CoordType.SCREEN)
        except Exception:
            return
        here = chain + [label(acc)]
        lines.append("  " * depth + "%s  (%d,%d %dx%d)" % (label(acc), e.x, e.y, e.width, e.height))
        if role in NAMED_ROLES and not name and e.width > 0 and e.height > 0:
            found.append(" > ".join(here))
        try:
            n = acc.get_child_count()
        except Exception:
            return
        for i in range(min(n, 400)):
            try:
                c = acc.get_child_at_index(i)
            except Exception:
                continue
            if c is not None:
                walk(c, here, found, lines, depth + 1)

    def dump(step_no, what):
        desk = Atspi.get_desktop(0)
        found, lines = [], []
        for i in range(desk.get_child_count()):
            a = desk.get_child_at_index(i)
            try:
                if a is None or a.get_process_id() != args.inside:
                    continue
            except Exception:
                continue
            for k in range(a.get_child_count()):
                w = a.get_child_at_index(k)
                if w is not None:
                    walk(w, [], found, lines, 0)
        print("== step %d: %s: %d unnamed" % (step_no, what, len(found)), flush=True)
        for f in found:
            print("   " + f, flush=True)
        if args.tree:
            with open(os.path.join(args.out, "tree-%d.txt" % step_no), "w") as f:
                f.write("\n".join(lines) + "\n")
        return found

    steps = [[parse_step(s)] for s in args.steps] if args.steps else DEFAULT_STEPS
    total = 0
    for no, step in enumerate(steps):
        done = []
        dumped = False
        for a in step:
            if a is ESC and not dumped:  # a modal panel: read it before it closes
                time.sleep(1.5)
                total += len(dump(no, " then ".join(done)))
                dumped = True
            act = a if isinstance(a, dict) else {"t": "menu", "path": a}
            d.refresh()
            if act["t"] == "menu":
                docs = [w for w in d.snap.windows if w.menubar is not None and w.role == "frame"]
                act = dict(act, win=(docs[0].desc() if docs else None))
            r = d.run(act)
            done.append("%s (%s)" % (" > ".join(act["path"]) if "path" in act else act["t"], r))
            time.sleep(1.0)
        if not dumped:
            time.sleep(0.5)
            total += len(dump(no, " then ".join(done) or "start"))
    return 1 if total else 0


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--display", type=int, default=70)
    p.add_argument("--app", default=os.path.join(ROOT, "build", "app", "ZorvDravel"))
    p.add_argument("--out", default="/tmp/zd-a11ydump")
    p.add_argument("--tree", action="store_true")
    p.add_argument("--inside", type=int, help=argparse.SUPPRESS)
    p.add_argument("steps", nargs="*")
    args = p.parse_args()
    return inside(args) if args.inside else outside(args)


if __name__ == "__main__":
    sys.exit(main())
