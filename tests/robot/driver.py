#!/usr/bin/python3
"""Drives the running program as a user would: reads its windows and controls
through the desktop's accessibility interface (AT-SPI) and sends real X input
(xdotool). Either makes up actions from a seed or replays a list of them.

Each action is written to the log (one JSON object a line) before it runs, so
the last line of a run that failed names the action that was running.
Actions name their targets by window title, role, name and position among
like elements, never by screen coordinates, so they replay in a fresh program.
"""

import argparse
import json
import os
import random
import re
import signal
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from trap import PROMPT_TEXT, PROMPTS_NAME, TRAP_TITLE, CANVAS_TITLE  # noqa: E402
import documents  # noqa: E402

WINDOW_ROLES = {"frame", "dialog", "window", "alert", "file chooser", "popup menu"}
CLICKABLE = {"push button", "toggle button", "check box", "radio button", "page tab", "list item",
             "table cell", "tree item", "menu item", "check menu item", "radio menu item", "label", "icon",
             "link", "image", "spin button", "tree table", "table row", "heading"}
FIELD_ROLES = {"text", "entry", "password text", "spin button", "editbar"}
KEY_VIEWS = {"panel", "list", "tree", "tree table", "table", "text", "entry", "canvas", "drawing area",
             "document frame", "scroll pane", "layered pane", "filler", "list box"}

# What is typed into fields, by kind: each field gets each kind over a run.
FIELD_TEXTS = {
    "good": ["12", "0", "3.5", "1", "250", "1 in", "2 cm", "50%", "  7  "],
    "empty": [""],
    "huge": ["1e308", "99999999999999999999", "9" * 60, "100000000"],
    "negative": ["-5", "-100000", "-0.5", "-1e308"],
    "nan": ["nan", "NaN", "inf", "-inf"],
    "text": ["abc", "1/0", "--", "0x10", "1,5", "\u00e9t\u00e9", "12abc"],
}
FIELD_ENDS = ["Return", "Return", "Tab", "KP_Enter", "", "Escape"]
PLAIN_KEYS = (list("abcdefghijklmnopqrstuvwxyz") + list("0123456789")
              + ["Escape", "Return", "Tab", "Left", "Right", "Up", "Down", "Delete", "BackSpace",
                 "space", "Home", "End", "Page_Up", "Page_Down", "plus", "minus", "F1", "F2"])
MODS = ["", "", "", "ctrl+", "shift+", "alt+", "ctrl+shift+", "ctrl+alt+", "shift+alt+"]
# Keys the robot never makes up mid-run: they end the program or the X session.
NEVER_KEYS = re.compile(r"^(ctrl\+(shift\+)?q|ctrl\+alt\+(BackSpace|Delete))$")
NEVER_MENU = re.compile(r"^Quit ")
# Results of steps that did not do what they say (robot.py reads them the same way).
NOT_RUN = re.compile(r"^(missing|blocked|no menu|no context menu|no change|error|still running)")
# Steppers: the small arrow buttons beside a number field.
STEPPER = re.compile(r"^(Increase|Decrease) ")

# Qt's names of keys in a shortcut, as xdotool names them.
QT_KEYS = {",": "comma", ".": "period", "/": "slash", "\\": "backslash", ";": "semicolon", "'": "apostrophe",
           "[": "bracketleft", "]": "bracketright", "-": "minus", "=": "equal", "+": "plus", "`": "grave",
           "?": "question", "!": "exclam", ":": "colon", '"': "quotedbl", "(": "parenleft", ")": "parenright",
           "#": "numbersign", "$": "dollar", "%": "percent", "^": "asciicircum", "&": "ampersand",
           "_": "underscore", "{": "braceleft", "}": "braceright", "~": "asciitilde", "@": "at", "*": "asterisk", "<": "less", ">": "greater", "|": "bar",
           "Del": "Delete", "Backspace": "BackSpace", "Esc": "Escape", "Ins": "Insert", "PgUp": "Prior",
           "PgDown": "Next", "Space": "space", "Enter": "KP_Enter", "Return": "Return", "Tab": "Tab"}
QT_MODS = {"Ctrl": "ctrl", "Shift": "shift", "Alt": "alt", "Meta": "super"}


def qt_shortcut_keys(text):
    """An accessible key binding ("Ctrl+Shift+N", "Ctrl++") as an xdotool key ("ctrl+shift+n"), or None."""
    text = (text or "").split(",  ")[0].strip()  # the first of several sequences
    if not text or ", " in text:
        return None
    if text.endswith("++"):
        mods, k = text[:-2].split("+"), "+"
    else:
        parts = text.split("+")
        mods, k = parts[:-1], parts[-1]
    if not k or any(m not in QT_MODS for m in mods if m):
        return None
    if len(k) == 1 and k.isalnum():
        k = k.lower()
    else:
        k = QT_KEYS.get(k, k)
    return "+".join([QT_MODS[m] for m in mods if m] + [k])


def window_kind(win):
    """What kind of window WIN is, for choosing where to act and for counting the actions each got."""
    t = bare_title(win.title)
    if win.role == "popup menu":
        return "menu"
    if win.role == "alert":
        return "alert"
    if t == "Resource Browser":
        # (It has a menu bar of its own.)
        return "resource browser"
    if t == TRAP_TITLE and win.menubar is not None:
        return "script trap"
    if win.menubar is not None:
        return "document"
    names = {(n.role, n.name) for n in win.nodes[:400]}
    if t.endswith("JavaScript Console"):
        return "console"
    if t == "Keyboard Shortcuts":
        return "keyboard shortcuts"
    if shows_panes(win, t):
        return "preferences"
    if t == "Stencils" or t.startswith("Stencils: "):
        # (Titled by the stencil it shows once one is chosen.)
        return "stencil browser"
    if ("page tab list", "Inspectors") in names:
        return "floating inspector"
    if t == "Resource Browser":
        return "resource browser"
    if t == "Export":
        return "export sheet"
    if t.startswith("Page Setup"):
        return "page setup panel"
    if t.startswith("Print"):
        return "print panel"
    if t in ("Open", "Save", "Save As", "Choose", "Export As") or win.role == "file chooser":
        return "file panel"
    if not t:
        # The stencil browser in its popover is the stencil browser still.
        if any(n.role == "list" and n.name in STENCIL_LISTS for n in win.nodes[:400]):
            return "stencil browser"
        return "popover"
    return "other"


def shows_panes(win, title):
    """Whether WIN is a window of panes, as Preferences is: its tool bar holds a check box for each pane,
    and the window is titled by the pane it shows."""
    for bar in win.nodes[:400]:
        if bar.role != "tool bar":
            continue
        panes = [c.name for c in bar.children if c.role == "check box"]
        if len(panes) > 1 and title in panes:
            return True
    return False


# What a modal panel or a question blocks: the main menu, what acts through it, and the canvases of
# the windows behind it.
BEHIND_KINDS = {"menu", "window", "open", "canvas", "outline"}


def modal_windows(wins):
    """The windows that take every input while they are up: alerts and modal panels (file, print and
    page set-up panels, sheets), which the desktop shows as dialogs or says are modal."""
    return [w for w in wins if w.role in ("alert", "dialog", "file chooser") or getattr(w.node, "modal", False)]


ROW_ROLES = {"list item", "table cell", "tree item", "table row"}
# The stencil browser's two lists: its sources (stencils a shape can be dropped into) and the
# shapes of the chosen stencils (what is dragged out).
STENCIL_SOURCES, STENCIL_SHAPES = "Stencil Sources", "Stencil Shapes"
STENCIL_LISTS = {STENCIL_SOURCES, STENCIL_SHAPES}
# The sidebar's outline of canvases, layers and graphics (its name follows the sidebar's mode).
OUTLINE_ROLES = {"tree", "tree table", "table"}


def stencils_shown(win):
    """Whether WIN shows the stencil browser's lists (in its sidebar, its inspectors, or as the browser)."""
    return any(n.role == "list" and n.name in STENCIL_LISTS for n in win.nodes)


def drag_sources(win):
    """What a user drags in WIN: ("shape", row) for each shape of a stencil detail pane and ("row", row)
    for each row of the sidebar's outline (canvases, layers, graphics) of a document window."""
    out = []
    for n in win.nodes:
        p = n.parent
        if n.role not in ROW_ROLES or not n.name or n.w < 4 or n.h < 4 or p is None:
            continue
        if p.role == "list" and p.name == STENCIL_SHAPES:
            out.append(("shape", n))
        elif p.role in OUTLINE_ROLES and win.menubar is not None:
            # (A table of a panel, as Keyboard Shortcuts has, is no sidebar.)
            out.append(("row", n))
    return out


def drag_targets(what, src, win, docs):
    """Where a dragged SRC of kind WHAT (from drag_sources) in WIN may be dropped, as (onto, window, node):
    a shape onto a canvas of a document window, onto a stencil of the source list or onto another shape;
    a sidebar row onto another row of its outline or out onto the canvas beside it."""
    out = []
    canvases = []
    for d in ([win] if win in docs else []) + [d for d in docs if d is not win]:
        canvases += [(d, c) for c in d.nodes if c.role in ("canvas", "drawing area") and c.w > 100 and c.h > 100]
    if what == "shape":
        out += [("canvas", d, c) for d, c in canvases]
        out += [("stencil", win, n) for n in win.nodes if n.role in ROW_ROLES and n.name and n.parent is not None
                and n.parent.role == "list" and n.parent.name == STENCIL_SOURCES]
        out += [("shape", win, n) for n in win.nodes if n is not src and n.role in ROW_ROLES and n.name
                and n.parent is src.parent]
    else:
        out += [("row", win, n) for n in win.nodes if n is not src and n.role in ROW_ROLES and n.name
                and n.parent is src.parent]
        out += [("canvas", d, c) for d, c in canvases if d is win]
    return out


# The canvases and layers of the drawing the robot makes itself (documents.py), by their names.
OUTLINE_CANVASES = tuple(c for c, _ in documents.LAYOUT)
OUTLINE_LAYERS = tuple(name for _, layers in documents.LAYOUT for name, _ in layers)


def outline_groups(names, canvases=OUTLINE_CANVASES):
    """The rows of the sidebar's outline (NAMES, top down, as the tree lists them flat) under each canvas
    of CANVASES: [(canvas, [row, ...]), ...]; rows above the first canvas are under None."""
    out = [(None, [])]
    for n in names:
        if n in canvases:
            out.append((n, []))
        else:
            out[-1][1].append(n)
    return [g for g in out if g[0] is not None or g[1]]


def outline_parent(names, index, canvases=OUTLINE_CANVASES, layers=OUTLINE_LAYERS):
    """What the row at INDEX of NAMES lies under: ("canvas", name) for a layer, ("layer", name) for a
    graphic shown under an opened layer; None for a canvas or a row above the first canvas."""
    if names[index] in canvases:
        return None
    kind = "canvas" if names[index] in layers else "layer"
    for n in reversed(names[:index]):
        if n in canvases or (kind == "layer" and n in layers):
            return ("canvas" if n in canvases else "layer", n)
    return None


def outline_drag_choices(names, canvases=OUTLINE_CANVASES, layers=OUTLINE_LAYERS):
    """The drags of a sidebar row onto another canvas's or layer's row that the outline NAMES offers:
    (source index, target index) for each layer or graphic row and each canvas row other than the one
    it lies in, and each layer row other than its own (a layer's) or the one it lies in (a graphic's)."""
    out = []
    for i, n in enumerate(names):
        parent = outline_parent(names, i, canvases, layers)
        if parent is None:
            continue
        canvas = parent[1] if parent[0] == "canvas" else next(
            (c for c in reversed(names[:i]) if c in canvases), None)
        for j, m in enumerate(names):
            if j == i:
                continue
            if m in canvases and m != canvas:
                out.append((i, j))
            elif m in layers and m != n and (parent[0] == "canvas" or m != parent[1]):
                out.append((i, j))
    return out


def outline_landing(before, after, target, canvases=OUTLINE_CANVASES):
    """What a row dropped onto the row named TARGET did to the outline (its row names BEFORE and AFTER):
    None when nothing changed; else "under T" when the target's canvas (or, for a canvas target, that
    canvas) has more rows than before, "moved" when the rows changed otherwise (a graphic into a layer
    the outline shows closed leaves only its old place)."""
    if before == after:
        return None
    tcanvas = target if target in canvases else next(
        (c for c in reversed(before[:before.index(target)]) if c in canvases), None) if target in before else None
    count = {c: len(rows) for c, rows in outline_groups(before, canvases)}
    for c, rows in outline_groups(after, canvases):
        if c == tcanvas and len(rows) > count.get(c, 0):
            return "under %s" % c
    return "moved"


def outline_undone(before, back, collapsed):
    """Whether the outline's rows BACK, read after an undo, are BEFORE as they were, but for the rows
    under a row now shown closed (COLLAPSED: names of rows in BACK that can open and are closed): undo
    puts a moved layer back, and the outline shows it closed."""
    if back == before:
        return True
    i = 0
    for j, name in enumerate(back):
        if i >= len(before) or before[i] != name:
            return False
        i += 1
        if name in collapsed:
            nxt = back[j + 1] if j + 1 < len(back) else None
            while i < len(before) and before[i] != nxt:
                i += 1
    return i == len(before)


def collapsed_rows(node):
    """The names of the rows beside NODE (its outline's rows) that can open and are shown closed."""
    out = set()
    try:
        p = node.parent.acc
        for i in range(min(p.get_child_count(), 400)):
            c = p.get_child_at_index(i)
            st = c.get_state_set()
            if st.contains(Atspi.StateType.EXPANDABLE) and not st.contains(Atspi.StateType.EXPANDED):
                out.add(c.get_name() or "")
    except Exception:
        pass
    return out


def visible_rect(node, win=None):
    """The part of NODE on screen within its window, as (x0, y0, x1, y1): its extents cut by those of each
    element it lies in (a scroll view shows part of a canvas) and by its window's; None when nothing shows."""
    x0, y0, x1, y1 = node.x, node.y, node.x + node.w, node.y + node.h
    p = node.parent
    outer = [win.node] if win is not None and win.node is not None else []
    while p is not None:
        outer.append(p)
        p = p.parent
    for o in outer:
        if o.w > 0 and o.h > 0:
            x0, y0, x1, y1 = max(x0, o.x), max(y0, o.y), min(x1, o.x + o.w), min(y1, o.y + o.h)
    return (x0, y0, x1, y1) if x1 - x0 > 8 and y1 - y0 > 8 else None


def drop_point(rng, node, win, covers, tries=60):
    """Where on NODE a drop lands on it: a point of its visible part (visible_rect) outside the windows
    that may lie over it (COVERS, as (x, y, w, h): the stencil browser dragged from, floating panels), as
    fractions of NODE's extents, so that it replays as any other step; None when no such point is found."""
    r = visible_rect(node, win)
    if r is None or node.w <= 0 or node.h <= 0:
        return None
    x0, y0, x1, y1 = r
    mx, my = (x1 - x0) * 0.05, (y1 - y0) * 0.05
    for _ in range(tries):
        x, y = rng.uniform(x0 + mx, x1 - mx), rng.uniform(y0 + my, y1 - my)
        if not any(cx - 4 <= x <= cx + cw + 4 and cy - 4 <= y <= cy + ch + 4 for cx, cy, cw, ch in covers):
            return [round((x - node.x) / node.w, 3), round((y - node.y) / node.h, 3)]
    return None


# Controls a window lays over its canvas or beside it within the canvas's extents (scroll bars, rulers,
# the status bar's fields): a drop there lands on them.
OVER_ROLES = {"scroll bar", "tool bar", "status bar", "ruler", "push button", "toggle button", "combo box", "text",
              "slider", "spin button", "page tab list"}


def controls_over(node, win):
    """The rectangles (x, y, w, h) of the controls of WIN that lie over NODE without being in it."""
    inside = {id(node)}
    p = node.parent
    while p is not None:
        inside.add(id(p))
        p = p.parent
    out = []
    for n in (win.nodes if win is not None else []):
        if n.role not in OVER_ROLES or id(n) in inside:
            continue
        q = n.parent
        while q is not None and q is not node:
            q = q.parent
        if q is node:
            continue
        if n.x < node.x + node.w and node.x < n.x + n.w and n.y < node.y + node.h and node.y < n.y + n.h:
            out.append((n.x, n.y, n.w, n.h))
    return out


def window_stacking():
    """The titles of the display's managed windows from the bottom up, as the window manager stacks
    them (_NET_CLIENT_LIST_STACKING), or None when they cannot be read."""
    try:
        import Xlib.display
        import Xlib.X
        d = Xlib.display.Display()
    except Exception:
        return None
    try:
        root = d.screen().root
        ids = root.get_full_property(d.intern_atom("_NET_CLIENT_LIST_STACKING"), Xlib.X.AnyPropertyType)
        if ids is None:
            return None
        name, utf8 = d.intern_atom("_NET_WM_NAME"), d.intern_atom("UTF8_STRING")
        out = []
        for wid in ids.value:
            w = d.create_resource_object("window", wid)
            p = w.get_full_property(name, utf8)
            out.append(p.value.decode("utf-8", "replace") if p is not None else (w.get_wm_name() or ""))
        return out
    except Exception:
        return None
    finally:
        d.close()


def covering(wins, target, source, stack):
    """The windows among WINS that may lie over a drop onto the window TARGET dragged from SOURCE: the
    source (it floats over what it is dragged to), the windows without a title (popovers) and those the
    window manager stacks above TARGET; every other window when the stacking is not known."""
    def top(title):
        return max((i for i, t in enumerate(stack or []) if t == title), default=None)
    t = top(target.title) if stack else None
    out = []
    for w in wins:
        if w is target or w.role == "popup menu":
            continue
        i = top(w.title) if stack else None
        if w is source or not w.title or t is None or i is None or i > t:
            out.append(w)
    return out


def landing_mark(onto, node):
    """What a drop onto NODE changes when it lands, read before and after the drag: the graphics of a
    canvas (a shape dropped makes one), the rows of an outline (a row dragged onto another moves). None
    for a drop the tree shows no sign of (a shape into a stencil)."""
    try:
        if onto == "canvas":
            return node.acc.get_child_count()
        if onto == "row" and node.parent is not None:
            p = node.parent.acc
            return tuple((p.get_child_at_index(i).get_name() or "") for i in range(min(p.get_child_count(), 400)))
    except Exception:
        return None
    return None


CLOSE_ANSWER = re.compile(r"(Don.t Save|Discard|Discard Changes)$")
# What a save question says (its message or its informative text): a close that would lose changes.
SAVE_WORDS = re.compile(r"\b(save|saved|saving|changes)\b", re.I)
BUTTON_ROLES = {"push button", "toggle button"}


def window_texts(win):
    """The texts a window shows, for reading a question: its title and what is not a button."""
    return [win.title or ""] + [n.name for n in win.nodes if n.name and n.role not in BUTTON_ROLES]


def close_question_button(role, buttons, texts):
    """The button that closes without saving, when a window of ROLE with BUTTONS (names) and TEXTS is a
    save question: an alert or a dialog that asks about saving changes and has a Don't Save button.
    Another window with a button of that kind of name (a sheet's Delete) is no answer. None otherwise."""
    if role not in ("alert", "dialog") or not any(SAVE_WORDS.search(t) for t in texts):
        return None
    return next((b for b in buttons if CLOSE_ANSWER.match(b)), None)


def close_verdict(target, before, wins):
    """What a close of the window TARGET (title, role), of which BEFORE were up, left in WINS (title, role,
    button names, texts): "gone" when one fewer such window is up, "question" when a save question
    (close_question_button) asks first, else "stayed"."""
    if len([w for w in wins if (w[0], w[1]) == tuple(target)]) < before:
        return "gone"
    if any(close_question_button(w[1], w[2], w[3] if len(w) > 3 else [w[0]]) for w in wins):
        return "question"
    return "stayed"


# The menu item that chooses the Browse tool, with which the approval trap is clicked.
TRAP_BROWSE = ["View", "Tools", "Browse*"]
# The watchdog's bound: more top-level windows than this at once is a storm.
MAX_WINDOWS = 10
# The program's device scale (QT_SCALE_FACTOR; --scale): the bridge gives places in the program's
# device-independent pixels, xdotool and the X server take the display's own.
SCALE = 1.0
# Steps that open several windows at once, by the last item of their menu path: the inspectors as
# palettes show a window for each inspector group.
OPENS_WINDOWS = {"Palettes": 6}


def windows_opened_by(a):
    """How many windows step A may open at once (0 for one or none)."""
    path = a.get("path") if a.get("t") in ("menu", "key") else None
    return OPENS_WINDOWS.get(path[-1].strip(), 0) if path else 0


def refused_silently(title, verdict, answered, wins):
    """What to report when the titled window TITLE stayed after its close (VERDICT "stayed") with no
    question answered and nothing up that would explain it (a question, a modal panel, a message):
    a window the user cannot close. None otherwise (a popover, which Escape closes, is not judged)."""
    if not title or verdict != "stayed" or answered or modal_windows(wins):
        return None
    return "the window [%s] stayed after its close and asked nothing" % title


def drag_tally_key(a):
    """How a drag is counted in a campaign's tally: what was dragged and onto what."""
    if a.get("judge") == "outline":
        return "sidebar row onto another canvas's or layer's row"
    return "%s onto %s" % ({"shape": "stencil shape", "row": "sidebar row"}.get(a.get("what"), a.get("what")),
                           a.get("onto", "?"))
# What the rows of one list weigh together, against 1 for any other control.
LIST_WEIGHT = 2.0


def control_weights(nodes):
    """How likely each of NODES is to be clicked: the rows under one parent (a list) weigh LIST_WEIGHT
    together, its nameless rows a tenth of that weight and its named ones the rest, so that a list of
    many rows does not crowd out the other controls or a shorter list beside it."""
    rows = {}
    for n in nodes:
        if n.role in ROW_ROLES:
            rows.setdefault(id(n.parent), []).append(n)
    out = []
    for n in nodes:
        if n.role not in ROW_ROLES:
            out.append(1.0)
            continue
        mates = rows[id(n.parent)]
        named = [m for m in mates if m.name]
        nameless = len(mates) - len(named)
        share = 0.1 if named and nameless else 1.0  # what the nameless rows get of the list's weight
        if n.name:
            out.append(LIST_WEIGHT * (1 - share if nameless else 1.0) / len(named))
        else:
            out.append(LIST_WEIGHT * share / nameless)
    return out


def now():
    return time.time()


def inspector_strip(win):
    """The inspectors' tab strip of a window, or None."""
    return next((n for n in win.nodes if n.role == "page tab list" and n.name == "Inspectors"), None)


def in_inspectors(n, strip):
    """Whether a field is one of the inspectors' panes: under their tab strip, in its column."""
    cx = n.x + n.w / 2.0
    return n.y >= strip.y + strip.h - 2 and strip.x - 40 <= cx <= strip.x + strip.w + 40


def fields_to_cover(nodes, had, in_toolbar):
    """The fields to type into next, for the coverage of a campaign: those that had the fewest kinds of
    text so far (a field never typed into first), the inspectors' fields before the toolbar's (its
    search fields); None when every one had every kind. had(node) gives {kind: count}."""
    def kinds(n):
        return len([k for k, c in had(n).items() if c and k in FIELD_TEXTS])
    open_ = [n for n in nodes if kinds(n) < len(FIELD_TEXTS)]
    if not open_:
        return None
    best = min((bool(in_toolbar(n)), kinds(n)) for n in open_)
    return [n for n in open_ if (bool(in_toolbar(n)), kinds(n)) == best]


# Kinds of text typed into an inspector's field in one step, and the steps in a row an inspector tab
# whose fields are not all covered gets.
FIELD_KINDS_AT_ONCE = 3
FIELD_BURST = 16
# The field step's weight while inspector tabs have fields to cover (16 once none has).
FIELD_WEIGHT_OPEN = 50


def inspector_pane(tab):
    """The pane under which the fields of the inspector tab TAB are counted, whatever window shows it."""
    return "inspectors/%s" % tab


def in_tool_bar(n):
    p = n.parent
    while p is not None:
        if p.role == "tool bar":
            return True
        p = p.parent
    return False


def field_key(win, tab, n, strip):
    """What a field's coverage is counted under: (pane, role, name, near). An inspector's field counts
    under its tab (inspector_pane), in a document window as in the floating inspector; any other under
    its kind of window (every document window's Zoom is one field)."""
    if tab is not None and strip is not None and in_inspectors(n, strip) and not in_tool_bar(n):
        pane = inspector_pane(tab)
    else:
        pane = window_kind(win)
    return (pane, n.role, n.name, n.near)


def bare_title(t):
    return re.sub(r"(\*| \u2014 Edited| - Edited)$", "", t or "").strip()



def menu_name_matches(shown, asked):
    """Whether a menu item shown as SHOWN is the one a path names as ASKED.
    A name ending in "*" stands for the items whose titles the program makes
    as they are shown (New Window on "Name", Redo Move): their start."""
    if asked.endswith("*"):
        return shown.startswith(asked[:-1])
    return shown == asked

class Node:
    __slots__ = ("acc", "role", "name", "x", "y", "w", "h", "enabled", "focused", "checked", "active", "editable",
                 "modal", "depth", "parent", "win", "near", "n", "k", "r", "children", "index")

    def center(self, fx=0.5, fy=0.5):
        return int(self.x + self.w * fx), int(self.y + self.h * fy)

    def zone(self):
        """Where in its window an unnamed element is (for the one-line description only)."""
        w = self.win.node if self.win is not None else None
        if w is None or w.w <= 0 or w.h <= 0:
            return ""
        fx = (self.x + self.w / 2 - w.x) / w.w
        fy = (self.y + self.h / 2 - w.y) / w.h
        if fy > 0.95:
            return "bottom"
        if fy < 0.12:
            return "top"
        return "left" if fx < 0.15 else "right" if fx > 0.85 else "middle"

    def desc(self):
        d = {"role": self.role, "name": self.name, "n": self.n, "r": self.r}
        if not self.name:
            d["zone"] = self.zone()
        if self.near:
            # n counts elements of this role, name and neighbour; k those of this role and name.
            d["near"] = self.near
            d["k"] = self.k
        return d

    def label(self):
        s = "%s %r" % (self.role, self.name) if self.name else self.role
        if not self.name and self.near:
            s += " near %r" % self.near
        return s


class Window:
    def __init__(self, node, n):
        self.node = node
        self.title = node.name
        self.role = node.role
        self.n = n
        self.nodes = []
        self.menubar = None

    def desc(self):
        return {"title": self.title, "role": self.role, "n": self.n}


class Snapshot:
    """The program's visible windows and the elements in them."""

    def __init__(self, pid, deadline=4.0, extra=()):
        self.windows = []
        self.ok = True
        t0 = now()
        desk = Atspi.get_desktop(0)
        apps = []
        for i in range(desk.get_child_count()):
            a = desk.get_child_at_index(i)
            try:
                if a is not None and a.get_process_id() == pid:
                    apps.append(a)
            except Exception:
                continue
        counts = {}
        tops = []
        for app in apps:
            for i in range(app.get_child_count()):
                try:
                    acc = app.get_child_at_index(i)
                except Exception:
                    continue
                if acc is not None:
                    tops.append(acc)
        # Windows announced as they showed that the application does not list (it lists its popovers;
        # the same object is not taken twice).
        listed = {getattr(a, "path", id(a)) for a in tops}
        tops += [a for k, a in list(extra) if k not in listed and not any(a is t or a == t for t in tops)]
        # Every window first, then their contents: alerts and dialogs, the active window, the rest,
        # so that a slow walk cut short by the deadline still knows every window and the question asked.
        found = []
        for acc in tops:
            try:
                node = self._node(acc, 0, None, None)
            except Exception:
                continue
            if node is None or node.w <= 0:
                continue
            key = (node.role, node.name)
            counts[key] = counts.get(key, 0) + 1
            win = Window(node, counts[key] - 1)
            node.win = win
            self.windows.append(win)
            found.append((acc, node, win))
        found.sort(key=lambda f: (f[2].role not in ("alert", "dialog"), not f[1].active))
        for acc, node, win in found:
            if now() - t0 > deadline:
                self.ok = False
                break
            try:
                self._walk(acc, node, win, 1, t0, deadline)
            except Exception:
                pass
            for k, m in enumerate(win.nodes):
                m.index = k

    @staticmethod
    def _node(acc, depth, parent, win):
        st = acc.get_state_set()
        if not st.contains(Atspi.StateType.SHOWING):
            return None
        n = Node()
        n.acc = acc
        n.role = acc.get_role_name()
        n.name = acc.get_name() or ""
        e = screen_extents(acc)
        n.x, n.y, n.w, n.h = e.x, e.y, e.width, e.height
        n.enabled = st.contains(Atspi.StateType.ENABLED) or st.contains(Atspi.StateType.SENSITIVE)
        n.focused = st.contains(Atspi.StateType.FOCUSED)
        n.checked = st.contains(Atspi.StateType.CHECKED)
        n.active = st.contains(Atspi.StateType.ACTIVE)
        n.editable = st.contains(Atspi.StateType.EDITABLE)
        n.modal = st.contains(Atspi.StateType.MODAL)
        n.depth = depth
        n.parent = parent
        n.win = win
        n.near = ""
        n.n = 0
        n.k = 0
        n.r = 0
        n.children = []
        return n

    def _walk(self, acc, node, win, depth, t0, deadline):
        if node.role == "menu bar":
            win.menubar = node
        count = acc.get_child_count()
        near = ""
        for i in range(count):
            if now() - t0 > deadline:
                self.ok = False
                return
            try:
                c = acc.get_child_at_index(i)
                if c is None:
                    continue
                m = self._node(c, depth, node, win)
            except Exception:
                continue
            if m is None:
                continue
            if m.w <= 0 or m.h <= 0:
                continue
            m.near = near if not m.name else ""
            if m.name and m.role in ("label", "push button", "check box", "static", "heading"):
                near = m.name
            node.children.append(m)
            m.r = len([x for x in win.nodes if x.role == m.role])
            alike = [x for x in win.nodes if x.role == m.role and x.name == m.name]
            m.k = len(alike)
            m.n = len([x for x in alike if x.near == m.near])
            win.nodes.append(m)
            # A pop-up's list and a closed menu are read when they open.
            if m.role in ("combo box", "menu bar"):
                if m.role == "menu bar":
                    win.menubar = m
                    for j in range(c.get_child_count()):
                        try:
                            t = c.get_child_at_index(j)
                            mm = self._node(t, depth + 1, m, win) if t is not None else None
                        except Exception:
                            mm = None
                        if mm is not None:
                            m.children.append(mm)
                continue
            self._walk(c, m, win, depth + 1, t0, deadline)

    def active(self):
        for w in self.windows:
            if w.node.active and w.role != "popup menu":
                return w
        return None

    def find_window(self, d):
        if not d:
            return self.active() or (self.windows[0] if self.windows else None)
        same = [w for w in self.windows if w.title == d.get("title") and w.role == d.get("role")]
        for w in same:
            if w.n == d.get("n"):
                return w
        if same:
            return same[0]
        # An edited document's title gains a mark; a title may be the only difference.
        plain = bare_title(d.get("title", ""))
        same = [w for w in self.windows if bare_title(w.title) == plain]
        if same:
            return same[0]
        if d.get("role") == "alert" or d.get("role") == "dialog":
            same = [w for w in self.windows if w.role == d.get("role")]
            if len(same) == 1:
                return same[0]
        return None

    @staticmethod
    def find_node(win, d):
        if win is None:
            return None
        cands = [x for x in win.nodes if x.role == d.get("role") and x.name == d.get("name")]
        near = [x for x in cands if x.near == d.get("near", "")]
        for x in near:
            if x.n == d.get("n"):
                return x
        # The neighbour's text changed (a status line): the position among like elements decides.
        k = d.get("k", d.get("n"))
        for x in cands:
            if x.k == k:
                return x
        if near or cands:
            return near[0] if near else cands[0]
        # A pop-up is named by the value it shows, a field by its text: their place decides.
        if d.get("role") in ("combo box", "text", "spin button", "entry") and d.get("r") is not None:
            for x in win.nodes:
                if x.role == d["role"] and x.r == d["r"]:
                    return x
        return None


class PopupWatcher:
    """Menus that pop up (context menus, sub-menus) are not among the program's
    windows in the accessibility tree; the bridge announces them as they show."""

    def __init__(self):
        from gi.repository import GLib
        self.ctx = GLib.MainContext.default()
        self.shown = []
        self.windows = {}
        self.listener = Atspi.EventListener.new(self._on_event)
        self.listener.register("object:state-changed:showing")

    def _on_event(self, ev):
        try:
            if ev.detail1 != 1:
                return
            role = ev.source.get_role_name()
            if role in ("popup menu", "menu"):
                self.shown.append((now(), ev.source))
            elif role in ("frame", "window", "dialog") and ev.source.get_parent() is not None \
                    and ev.source.get_parent().get_role_name() == "application":
                # A window the application may not list among its children.
                self.windows[getattr(ev.source, "path", id(ev.source))] = ev.source
        except Exception:
            pass

    def pump(self, seconds=0.0):
        end = now() + seconds
        while True:
            while self.ctx.iteration(False):
                pass
            if now() >= end:
                return
            time.sleep(0.02)

    def wait_new(self, since, seconds):
        end = now() + seconds
        while now() < end:
            self.pump(0.05)
            fresh = [acc for t, acc in self.shown if t >= since]
            for acc in reversed(fresh):
                try:
                    if acc.get_state_set().contains(Atspi.StateType.SHOWING):
                        return acc
                except Exception:
                    continue
        return None


# -- X input ---------------------------------------------------------------

class Extents:
    __slots__ = ("x", "y", "width", "height")

    def __init__(self, x, y, width, height):
        self.x, self.y, self.width, self.height = x, y, width, height


def screen_extents(acc, scale=None):
    """ACC's place on the screen in the display's pixels."""
    e = acc.get_extents(Atspi.CoordType.SCREEN)
    f = SCALE if scale is None else scale
    if f == 1.0:
        return Extents(e.x, e.y, e.width, e.height)
    x0, y0 = round(e.x * f), round(e.y * f)
    return Extents(x0, y0, round((e.x + e.width) * f) - x0, round((e.y + e.height) * f) - y0)


def xdo(*args):
    subprocess.run(["xdotool"] + [str(a) for a in args], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=20)


def click(x, y, button=1, count=1, mods=""):
    # Not --sync: it waits out a pointer grab (a modal loop) for many seconds.
    xdo("mousemove", x, y)
    time.sleep(0.03)
    for m in mods.split("+"):
        if m:
            xdo("keydown", m)
    for i in range(count):
        xdo("mousedown", button)
        time.sleep(0.05)
        xdo("mouseup", button)
        if i + 1 < count:
            time.sleep(0.06)
    for m in reversed(mods.split("+")):
        if m:
            xdo("keyup", m)


def hold(x, y, ms):
    xdo("mousemove", x, y)
    xdo("mousedown", 1)
    time.sleep(ms / 1000.0)
    xdo("mouseup", 1)


def drag(x0, y0, x1, y1, button=1, mods="", steps=6):
    xdo("mousemove", x0, y0)
    for m in mods.split("+"):
        if m:
            xdo("keydown", m)
    xdo("mousedown", button)
    for i in range(1, steps + 1):
        time.sleep(0.03)
        xdo("mousemove", int(x0 + (x1 - x0) * i / steps), int(y0 + (y1 - y0) * i / steps))
    time.sleep(0.05)
    xdo("mouseup", button)
    for m in reversed(mods.split("+")):
        if m:
            xdo("keyup", m)


def drag_row(x0, y0, x1, y1, steps=14):
    """A drag as a hand makes it: the press, a short move past the drag threshold, then steps to the
    target, a rest over it (drop targets highlight and scroll), and the release."""
    xdo("mousemove", x0, y0)
    time.sleep(0.05)
    xdo("mousedown", 1)
    for d in (3, 6, 12):
        time.sleep(0.05)
        xdo("mousemove", x0 + d, y0 + d // 2)
    for i in range(1, steps + 1):
        time.sleep(0.04)
        xdo("mousemove", int(x0 + (x1 - x0) * i / steps), int(y0 + (y1 - y0) * i / steps))
    time.sleep(0.25)
    xdo("mousemove", x1 + 1, y1)
    time.sleep(0.1)
    xdo("mouseup", 1)


def key(*combos):
    xdo("key", "--delay", 40, *combos)


def type_text(text):
    if text:
        xdo("type", "--delay", 15, "--", text)


MENU_ITEM_ROLES = {"menu item", "check menu item", "radio menu item"}


def popup_items(acc):
    """("kit", names) for a pop-up that lists its menu items as its own children,
    ("qt", names) for a combo box whose first child is the list, ("", []) otherwise."""
    try:
        kids = [acc.get_child_at_index(i) for i in range(acc.get_child_count())]
        kids = [k for k in kids if k is not None]
        if kids and all(k.get_role_name() in MENU_ITEM_ROLES | {"separator"} for k in kids):
            return "kit", [k.get_name() or "" for k in kids if k.get_role_name() != "separator"]
        if kids and kids[0].get_role_name() == "list":
            lst = kids[0]
            return "qt", [(lst.get_child_at_index(i).get_name() or "") for i in range(lst.get_child_count())]
    except Exception:
        pass
    return "", []


def combo_value(acc):
    """The entry a combo box shows: its text (a kit pop-up's chosen item, a Qt combo box's entry, which
    goes by its label), else its name."""
    try:
        t = acc.get_text_iface()
        if t is not None:
            return t.get_text(0, t.get_character_count()) or ""
    except Exception:
        pass
    try:
        return acc.get_name() or ""
    except Exception:
        return ""


# -- the driver ---------------------------------------------------------------

class Driver:
    # Whether the approval trap was clicked yet, and after how many steps it is clicked first.
    trap_tried = False
    trap_at = 0

    def __init__(self, args):
        self.args = args
        self.pid = args.pid
        self.rng = random.Random(args.seed)
        self.log = open(args.log, "a", buffering=1)
        self.count = 0
        self.skips = [re.compile(s) for s in args.skip]
        self.docs = args.doc
        self.snap = None
        self.popups = PopupWatcher()
        self.queue = []
        self.unnamed = set()
        self.trap_at = random.Random(args.seed + 46).randint(3, 25)
        self.kind_counts = {}
        self.field_counts = {}
        self.pane_counts = {}
        self.field_next = None
        self.opened = set()
        self._menu_keys = None
        self._menu_keys_age = 0
        # How long a replayed step waits for its window and element.
        self.await_seconds = getattr(args, "await_seconds", 15.0)

    def alive(self):
        try:
            os.kill(self.pid, 0)
            with open("/proc/%d/stat" % self.pid) as f:
                return f.read().split(")")[-1].split()[0] != "Z"
        except OSError:
            return False

    def write(self, obj):
        self.log.write(json.dumps(obj, ensure_ascii=False) + "\n")

    def refresh(self):
        t0 = now()
        try:
            self.popups.pump()
            self.snap = Snapshot(self.pid, extra=list(self.popups.windows.items()))
        except Exception as e:
            self.write({"note": "snapshot failed: %r" % e})
            self.snap = None
        self.snap_ms = int((now() - t0) * 1000)
        if self.snap is not None:
            self.note_unnamed(self.snap)
            self.note_prompts(self.snap)
        return self.snap

    def note_prompts(self, snap):
        """Each time the program's question before a document's script runs is seen up, for the
        watchdog, which fails a run whose script ran without it (trap.py)."""
        if any(w.role in ("alert", "dialog") and PROMPT_TEXT in window_texts(w) for w in snap.windows):
            with open(os.path.join(os.path.dirname(self.args.log), PROMPTS_NAME), "a") as f:
                f.write(json.dumps({"t": now(), "after": self.count}) + "\n")

    def report_finding(self, kind, detail):
        """A fault the driver sees itself, for the robot to fail the run with (the first one counts)."""
        path = os.path.join(os.path.dirname(self.args.log), "driver-finding.json")
        self.write({"finding": kind, "detail": detail})
        if not os.path.exists(path):
            with open(path, "w") as f:
                json.dump({"kind": kind, "detail": detail, "after": self.count}, f)

    NAMED_ROLES = {"push button", "toggle button", "check box", "radio button", "combo box", "text", "entry",
                   "spin button", "slider", "page tab", "list item", "menu item", "tool bar", "panel", "list",
                   "tree", "table", "canvas", "scroll bar"}

    def note_unnamed(self, snap):
        # Controls a screen reader cannot name: listed for the report, by window and neighbour.
        for w in snap.windows:
            for n in w.nodes:
                if n.role in self.NAMED_ROLES and not n.name:
                    key = (bare_title(w.title), n.role, n.near or "")
                    if key not in self.unnamed:
                        # Where it was first met, so that it can be found again.
                        chain, p = [], n
                        while p is not None:
                            chain.append("%s %r" % (p.role, p.name) if p.name else p.role)
                            p = p.parent
                        self.write({"note": "unnamed after action %d: %s > %s" % (
                            self.count, "[%s]" % w.title, " > ".join(reversed(chain)))})
                    self.unnamed.add(key)

    # -- making up actions ----------------------------------------------------

    def sig(self, a):
        """One line per action, which --skip patterns match."""
        w = a.get("win") or {}
        parts = [a["t"], "[%s]" % w.get("title", "")]
        el = a.get("el")
        if el:
            parts.append("%s %r" % (el.get("role"), el.get("name")))
            if el.get("near"):
                parts.append("near %r" % el["near"])
            if el.get("zone"):
                parts.append("@" + el["zone"])
        if a["t"] == "blind":
            parts.append("%s at %s" % (a["how"], a["at"]))
        if a.get("key_first"):
            parts.append("after [%s]" % a["key_first"].get("title", ""))
        if a["t"] == "dragto":
            tw, te = a.get("to_win") or {}, a.get("to_el") or {}
            parts.append("onto [%s] %s %r" % (tw.get("title", ""), te.get("role"), te.get("name")))
        if a.get("more"):
            parts.append("then=%s" % " | ".join("%s %s" % (m[1], m[2]) for m in a["more"]))
        for k in ("path", "item", "text", "keys", "end", "file"):
            if k in a:
                parts.append("%s=%s" % (k, " > ".join(a[k]) if isinstance(a[k], list) else a[k]))
        return " ".join(parts)

    # Windows a random walk reaches seldom, reached on purpose now and then. A step's "win"
    # given as a kind of window ("preferences") is the window of that kind up when the step is
    # made (a panel's title follows what it shows), not whichever window is active then.
    MACROS = {
        # The stencil browser in one of its places (the seed chooses), then a few steps in it: a
        # stencil chosen, a shape dragged.
        "stencil browser": [
            {"t": "menu", "path": ["ZorvDravel", "Preferences…"]},
            {"t": "click", "win": "preferences", "el": {"role": "check box", "name": "General", "n": 0},
             "at": [0.5, 0.5]},
            {"t": "popup", "win": "preferences", "el": {"role": "combo box", "name": "Stencils", "n": 0},
             "item": "PLACE"},
            # Preferences, titled by its pane (the floating browser the choice shows may be the active window).
            {"t": "close", "win": {"title": "General", "role": "frame", "n": 0}},
            # The choice changes only the setting (the sidebar shows its stencils at once): the
            # stencils are asked for, unless they show already (the menu item would hide them).
            {"t": "menu", "path": ["Window", "Stencils"], "unless": "stencils shown"},
            {"gen": "stencil"}, {"gen": "stencil"}, {"gen": "stencil"}, {"gen": "stencil"},
        ],
        "floating inspector": [
            {"t": "menu", "path": ["Window", "Inspectors", "    Floating"]},
        ],
        # The drawing whose graphic runs a script (trap.py), clicked with the Browse tool: the program
        # must ask first.
        "script trap": [
            {"t": "menu", "win": "script trap", "path": TRAP_BROWSE},
            {"t": "click", "win": "script trap", "el": {"role": "canvas", "name": CANVAS_TITLE, "n": 0},
             "at": [0.5, 0.5], "count": 1},
        ],
    }
    # Macros made only while a window of their kind is up.
    MACRO_NEEDS = {"script trap": "script trap"}
    # Where the stencil browser can be.
    STENCIL_PLACES = ["In a popover", "In a floating window", "In the sidebar"]

    def macro_steps(self, name, doc):
        place = self.rng.choice(self.STENCIL_PLACES)
        steps = []
        for x in self.MACROS[name]:
            x = dict(x)
            if x.pop("if", place) != place:
                continue
            if x.get("item") == "PLACE":
                x["item"] = place
            if "gen" not in x:
                x.setdefault("win", doc.desc())
            steps.append(x)
        return steps

    def make_stencil(self, snap, docs):
        """A step in whichever window shows the stencil browser's lists: a shape dragged (mostly), a
        stencil chosen in the source list or a shape clicked (the hidden source list shown first, when
        there is nothing to choose); None when no window shows them."""
        rng = self.rng
        for win in sorted(snap.windows, key=lambda w: not w.node.active):
            shapes = [n for n in win.nodes if n.role in ROW_ROLES and n.name and n.parent is not None
                      and n.parent.role == "list" and n.parent.name == STENCIL_SHAPES]
            sources = [n for n in win.nodes if n.role in ROW_ROLES and n.name and n.parent is not None
                       and n.parent.role == "list" and n.parent.name == STENCIL_SOURCES]
            if not shapes and not sources:
                # The stencil list hidden (as a new floating browser shows it) and no stencil chosen
                # yet: the list is shown first.
                toggle = [n for n in win.nodes if n.role == "push button"
                          and n.name == "Show or Hide the Stencil List"] if stencils_shown(win) else []
                if toggle:
                    return {"t": "click", "win": win.desc(), "el": toggle[0].desc(), "at": [0.5, 0.5], "count": 1}
                continue
            r = rng.random()
            if shapes and r < 0.6:
                a = self.make_rowdrag(win, snap, docs, only="shape")
                if a is not None:
                    return a
            pick = rng.choice(sources if sources and (r < 0.85 or not shapes) else shapes)
            return {"t": "click", "win": win.desc(), "el": pick.desc(), "at": [0.5, 0.5], "count": 1}
        return None

    def stacking(self):
        return window_stacking()

    def make_rowdrag(self, win, snap, docs, only=None):
        """A sidebar row or a stencil shape dragged with the mouse onto where it may go (drag_targets)."""
        rng = self.rng
        if only is None and win in docs and self.outline_rows(win) and rng.random() < 0.5:
            # In the drawing of two canvases, a row goes onto another canvas's or layer's row as often.
            a = self.make_outline(win, snap, docs)
            if a is not None:
                return a
        srcs = [(w, n) for w, n in drag_sources(win) if only is None or w == only]
        if not srcs:
            return None
        what, src = rng.choice(srcs)
        targets = drag_targets(what, src, win, docs)
        if not targets:
            return None
        # Each kind of target as likely as the next, however many shapes or rows there are; a shape goes onto
        # a canvas (what a user does with it) as often as onto the other kinds together.
        kinds = sorted({t[0] for t in targets})
        weights = [max(1, len(kinds) - 1) if what == "shape" and k == "canvas" else 1 for k in kinds]
        onto = rng.choices(kinds, weights)[0]
        to = None
        if onto == "canvas":
            # Where a canvas shows: within its scroll view and its window, not under a window over it (the
            # browser the shape comes from, a document window stacked above); the canvases in turn, and
            # when every one is hidden, another target.
            wins = list(snap.windows) if snap is not None else []
            if win not in wins:
                wins.append(win)
            stack = self.stacking() if len(wins) > 1 else None
            cands = [t for t in targets if t[0] == "canvas"]
            rng.shuffle(cands)
            for _, tw, tn in cands:
                covers = [(w.node.x, w.node.y, w.node.w, w.node.h) for w in covering(wins, tw, win, stack)]
                to = drop_point(rng, tn, tw, covers + controls_over(tn, tw))
                if to is not None:
                    break
            if to is None:
                rest = [t for t in targets if t[0] != "canvas"]
                if not rest:
                    return None
                onto, tw, tn = rng.choice(rest)
        else:
            onto, tw, tn = rng.choice([t for t in targets if t[0] == onto])
        if onto == "row":
            # On the row, or just above or below it (between two rows).
            to = [0.5, rng.choice([0.5, 0.5, 0.15, 0.85])]
        elif onto != "canvas":
            to = [0.5, 0.5]
        return {"t": "dragto", "win": win.desc(), "el": src.desc(), "from": [0.5, 0.5], "what": what,
                "onto": onto, "to_win": tw.desc(), "to_el": tn.desc(), "to": to, "of": kinds}

    @staticmethod
    def outline_rows(win):
        """The rows of WIN's sidebar outline, top down, when it shows the canvases of the robot's own
        drawing of two canvases; None otherwise."""
        rows = [n for what, n in drag_sources(win) if what == "row"]
        names = [n.name for n in rows]
        return rows if all(c in names for c in OUTLINE_CANVASES) else None

    def make_outline(self, win, snap, docs):
        """A layer's or a graphic's sidebar row of the drawing of two canvases dragged onto another
        canvas's or layer's row; now and then a closed layer opened first, so that its graphics show."""
        rng = self.rng
        for d in [win] + [d for d in docs if d is not win]:
            rows = self.outline_rows(d) if d in docs else None
            if rows:
                break
        else:
            return None
        names = [n.name for n in rows]
        closed = [n for n in rows if n.name in OUTLINE_LAYERS and n.acc is not None and self._collapsed(n)]
        shown_graphics = any(outline_parent(names, i) and outline_parent(names, i)[0] == "layer"
                             for i in range(len(names)))
        if closed and rng.random() < (0.5 if not shown_graphics else 0.15):
            # Its disclosure triangle, at the row's left.
            n = rng.choice(closed)
            return {"t": "click", "win": d.desc(), "el": n.desc(), "at": [round(18.0 / max(n.w, 36), 3), 0.5],
                    "count": 1}
        choices = outline_drag_choices(names)
        if not choices:
            return None
        i, j = rng.choice(choices)
        return {"t": "dragto", "win": d.desc(), "el": rows[i].desc(), "from": [0.5, 0.5], "what": "row",
                "onto": "row", "to_win": d.desc(), "to_el": rows[j].desc(), "to": [0.5, 0.5], "judge": "outline",
                "of": ["row"]}

    @staticmethod
    def _collapsed(n):
        try:
            return n.acc.get_state_set().contains(Atspi.StateType.COLLAPSED)
        except Exception:
            return False

    def make(self):
        a = self._make()
        a = self.room_for(a)
        # Counted as made, by the kind of window it goes to.
        wk = self.target_kind(a)
        self.kind_counts[wk] = self.kind_counts.get(wk, 0) + 1
        return a

    def room_for(self, a):
        """A step that opens several windows at once (the inspectors as palettes: a window for each
        group) goes only where they fit under the watchdog's bound; otherwise a window is closed
        first, as a user makes room (the step may come again later)."""
        opens = windows_opened_by(a)
        snap = self.snap
        if not opens or snap is None:
            return a
        wins = [w for w in snap.windows if w.role != "popup menu"]
        if len(wins) + opens <= MAX_WINDOWS or modal_windows(wins):
            return a
        docs = [w for w in wins if w.menubar is not None and w.role == "frame"]
        spare = [w for w in wins if w is not (docs[0] if docs else None)]
        if not spare:
            return {"t": "wait", "ms": 100}
        self.queue = []
        return {"t": "close", "win": self.rng.choice(spare).desc()}

    def target_kind(self, a):
        w = self.snap.find_window(a.get("win")) if self.snap is not None and a.get("t") not in (
            "launch", "wait", "quit") else None
        return window_kind(w) if w is not None else ""

    def _make(self):
        if self.queue and self.snap is not None and modal_windows(self.snap.windows):
            # A question came up in the middle of a macro: its steps would act behind it.
            self.queue = []
        while self.queue and "gen" in self.queue[0]:
            # A step made when its turn comes, in the windows up then; a window the step before
            # opened may take a moment to show.
            g = self.queue.pop(0)
            a = self.make_stencil(self.snap, [w for w in self.snap.windows if w.menubar is not None
                                              and w.role == "frame"]) if self.snap is not None else None
            if a is not None:
                return a
            if g.get("waited", 0) < 4:
                self.queue.insert(0, dict(g, waited=g.get("waited", 0) + 1))
                return {"t": "wait", "ms": 500}
        if self.queue and self.queue[0].get("unless") == "stencils shown":
            a = self.queue.pop(0)
            if self.snap is not None and any(stencils_shown(w) for w in self.snap.windows):
                return self._make()
            a.pop("unless")
            return a
        if self.queue:
            a = self.queue.pop(0)
            if isinstance(a.get("win"), str):
                # The window of that kind (the active one first); it may take a moment to show.
                ws = sorted([w for w in (self.snap.windows if self.snap is not None else [])
                             if window_kind(w) == a["win"]], key=lambda w: not w.node.active)
                if not ws:
                    if a.get("waited", 0) < 4:
                        self.queue.insert(0, dict(a, waited=a.get("waited", 0) + 1))
                        return {"t": "wait", "ms": 500}
                    self.queue = []
                    return {"t": "wait", "ms": 100}
                a.pop("waited", None)
                a["win"] = ws[0].desc()
            return a
        trap_up = self.snap is not None and any(window_kind(w) == "script trap" for w in self.snap.windows)
        # The trap is clicked once early in a run that opened it (its question is then part of the walk).
        first_trap = trap_up and not self.trap_tried and self.count >= self.trap_at
        if self.snap is not None and (first_trap or self.rng.random() < 0.03):
            docs = [w for w in self.snap.windows if w.menubar is not None and w.role == "frame"]
            # A macro goes through the document window's menus, which a modal panel blocks.
            if docs and not modal_windows(self.snap.windows):
                kinds = {window_kind(w) for w in self.snap.windows}
                names = sorted(m for m in self.MACROS if self.MACRO_NEEDS.get(m, "") in kinds | {""})
                if first_trap:
                    names = ["script trap"]
                name = self.rng.choices(names, [1.0 / (1 + self.kind_counts.get(m, 0)) for m in names])[0]
                if name == "script trap":
                    self.trap_tried = True
                self.queue = self.macro_steps(name, docs[0])
                return self._make()
        snap = self.snap
        if snap is None or not snap.windows:
            return {"t": "wait", "ms": 500}
        rng = self.rng
        docs = [w for w in snap.windows if w.menubar is not None and w.role == "frame"]
        wins = [w for w in snap.windows if w.role != "popup menu"]
        if not wins:
            return {"t": "key", "keys": ["Escape"]}
        # A question or a modal panel comes first: the windows behind it take no input, so neither
        # a close of one of them nor the fields of the inspector tab chosen before it came up.
        modal = modal_windows(wins)
        if modal:
            self.field_next = None
        if len(wins) >= 7 and not modal:
            # A user closes windows before there are a dozen: more than ten at once is then a storm.
            spare = [w for w in wins if w is not (docs[0] if docs else None)]
            return {"t": "close", "win": rng.choice(spare).desc()}
        if self.field_next is not None:
            # The inspector tab just chosen for its fields.
            win = snap.find_window(self.field_next)
            self.field_next = None
            a = self.make_field(win, snap, docs, switch=False) if win is not None else None
            if a is not None:
                return a
        win = snap.active() if rng.random() < 0.5 else None
        if modal:
            # A question or a modal panel takes every input until it is answered: the robot works in
            # it, or now and then closes it, as a user would.
            win = win if win in modal else rng.choice(modal)
            if win.role != "alert" and rng.random() < 0.12:
                return {"t": "key", "win": win.desc(), "keys": ["Escape"]}
        if win is None:
            # Each kind of window open gets its share: the ones that had fewer actions first.
            win = rng.choices(wins, [1.0 / (1 + self.kind_counts.get(window_kind(w), 0)) for w in wins])[0]
        if win.role == "alert" and rng.random() < 0.75:
            # An alert is mostly answered: one of its buttons.
            buttons = [n for n in self._controls(win, {"push button"}) if n.enabled]
            if buttons:
                return {"t": "click", "win": win.desc(), "el": rng.choice(buttons).desc(), "at": [0.5, 0.5],
                        "count": 1}
        # Pop-ups and fields get more of the actions in the windows that have them.
        has_popups = any(n.role == "combo box" and n.enabled for n in win.nodes)
        has_fields = any(n.role in FIELD_ROLES and n.enabled for n in win.nodes)
        has_rows = bool(drag_sources(win))
        kinds = [("menu", 16), ("control", 30), ("field", max([self.field_weight(win, has_fields)] + [
                     self.field_weight(w, True) for w in wins if not modal])), ("popup", 14 if has_popups else 3),
                 ("canvas", 12), ("keys", 9), ("blind", 6), ("context", 5), ("undo", 3), ("window", 2), ("open", 6),
                 ("rowdrag", 14 if has_rows else 0),
                 ("outline", 14 if any(self.outline_rows(d) for d in docs) else 0),
                 ("reopen", self.reopen_weight(docs))]
        if win in modal:
            # The main menu, window commands, opening documents and the canvas are behind it.
            kinds = [(k, w) for k, w in kinds if k not in BEHIND_KINDS]
        kind = rng.choices([k for k, _ in kinds], [w for _, w in kinds])[0]
        a = getattr(self, "make_" + kind)(win, snap, docs)
        if a is None:
            a = self.make_control(win, snap, docs) or {"t": "key", "keys": [rng.choice(["Escape", "Tab"])]}
        return a

    def _controls(self, win, roles):
        return [n for n in win.nodes if n.role in roles and n.w > 2 and n.h > 2]

    def make_menu(self, win, snap, docs):
        if win.menubar is None and docs:
            # A panel has no menu bar: the main menu acts from it by its keys, or from the
            # document window's bar with the panel key last.
            doc = docs[0]
            if self.rng.random() < 0.5:
                keyed = self.menu_keys(doc)
                if keyed:
                    path, combo = self.rng.choice(keyed)
                    return {"t": "key", "win": win.desc(), "keys": [combo], "path": path}
            path = self.menu_path(doc)
            if path is None:
                return None
            return {"t": "menu", "win": doc.desc(), "path": path, "key_first": win.desc()}
        path = self.menu_path(win)
        if path is None:
            return None
        return {"t": "menu", "win": win.desc(), "path": path}

    def menu_path(self, win):
        bar = win.menubar
        if bar is None or not bar.children:
            return None
        tops = [c for c in bar.children if c.name]
        top = self.rng.choice(tops)
        path = [top.name]
        acc = top.acc
        # Walk down the closed menus (their items are listed without opening them).
        for _ in range(4):
            try:
                popup = acc.get_child_at_index(0)
                items = []
                for i in range(popup.get_child_count()):
                    c = popup.get_child_at_index(i)
                    if c is None or c.get_role_name() == "separator" or not c.get_name():
                        continue
                    items.append(c)
            except Exception:
                return None
            if not items:
                break
            items = [c for c in items if not NEVER_MENU.match(c.get_name())] or items
            c = self.rng.choice(items)
            path.append(c.get_name())
            if c.get_child_count() == 0:
                break
            acc = c
        return path

    def menu_keys(self, doc):
        """The main menu's items that have a key, as (path, xdotool key); read once in a while."""
        if self._menu_keys is not None and self._menu_keys_age < 60:
            self._menu_keys_age += 1
            return self._menu_keys
        out = []

        def walk(acc, path, depth):
            try:
                popup = acc.get_child_at_index(0)
                n = popup.get_child_count()
            except Exception:
                return
            for i in range(n):
                try:
                    c = popup.get_child_at_index(i)
                    nm = c.get_name() if c is not None else ""
                    if not nm or c.get_role_name() == "separator" or NEVER_MENU.match(nm):
                        continue
                    if c.get_child_count() and depth < 3:
                        walk(c, path + [nm], depth + 1)
                        continue
                    act = c.get_action_iface()
                    combo = qt_shortcut_keys(act.get_key_binding(0)) if act and act.get_n_actions() else None
                except Exception:
                    continue
                if combo and not NEVER_KEYS.match(combo):
                    out.append((path + [nm], combo))
        for top in doc.menubar.children if doc.menubar is not None else []:
            if top.name:
                walk(top.acc, [top.name], 1)
        self._menu_keys, self._menu_keys_age = out, 0
        return out

    def field_weight(self, win, has_fields):
        """The field step's weight in WIN: more while an inspector tab of WIN has fields without every
        kind of text (a tab not typed into yet counts as such)."""
        tabs = [n.name for n in self._inspector_tabs(win)]
        done = getattr(self, "tabs_done", set())
        if has_fields and any(inspector_pane(t) not in done for t in tabs):
            return FIELD_WEIGHT_OPEN
        return 16 if has_fields else 6

    def make_control(self, win, snap, docs):
        nodes = self._controls(win, CLICKABLE | {"slider", "scroll bar"})
        nodes = [n for n in nodes if n.role != "menu item" or n.parent is None or n.parent.role != "menu bar"]
        if not nodes:
            return None
        n = self.rng.choices(nodes, control_weights(nodes))[0]
        steppers = [x for x in nodes if x.role == "push button" and STEPPER.match(x.name) and x.enabled]
        if steppers and self.rng.random() < 0.3:
            # Few among many controls: chosen on purpose now and then.
            n = self.rng.choice(steppers)
        if n.role == "slider" or n.role == "scroll bar":
            return {"t": "drag", "win": win.desc(), "el": n.desc(), "from": [0.5, 0.5],
                    "to": [round(self.rng.random(), 2), round(self.rng.random(), 2)]}
        stepper = (n.role == "push button" and STEPPER.match(n.name)) or (n.role == "spin button" and n.w <= 20)
        if stepper and self.rng.random() < 0.6:
            # Held, so that it repeats; a spin button at its upper or lower arrow.
            at = [0.5, 0.5] if n.role == "push button" else [0.5, self.rng.choice([0.25, 0.75])]
            return {"t": "hold", "win": win.desc(), "el": n.desc(), "at": at,
                    "ms": self.rng.choice([300, 700, 1500])}
        if not n.name and n.w <= 18 and n.h <= 14 and self.rng.random() < 0.6:
            return {"t": "hold", "win": win.desc(), "el": n.desc(), "ms": self.rng.choice([300, 700, 1500])}
        return {"t": "click", "win": win.desc(), "el": n.desc(), "at": [0.5, 0.5],
                "count": 2 if self.rng.random() < 0.08 else 1}

    def _selected_tab(self, win):
        for n in win.nodes:
            if n.role == "page tab" and n.parent is not None and n.parent.name == "Inspectors":
                try:
                    if n.acc.get_state_set().contains(Atspi.StateType.SELECTED):
                        return n
                except Exception:
                    pass
        return None

    def _pane_covered(self, win, pane):
        """Whether every field the inspector tab shows now had every kind of text."""
        strip = inspector_strip(win)
        shown = [n for n in self._controls(win, FIELD_ROLES) if n.enabled and strip is not None and in_inspectors(n, strip)]
        shown = [n for n in shown if visible_rect(n, win) is not None and not in_tool_bar(n)]
        return bool(shown) and all(len([k for k, c in self.field_counts.get((pane, n.role, n.name, n.near), {}).items()
                                        if c and k in FIELD_TEXTS]) == len(FIELD_TEXTS) for n in shown)

    @staticmethod
    def _inspector_tabs(win):
        return [n for n in win.nodes if n.role == "page tab" and n.parent is not None
                and n.parent.name == "Inspectors"]

    def make_field(self, win, snap, docs, switch=True):
        tabs = self._inspector_tabs(win)
        if not tabs and switch and modal_windows(snap.windows if snap is not None else []) == [] \
                and self.rng.random() < 0.6:
            # A window whose inspectors have fields to cover (a document window, the floating
            # inspector) gets the step instead.
            open_ = [w for w in (snap.windows if snap is not None else docs) if w.role != "popup menu"
                     and self.field_weight(w, True) == FIELD_WEIGHT_OPEN]
            if open_:
                win = self.rng.choice(open_)
                tabs = self._inspector_tabs(win)
        tab = self._selected_tab(win) if tabs else None
        strip = inspector_strip(win)
        pane = inspector_pane(tab.name) if tab is not None else window_kind(win)
        done = self.__dict__.setdefault("tabs_done", set())
        if tab is not None and strip is not None and self._pane_covered(win, pane):
            done.add(pane)
        # A tab that shows no fields (or none while nothing is chosen): another one, now.
        empty = tab is not None and strip is not None and not any(
            in_inspectors(n, strip) for n in self._controls(win, FIELD_ROLES))
        if tabs and ((switch and self.rng.random() < 0.3) or pane in done or empty):
            # Inspector tabs whose fields got fewer texts are shown first, those whose fields all had
            # every kind seldom; the next action types.
            others = [t for t in tabs if tab is None or t.name != tab.name] if pane in done or empty else tabs
            tw = [(0.1 if inspector_pane(t.name) in done else 1.0) / (1 + self.pane_counts.get(inspector_pane(t.name), 0))
                  for t in others or tabs]
            t = self.rng.choices(others or tabs, tw)[0]
            if tab is None or t.name != tab.name:
                self.field_next = win.desc()
                return {"t": "click", "win": win.desc(), "el": t.desc(), "at": [0.5, 0.5], "count": 1}
        fields = [n for n in self._controls(win, FIELD_ROLES | {"combo box"}) if n.role != "combo box" or n.editable]
        # (A field scrolled out of its pane's view takes no click.)
        fields = [n for n in fields if visible_rect(n, win) is not None]
        nodes = [n for n in fields if n.enabled]
        waiting = strip is not None and not any(in_inspectors(n, strip) for n in nodes) and \
            any(in_inspectors(n, strip) for n in fields) and self.rng.random() < 0.7
        if not nodes or waiting:
            if fields and tabs:
                # The inspectors' fields wait for a selection: a graphic is clicked first.
                canv = self._canvases(win) or [c for d in docs for c in self._canvases(d)]
                if canv:
                    c = canv[0]
                    cw = c.win if c.win is not None else win
                    gs = [g for g in cw.nodes if g.parent is c]
                    if gs:
                        self.field_next = win.desc()
                        return {"t": "click", "win": cw.desc(),
                                "el": self.rng.choice(gs).desc(), "at": [0.5, 0.5], "count": 1}
            return None

        def ident(n):
            return field_key(win, tab.name if tab is not None else None, n, strip)

        def aside(n):
            # The toolbar's, the status bar's (Zoom) and the sidebar's (its search) fields: not the inspectors'.
            return in_tool_bar(n) or strip is None or not in_inspectors(n, strip)

        def had(n):
            return self.field_counts.get(ident(n), {})
        # The field first: the one typed into just before while it lacks a kind of text (each field it
        # reaches gets every kind), else one not yet covered (the fewest kinds of text so far, over the
        # runs before too; the inspectors' fields before the others).
        last = [n for n in nodes if not switch and ident(n) == getattr(self, "field_last", None)]
        first = fields_to_cover(last, had, aside) if last else None
        first = first or fields_to_cover(nodes, had, aside)
        if first is None:
            weights = [(0.15 if in_tool_bar(n) else 1.0) / (1 + sum(had(n).values())) for n in nodes]
            n = self.rng.choices(nodes, weights)[0]
        else:
            n = self.rng.choice(first)
        counts = self.field_counts.setdefault(ident(n), {})
        # The kinds it had least, a few of them in one step for an inspector's field.
        order = sorted(FIELD_TEXTS, key=lambda k: (counts.get(k, 0), self.rng.random()))
        kinds = order[:1 if aside(n) else FIELD_KINDS_AT_ONCE]
        for kind in kinds:
            counts[kind] = counts.get(kind, 0) + 1
        self.field_last = ident(n)
        self.pane_counts[pane] = self.pane_counts.get(pane, 0) + 1
        self.field_burst = getattr(self, "field_burst", 0) + 1 if not switch else 1
        if tabs and fields_to_cover([x for x in nodes if not aside(x)], had, aside) \
                and self.field_burst < FIELD_BURST and self.rng.random() < 0.9:
            # A pane whose fields are not all covered yet gets the next actions too (a few: the other
            # kinds of step have their share).
            self.field_next = win.desc()
        a = {"t": "type", "win": win.desc(), "el": n.desc(), "text": self.rng.choice(FIELD_TEXTS[kinds[0]]),
             "kind": kinds[0], "pane": ident(n)[0], "end": self.rng.choice(FIELD_ENDS)}
        if len(kinds) > 1:
            a["more"] = [[k, self.rng.choice(FIELD_TEXTS[k]), self.rng.choice(FIELD_ENDS[:4])] for k in kinds[1:]]
        return a

    def make_popup(self, win, snap, docs):
        nodes = [n for n in self._controls(win, {"combo box"}) if n.enabled]
        if not nodes:
            return None
        n = self.rng.choice(nodes)
        shape, items = popup_items(n.acc)
        items = [(i, nm) for i, nm in enumerate(items) if nm]
        if not items:
            return {"t": "click", "win": win.desc(), "el": n.desc(), "at": [0.5, 0.5], "count": 1}
        i, name = self.rng.choice(items)
        return {"t": "popup", "win": win.desc(), "el": n.desc(), "item": name, "shape": shape}

    def _canvases(self, win):
        # The canvas reports its graphics as children; a panel with labelled children is one.
        out = []
        for n in win.nodes:
            if n.role in ("panel", "canvas", "drawing area") and n.w > 100 and n.h > 100:
                out.append(n)
        return out

    def make_canvas(self, win, snap, docs):
        canv = self._canvases(win)
        if not canv:
            for d in docs:
                canv = self._canvases(d)
                if canv:
                    win = d
                    break
        if not canv:
            return None
        c = self.rng.choice(canv)
        rng = self.rng
        graphics = [n for n in win.nodes if n.parent is c]
        r = rng.random()
        if graphics and r < 0.5:
            g = rng.choice(graphics)
            if rng.random() < 0.5:
                return {"t": "click", "win": win.desc(), "el": g.desc(), "at": [0.5, 0.5],
                        "count": rng.choice([1, 1, 1, 2]), "mods": rng.choice(["", "", "shift", "ctrl", "alt"])}
            return {"t": "drag", "win": win.desc(), "el": g.desc(), "from": [0.5, 0.5],
                    "to": [round(rng.uniform(-1, 2), 2), round(rng.uniform(-1, 2), 2)],
                    "mods": rng.choice(["", "", "shift", "alt"])}
        pt = [round(rng.random(), 3), round(rng.random(), 3)]
        if r < 0.75:
            return {"t": "drag", "win": win.desc(), "el": c.desc(), "from": pt,
                    "to": [round(rng.random(), 3), round(rng.random(), 3)], "mods": rng.choice(["", "", "shift"])}
        if r < 0.9:
            return {"t": "context", "win": win.desc(), "el": c.desc(), "at": pt, "path": None}
        return {"t": "click", "win": win.desc(), "el": c.desc(), "at": pt, "count": rng.choice([1, 2])}

    def make_keys(self, win, snap, docs):
        rng = self.rng
        views = [n for n in win.nodes if n.role in KEY_VIEWS and n.w > 20 and n.h > 10]
        combos = []
        for _ in range(rng.choice([1, 1, 2, 3, 5])):
            k = rng.choice(MODS) + rng.choice(PLAIN_KEYS)
            if not NEVER_KEYS.match(k):
                combos.append(k)
        if not combos:
            combos = ["Escape"]
        a = {"t": "key", "win": win.desc(), "keys": combos}
        if views and rng.random() < 0.7:
            v = rng.choice(views)
            a["el"] = v.desc()
            a["at"] = [round(rng.uniform(0.05, 0.95), 3), round(rng.uniform(0.05, 0.95), 3)]
        return a

    def make_blind(self, win, snap, docs):
        """A click somewhere in a window, for views the accessibility tree does not show."""
        rng = self.rng
        # Half the time in the window's edges, where toolbars, tabs, the sidebar and the inspectors are.
        strip = rng.choice(["any", "any", "left", "right", "top"])
        x, y = rng.random(), rng.random()
        if strip == "left":
            x *= 0.2
        elif strip == "right":
            x = 0.8 + 0.2 * x
        elif strip == "top":
            y *= 0.2
        pt = [round(x, 3), round(y, 3)]
        kind = rng.choice(["click", "click", "click", "drag", "context", "dblclick", "keys", "keys"])
        a = {"t": "blind", "win": win.desc(), "at": pt, "how": kind}
        if kind == "drag":
            a["to"] = [round(rng.random(), 3), round(rng.random(), 3)]
        if kind == "keys":
            a["keys"] = [k for k in (rng.choice(MODS) + rng.choice(PLAIN_KEYS) for _ in range(rng.choice([1, 2, 4])))
                         if not NEVER_KEYS.match(k)] or ["Escape"]
        return a

    def make_context(self, win, snap, docs):
        nodes = [n for n in win.nodes if n.w > 4 and n.h > 4 and n.role not in ("menu bar", "menu item")]
        if not nodes:
            return None
        n = self.rng.choice(nodes)
        return {"t": "context", "win": win.desc(), "el": n.desc(), "at": [0.5, 0.5], "path": None}

    def make_undo(self, win, snap, docs):
        rng = self.rng
        n = rng.choice([1, 3, 8, 20])
        k = rng.choice(["ctrl+z", "ctrl+shift+z", "ctrl+z", "mix"])
        if k == "mix":
            seq = [rng.choice(["ctrl+z", "ctrl+shift+z"]) for _ in range(n)]
        else:
            seq = [k] * n
        return {"t": "key", "win": win.desc(), "keys": seq}

    def make_window(self, win, snap, docs):
        rng = self.rng
        r = rng.random()
        if r < 0.3 and len(snap.windows) > 1:
            return {"t": "close", "win": rng.choice(snap.windows).desc()}
        if r < 0.55 and docs:
            return {"t": "menu", "win": rng.choice(docs).desc(), "path": ["View", "New Window on *"]}
        if r < 0.8 and self.docs:
            return {"t": "launch", "file": os.path.basename(rng.choice(self.docs))}
        if docs:
            return {"t": "menu", "win": rng.choice(docs).desc(), "path": ["File", "New"]}
        return None

    # -- a document closed and opened again ---------------------------------

    def reopen_weight(self, docs):
        """Seldom, but once a run is under way and has not reopened a document yet, soon: every run
        of a campaign closes one and opens it again."""
        if len(docs) < 2:
            return 0
        return 40 if self.count >= 12 and not getattr(self, "reopened", 0) else 2

    def make_reopen(self, win, snap, docs):
        """A document window closed (as run_close closes one, a save question answered Don't Save),
        then the document opened again from another document window's File > Open Recent, whose items
        are the files' names. Only with a second document window: the last one closed ends the program."""
        if len(docs) < 2 or modal_windows(snap.windows):
            return None
        # A drawing of our own: an imported one (DOT, Visio) opens as a new untitled document.
        names = {os.path.splitext(os.path.basename(p))[0]: os.path.basename(p) for p in self.docs
                 if p.endswith(".dravel")}
        closable = [d for d in docs if bare_title(d.title) in names]
        if not closable:
            return None
        d = self.rng.choice(closable)
        menu_win = self.rng.choice([w for w in docs if w is not d])
        self.reopened = getattr(self, "reopened", 0) + 1
        self.queue = [{"t": "reopen", "win": menu_win.desc(), "doc": bare_title(d.title),
                       "path": ["File", "Open Recent", names[bare_title(d.title)] + "*"]}]
        return {"t": "close", "win": d.desc()}

    def run_reopen(self, win, a):
        """The Open Recent item, read back: the document's window shows again within 15 s."""
        res = self.run_menu(win, a["path"])
        if NOT_RUN.match(res):
            return res
        end = now() + 15
        while self.alive() and now() < end:
            time.sleep(0.5)
            snap = self.refresh()
            if snap is not None and any(bare_title(w.title) == a["doc"] for w in snap.windows):
                return "ok (reopened)"
        return "no change: %s did not open again" % a["doc"]

    OPEN_PATHS = [
        ["ZorvDravel", "Preferences…"], ["ZorvDravel", "Customize Keyboard Shortcuts…"],
        ["Automation", "Show Console"], ["File", "Export…"], ["File", "New from Template…"],
        ["File", "Print…"], ["File", "Page Setup…"], ["Window", "Stencils"],
        ["Window", "Inspectors", "    Floating"], ["View", "Show Inspectors"], ["Help", "Keyboard Shortcuts"],
        ["Format", "Font", "Show Fonts"], ["Format", "Font", "Show Colors"], ["Edit", "Find", "Find…"],
        ["File", "Open…"], ["Help", "Controls Gallery"], ["Window", "Style Tray"],
        ["Format", "Choose Diagram Style…"], ["View", "Start Presentation"],
    ]

    OPENS = {"Preferences…": "preferences", "Customize Keyboard Shortcuts…": "keyboard shortcuts",
             "Show Console": "console", "Export…": "export sheet", "New from Template…": "resource browser",
             "Print…": "print panel", "Page Setup…": "page setup panel", "Stencils": "stencil browser",
             "    Floating": "floating inspector"}

    def make_open(self, win, snap, docs):
        if not docs:
            return None
        # Each run opens the kinds of window it has not acted in yet, starting at a place the
        # seed chooses, so that runs one after the other begin with different ones.
        kinds = sorted(set(self.OPENS.values()))
        start = self.args.seed % len(kinds)
        for k in kinds[start:] + kinds[:start]:
            if self.kind_counts.get(k, 0) == 0 and k not in self.opened and self.rng.random() < 0.75:
                self.opened.add(k)
                if k in self.MACROS:
                    steps = self.macro_steps(k, docs[0])
                    self.queue = steps[1:]
                    return steps[0]
                path = next(p for p in self.OPEN_PATHS if self.OPENS.get(p[-1]) == k)
                return {"t": "menu", "win": docs[0].desc(), "path": list(path)}
        # Then the kinds of window that had fewer actions first.
        weights = [3.0 / (1 + self.kind_counts.get(self.OPENS[p[-1]], 0)) if p[-1] in self.OPENS else 0.3
                   for p in self.OPEN_PATHS]
        return {"t": "menu", "win": self.rng.choice(docs).desc(),
                "path": list(self.rng.choices(self.OPEN_PATHS, weights)[0])}

    # -- running actions ---------------------------------------------------

    def resolve(self, a):
        snap = self.snap or self.refresh()
        if snap is None:
            return None, None
        win = snap.find_window(a.get("win"))
        el = Snapshot.find_node(win, a["el"]) if a.get("el") and win else None
        return win, el

    def live_active(self, win):
        """Whether WIN is the active window now (the snapshot may be older than a panel that came up since)."""
        try:
            return win.node.acc.get_state_set().contains(Atspi.StateType.ACTIVE)
        except Exception:
            return False

    def active_titles(self):
        """The titles of the program's windows that are active now, read without a whole snapshot."""
        out = []
        try:
            desk = Atspi.get_desktop(0)
            for i in range(desk.get_child_count()):
                app = desk.get_child_at_index(i)
                if app is None or app.get_process_id() != self.pid:
                    continue
                for k in range(app.get_child_count()):
                    w = app.get_child_at_index(k)
                    if w is not None and w.get_state_set().contains(Atspi.StateType.ACTIVE):
                        out.append(w.get_name() or "")
        except Exception:
            pass
        return out

    def make_active(self, win, seconds=1.5):
        """Makes WIN the active window before input goes to it: a panel that came up since the step was
        made (the Fonts panel) would take its keys and its clicks. None when WIN is active, else why the
        step cannot go to it (another window stays active). A popover and a window without a title (a
        sheet's alert) are not checked: they do not take the activation from their window."""
        if win is None or win.role == "popup menu" or not win.title:
            return None
        if self.live_active(win):
            return None
        self.raise_window(win, force=True)
        end = now() + seconds
        escaped = False
        while True:
            if self.live_active(win):
                return None
            if now() >= end:
                if escaped or "" not in self.active_titles():
                    break
                # A transient popover (the stencil browser's) keeps the activation with its window, as an
                # open menu does: the click a user makes elsewhere closes it first.
                key("Escape")
                time.sleep(0.3)
                self.raise_window(win, force=True)
                escaped, end = True, now() + seconds
            time.sleep(0.1)
        others = [t for t in self.active_titles() if t and t != win.title]
        if not others:
            return None
        return "blocked (the active window is %s, not %s)" % (", ".join("[%s]" % t for t in others), win.title)

    def raise_window(self, win, force=False):
        if win is None or (win.node.active and not force) or win.role == "popup menu":
            return
        # What a click on its title bar does, without hitting a window over that title bar.
        xid = self._xid(win)
        if xid:
            xdo("windowactivate", xid)
        else:
            x, y = win.node.x + win.node.w // 2, win.node.y - 8
            if y > 2:
                click(x, y)
        time.sleep(0.15)

    def run(self, a):
        t = a["t"]
        if t == "wait":
            time.sleep(a.get("ms", 300) / 1000.0)
            return "ok"
        if t == "launch":
            path = os.path.join(os.path.dirname(self.docs[0]), a["file"]) if self.docs else a["file"]
            subprocess.Popen([self.args.app, path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(1.0)
            return "ok"
        if t == "quit":
            return self.run_quit(a)
        if t == "key" and not a.get("el"):
            win, _ = self.resolve(a)
            blocked = self.make_active(win) if a.get("win") else None
            if blocked:
                return blocked
            key(*a["keys"])
            return "ok"
        win, el = self.resolve(a)
        if win is None:
            return "missing window"
        if t == "menu":
            if a.get("key_first"):
                # The panel is key last, then the document window's menu is used.
                self.raise_window(self.snap.find_window(a["key_first"]) if self.snap else None)
            else:
                blocked = self.make_active(win)
                if blocked:
                    return blocked
            return self.run_menu(win, a["path"])
        if t == "close":
            return self.run_close(win)
        if t == "reopen":
            return self.run_reopen(win, a)
        if t == "blind":
            return self.run_blind(win, a)
        if el is None:
            return "missing element"
        if t == "dragto":
            return self.run_rowdrag(win, el, a)
        blocked = self.make_active(win)
        if blocked:
            return blocked
        if t == "click":
            x, y = el.center(*a.get("at", [0.5, 0.5]))
            click(x, y, count=a.get("count", 1), mods=a.get("mods", ""))
        elif t == "hold":
            x, y = el.center(*a.get("at", [0.5, 0.5]))
            hold(x, y, a.get("ms", 700))
        elif t == "drag":
            x0, y0 = el.center(*a["from"])
            x1, y1 = el.center(*a["to"])
            drag(x0, y0, x1, y1, mods=a.get("mods", ""))
        elif t == "type":
            x, y = el.center()
            texts = [(a.get("kind"), a["text"], a.get("end", ""))] + [tuple(m) for m in a.get("more", [])]
            for i, (kind, text, end) in enumerate(texts):
                if i and not self._still_typing(win):
                    # What the text before raised (a message) takes the keys now: the rest are not typed.
                    self._untyped(a, [k for k, _, _ in texts[i:]])
                    return "ok (typed %d of %d: another window came up)" % (i, len(texts))
                click(x, y, count=3)
                time.sleep(0.05)
                key("ctrl+a")
                type_text(text)
                if end:
                    key(end)
                if i + 1 < len(texts):
                    time.sleep(0.35)
        elif t == "key":
            x, y = el.center(*a.get("at", [0.5, 0.5]))
            click(x, y)
            time.sleep(0.05)
            key(*a["keys"])
        elif t == "popup":
            return self.run_popup(win, el, a["item"])
        elif t == "context":
            x, y = el.center(*a.get("at", [0.5, 0.5]))
            return self.run_context(x, y, a)
        return "ok"

    def _still_typing(self, win):
        """Whether WIN is still the active window (no message or panel came up over it)."""
        want = bare_title(win.title)
        return any(bare_title(t) == want for t in self.active_titles())

    def _untyped(self, a, kinds):
        """Takes the KINDS of text a type step A did not type out of the coverage counted when it was made."""
        counts = self.field_counts.get(tuple(self.field_last), {}) if getattr(self, "field_last", None) else {}
        for k in kinds:
            if counts.get(k, 0) > 0:
                counts[k] -= 1

    def run_rowdrag(self, win, el, a):
        tw = self.snap.find_window(a.get("to_win")) if self.snap else None
        tn = Snapshot.find_node(tw, a["to_el"]) if tw is not None and a.get("to_el") else None
        if tn is None:
            return "missing target %s %r" % ((a.get("to_el") or {}).get("role"), (a.get("to_el") or {}).get("name"))
        blocked = self.make_active(win)
        if blocked:
            return blocked
        x0, y0 = el.center(*a.get("from", [0.5, 0.5]))
        x1, y1 = tn.center(*a.get("to", [0.5, 0.5]))
        onto = a.get("onto")
        if a.get("judge") == "outline":
            return self.judge_outline_drag(win, el, tn, (x0, y0, x1, y1))
        before = landing_mark(onto, tn)
        drag_row(x0, y0, x1, y1)
        if before is None:
            return "ok"
        end = now() + 1.5
        while now() < end:
            time.sleep(0.25)
            if landing_mark(onto, tn) not in (before, None):
                return "ok (landed)"
        return "ok (nothing dropped)"

    def _alerts(self):
        try:
            return [w for w in Snapshot(self.pid, deadline=2.0).windows if w.role == "alert"]
        except Exception:
            return []

    def judge_outline_drag(self, win, el, tn, line):
        """A row of the sidebar's outline dragged onto another (LINE: from and to): landed (the outline's
        rows changed: the row under its new canvas, or gone from its old place), refused with a message
        (an alert came up), or nothing dropped. A drop that landed is undone (Ctrl+Z in its window), and
        the outline must then be as it was before: else the driver reports it."""
        tree = el.parent.acc if el.parent is not None else None
        if tree is None:
            return "missing element (the outline)"
        was = {w.title for w in self._alerts()}
        before = landing_mark("row", el)
        drag_row(*line)
        if before is None:
            return "ok"
        end = now() + 1.5
        after = before
        while now() < end:
            time.sleep(0.25)
            alerts = [w for w in self._alerts() if w.title not in was]
            if alerts:
                texts = [t for t in window_texts(alerts[0])[1:] if t][:2]
                # (The drop's refusal, or what the click took from another field: a text it refuses.)
                moved = landing_mark("row", el) not in (before, None)
                return "ok (%s, with an alert: %s)" % ("moved" if moved else "not moved", " / ".join(
                    texts or [alerts[0].title or "an alert"]))
            after = landing_mark("row", el)
            if after not in (before, None):
                break
        where = outline_landing(list(before), list(after or before), tn.name)
        if where is None:
            return "ok (nothing dropped)"
        time.sleep(0.3)
        after = landing_mark("row", el) or after
        key("ctrl+z")
        end = now() + 2.0
        while now() < end:
            time.sleep(0.25)
            back = landing_mark("row", el)
            if back is not None and outline_undone(list(before), list(back), collapsed_rows(el)):
                return "ok (landed %s; undone)" % where
        self.report_finding("undo", "a sidebar row %r dropped onto %r landed %s and undo did not bring the outline "
                            "back: %s, then %s" % (el.name, tn.name, where, list(before), list(back or after)))
        return "ok (landed %s; undo left %s)" % (where, list(back or after))

    def _popups(self):
        """Open menus (context menus, sub-menus) of the program, newest last."""
        snap = Snapshot(self.pid, deadline=2.0)
        out = []
        for w in snap.windows:
            if w.role in ("popup menu", "window", "menu") or any(n.role == "menu item" for n in w.nodes[:3]):
                out.append(w)
        return out

    def _menu_items(self, popup_acc):
        items = []
        for i in range(popup_acc.get_child_count()):
            c = popup_acc.get_child_at_index(i)
            if c is None:
                continue
            st = c.get_state_set()
            if c.get_role_name() == "separator" or not c.get_name():
                continue
            e = screen_extents(c)
            items.append((c, c.get_name(), e, st.contains(Atspi.StateType.SHOWING)))
        return items

    def _open_items(self, acc, name, tries=15):
        """The item NAME of the open menu under ACC, once it shows."""
        for _ in range(tries):
            time.sleep(0.08)
            try:
                popup = acc.get_child_at_index(0)
                for c, nm, e, showing in self._menu_items(popup):
                    if menu_name_matches(nm, name) and showing and e.width > 0:
                        return c, e
            except Exception:
                pass
        return None

    @staticmethod
    def _menu_open(acc):
        try:
            return acc.get_child_at_index(0).get_state_set().contains(Atspi.StateType.SHOWING)
        except Exception:
            return False

    def _close_menus(self, acc, depth):
        # Escape only when a menu is open: otherwise it would go to the focused view.
        if self._menu_open(acc):
            key(*(["Escape"] * depth))

    def run_menu(self, win, path):
        self.raise_window(win)
        bar = win.menubar
        if bar is None:
            return "no menu bar"
        top = next((c for c in bar.children if c.name == path[0]), None)
        if top is None:
            return "missing menu %s" % path[0]
        acc = top.acc
        if not (top.w > 0 and top.x + top.w <= win.node.x + win.node.w):
            return self._menu_by_action(acc, path[1:])
        x, y = top.center()
        click(x, y)
        item = self._open_items(acc, path[1], 8) if len(path) > 1 else None
        if len(path) > 1 and item is None:
            # The click went to a popover or a window over this one: once more, as a user would.
            self._close_menus(acc, 1)
            self.raise_window(win, force=True)
            click(x, y)
            item = self._open_items(acc, path[1], 10)
        if len(path) > 1 and item is None:
            self._close_menus(acc, 1)
            if any(w.role in ("dialog", "alert") for w in (self.snap.windows if self.snap else [])):
                return "blocked (a dialog is open)"
            return self._menu_by_action(acc, path[1:])
        top_acc = acc
        for depth, name in enumerate(path[1:]):
            if depth > 0:
                item = self._open_items(acc, name)
            if item is None:
                self._close_menus(top_acc, depth + 1)
                return "missing item %s" % name
            c, e = item
            x, y = e.x + e.width // 2, e.y + e.height // 2
            if depth == len(path) - 2:
                click(x, y)
                # A click on a disabled item leaves its menu open, holding the keyboard and the
                # pointer: the next step would go to the menu. Close it as a user would.
                time.sleep(0.2)
                if self._menu_open(top_acc):
                    key(*(["Escape"] * (depth + 1)))
                    try:
                        disabled = not c.get_state_set().contains(Atspi.StateType.ENABLED)
                    except Exception:
                        disabled = False
                    return "ok (%s: its menu closed)" % ("the item was disabled" if disabled else "the menu stayed open")
            else:
                xdo("mousemove", x, y)
                time.sleep(0.25)
                if c.get_child_count() and not c.get_child_at_index(0).get_state_set().contains(
                        Atspi.StateType.SHOWING):
                    click(x, y)
            acc = c
        return "ok"

    def _menu_by_action(self, acc, rest):
        # A menu pushed off a narrow window's bar: its items are pressed through the
        # accessibility interface, as a screen reader would.
        try:
            for name in rest:
                popup = acc.get_child_at_index(0)
                acc = next(c for c, nm, e, s in self._menu_items(popup) if menu_name_matches(nm, name))
            acc.get_action_iface().do_action(0)
            return "ok (accessibility action)"
        except Exception as e:
            return "missing item (%r)" % e

    def run_popup(self, win, el, item):
        shape, names = popup_items(el.acc)
        if item not in names:
            return "missing item %s" % item
        if shape == "kit":
            return self._run_kit_popup(el, item)
        return self._run_qt_popup(el, item, names)

    def _run_kit_popup(self, el, item):
        # A kit pop-up lists its items as its own children; they get places on screen only in
        # the menu a click opens, which the bridge announces as it shows.
        x, y = el.center()
        t0 = now()
        self.popups.pump()
        click(x, y)
        menu = self.popups.wait_new(t0, 1.5)
        if menu is None:
            return "no menu (the pop-up did not open)"
        time.sleep(0.1)
        hit = [(c, e) for c, nm, e, showing in self._menu_items(menu) if nm == item and showing and e.width > 0]
        if not hit:
            key("Escape")
            return "missing item %s (not in the open menu)" % item
        c, e = hit[0]
        if not c.get_state_set().contains(Atspi.StateType.ENABLED):
            key("Escape")
            return "blocked (item disabled)"
        click(e.x + min(e.width // 2, 60), e.y + e.height // 2)
        time.sleep(0.25)
        try:
            kids = [el.acc.get_child_at_index(i) for i in range(el.acc.get_child_count())]
            chosen = [k.get_name() for k in kids if k is not None and k.get_state_set().contains(
                Atspi.StateType.CHECKED)]
        except Exception:
            return "ok (chosen; the pop-up went away)"
        # An item that opens a panel or acts at once ("Other…") is not kept as the value.
        return "ok (chosen)" if item in chosen else "ok (chosen; shows %s)" % (", ".join(chosen) or "none")

    def _run_qt_popup(self, el, item, names):
        try:
            lst = el.acc.get_child_at_index(0)
            idx = names.index(item)
            ih = max(12, screen_extents(lst.get_child_at_index(idx)).height or 22)
        except Exception:
            return "missing item %s" % item
        shown = combo_value(el.acc)
        cur = names.index(shown) if shown in names else 0
        x, y = el.center()
        # A pop-up menu opens with its chosen item under the pointer: press, move to the item, release.
        xdo("mousemove", x, y)
        xdo("mousedown", 1)
        time.sleep(0.35)
        xdo("mousemove", x, int(y + (idx - cur) * ih))
        time.sleep(0.15)
        xdo("mouseup", 1)
        time.sleep(0.2)
        try:
            if combo_value(el.acc) == item:
                return "ok"
        except Exception:
            return "ok (gone)"
        # A list that opens elsewhere: choose by keys.
        if self.popups.wait_new(now() - 0.6, 0.05) is not None:
            key("Escape")
        click(x, y)
        time.sleep(0.3)
        key("Home", *(["Down"] * idx), "Return")
        time.sleep(0.1)
        try:
            return "ok (keys)" if combo_value(el.acc) == item else "no change"
        except Exception:
            return "ok (gone)"

    def run_context(self, x, y, a):
        t0 = now()
        self.popups.pump()
        click(x, y, button=3)
        menu = self.popups.wait_new(t0, 1.5)
        if menu is None:
            return "no context menu"
        path = a.get("path")
        made = path is None
        chosen = []
        acc = menu
        for depth in range(4):
            items = [it for it in self._menu_items(acc) if it[3] and it[2].width > 0]
            if not items:
                break
            if made:
                c, nm, e, _ = self.rng.choice(items)
                if NEVER_MENU.match(nm):
                    key("Escape")
                    break
            else:
                if depth >= len(path):
                    key(*(["Escape"] * (depth + 1)))
                    break
                m = [it for it in items if it[1] == path[depth]]
                if not m:
                    key(*(["Escape"] * (depth + 1)))
                    return "missing item %s" % path[depth]
                c, nm, e, _ = m[0]
            chosen.append(nm)
            cx, cy = e.x + min(e.width // 2, 80), e.y + e.height // 2
            if c.get_child_count() and depth < 3:
                t1 = now()
                xdo("mousemove", cx, cy)
                sub = self.popups.wait_new(t1, 0.8)
                if sub is None:
                    try:
                        sub = c.get_child_at_index(0)
                        if not sub.get_state_set().contains(Atspi.StateType.SHOWING):
                            sub = None
                    except Exception:
                        sub = None
                if sub is not None:
                    acc = sub
                    continue
            click(cx, cy)
            break
        if made:
            a["path"] = chosen
            self.write({"chose": chosen})
        return "ok"

    def run_blind(self, win, a):
        blocked = self.make_active(win)
        if blocked:
            return blocked
        n = win.node
        x, y = int(n.x + n.w * a["at"][0]), int(n.y + n.h * a["at"][1])
        how = a["how"]
        if how == "click":
            click(x, y)
        elif how == "dblclick":
            click(x, y, count=2)
        elif how == "drag":
            drag(x, y, int(n.x + n.w * a["to"][0]), int(n.y + n.h * a["to"][1]))
        elif how == "context":
            return self.run_context(x, y, a)
        elif how == "keys":
            click(x, y)
            time.sleep(0.05)
            if a.get("expect_focus"):
                # Keys sent blind reach their control only when the click gave it the focus.
                missed = self._focus_missed(a["win"], a["expect_focus"])
                if missed:
                    return missed
            key(*a["keys"])
        return "ok"

    def _focus_missed(self, win_desc, want, seconds=1.5):
        """None when the focused element of the window has the role (and name) wanted, else what has it."""
        end = now() + seconds
        got = []
        while True:
            snap = self.refresh()
            win = snap.find_window(win_desc) if snap else None
            got = [n for n in (win.nodes if win else []) if n.focused]
            if any(n.role == want.get("role") and ("name" not in want or n.name == want["name"]) for n in got):
                return None
            if now() >= end:
                break
            time.sleep(0.2)
        return "missing focus on %s %r (focus on %s)" % (want.get("role"), want.get("name", ""),
                                                         ", ".join("%s %r" % (n.role, n.name) for n in got) or "nothing")

    def run_close(self, win):
        before = self._window_count(win)
        if not win.title:
            # A popover closes with Escape.
            key("Escape")
            return self._close_result(win, before, "ok (Escape)")
        # While a question or a modal panel is up, the keys go to it: Alt+F4 would close that one,
        # and the window behind it stays, rightly.
        others = [w for w in modal_windows(self.snap.windows if self.snap else []) if w is not win
                  and (w.title, w.role) != (win.title, win.role)]
        if others:
            return "blocked (a modal window is up: [%s])" % others[0].title
        # What the window manager's close button sends.
        xid = self._xid(win)
        if xid is None:
            return "missing window"
        if self.snap is not None and any(not w.title and w.role in ("frame", "window") for w in self.snap.windows):
            # A transient popover holds the keyboard and the pointer, as an open menu does: the click a
            # user makes on the window's title bar closes it first.
            key("Escape")
            time.sleep(0.3)
        alerts = {w.title for w in self._alerts()}
        xdo("windowactivate", xid)
        time.sleep(0.1)
        # Activating the window takes the focus from a field of another one, which commits its text:
        # a refusal it raises takes the keys, and Alt+F4 would close that instead.
        time.sleep(0.3)
        raised = [w for w in self._alerts() if w.title not in alerts]
        if raised:
            return "blocked (an alert came up: [%s])" % raised[0].title
        key("alt+F4")
        return self._close_result(win, before, "ok", xid=xid)

    def _window_count(self, win):
        snap = self.snap
        return len([w for w in snap.windows if (w.title, w.role) == (win.title, win.role)]) if snap else 0

    def _close_result(self, win, before, ok, seconds=3.0, xid=None):
        """Whether the close took the window away, read back in the accessibility tree: a save question
        it raised is answered without saving (then the window must go); a window still there after it
        is a close that did not happen. With XID, the X window the close went to: once it is no longer
        shown the window went, even when another window now has its title (a document's windows are
        numbered by their place: closing "Doc (1)" of three makes "Doc (2)" the new "Doc (1)")."""
        end = now() + seconds
        answered = ""
        while True:
            time.sleep(0.3)
            snap = self.refresh()
            ws = snap.windows if snap else []
            wins = [(w.title, w.role, [n.name for n in w.nodes if n.role in BUTTON_ROLES and n.name],
                     window_texts(w)) for w in ws]
            verdict = close_verdict((win.title, win.role), before, wins)
            if verdict == "stayed" and xid and not self._shown(xid):
                verdict = "gone"
            if verdict == "question" and not answered:
                q, name = next((w, close_question_button(*x[1:])) for w, x in zip(ws, wins)
                               if close_question_button(*x[1:]))
                b = next(n for n in q.nodes if n.role in BUTTON_ROLES and n.name == name)
                self.raise_window(q)
                click(*b.center())
                answered = " (answered %r)" % b.name
                end = now() + seconds
                continue
            if verdict == "gone":
                return ok + answered
            if now() >= end or not self.alive():
                refused = refused_silently(win.title, verdict, answered, ws)
                if refused and self.alive():
                    # A last look, for a window manager slow under load.
                    time.sleep(3)
                    snap = self.refresh()
                    ws = snap.windows if snap else []
                    wins = [(w.title, w.role, [n.name for n in w.nodes if n.role in BUTTON_ROLES and n.name],
                             window_texts(w)) for w in ws]
                    verdict = close_verdict((win.title, win.role), before, wins)
                    if verdict == "stayed" and xid and not self._shown(xid):
                        return ok + answered
                    if refused_silently(win.title, verdict, answered, ws) and self.alive():
                        self.report_finding("unclosable", refused)
                return "no change: the window is still there after its close%s" % answered

    def _shown(self, xid):
        """Whether the X window XID still exists and is mapped (a window the program closed is hidden or
        gone; one the window manager minimised counts as shown)."""
        try:
            out = subprocess.run(["xwininfo", "-id", str(xid), "-wm"], capture_output=True, text=True, timeout=10)
        except Exception:
            return True
        if out.returncode != 0:
            return False
        info = subprocess.run(["xwininfo", "-id", str(xid)], capture_output=True, text=True, timeout=10).stdout
        states = out.stdout.split("Window state:", 1)[1].split("Process id:", 1)[0] if "Window state:" in out.stdout else ""
        return "IsViewable" in info or "Hidden" in states

    def _xid(self, win):
        # A window shown first; one minimised (not viewable) is still the window the tree lists.
        for only in (["--onlyvisible"], []):
            try:
                out = subprocess.run(["xdotool", "search", "--all"] + only + ["--pid", str(self.pid),
                                      "--name", "^%s$" % re.escape(win.title)], capture_output=True, text=True,
                                     timeout=10).stdout.split()
            except Exception:
                out = []
            if out:
                return out[0]
        return None

    def run_quit(self, a):
        """Quit, answering the questions a quit asks (save changes, review)."""
        tries = 0
        deadline = now() + 40
        while now() < deadline and self.alive():
            snap = self.refresh()
            wins = snap.windows if snap else []
            self.write({"quitting": [[w.title, w.role, [n.name for n in w.nodes if n.role == "push button" and n.name]]
                                     for w in wins]})
            # A save question is answered without saving; other panels are closed.
            answered = False
            for w in wins:
                buttons = [n.name for n in w.nodes if n.role in BUTTON_ROLES and n.name]
                name = close_question_button(w.role, buttons, window_texts(w))
                if name is None and w.role == "alert" and "Quit Anyway" in buttons:
                    name = "Quit Anyway"
                n = next((n for n in w.nodes if n.role in BUTTON_ROLES and n.name == name), None) if name else None
                if n is not None:
                    self.raise_window(w)
                    x, y = n.center()
                    click(x, y)
                    answered = True
                    break
            if not answered:
                # A panel left open (a file panel, an export sheet) is cancelled first.
                for w in wins:
                    cancel = [n for n in w.nodes if n.role == "push button" and n.name in ("Cancel", "Close")]
                    if cancel and tries % 2 == 0:
                        self.raise_window(w)
                        x, y = cancel[0].center()
                        click(x, y)
                        answered = True
                        break
            if not answered:
                docs = [w for w in wins if w.menubar is not None]
                docs.sort(key=lambda w: not w.node.active)
                if tries % 3 == 0 and docs:
                    self.run_menu(docs[0], ["ZorvDravel", "Quit ZorvDravel"])
                elif tries % 3 == 1 and docs:
                    self._menu_by_action(next(c for c in docs[0].menubar.children if c.name == "ZorvDravel").acc,
                                         ["Quit ZorvDravel"])
                else:
                    key("Escape")
                    key("ctrl+q")
            tries += 1
            for _ in range(10):
                if not self.alive():
                    break
                time.sleep(0.3)
        return "ok" if not self.alive() else "still running"

    # -- what the fields got, over a campaign's runs -------------------------------

    def load_coverage(self):
        path = getattr(self.args, "coverage", None)
        self._coverage_base = ({}, {})
        if not path or not os.path.exists(path):
            return
        try:
            with open(path) as f:
                c = json.load(f)
        except (OSError, ValueError):
            return
        for k, kinds in c.get("fields", {}).items():
            self.field_counts[tuple(json.loads(k))] = dict(kinds)
        self.pane_counts.update(c.get("panes", {}))
        self._coverage_base = ({k: dict(v) for k, v in self.field_counts.items()}, dict(self.pane_counts))

    def save_coverage(self):
        """Adds this run's texts to the file, under a lock: runs side by side share it."""
        path = getattr(self.args, "coverage", None)
        if not path:
            return
        import fcntl
        base_fields, base_panes = getattr(self, "_coverage_base", ({}, {}))
        with open(path + ".lock", "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            try:
                with open(path) as f:
                    c = json.load(f)
            except (OSError, ValueError):
                c = {}
            fields, panes = c.setdefault("fields", {}), c.setdefault("panes", {})
            for k, kinds in self.field_counts.items():
                had = base_fields.get(k, {})
                row = fields.setdefault(json.dumps(list(k), ensure_ascii=False), {})
                for kind, n in kinds.items():
                    if n - had.get(kind, 0):
                        row[kind] = row.get(kind, 0) + n - had.get(kind, 0)
            for k, n in self.pane_counts.items():
                if n - base_panes.get(k, 0):
                    panes[k] = panes.get(k, 0) + n - base_panes.get(k, 0)
            with open(path + ".new", "w") as f:
                json.dump(c, f, indent=0, ensure_ascii=False)
            os.replace(path + ".new", path)

    # -- the loop ----------------------------------------------------------

    def skipped(self, a):
        s = self.sig(a)
        return any(p.search(s) for p in self.skips)

    def await_target(self, a, seconds=None, poll=0.5):
        """A replayed step waits for the window it names and for the element in it: on a loaded machine
        (or in the sanitizer build) the window an earlier step opens (an import, a new document) may
        come up later than it did when the step was recorded, and its contents later still. Answers
        what it waited for when it gave up, else None."""
        if not a.get("win") or a["t"] in ("wait", "launch", "quit"):
            return None
        end = now() + (self.await_seconds if seconds is None else seconds)
        while self.alive():
            win, el = self.resolve(a)
            if win is not None and (el is not None or not a.get("el")):
                return None
            if now() > end:
                return "window" if win is None else "element"
            time.sleep(poll)
            self.refresh()
        return None

    def step(self, a):
        self.count += 1
        rec = dict(a)
        rec["i"] = self.count
        rec["sig"] = self.sig(a)
        rec["snap_ms"] = getattr(self, "snap_ms", 0)
        rec["wk"] = self.target_kind(a)
        self.write(rec)
        t0 = now()
        try:
            res = self.run(a)
        except Exception as e:
            res = "error %r" % e
        self.write({"done": self.count, "result": res, "ms": int((now() - t0) * 1000)})
        fault = getattr(self.args, "fault_after", None)
        if fault and re.search(fault, "%s => %s" % (rec["sig"], res)):
            # A constructed fault, for trying the replay and the reducer on a kind of step.
            self.write({"note": "a constructed fault after step %d: the program is sent SIGSEGV" % self.count})
            os.kill(self.pid, signal.SIGSEGV)
        time.sleep(a.get("pause", 0.25))
        return res

    def generate(self):
        end = now() + self.args.seconds
        empty_since = None
        while now() < end and self.alive():
            snap = self.refresh()
            if snap is not None and not [w for w in snap.windows if w.role != "popup menu"]:
                empty_since = empty_since or now()
                if now() - empty_since > 3 and self.docs:
                    self.step({"t": "launch", "file": os.path.basename(self.rng.choice(self.docs))})
                    empty_since = None
                    continue
            else:
                empty_since = None
            a = self.make()
            if self.skipped(a):
                self.write({"skipped": self.sig(a)})
                continue
            a["pause"] = round(self.rng.choice([0.15, 0.25, 0.4, 0.8]), 2)
            res = self.step(a)
            if a.get("path") == TRAP_BROWSE and NOT_RUN.match(str(res)):
                # (Something else held the activation: the trap is clicked again later.)
                self.trap_tried = False
            if self.queue and NOT_RUN.match(str(res)):
                # A step of a macro that did not run: the ones after it would act elsewhere.
                self.write({"note": "the %d steps after it not made" % len(self.queue)})
                self.queue = []
        if self.alive() and self.args.quit:
            self.step({"t": "quit", "pause": 0})

    def replay(self, actions):
        for a in actions:
            if not self.alive():
                break
            self.refresh()
            self.await_target(a)
            self.step(a)
        if self.alive() and self.args.quit and not any(a["t"] == "quit" for a in actions):
            self.step({"t": "quit", "pause": 0})


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--pid", type=int, required=True)
    p.add_argument("--app", required=True)
    p.add_argument("--log", required=True)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--seconds", type=float, default=60)
    p.add_argument("--replay")
    p.add_argument("--skip", action="append", default=[])
    p.add_argument("--doc", action="append", default=[])
    p.add_argument("--quit", action="store_true")
    p.add_argument("--await-seconds", type=float, default=15.0,
                   help="how long a replayed step waits for its window and element to show")
    p.add_argument("--fault-after", help="a constructed fault: SIGSEGV to the program right after a step whose "
                   "'SIG => RESULT' line matches this regular expression")
    p.add_argument("--scale", type=float, default=1.0, help="the program's device scale (QT_SCALE_FACTOR)")
    p.add_argument("--coverage", help="file of what the fields got in the runs before, shared by a campaign's runs")
    args = p.parse_args()
    global SCALE
    SCALE = args.scale
    # The robot asks for the driver's stacks when it makes no progress (into driver.log).
    import faulthandler
    faulthandler.register(signal.SIGUSR1, all_threads=True)
    Atspi.set_timeout(4000, 15000)
    d = Driver(args)
    # The program registers with the accessibility bus once its first window shows.
    t0 = now()
    while now() - t0 < 30 and d.alive():
        s = d.refresh()
        if s is not None and s.windows:
            break
        time.sleep(0.5)
    if args.replay:
        with open(args.replay) as f:
            actions = [json.loads(x) for x in f if x.strip()]
        actions = [a for a in actions if "t" in a]
        for a in actions:
            for k in ("i", "sig", "wk", "snap_ms"):
                a.pop(k, None)
        d.replay(actions)
    else:
        d.load_coverage()
        d.generate()
        d.save_coverage()
    d.write({"end": d.count})
    with open(os.path.join(os.path.dirname(args.log), "unnamed.json"), "w") as f:
        json.dump(sorted(d.unnamed), f, indent=0, ensure_ascii=False)


if __name__ == "__main__":
    sys.exit(main())
