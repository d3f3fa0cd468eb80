#!/usr/bin/python3
"""Tests of the robot's own logic that need no display: the reducer, the
reading of logs and the known-fault table."""

import json
import os
import random
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import robot  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def fails_when(pred):
    calls = []

    def first_failing(cands):
        for i, c in enumerate(cands):
            calls.append(list(c))
            if pred(c):
                return i
        return None
    return first_failing, calls


class Reduce(unittest.TestCase):
    def test_finds_the_smallest_failing_lists(self):
        cases = [
            ("one action alone", list(range(40)), lambda c: 17 in c, [17]),
            ("the last action", list(range(40)), lambda c: 39 in c, [39]),
            ("two far apart, in order", list(range(64)), lambda c: 3 in c and 50 in c, [3, 50]),
            ("three", list(range(30)), lambda c: {2, 11, 29} <= set(c), [2, 11, 29]),
            ("an order that matters", list(range(20)),
             lambda c: 5 in c and 9 in c and c.index(5) < c.index(9), [5, 9]),
        ]
        for name, items, pred, want in cases:
            with self.subTest(name):
                first_failing, _ = fails_when(pred)
                self.assertEqual(robot.ddmin(items, first_failing), want)

    def test_every_candidate_keeps_the_order_of_the_log(self):
        first_failing, calls = fails_when(lambda c: 7 in c and 30 in c)
        robot.ddmin(list(range(32)), first_failing)
        for c in calls:
            self.assertEqual(c, sorted(c))

    def test_a_time_limit_gives_the_best_list_so_far(self):
        first_failing, _ = fails_when(lambda c: 1 in c)
        self.assertEqual(robot.ddmin(list(range(10)), first_failing, deadline=0), list(range(10)))


class Logs(unittest.TestCase):
    def test_a_context_menu_choice_is_folded_into_its_action(self):
        with tempfile.NamedTemporaryFile("w", suffix=".jsonl", delete=False) as f:
            for r in [{"robot": 1, "seed": 5}, {"t": "context", "path": None, "i": 1}, {"chose": ["Copy As", "PDF"]},
                      {"done": 1, "result": "ok"}, {"t": "key", "keys": ["Escape"], "i": 2}]:
                f.write(json.dumps(r) + "\n")
            f.write('{"t": "click", "cut short')  # a run killed while writing
        try:
            acts = robot.read_actions(f.name)
            self.assertEqual([a["t"] for a in acts], ["context", "key"])
            self.assertEqual(acts[0]["path"], ["Copy As", "PDF"])
            self.assertEqual(robot.read_header(f.name)["seed"], 5)
        finally:
            os.unlink(f.name)

    def test_the_header_names_the_display_a_run_took_when_another_server_held_the_one_asked(self):
        with tempfile.TemporaryDirectory() as d:
            log = os.path.join(d, "actions.jsonl")
            header = {"robot": 1, "seed": 7, "display": ":30", "docs": ["a.dravel"]}
            with open(log, "w") as f:
                f.write(json.dumps(header) + "\n")
            robot.record_display_taken(log, header, ":32")
            with open(log, "a") as f:  # the driver's actions follow the header
                f.write(json.dumps({"t": "key", "keys": ["Escape"], "i": 1}) + "\n")
            got = robot.read_header(log)
            self.assertEqual((got["display"], got["display_asked"], got["seed"], got["docs"]),
                             (":32", ":30", 7, ["a.dravel"]))
            self.assertEqual([a["t"] for a in robot.read_actions(log)], ["key"])


class Scenarios(unittest.TestCase):
    def test_a_step_that_did_not_run_fails_the_scenario(self):
        menu = {"t": "menu", "path": ["Window", "Stencils"], "i": 1, "sig": "menu [A] path=Window > Stencils"}
        pop = {"t": "popup", "item": "1 in = 8 ft", "i": 2, "sig": "popup [A] item=1 in = 8 ft"}
        quit_ = {"t": "quit", "i": 3, "sig": "quit []"}
        cases = [
            ("every step ran", [menu, "ok", pop, "ok (chosen)", quit_, "ok"], None, None),
            ("a choice not in the list", [menu, "ok", pop, "missing item 1 in = 8 ft", quit_, "ok"], None,
             "step 2 did not run"),
            ("a window not found", [menu, "missing window", pop, "ok (chosen)", quit_, "ok"], None,
             "step 1 did not run"),
            ("a dialog in the way", [menu, "blocked (a dialog is open)", pop, "ok", quit_, "ok"], None,
             "step 1 did not run"),
            ("a pop-up that did not open", [menu, "ok", pop, "no menu (the pop-up did not open)", quit_, "ok"], None,
             "step 2 did not run"),
            ("a step that raised", [menu, "ok", pop, "error KeyError('x')", quit_, "ok"], None, "step 2 did not run"),
            ("the program ended before the last step", [menu, "ok"], None, "only 1 of its 2 steps ran"),
            ("a fault", [menu, "ok", pop, "ok"], {"kind": "crash", "detail": "signal 11"}, "crash: signal 11"),
            ("a step blocked as it expects", [dict(menu, expect="blocked (an alert"), "blocked (an alert came up: [Z])",
                                              pop, "ok", quit_, "ok"], None, None),
            ("a step blocked otherwise than it expects", [dict(menu, expect="blocked (an alert"),
                                                          "blocked (a dialog is open)", pop, "ok", quit_, "ok"], None,
             "step 1 did not run"),
        ]
        for name, rows, finding, want in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as d:
                log = os.path.join(d, "actions.jsonl")
                with open(log, "w") as f:
                    f.write(json.dumps({"robot": 1, "seed": 1}) + "\n")
                    for k in range(0, len(rows), 2):
                        f.write(json.dumps(rows[k]) + "\n")
                        f.write(json.dumps({"done": rows[k]["i"], "result": rows[k + 1]}) + "\n")
                why = robot.scenario_verdict({"finding": finding, "log": log}, 2)
                if want is None:
                    self.assertIsNone(why)
                else:
                    self.assertIsNotNone(why)
                    self.assertIn(want, why)


class FakeAcc:
    """An accessible element as the driver reads it: a role, a name and children."""

    def __init__(self, role, name="", kids=()):
        self.role, self.name, self.kids = role, name, list(kids)

    def get_role_name(self):
        return self.role

    def get_name(self):
        return self.name

    def get_child_count(self):
        return len(self.kids)

    def get_child_at_index(self, i):
        return self.kids[i]


class Driver(unittest.TestCase):
    def test_pop_up_items_are_read_in_both_shapes(self):
        import driver
        item = lambda n, role="menu item": FakeAcc(role, n)  # noqa: E731
        cases = [
            ("kit: the menu items are the pop-up's children",
             FakeAcc("combo box", "Stroke type", [item("No Stroke"), item("Single"), FakeAcc("separator"),
                                                  item("Double", "check menu item")]),
             ("kit", ["No Stroke", "Single", "Double"])),
            ("Qt: a list child holds them", FakeAcc("combo box", "Printer:", [
                FakeAcc("list", "", [FakeAcc("list item", "PDF"), FakeAcc("list item", "Print to File")]),
                FakeAcc("text")]), ("qt", ["PDF", "Print to File"])),
            ("an editable box without a list", FakeAcc("combo box", "Zoom"), ("", [])),
        ]
        for name, acc, want in cases:
            with self.subTest(name):
                self.assertEqual(driver.popup_items(acc), want)

    def test_menu_key_bindings_become_keys_xdotool_sends(self):
        import driver
        cases = [("Ctrl+Z", "ctrl+z"), ("Ctrl+Shift+N", "ctrl+shift+n"), ("Ctrl+,", "ctrl+comma"),
                 ("Ctrl++", "ctrl+plus"), ("Ctrl+Alt+Shift+V", "ctrl+alt+shift+v"), ("Ctrl+]", "ctrl+bracketright"),
                 ("Alt+Del", "alt+Delete"), ("F5", "F5"), ("Meta+Left", "super+Left"), ("", None),
                 ("Ctrl+K, Ctrl+D", None)]
        for text, want in cases:
            with self.subTest(text):
                self.assertEqual(driver.qt_shortcut_keys(text), want)

    def test_menu_items_whose_titles_the_program_makes_are_found_by_their_start(self):
        import driver
        cases = [('New Window on "AllGraphics"', "New Window on *", True),
                 ("New Window on Document", "New Window on *", True),
                 ("Redo Move", "Redo *", True),
                 ("Redo", "Redo *", False),
                 ("Export…", "Export…", True),
                 ("Export…", "Export", False),
                 ("New Window", "New Window on *", False)]
        for shown, asked, want in cases:
            with self.subTest(shown=shown, asked=asked):
                self.assertEqual(driver.menu_name_matches(shown, asked), want)


    def test_windows_are_told_apart_by_what_a_screen_reader_sees(self):
        import types
        import driver

        def el(role, name="", kids=()):
            return types.SimpleNamespace(role=role, name=name, children=list(kids))

        def win(title, role="frame", els=(), menubar=None):
            nodes = []

            def walk(e):
                nodes.append(e)
                for c in e.children:
                    walk(c)
            for e in els:
                walk(e)
            return types.SimpleNamespace(title=title, role=role, nodes=nodes, menubar=menubar)
        panes = el("tool bar", "Toolbar", [el("check box", n) for n in
                                           ("General", "Canvas", "Tools", "Appearance", "Multi-touch",
                                            "Presentation")])
        cases = [
            ("Preferences, titled by the pane shown", win("General", els=[el("filler"), panes]), "preferences"),
            ("Preferences on another pane", win("Presentation", els=[panes]), "preferences"),
            ("a tool bar of buttons is no pane switcher",
             win("General", els=[el("tool bar", "Toolbar", [el("push button", "General"),
                                                            el("push button", "Canvas")])]), "other"),
            ("a lone check box in a tool bar is no pane switcher",
             win("Grid", els=[el("tool bar", "Toolbar", [el("check box", "Grid")])]), "other"),
            ("a document window", win("AllGraphics", els=[panes], menubar=el("menu bar")), "document"),
            ("the stencil browser", win("Stencils"), "stencil browser"),
            ("the stencil browser showing a stencil", win("Stencils: Flowchart"), "stencil browser"),
            ("a floating inspector", win("Canvas", els=[el("page tab list", "Inspectors")]),
             "floating inspector"),
            ("an alert", win("", role="alert"), "alert"),
        ]
        for name, w, want in cases:
            with self.subTest(name):
                self.assertEqual(driver.window_kind(w), want)


class DeviceScale(unittest.TestCase):
    def test_places_the_bridge_gives_become_the_displays_pixels(self):
        # At a device scale the bridge gives places in the program's device-independent pixels, which
        # xdotool would hit up and to the left of the element: the Import button of an alert at 1.5.
        import types
        import driver
        acc = types.SimpleNamespace(get_extents=lambda kind: types.SimpleNamespace(x=611, y=401, width=69, height=21))
        cases = [(1.0, (611, 401, 69, 21)), (1.5, (916, 602, 104, 31)), (2.0, (1222, 802, 138, 42))]
        for scale, want in cases:
            with self.subTest(scale):
                e = driver.screen_extents(acc, scale)
                self.assertEqual((e.x, e.y, e.width, e.height), want)

    def test_a_replay_runs_at_the_scale_of_its_log(self):
        import argparse
        args = argparse.Namespace(sanitize=False, app=None, hang_seconds=None, run_seconds=150, out="out",
                                  no_known=True, skip=[], rss_mb=None, scale=None)
        with tempfile.TemporaryDirectory() as d:
            log = os.path.join(d, "actions.jsonl")
            with open(log, "w") as f:
                f.write(json.dumps({"robot": 1, "seed": 3, "scale": 1.5}) + "\n")
            self.assertEqual(robot.Run(robot.make_config(args), 3, ":1", 5, replay=log, docs=["x"]).scale, 1.5)
            args.scale = 2.0
            self.assertEqual(robot.Run(robot.make_config(args), 3, ":1", 5, docs=["x"]).scale, 2.0)
            self.assertIsNone(robot.Run(robot.make_config(argparse.Namespace(**dict(vars(args), scale=None))), 3,
                                        ":1", 5, docs=["x"]).scale)


class ControlChoice(unittest.TestCase):
    def test_every_list_gets_its_share_of_clicks_whatever_its_length(self):
        import random
        import types
        import driver
        wells, sources, shapes, bar = (types.SimpleNamespace(role=r) for r in ("list", "list", "list", "tool bar"))

        def node(role, name, parent):
            return types.SimpleNamespace(role=role, name=name, parent=parent)
        # The floating stencil browser as the robot saw it: nine style wells crowded four source rows.
        nodes = ([node("list item", "Drop styles here to keep them", wells) for _ in range(9)]
                 + [node("list item", n, sources) for n in ("Stencils", "Basic Shapes", "Connectors", "Flowchart")]
                 + [node("list item", n, shapes) for n in ("Process", "Decision")]
                 + [node("list item", "", shapes) for _ in range(3)]
                 + [node("push button", "Button %d" % i, bar) for i in range(6)])
        weights = driver.control_weights(nodes)
        by_list = {}
        for n, w in zip(nodes, weights):
            by_list[id(n.parent)] = by_list.get(id(n.parent), 0) + w
        # Each list weighs as much as any other, and every button as much as the next.
        for parent in (wells, sources, shapes):
            self.assertAlmostEqual(by_list[id(parent)], driver.LIST_WEIGHT)
        self.assertEqual(weights[-6:], [1.0] * 6)
        # The named rows of a list come before its nameless ones.
        self.assertGreater(weights[13], 5 * weights[15])
        # Over as many clicks as a run makes in that window, every named row of every list gets some.
        rng = random.Random(46)
        picked = {}
        for _ in range(200):
            n = rng.choices(nodes, weights)[0]
            picked[n.name] = picked.get(n.name, 0) + 1
        for name in ("Stencils", "Basic Shapes", "Connectors", "Flowchart", "Process", "Decision"):
            self.assertGreaterEqual(picked.get(name, 0), 3, (name, picked))
        self.assertLess(picked["Drop styles here to keep them"], 60, picked)


def fake_node(role, name="", parent=None, x=0, y=0, w=80, h=24, active=False):
    import driver
    n = driver.Node()
    n.acc, n.role, n.name = None, role, name
    n.x, n.y, n.w, n.h = x, y, w, h
    n.enabled, n.focused, n.checked, n.active, n.editable = True, False, False, active, False
    n.depth, n.parent, n.win, n.near, n.n, n.k, n.r, n.children, n.index = 0, parent, None, "", 0, 0, 0, [], 0
    return n


def fake_window(frame, kids, menubar=None):
    import driver
    w = driver.Window(frame, 0)
    frame.win = w
    w.nodes = kids
    for k in kids:
        k.win = w
    w.menubar = menubar
    return w


class Drags(unittest.TestCase):
    def setUp(self):
        # A document window with its sidebar outline and canvas, and the stencil browser in a popover.
        doc_frame = fake_node("frame", "AllGraphics", w=1400, h=800)
        self.bar = fake_node("menu bar", "", doc_frame)
        tree = fake_node("tree", "Layers", doc_frame, 70, 140, 200, 600)
        self.rows = [fake_node("table cell", n, tree, 72, 150 + 40 * i, 200, 38)
                     for i, n in enumerate(("Canvas 1", "Layer 1", "Canvas 2", "Layer 1"))]
        self.canvas = fake_node("canvas", "Canvas 1", doc_frame, 300, 110, 900, 700)
        graphic = fake_node("label", "Rectangle", self.canvas, 320, 130, 90, 60)
        self.doc = fake_window(doc_frame, [self.bar, tree] + self.rows + [self.canvas, graphic], self.bar)
        pop_frame = fake_node("window", "", None, 760, 110, 560, 450, active=True)
        sources = fake_node("list", "Stencil Sources", pop_frame, 767, 152, 240, 400)
        shapes = fake_node("list", "Stencil Shapes", pop_frame, 1008, 152, 320, 400)
        self.sources = [fake_node("list item", n, sources, 767, 152 + 24 * i, 240, 24)
                        for i, n in enumerate(("Basic Shapes", "Flowchart"))]
        self.shapes = [fake_node("list item", n, shapes, 1016 + 76 * i, 203, 76, 70)
                       for i, n in enumerate(("Process", "Decision"))]
        self.pop = fake_window(pop_frame, [sources, shapes] + self.sources + self.shapes)

    def test_rows_and_shapes_are_dragged_onto_where_they_may_go(self):
        import driver
        self.assertEqual(driver.window_kind(self.pop), "stencil browser")
        self.assertEqual([(w, n.name) for w, n in driver.drag_sources(self.doc)],
                         [("row", n.name) for n in self.rows])
        self.assertEqual([(w, n.name) for w, n in driver.drag_sources(self.pop)],
                         [("shape", "Process"), ("shape", "Decision")])
        docs = [self.doc]
        got = {(onto, w.title, n.name) for onto, w, n in driver.drag_targets("shape", self.shapes[0], self.pop, docs)}
        self.assertEqual(got, {("canvas", "AllGraphics", "Canvas 1"), ("stencil", "", "Basic Shapes"),
                               ("stencil", "", "Flowchart"), ("shape", "", "Decision")})
        got = [(onto, n) for onto, w, n in driver.drag_targets("row", self.rows[1], self.doc, docs)]
        self.assertEqual(got, [("row", self.rows[0]), ("row", self.rows[2]), ("row", self.rows[3]),
                               ("canvas", self.canvas)])

    def test_a_panel_table_is_no_sidebar(self):
        import driver
        frame = fake_node("frame", "Keyboard Shortcuts", w=600, h=500)
        table = fake_node("table", "Shortcuts", frame, 10, 10, 500, 400)
        panel = fake_window(frame, [table, fake_node("table cell", "Rubber Stamp", table),
                                    fake_node("table cell", "Shape", table)])
        self.assertEqual(driver.drag_sources(panel), [])

    def test_a_drag_names_its_target_and_is_tallied_by_it(self):
        import random
        import tempfile
        import types
        import driver
        import robot
        fake = driver.Driver.__new__(driver.Driver)
        fake.rng = random.Random(3)
        made = [fake.make_rowdrag(self.pop, None, [self.doc]) for _ in range(60)]
        made += [fake.make_rowdrag(self.doc, None, [self.doc]) for _ in range(60)]
        self.assertEqual({(a["what"], a["onto"]) for a in made},
                         {("shape", "canvas"), ("shape", "stencil"), ("shape", "shape"), ("row", "row"),
                          ("row", "canvas")})
        # Onto the canvas as often as onto the shapes, however many there are.
        shapes = self.shapes[0].parent
        many = [fake_node("list item", "Shape %d" % i, shapes, 1016, 300, 76, 70) for i in range(30)]
        self.pop.nodes += many
        for n in many:
            n.win = self.pop
        onto = [fake.make_rowdrag(self.pop, None, [self.doc])["onto"] for _ in range(300)]
        self.assertGreater(onto.count("canvas"), 75, onto.count("canvas"))
        self.assertLess(onto.count("shape"), 130, onto.count("shape"))
        a = next(a for a in made if a["onto"] == "canvas" and a["what"] == "shape")
        self.assertEqual(a["to_win"]["title"], "AllGraphics")
        self.assertEqual(a["to_el"]["name"], "Canvas 1")
        self.assertIn("onto [AllGraphics] canvas 'Canvas 1'", driver.Driver.sig(fake, a))
        with tempfile.NamedTemporaryFile("w", suffix=".jsonl", delete=False) as f:
            for i, a in enumerate(made[:3] + made[60:62], 1):
                f.write(json.dumps(dict(a, i=i, wk="x")) + "\n")
                f.write(json.dumps({"done": i, "result": "ok" if i != 2 else "missing target list item 'X'"}) + "\n")
        t = robot.tally([f.name])
        os.unlink(f.name)
        self.assertEqual(sum(t["drags"].values()), 4)
        self.assertEqual(t["not_run"], 1)
        self.assertTrue(all(k.split(" onto ")[0] in ("stencil shape", "sidebar row") for k in t["drags"]))
        # The stencils are asked for only when no window shows them (the menu item would hide them).
        fake.snap = types.SimpleNamespace(windows=[self.doc], find_window=lambda d: None)
        fake.queue = [{"t": "menu", "path": ["Window", "Stencils"], "unless": "stencils shown", "win": {}}]
        self.assertEqual(fake._make(), {"t": "menu", "path": ["Window", "Stencils"], "win": {}})
        fake.snap = types.SimpleNamespace(windows=[self.doc, self.pop], find_window=lambda d: None)
        fake.queue = [{"t": "menu", "path": ["Window", "Stencils"], "unless": "stencils shown", "win": {}},
                      {"t": "wait", "ms": 1}]
        self.assertEqual(fake._make(), {"t": "wait", "ms": 1})
        # A drag made on its turn in a macro goes to the window showing the stencil lists.
        fake.snap = types.SimpleNamespace(windows=[self.doc, self.pop], find_window=lambda d: None)
        fake.queue = [{"gen": "stencil"}]
        a = fake._make()
        self.assertEqual(a["win"]["title"], "")
        self.assertIn(a["el"]["name"], ["Process", "Decision", "Basic Shapes", "Flowchart"] + [n.name for n in many])
        # A floating browser with its stencil list hidden and no stencil chosen: the list is shown first.
        frame = fake_node("frame", "Stencils", w=560, h=440)
        bare = fake_window(frame, [fake_node("push button", "Show or Hide the Stencil List", frame),
                                   fake_node("list", "Stencil Shapes", frame, 0, 30, 500, 300)])
        fake.snap = types.SimpleNamespace(windows=[self.doc, bare], find_window=lambda d: None)
        fake.queue = [{"gen": "stencil"}]
        a = fake._make()
        self.assertEqual((a["t"], a["win"]["title"], a["el"]["name"]), ("click", "Stencils",
                                                                         "Show or Hide the Stencil List"))
        # Made later, when the window it goes to is not up yet: the step waits for it a few times.
        fake.snap = types.SimpleNamespace(windows=[self.doc], find_window=lambda d: None)
        fake.queue = [{"gen": "stencil"}, {"t": "key", "keys": ["Escape"]}]
        self.assertEqual([fake._make()["t"] for _ in range(5)], ["wait"] * 4 + ["key"])


class OutlineDrags(unittest.TestCase):
    # The sidebar of the robot's drawing of two canvases, its first layer opened on its two graphics.
    ROWS = ["North", "Ground", "Row 3", "Row 4", "Labels", "South", "Base", "Notes"]

    def test_the_drawing_has_two_canvases_of_two_layers_with_graphics_on_each(self):
        import plistlib
        import documents
        with tempfile.TemporaryDirectory() as tmp:
            path = documents.make_layers_document(os.path.join(ROOT, "resources", "samples", "AllGraphics.dravel"),
                                                  os.path.join(tmp, documents.LAYERS_NAME))
            with open(path, "rb") as f:
                d = plistlib.load(f)
        sheets = d["Sheets"]
        self.assertEqual([s["SheetTitle"] for s in sheets], ["North", "South"])
        self.assertEqual(len({s["UniqueID"] for s in sheets}), 2)
        ids = []
        for s in sheets:
            self.assertEqual([l["Name"] for l in s["Layers"]], s["CombinedLayers"])
            self.assertEqual(len(s["Layers"]), 2)
            on = [g["LayerIndex"] for g in s["GraphicsList"]]
            self.assertEqual(sorted(set(on)), [0, 1], s["SheetTitle"])
            ids += [g["ID"] for g in s["GraphicsList"]]
            for g in s["GraphicsList"]:
                self.assertEqual(g["Text"]["String"].split()[0], s["Layers"][g["LayerIndex"]]["Name"])
        self.assertEqual(len(ids), len(set(ids)))

    def test_each_row_knows_what_it_lies_under(self):
        import driver
        got = [driver.outline_parent(self.ROWS, i) for i in range(len(self.ROWS))]
        self.assertEqual(got, [None, ("canvas", "North"), ("layer", "Ground"), ("layer", "Ground"),
                               ("canvas", "North"), None, ("canvas", "South"), ("canvas", "South")])
        self.assertEqual(driver.outline_groups(self.ROWS),
                         [("North", ["Ground", "Row 3", "Row 4", "Labels"]), ("South", ["Base", "Notes"])])

    def test_drags_go_onto_another_canvas_or_layer_only(self):
        import driver
        got = {(self.ROWS[i], self.ROWS[j]) for i, j in driver.outline_drag_choices(self.ROWS)}
        # A layer: onto the other canvas and onto every other layer; a graphic: onto the other canvas
        # and any layer but its own.
        want = {("Ground", "South"), ("Ground", "Labels"), ("Ground", "Base"), ("Ground", "Notes"),
                ("Labels", "South"), ("Labels", "Ground"), ("Labels", "Base"), ("Labels", "Notes"),
                ("Base", "North"), ("Base", "Ground"), ("Base", "Labels"), ("Base", "Notes"),
                ("Notes", "North"), ("Notes", "Ground"), ("Notes", "Labels"), ("Notes", "Base")}
        for g in ("Row 3", "Row 4"):
            want |= {(g, "South"), (g, "Labels"), (g, "Base"), (g, "Notes")}
        self.assertEqual(got, want)
        self.assertEqual(driver.outline_drag_choices(["Canvas 1", "Layer 1"]), [])

    def test_a_landing_is_read_from_the_rows(self):
        import driver
        b = ["North", "Ground", "Labels", "South", "Base", "Notes"]
        cases = [
            ("nothing changed", b, "South", None),
            ("a layer moved to the other canvas", ["North", "Labels", "South", "Ground", "Base", "Notes"], "South",
             "under South"),
            ("a layer copied onto a layer of the other canvas", b + ["Ground 2"], "Notes", "under South"),
            ("layers reordered on their canvas", ["North", "Labels", "Ground", "South", "Base", "Notes"], "Labels",
             "moved"),
        ]
        for name, after, target, want in cases:
            with self.subTest(name):
                self.assertEqual(driver.outline_landing(b, after, target), want)
        opened = ["North", "Ground", "Row 3", "Row 4", "Labels", "South", "Base", "Notes"]
        self.assertEqual(driver.outline_landing(opened, ["North", "Ground", "Row 3", "Labels", "South", "Base",
                                                         "Notes"], "South"), "moved")

    def test_an_undo_brings_the_outline_back_though_a_layer_comes_back_closed(self):
        import driver
        opened = ["North", "Ground", "Row 3", "Row 4", "Labels", "South", "Base", "Notes"]
        cases = [
            ("as it was", opened, set(), True),
            ("the layer back, shown closed", ["North", "Ground", "Labels", "South", "Base", "Notes"], {"Ground"}, True),
            ("the layer back closed, at another place", ["North", "Labels", "Ground", "South", "Base", "Notes"],
             {"Ground"}, False),
            ("rows missing under a row that is open", ["North", "Ground", "Labels", "South", "Base", "Notes"], set(),
             False),
            ("the layer still on the other canvas", ["North", "Labels", "South", "Ground", "Base", "Notes"],
             {"Ground"}, False),
            ("a row more", opened + ["Ground 2"], set(), False),
        ]
        for name, back, collapsed, want in cases:
            with self.subTest(name):
                self.assertEqual(driver.outline_undone(opened, back, collapsed), want)


class DropAim(unittest.TestCase):
    def test_a_shape_is_dropped_where_the_canvas_shows(self):
        import random
        import types
        import driver
        # The canvas runs past its scroll view and its window; the popover it is dragged from and a floating
        # inspector lie over it.
        frame = fake_node("frame", "AllGraphics", None, 0, 0, 1400, 800)
        bar = fake_node("menu bar", "", frame)
        scroll = fake_node("scroll pane", "", frame, 300, 110, 900, 600)
        canvas = fake_node("canvas", "Canvas 1", scroll, 300, 110, 1600, 1200)
        vbar = fake_node("scroll bar", "", scroll, 1185, 110, 15, 600)
        doc = fake_window(frame, [bar, scroll, canvas, vbar], bar)
        pop_frame = fake_node("window", "", None, 760, 110, 560, 450, active=True)
        shapes = fake_node("list", "Stencil Shapes", pop_frame, 1008, 152, 320, 400)
        pop = fake_window(pop_frame, [shapes, fake_node("list item", "Process", shapes, 1016, 203, 76, 70),
                                      fake_node("list item", "Decision", shapes, 1092, 203, 76, 70)])
        insp = fake_window(fake_node("frame", "Object", None, 250, 600, 300, 300), [])
        snap = types.SimpleNamespace(windows=[doc, pop, insp])
        fake = driver.Driver.__new__(driver.Driver)
        fake.rng = random.Random(5)
        made = [fake.make_rowdrag(pop, snap, [doc], only="shape") for _ in range(200)]
        drops = [a for a in made if a["onto"] == "canvas"]
        # Half of the drags of a shape go onto a canvas (what a user does with it), the rest onto the others.
        self.assertGreater(len(drops), 80)
        for a in drops:
            x, y = canvas.center(*a["to"])
            with self.subTest(to=a["to"], at=(x, y)):
                self.assertTrue(300 <= x <= 1200 and 110 <= y <= 710, "outside the scroll view")
                self.assertFalse(760 <= x <= 1320 and 110 <= y <= 560, "under the popover")
                self.assertFalse(250 <= x <= 550 and 600 <= y <= 900, "under the inspector")
                self.assertLess(x, 1185, "on the scroll bar")
        # A second document window stacked wholly over the first: its canvas takes the drops, as often.
        frame2 = fake_node("frame", "B", None, 0, 0, 1400, 800)
        bar2 = fake_node("menu bar", "", frame2)
        canvas2 = fake_node("canvas", "Canvas 1", frame2, 300, 110, 900, 600)
        doc2 = fake_window(frame2, [bar2, canvas2], bar2)
        snap2 = types.SimpleNamespace(windows=[doc, doc2, pop, insp])
        fake.stacking = lambda: ["AllGraphics", "B", "Object"]
        made = [fake.make_rowdrag(pop, snap2, [doc, doc2], only="shape") for _ in range(200)]
        self.assertEqual({a["to_win"]["title"] for a in made if a["onto"] == "canvas"}, {"B"})
        self.assertGreater(len([a for a in made if a["onto"] == "canvas"]), 80)
        del fake.stacking
        # A canvas wholly under panels is no target: the drag goes elsewhere.
        cover = fake_window(fake_node("frame", "Fonts", None, 250, 100, 1000, 700), [])
        snap.windows.append(cover)
        self.assertFalse(any(fake.make_rowdrag(pop, snap, [doc], only="shape")["onto"] == "canvas"
                             for _ in range(50)))

    def test_only_windows_stacked_above_the_target_hide_it(self):
        import types
        import driver

        def w(title):
            return types.SimpleNamespace(title=title, role="frame")
        a, b, src, pop, insp = w("A"), w("B"), w("Stencils"), w(""), w("Object")
        wins = [a, b, src, pop, insp]
        cases = [
            ("B over A: A hides nothing of B", ["A", "B", "Object", "Stencils"], b, {"Stencils", "", "Object"}),
            ("A over B", ["B", "A", "Stencils", "Object"], b, {"A", "Stencils", "", "Object"}),
            ("the source below its target still floats over it", ["Object", "Stencils", "A", "B"], b, {"Stencils", ""}),
            ("the stacking not known", None, b, {"A", "Stencils", "", "Object"}),
        ]
        for name, stack, target, want in cases:
            with self.subTest(name):
                self.assertEqual({x.title for x in driver.covering(wins, target, src, stack)}, want)

    def test_drags_that_landed_are_counted(self):
        import tempfile
        import robot
        rows = [({"t": "dragto", "what": "shape", "onto": "canvas"}, "ok (landed)"),
                ({"t": "dragto", "what": "shape", "onto": "canvas"}, "ok (nothing dropped)"),
                ({"t": "dragto", "what": "shape", "onto": "canvas"}, "ok (landed)"),
                ({"t": "dragto", "what": "row", "onto": "row"}, "ok (nothing dropped)"),
                ({"t": "dragto", "what": "shape", "onto": "stencil"}, "ok"),
                ({"t": "dragto", "what": "shape", "onto": "canvas"}, "blocked (the active window is [Fonts], not A)")]
        with tempfile.NamedTemporaryFile("w", suffix=".jsonl", delete=False) as f:
            for i, (a, res) in enumerate(rows, 1):
                f.write(json.dumps(dict(a, i=i, wk="stencil browser")) + "\n")
                f.write(json.dumps({"done": i, "result": res}) + "\n")
        t = robot.tally([f.name])
        os.unlink(f.name)
        self.assertEqual(robot.drag_counts(t), ["sidebar row onto row 1 (0 landed)",
                                                "stencil shape onto canvas 3 (2 landed)",
                                                "stencil shape onto stencil 1"])
        self.assertEqual(t["not_run"], 1)


class ActiveWindow(unittest.TestCase):
    def test_a_step_goes_to_its_window_only_once_it_is_the_active_one(self):
        import random
        import types
        import driver
        prefs_frame = fake_node("frame", "General", None, 200, 470, 520, 500)
        panes = fake_node("tool bar", "Toolbar", prefs_frame)
        panes.children = [fake_node("check box", n, panes) for n in ("General", "Canvas", "Tools")]
        prefs = fake_window(prefs_frame, [panes] + panes.children)
        fonts = fake_window(fake_node("frame", "Fonts", None, 200, 470, 340, 310, active=True), [])
        doc_frame = fake_node("frame", "AllGraphics", None, 0, 0, 1400, 800)
        bar = fake_node("menu bar", "", doc_frame)
        doc = fake_window(doc_frame, [bar], bar)
        # A macro's step for Preferences goes to Preferences, though the Fonts panel is the active window.
        fake = driver.Driver.__new__(driver.Driver)
        fake.rng = random.Random(1)
        fake.snap = types.SimpleNamespace(windows=[doc, prefs, fonts], active=lambda: fonts)
        steps = fake.macro_steps("stencil browser", doc)
        self.assertFalse([x for x in steps if x.get("win") == "active"])
        fake.queue = [x for x in steps if x.get("win") == "preferences"]
        self.assertEqual(fake._make()["win"]["title"], "General")
        # At its turn, a step whose window is no longer active raises it first; when another window keeps
        # the activation, the step does not run and sends nothing.
        sent = []
        fake.snap = types.SimpleNamespace(windows=[doc, prefs, fonts], find_window=lambda d: prefs)
        fake.active_titles = lambda: ["Fonts"]
        fake.raise_window = lambda w, force=False: sent.append(("raise", w.title))
        keep = driver.click
        driver.click = lambda *a, **k: sent.append(("click",) + a)
        step = {"t": "click", "win": prefs.desc(), "el": panes.children[1].desc(), "at": [0.5, 0.5]}
        try:
            for raised in (False, True):
                sent.clear()
                fake.live_active = lambda w, raised=raised: raised and ("raise", w.title) in sent
                got = fake.run(step)
                if raised:
                    self.assertEqual((got, sent[0], sent[1][0]), ("ok", ("raise", "General"), "click"))
                else:
                    self.assertTrue(driver.NOT_RUN.match(got), got)
                    self.assertIn("[Fonts]", got)
                    self.assertEqual(sent, [("raise", "General")])
            # A popover up keeps the activation with its window: it is closed first, as a user's click does.
            sent.clear()
            fake.active_titles = lambda: ["AllGraphics", ""]
            fake.live_active = lambda w: ("key", "Escape") in sent
            keep_key = driver.key
            driver.key = lambda *k: sent.append(("key",) + k)
            try:
                self.assertEqual(fake.run(step), "ok")
            finally:
                driver.key = keep_key
            self.assertEqual([x[0] for x in sent if x[0] != "raise"], ["key", "click"])
            self.assertEqual(sent[sent.index(("key", "Escape")) + 1], ("raise", "General"))
        finally:
            driver.click = keep


class ConstructedFault(unittest.TestCase):
    def test_the_program_is_sent_a_fault_only_after_the_step_named(self):
        import io
        import types
        import driver
        kills = []
        fake = driver.Driver.__new__(driver.Driver)
        fake.pid, fake.count, fake.snap, fake.log = 4242, 0, None, io.StringIO()
        fake.args = types.SimpleNamespace(fault_after=r"^dragto .* canvas .* => ok \(landed\)")
        drop = {"t": "dragto", "win": {"title": ""}, "el": {"role": "list item", "name": "Process"}, "what": "shape",
                "onto": "canvas", "to_win": {"title": "AllGraphics"}, "to_el": {"role": "canvas", "name": "Page"},
                "pause": 0}
        keep = driver.os.kill
        driver.os.kill = lambda pid, sig: kills.append((pid, sig))
        try:
            for res, want in (("ok (nothing dropped)", []), ("ok (landed)", [(4242, driver.signal.SIGSEGV)])):
                kills.clear()
                fake.run = lambda a, res=res: res
                fake.step(dict(drop))
                self.assertEqual(kills, want, res)
            kills.clear()
            fake.args.fault_after = None
            fake.step(dict(drop))
            self.assertEqual(kills, [])
        finally:
            driver.os.kill = keep


class Close(unittest.TestCase):
    def test_a_close_counts_only_when_the_window_went(self):
        import driver
        prefs = ("General", "frame")
        cases = [
            ("the window went", prefs, 1, [("AllGraphics", "frame", [])], "gone"),
            ("it stayed", prefs, 1, [("General", "frame", ["Reset"]), ("AllGraphics", "frame", [])], "stayed"),
            ("a second one of that title stayed", ("AllGraphics", "frame"), 2,
             [("AllGraphics", "frame", [])], "gone"),
            ("a save question asks first", ("Untitled 2", "frame"), 1,
             [("Untitled 2", "frame", []), ("", "alert", ["Save", "Cancel", "Don\u2019t Save"], [
                 "", "Do you want to save the changes made to the document \u201cUntitled 2\u201d?"])], "question"),
            ("Don't Save spelt plainly", ("Untitled 2", "frame"), 1,
             [("Untitled 2", "frame", []), ("", "dialog", ["Don't Save", "Save"],
                                            ["", "Your changes will be lost if you don't save them."])], "question"),
            ("another alert is no save question", ("Untitled 2", "frame"), 1,
             [("Untitled 2", "frame", []), ("", "alert", ["OK"], ["", "The document could not be saved."])],
             "stayed"),
            # The workspace sheet has a Delete button: it deletes a workspace and answers nothing.
            ("the workspace sheet is no save question", ("Canvas", "frame"), 1,
             [("Canvas", "frame", []), ("Workspaces", "frame", ["Restore", "Overwrite", "Delete", "Done"],
                                        ["Workspaces", "Workspace", "Default"])], "stayed"),
            ("nor a question to delete", ("Canvas", "frame"), 1,
             [("Canvas", "frame", []), ("", "alert", ["Cancel", "Delete"], ["", "Delete the workspace \u201cA\u201d?"])],
             "stayed"),
            ("nor a Don't Save that asks nothing about saving", ("Canvas", "frame"), 1,
             [("Canvas", "frame", []), ("Workspaces", "frame", ["Don't Save"], ["Workspaces"])], "stayed"),
            ("a popover closed with Escape", ("", "window"), 1, [("AllGraphics", "frame", [])], "gone"),
        ]
        for name, target, before, wins, want in cases:
            with self.subTest(name):
                self.assertEqual(driver.close_verdict(target, before, wins), want)
        # A transient popover up holds the keyboard: it is closed (Escape) before the window manager's close.
        import types
        sent = []
        fake = driver.Driver.__new__(driver.Driver)
        def window(title, role):
            return types.SimpleNamespace(title=title, role=role, node=types.SimpleNamespace(modal=False))
        console = window("AllGraphics \u2014 JavaScript Console", "frame")
        for up in ([console, window("", "frame")], [console]):
            sent.clear()
            fake.snap = types.SimpleNamespace(windows=up)
            fake._window_count = lambda w: 1
            fake._xid = lambda w: "42"
            fake._close_result = lambda w, before, ok, **kw: ok
            keep = driver.key, driver.xdo
            driver.key = lambda *k: sent.append(("key",) + k)
            driver.xdo = lambda *a: sent.append(a)
            try:
                self.assertEqual(fake.run_close(console), "ok")
            finally:
                driver.key, driver.xdo = keep
            want = ([("key", "Escape")] if len(up) > 1 else []) + [("windowactivate", "42"), ("key", "alt+F4")]
            self.assertEqual(sent, want)
        # A refusal raised as the window is activated (a field elsewhere commits its text) takes the keys.
        sent.clear()
        fake.snap = types.SimpleNamespace(windows=[console])
        rounds = iter([[], [window("Zoom value", "alert")]])
        fake._alerts = lambda: next(rounds)
        keep = driver.key, driver.xdo
        driver.key = lambda *k: sent.append(("key",) + k)
        driver.xdo = lambda *a: sent.append(a)
        try:
            self.assertTrue(fake.run_close(console).startswith("blocked (an alert came up"))
        finally:
            driver.key, driver.xdo = keep
        self.assertEqual(sent, [("windowactivate", "42")])
        del fake._alerts
        # With a question up, Alt+F4 would close the question: the close of the window behind is blocked.
        sent.clear()
        fake.snap = types.SimpleNamespace(windows=[console, window("Choose a layout for the graph", "alert")])
        keep = driver.key, driver.xdo
        driver.key = lambda *k: sent.append(("key",) + k)
        driver.xdo = lambda *a: sent.append(a)
        try:
            self.assertTrue(fake.run_close(console).startswith("blocked"))
        finally:
            driver.key, driver.xdo = keep
        self.assertEqual(sent, [])
        # What the step reports is a step that did not run when the window stayed.
        self.assertTrue(driver.NOT_RUN.match("no change: the window is still there after its close"))


class Unclosable(unittest.TestCase):
    def test_a_titled_window_that_stays_after_its_close_and_asks_nothing_is_a_finding(self):
        import driver

        def win(title, role):
            return fake_window(fake_node(role, title, w=400, h=300), [])
        doc = win("AllGraphics", "frame")
        cases = [
            ("stayed, nothing up", "Canvas", "stayed", "", [doc, win("Canvas", "frame")], True),
            ("gone", "Canvas", "gone", "", [doc], False),
            ("a save question answered, still there", "AllGraphics", "stayed", " (answered \"Don't Save\")", [doc],
             False),
            ("a message up (the close asked or said something)", "Canvas", "stayed", "",
             [doc, win("Canvas", "frame"), win("", "alert")], False),
            ("a modal panel up", "Canvas", "stayed", "", [doc, win("Canvas", "frame"), win("Print", "dialog")], False),
            ("a popover, which Escape closes", "", "stayed", "", [doc, win("", "window")], False),
        ]
        for name, title, verdict, answered, wins, finding in cases:
            with self.subTest(name):
                got = driver.refused_silently(title, verdict, answered, wins)
                self.assertEqual(bool(got), finding, got)
                if finding:
                    self.assertIn("[%s]" % title, got)

    def test_the_close_step_reports_a_window_that_stayed_once_for_the_robot(self):
        import tempfile
        import types
        import driver
        import robot

        with tempfile.TemporaryDirectory() as d:
            for up, found in (([], True), ([("", "alert")], False)):
                log = os.path.join(d, "actions-%d.jsonl" % len(up))
                finding = os.path.join(d, robot.DRIVER_FINDING)
                if os.path.exists(finding):
                    os.remove(finding)
                fake = driver.Driver.__new__(driver.Driver)
                fake.args = types.SimpleNamespace(log=log)
                fake.log = open(log, "w")
                fake.count = 12
                wins = [fake_window(fake_node("frame", "Canvas", w=300, h=300), [])] + [
                    fake_window(fake_node(role, t, w=200, h=100), []) for t, role in up]
                fake.refresh = lambda wins=wins: types.SimpleNamespace(windows=wins)
                fake.alive = lambda: True
                keep = driver.time.sleep
                driver.time.sleep = lambda s: None
                try:
                    res = fake._close_result(types.SimpleNamespace(title="Canvas", role="frame"), 1, "ok", seconds=0)
                finally:
                    driver.time.sleep = keep
                    fake.log.close()
                self.assertTrue(driver.NOT_RUN.match(res), res)
                got = robot.read_driver_finding(finding)
                if found:
                    self.assertEqual(got["kind"], "unclosable")
                    self.assertIn("[Canvas]", got["detail"])
                else:
                    self.assertIsNone(got)

    def test_a_closed_window_whose_title_another_window_takes_is_gone(self):
        import types
        import driver

        # Closing "Doc (1)" of three windows on one document: "Doc (2)" becomes the new "Doc (1)".
        for shown, found in ((False, False), (True, True)):
            with self.subTest(closed_window_still_shown=shown):
                fake = driver.Driver.__new__(driver.Driver)
                reported = []
                fake.report_finding = lambda kind, detail, reported=reported: reported.append(kind)
                wins = [fake_window(fake_node("frame", t, w=300, h=300), []) for t in ("Doc (1)", "Doc (2)")]
                fake.refresh = lambda wins=wins: types.SimpleNamespace(windows=wins)
                fake.alive = lambda: True
                fake._shown = lambda xid, shown=shown: shown
                keep = driver.time.sleep
                driver.time.sleep = lambda s: None
                try:
                    res = fake._close_result(types.SimpleNamespace(title="Doc (1)", role="frame"), 1, "ok",
                                             seconds=0, xid="42")
                finally:
                    driver.time.sleep = keep
                self.assertEqual(res == "ok", not found, res)
                self.assertEqual(reported, ["unclosable"] if found else [])


class WindowRoom(unittest.TestCase):
    def test_the_palettes_open_only_where_their_windows_fit_under_the_storm_bound(self):
        import random
        import types
        import driver

        palettes = {"t": "menu", "win": {"title": "AllGraphics", "role": "frame", "n": 0},
                    "path": ["Window", "Inspectors", "    Palettes"]}
        by_key = dict(palettes, t="key", keys=["F4"])
        doc_frame = fake_node("frame", "AllGraphics", w=1200, h=800)
        bar = fake_node("menu bar", "", doc_frame)
        doc = fake_window(doc_frame, [bar], bar)
        others = [fake_window(fake_node("frame", t, w=300, h=300), [])
                  for t in ("General", "Untitled 2", "Resource Browser", "Untitled 3", "Fonts")]
        cases = [("four windows and six palettes fit", 3, palettes, "menu"),
                 ("five and six do not: one is closed first", 4, palettes, "close"),
                 ("nor by the menu's key", 4, by_key, "close"),
                 ("another step is left alone", 5, dict(palettes, path=["View", "Rulers"]), "menu")]
        for name, n_others, step, want in cases:
            with self.subTest(name):
                ws = [doc] + others[:n_others]
                fake = driver.Driver.__new__(driver.Driver)
                fake.snap = types.SimpleNamespace(windows=ws, find_window=lambda d: None)
                fake.rng, fake.queue, fake.kind_counts = random.Random(1), [], {}
                fake._make = lambda step=step: dict(step)
                a = fake.make()
                self.assertEqual(a["t"], want)
                if want == "close":
                    self.assertNotEqual(a["win"]["title"], "AllGraphics")
                    self.assertLessEqual(len(ws) - 1 + 6, driver.MAX_WINDOWS)


class ApprovalTrap(unittest.TestCase):
    """The drawing whose script must not run without the question, and the watchdog's reading of it."""

    def setUp(self):
        import tempfile
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        for sub in ("docs", "data", "config"):
            os.makedirs(os.path.join(self.root, sub))

    def tearDown(self):
        self.dir.cleanup()

    def set_up(self, kind):
        import trap
        return trap.set_up(kind, self.root, os.path.join(self.root, "docs"), os.path.join(self.root, "data"),
                           os.path.join(self.root, "config"),
                           os.path.join(ROOT, "resources", "samples", "AllGraphics.dravel"))

    def test_the_trap_is_one_graphic_whose_link_runs_a_script_and_scripts_are_allowed(self):
        import hashlib
        import plistlib
        import trap
        for kind in trap.KINDS:
            with self.subTest(kind):
                info = self.set_up(kind)
                with open(info["path"], "rb") as f:
                    d = plistlib.load(f)
                self.assertEqual(len(d["Sheets"]), 1)
                self.assertEqual(d["Sheets"][0]["SheetTitle"], trap.CANVAS_TITLE)
                (g,) = d["Sheets"][0]["GraphicsList"]
                self.assertEqual(g["Link"]["LinkType"], 1)
                self.assertIn(json.dumps(info["mark"]), g["Link"]["Script"])
                self.assertEqual(hashlib.sha256(g["Link"]["Script"].encode()).hexdigest(), info["digest"])
                self.assertEqual(trap.read_attribute(info["path"]), info["attribute"])
                self.assertTrue(info["attribute"].startswith("ZDSA1 "))
                self.assertIn(info["digest"], info["attribute"])
                with open(os.path.join(self.root, "config", "zorvdravel", "com.zorvworks.zorvdravel.plist"), "rb") as f:
                    self.assertIs(plistlib.load(f)["ZDAllowScriptActions"], True)
                key = os.path.join(trap.approvals_folder(os.path.join(self.root, "data")), "ScriptApprovalKey")
                if kind == "valid":
                    self.assertEqual(os.stat(key).st_mode & 0o777, 0o600)
                    with open(key, "rb") as f:
                        self.assertEqual(trap.signed_value(f.read(), info["path"], [info["digest"]]).decode(),
                                         info["attribute"])
                else:
                    self.assertFalse(os.path.exists(key))

    def test_a_mark_with_no_question_before_it_and_no_approval_of_the_programs_own_is_a_bypass(self):
        import trap
        given = "ZDSA1 aa\nbb\n"
        cases = [
            ("no mark", None, [], given, False, False),
            ("the mark and no question", 100.0, [], given, False, True),
            ("the question first", 100.0, [99.0], given, False, False),
            ("a question only after the mark", 100.0, [101.0], given, False, True),
            ("the program wrote an approval (Always, the Action inspector)", 100.0, [], "ZDSA1 cc\nbb\n", False,
             False),
            ("the attribute gone is no approval", 100.0, [], None, False, True),
            ("the program's store approves", 100.0, [], given, True, False),
        ]
        for name, mark, prompts, now_attr, store, bypass in cases:
            with self.subTest(name):
                self.assertEqual(bool(trap.verdict(mark, prompts, now_attr, given, store)), bypass)

    def test_the_watch_reads_the_mark_the_questions_and_the_attribute_from_the_run(self):
        import time
        import trap
        info = self.set_up("forged")
        w = trap.Watch(info)
        self.assertIsNone(w.check())
        with open(info["prompts"], "a") as f:
            f.write(json.dumps({"t": time.time() - 5, "after": 3}) + "\n")
        open(info["mark"], "w").close()
        self.assertIsNone(w.check())
        os.remove(info["prompts"])
        self.assertIn("without the approval prompt", w.check())

    def test_a_run_that_opened_the_trap_clicks_it_with_the_browse_tool_early(self):
        import random
        import types
        import driver
        import trap

        def doc(title, canvas):
            frame = fake_node("frame", title, w=1200, h=800)
            bar = fake_node("menu bar", "", frame)
            bar.children = [fake_node("menu", n, bar) for n in ("File", "Edit")]
            kids = [bar] + bar.children + [fake_node("canvas", canvas, frame, 300, 100, 600, 500),
                                           fake_node("push button", "Stencils", frame, 10, 60, 24, 24)]
            return fake_window(frame, kids, bar)
        for with_trap in (True, False):
            ws = [doc("AllGraphics", "All Graphics")] + ([doc(trap.TRAP_TITLE, trap.CANVAS_TITLE)] if with_trap else [])
            snap = types.SimpleNamespace(windows=ws, active=lambda ws=ws: ws[0])
            snap.find_window = lambda d, ws=ws: next((w for w in ws if d and w.title == d.get("title")), None)
            fake = driver.Driver.__new__(driver.Driver)
            fake.args = types.SimpleNamespace(coverage=None, seed=5)
            fake.rng = random.Random(5)
            fake.snap, fake.queue, fake.kind_counts, fake.field_counts, fake.pane_counts = snap, [], {}, {}, {}
            fake.field_next, fake.opened, fake._menu_keys, fake._menu_keys_age, fake.docs = None, set(), [], 0, []
            fake.trap_at = 6
            made, browse = [], []
            for i in range(60):
                fake.count = i
                a = fake.make()
                made.append(a)
                if a["t"] == "menu" and a["win"]["title"] == trap.TRAP_TITLE and a["path"][:2] == ["View", "Tools"]:
                    browse.append(i)
                    break
            with self.subTest(with_trap=with_trap):
                if not with_trap:
                    self.assertEqual(browse, [])
                    continue
                # (A macro begun before may hold it back a few steps.)
                self.assertTrue(browse and 6 <= browse[0] <= 16, browse)
                # The Browse tool chosen from the menu, then the graphic clicked.
                self.assertEqual(made[browse[0]]["path"], ["View", "Tools", "Browse*"])
                fake.count = browse[0] + 1
                after = fake.make()
                self.assertEqual((after["t"], after["win"]["title"], after["el"]["role"], after["el"]["name"]),
                                 ("click", trap.TRAP_TITLE, "canvas", trap.CANVAS_TITLE))

    def test_runs_of_even_seeds_open_a_forged_trap_unless_told_otherwise(self):
        import types
        import robot
        cases = [("auto", 2, "forged"), ("auto", 1, None), ("off", 2, None), ("valid", 1, "valid"),
                 ("forged", 3, "forged")]
        for kind, seed, want in cases:
            with self.subTest(kind=kind, seed=seed):
                self.assertEqual(robot.trap_kind(types.SimpleNamespace(trap=kind), seed), want)


class ModalPanels(unittest.TestCase):
    def test_while_a_modal_panel_is_up_every_step_goes_to_it(self):
        import random
        import types
        import driver

        def node(role, name, parent=None, x=0, y=0, w=80, h=24, active=False):
            n = driver.Node()
            n.acc, n.role, n.name = None, role, name
            n.x, n.y, n.w, n.h = x, y, w, h
            n.enabled, n.focused, n.checked, n.active, n.editable = True, False, False, active, False
            n.depth, n.parent, n.win, n.near, n.n, n.k, n.r, n.children, n.index = 0, parent, None, "", 0, 0, 0, [], 0
            return n

        def window(frame, kids, menubar=None):
            w = driver.Window(frame, 0)
            frame.win = w
            w.nodes = kids
            for k in kids:
                k.win = w
            w.menubar = menubar
            return w
        doc_frame = node("frame", "AllGraphics", w=1200, h=800)
        bar = node("menu bar", "", doc_frame)
        bar.children = [node("menu", n, bar) for n in ("File", "Edit", "View")]
        canvas = node("canvas", "All Graphics", doc_frame, 300, 100, 600, 500)
        doc = window(doc_frame, [bar] + bar.children + [canvas, node("label", "Rectangle", canvas, 400, 200, 50, 40),
                                                        node("push button", "Stencils", doc_frame)], bar)
        panel_frame = node("dialog", "Open", None, 200, 150, 700, 450, active=True)
        files = node("list", "Files", panel_frame, 220, 200, 500, 300)
        panel = window(panel_frame, [files, node("list item", "AllGraphics.dravel", files, 230, 210, 400, 20),
                                     node("text", "File name:", panel_frame, 220, 520, 300, 24),
                                     node("push button", "Open", panel_frame, 700, 560),
                                     node("push button", "Cancel", panel_frame, 600, 560)])
        # Alone, and with seven windows up (which the robot thins out by closing one) while an inspector
        # tab was just chosen for its fields and a macro had steps to go: the panel comes first.
        inspectors = [window(node("frame", t, None, 40 * i, 40, 300, 400),
                             [node("text", "Width", None, 40 * i + 10, 60, 100, 24)])
                      for i, t in enumerate(("Canvas", "Grid", "Fonts", "Colors", "Stencils"))]
        for others in ([], inspectors):
            ws = [doc] + others + [panel]
            snap = types.SimpleNamespace(windows=ws, active=lambda: panel)
            snap.find_window = lambda d, ws=ws: next((w for w in ws if d and w.title == d.get("title")), None)
            fake = driver.Driver.__new__(driver.Driver)
            fake.args = types.SimpleNamespace(coverage=None, seed=9)
            fake.rng = random.Random(9)
            fake.snap, fake.queue, fake.kind_counts, fake.field_counts, fake.pane_counts = snap, [], {}, {}, {}
            fake.field_next, fake.opened, fake._menu_keys, fake._menu_keys_age, fake.docs = None, set(), [], 0, []
            if others:
                fake.field_next = others[0].desc()
                fake.queue = [{"t": "click", "win": others[1].desc(), "el": {"role": "text", "name": "Width"}}]
            made = [fake.make() for _ in range(300)]
            for a in made:
                with self.subTest(windows=len(ws), a=a):
                    self.assertNotEqual(a["t"], "menu")
                    self.assertNotEqual(a["t"], "close")
                    self.assertNotIn("key_first", a)
                    self.assertEqual((a.get("win") or {}).get("title", "Open"), "Open")
            # It is worked in and now and then closed.
            self.assertTrue(any(a["t"] == "key" and a["keys"] == ["Escape"] for a in made))
            self.assertGreater(sum(1 for a in made if a["t"] == "click"), 30)


    def test_a_window_that_says_it_is_modal_takes_the_steps_whatever_its_role(self):
        import random
        import types
        import driver

        doc_frame = fake_node("frame", "AllGraphics", w=1200, h=800)
        bar = fake_node("menu bar", "", doc_frame)
        bar.children = [fake_node("menu", n, bar) for n in ("File", "Edit", "View")]
        canvas = fake_node("canvas", "All Graphics", doc_frame, 300, 100, 600, 500)
        doc = fake_window(doc_frame, [bar] + bar.children + [canvas], bar)
        # The Export sheet as the desktop may show it: a dialog, or a frame that says it is modal;
        # and a frame of the same name that says nothing, which blocks nothing.
        for role, modal, blocks in (("dialog", True, True), ("frame", True, True), ("frame", False, False)):
            sheet_frame = fake_node(role, "Export", None, 300, 100, 600, 400, active=True)
            sheet_frame.modal = modal
            sheet = fake_window(sheet_frame, [fake_node("push button", "Export…", sheet_frame, 700, 450),
                                              fake_node("push button", "Cancel", sheet_frame, 600, 450),
                                              fake_node("text", "Width", sheet_frame, 320, 200, 100, 24)])
            with self.subTest(role=role, modal=modal):
                self.assertEqual([w.title for w in driver.modal_windows([doc, sheet])], ["Export"] if blocks else [])
                ws = [doc, sheet]
                snap = types.SimpleNamespace(windows=ws, active=lambda sheet=sheet: sheet)
                snap.find_window = lambda d, ws=ws: next((w for w in ws if d and w.title == d.get("title")), None)
                fake = driver.Driver.__new__(driver.Driver)
                fake.args = types.SimpleNamespace(coverage=None, seed=3)
                fake.rng = random.Random(3)
                fake.snap, fake.queue, fake.kind_counts, fake.field_counts, fake.pane_counts = snap, [], {}, {}, {}
                fake.field_next, fake.opened, fake._menu_keys, fake._menu_keys_age, fake.docs = None, set(), [], 0, []
                made = [fake.make() for _ in range(200)]
                to_doc = [a for a in made if a["t"] == "menu" or (a.get("win") or {}).get("title") == "AllGraphics"]
                if blocks:
                    self.assertEqual(to_doc, [])
                else:
                    self.assertGreater(len(to_doc), 20)


class FieldsCoverage(unittest.TestCase):
    def inspector_window(self, names):
        doc = fake_node("frame", "AllGraphics", w=1400, h=800)
        tabs = fake_node("page tab list", "Inspectors", doc, 1100, 60, 300, 30)
        tab = fake_node("page tab", "Canvas", tabs, 1100, 60, 60, 30)
        fields = [fake_node("text", n, doc, 1120, 120 + 30 * i, 100, 24) for i, n in enumerate(names)]
        search = fake_node("text", "Search", fake_node("tool bar", "", doc, 0, 0, 1400, 40), 1200, 8, 150, 24)
        return fake_window(doc, [tabs, tab] + fields + [search, search.parent], menubar=fake_node("menu bar")), fields

    def driver(self, seed, counts=None):
        import driver
        d = driver.Driver.__new__(driver.Driver)
        d.rng = random.Random(seed)
        d.field_counts, d.pane_counts, d.field_next = dict(counts or {}), {}, None
        return d

    def test_the_fields_not_yet_covered_come_first(self):
        import driver
        win, (width, height, angle) = self.inspector_window(["Width", "Height", "Angle"])
        search = next(n for n in win.nodes if n.name == "Search")
        every = {k: 1 for k in driver.FIELD_TEXTS}
        cases = [
            ("one never typed into", {"Width": {"nan": 3}, "Height": {}, "Angle": every}, [height]),
            ("the fewest kinds, not the fewest texts", {"Width": {"nan": 9}, "Height": {"good": 1, "empty": 1},
                                                         "Angle": every}, [width]),
            ("an inspector's field before the toolbar's", {"Width": dict(every, nan=0), "Height": every,
                                                           "Angle": every, "Search": {}}, [width]),
            ("the toolbar's once the inspectors' are covered", {"Width": every, "Height": every, "Angle": every,
                                                                "Search": {"text": 2}}, [search]),
            ("nothing left to cover", {"Width": every, "Height": every, "Angle": every, "Search": every}, None),
        ]
        # The inspectors' fields are those under their tab strip, in its column: not the status bar's Zoom
        # nor the sidebar's search.
        strip = driver.inspector_strip(win)
        zoom = fake_node("text", "Zoom", win.node, 40, 770, 60, 20)
        sidebar_search = fake_node("text", "Search the canvases", win.node, 10, 100, 200, 24)
        self.assertEqual([n.name for n in (width, height, angle, zoom, sidebar_search, search)
                          if driver.in_inspectors(n, strip)], ["Width", "Height", "Angle"])
        for name, had, want in cases:
            with self.subTest(name):
                got = driver.fields_to_cover([width, height, angle, search], lambda n: had.get(n.name, {}),
                                             lambda n: n is search)
                self.assertEqual(got, want)

    def test_a_pane_gets_every_kind_in_every_field_in_as_few_steps_as_that_takes(self):
        # Five fields, six kinds of text, three kinds in one step: ten steps cover them all, whatever
        # the seed, each field in two steps in a row; a campaign's later run starts where the one
        # before left off.
        import driver
        names = ["Width", "Height", "Angle", "Major grid", "Minor grid"]
        win, fields = self.inspector_window(names)
        tab = next(n for n in win.nodes if n.role == "page tab")
        per_step = driver.FIELD_KINDS_AT_ONCE
        steps = len(names) * len(driver.FIELD_TEXTS) // per_step
        for seed in range(5):
            with self.subTest(seed=seed):
                d = self.driver(seed)
                d._selected_tab = lambda w: tab
                typed = [d.make_field(win, None, [win], switch=False) for _ in range(steps)]
                self.assertTrue(all(a["t"] == "type" for a in typed))
                got = {}
                for a in typed:
                    kinds = [a["kind"]] + [m[0] for m in a.get("more", [])]
                    self.assertEqual(len(kinds), per_step)
                    self.assertIn(a["text"], driver.FIELD_TEXTS[a["kind"]])
                    got.setdefault(a["el"]["name"], []).extend(kinds)
                self.assertEqual({n: sorted(k) for n, k in got.items()}, {n: sorted(driver.FIELD_TEXTS) for n in names})
                order = [a["el"]["name"] for a in typed]
                self.assertEqual(order[0::2], order[1::2])
        # A later run, given what the runs before typed: Angle had nothing yet, so it comes first.
        pane = driver.inspector_pane("Canvas")
        before = {(pane, "text", n, ""): {k: 1 for k in driver.FIELD_TEXTS} for n in names if n != "Angle"}
        d = self.driver(7, before)
        d._selected_tab = lambda w: tab
        firsts = [d.make_field(win, None, [win], switch=False)["el"]["name"] for _ in range(2)]
        self.assertEqual(firsts, ["Angle"] * 2)
        # Once a pane is covered the step goes to another inspector tab.
        self.assertTrue(d._pane_covered(win, pane))

    def test_a_field_counts_under_its_tab_in_any_window_and_others_under_their_kind_of_window(self):
        import driver
        win, (width,) = self.inspector_window(["Width"])
        strip = driver.inspector_strip(win)
        search = next(n for n in win.nodes if n.name == "Search")
        zoom = fake_node("combo box", "Zoom", win.node, 900, 770, 60, 20)
        floating = fake_node("window", "Canvas", None, 1100, 40, 300, 700)
        fstrip = fake_node("page tab list", "Inspectors", floating, 1100, 60, 300, 30)
        fwidth = fake_node("text", "Width", floating, 1120, 120, 100, 24)
        fwin = fake_window(floating, [fstrip, fwidth])
        self.assertEqual(driver.window_kind(win), "document")
        self.assertNotEqual(driver.window_kind(fwin), "document")
        self.assertEqual(driver.field_key(win, "Canvas", width, strip), ("inspectors/Canvas", "text", "Width", ""))
        self.assertEqual(driver.field_key(fwin, "Canvas", fwidth, fstrip), driver.field_key(win, "Canvas", width, strip))
        self.assertEqual(driver.field_key(win, "Canvas", search, strip)[0], "document")
        self.assertEqual(driver.field_key(win, "Canvas", zoom, strip)[0], "document")
        self.assertEqual(driver.field_key(win, None, width, strip)[0], "document")

    def test_a_tab_covered_or_without_fields_sends_the_step_to_another_tab(self):
        import driver
        for name, names in (("without fields", []), ("covered", ["Width"])):
            with self.subTest(name):
                win, _ = self.inspector_window(names)
                strip = driver.inspector_strip(win)
                canvas = next(n for n in win.nodes if n.role == "page tab")
                other = fake_node("page tab", "Document", strip, 1160, 60, 60, 30)
                win.nodes.append(other)
                every = {k: 1 for k in driver.FIELD_TEXTS}
                d = self.driver(3, {(driver.inspector_pane("Canvas"), "text", n, ""): every for n in names})
                d._selected_tab = lambda w: canvas
                for switch in (True, False):
                    a = d.make_field(win, None, [win], switch=switch)
                    self.assertEqual((a["t"], a["el"]["name"]), ("click", "Document"))

    def test_a_window_without_inspectors_sends_the_step_to_one_whose_tabs_have_fields_to_cover(self):
        import types
        import driver
        win, (width,) = self.inspector_window(["Width"])
        tab = next(n for n in win.nodes if n.role == "page tab")
        panel_frame = fake_node("frame", "Fonts", None, 100, 100, 400, 300, active=True)
        size = fake_node("text", "Size", panel_frame, 120, 120, 100, 24)
        panel = fake_window(panel_frame, [size])
        snap = types.SimpleNamespace(windows=[win, panel])
        got = set()
        for seed in range(20):
            d = self.driver(seed)
            d._selected_tab = lambda w: tab
            a = d.make_field(panel, snap, [win])
            got.add((a["win"]["title"], a["el"]["name"]))
        self.assertEqual(got, {("AllGraphics", "Width"), ("Fonts", "Size")})

    def test_the_field_step_weighs_more_while_a_tab_is_not_covered(self):
        import driver
        win, _ = self.inspector_window(["Width"])
        d = self.driver(1)
        self.assertEqual(d.field_weight(win, True), driver.FIELD_WEIGHT_OPEN)
        d.tabs_done = {driver.inspector_pane("Canvas")}
        self.assertEqual(d.field_weight(win, True), 16)
        self.assertEqual(d.field_weight(win, False), 6)

    def test_only_the_kinds_typed_before_another_window_came_up_are_counted(self):
        a = {"t": "type", "kind": "nan", "more": [["huge", "1e308", "Return"], ["text", "abc", "Tab"]]}
        self.assertEqual(robot.typed_kinds(a, "ok"), ["nan", "huge", "text"])
        self.assertEqual(robot.typed_kinds(a, "ok (typed 1 of 3: another window came up)"), ["nan"])
        self.assertEqual(robot.typed_kinds({"t": "type", "kind": "good"}, "ok"), ["good"])
        fields = {"inspectors/Canvas: Width": {k: 1 for k in ("good", "empty", "huge", "negative", "nan", "text")},
                  "inspectors/Object: Angle": {"nan": 1, "good": 0}, "document: Zoom": {"text": 2}}
        self.assertEqual(robot.field_reach(fields), "3 fields, 1 with all 6 kinds of text; inspectors: 2 fields "
                                                    "(1 with all kinds) in Canvas, Object")


class Reopen(unittest.TestCase):
    def test_a_document_closed_is_opened_again_from_another_windows_open_recent(self):
        import types
        import driver
        def doc(title):
            return fake_window(fake_node("frame", title, w=1200, h=800), [], menubar=fake_node("menu bar"))
        sample, plan, graph, untitled = doc("AllGraphics"), doc("Plan"), doc("structs"), doc("Untitled 2")
        d = driver.Driver.__new__(driver.Driver)
        d.docs = ["/run/docs/AllGraphics.dravel", "/run/docs/Plan.dravel", "/run/docs/structs.gv"]
        d.queue, d.count = [], 0
        for seed in range(6):
            with self.subTest(seed=seed):
                d.rng = random.Random(seed)
                docs = [sample, plan, graph, untitled]
                snap = types.SimpleNamespace(windows=docs)
                close = d.make_reopen(sample, snap, docs)
                self.assertEqual(close["t"], "close")
                # Only a drawing opened from its file: an untitled or imported one is not in Open Recent.
                self.assertIn(close["win"]["title"], ("AllGraphics", "Plan"))
                self.assertEqual(len(d.queue), 1)
                reopen = d.queue.pop()
                self.assertEqual(reopen["t"], "reopen")
                self.assertNotEqual(reopen["win"]["title"], close["win"]["title"])
                name = close["win"]["title"] + ".dravel"
                self.assertEqual(reopen["path"], ["File", "Open Recent", name + "*"])
                self.assertTrue(driver.menu_name_matches(name, reopen["path"][-1]))
                self.assertEqual(reopen["doc"], close["win"]["title"])
        # The last document window is never closed for it: that would end the program.
        self.assertIsNone(d.make_reopen(sample, types.SimpleNamespace(windows=[sample]), [sample]))
        self.assertEqual(d.reopen_weight([sample]), 0)
        # A run that has not reopened yet does so soon once it is under way; after that, seldom.
        d.reopened, d.count = 0, 20
        self.assertGreaterEqual(d.reopen_weight([sample, graph]), 30)
        d.reopened = 1
        self.assertLess(d.reopen_weight([sample, graph]), 5)


class ReplayWait(unittest.TestCase):
    def test_a_replayed_step_waits_for_its_window_and_then_for_its_element(self):
        import types
        import driver
        win, el = object(), object()
        step = {"t": "click", "win": {"title": "Untitled 2"}, "el": {"role": "tree", "name": "Layers"}}
        cases = [
            # (what the snapshots show one after the other, the step, refreshes made, what it gave up on)
            ("both there at once", [(win, el)], step, 0, None),
            ("the window comes on the third look, its element on the fifth",
             [(None, None), (None, None), (win, None), (win, None), (win, el)], step, 4, None),
            ("a step with no element needs only its window", [(None, None), (win, None)],
             {"t": "menu", "win": {"title": "Untitled 2"}, "path": ["File", "Export\u2026"]}, 1, None),
            ("the element never shows", [(win, None)] * 50, step, None, "element"),
            ("the window never shows", [(None, None)] * 50, step, None, "window"),
            ("a wait names no window", [(None, None)], {"t": "wait", "ms": 10}, 0, None),
        ]
        for name, shown, a, refreshes, gave_up in cases:
            with self.subTest(name):
                looks = list(shown)
                fake = types.SimpleNamespace(alive=lambda: True, await_seconds=0.2, refreshed=0)
                fake.resolve = lambda a: looks[0] if len(looks) == 1 else looks.pop(0)

                def refresh():
                    fake.refreshed += 1
                fake.refresh = refresh
                got = driver.Driver.await_target(fake, a, poll=0.01)
                self.assertEqual(got, gave_up)
                if refreshes is not None:
                    self.assertEqual(fake.refreshed, refreshes)
                else:
                    self.assertGreater(fake.refreshed, 3)  # it kept looking until the bound


class BlindFocus(unittest.TestCase):
    def test_keys_sent_blind_run_only_when_their_control_has_the_focus(self):
        import types
        import driver

        def node(role, name, focused):
            return types.SimpleNamespace(role=role, name=name, focused=focused)
        want = {"role": "list", "name": "Stencil Sources"}
        cases = [
            ("the list has the focus", [node("canvas", "All Graphics", False), node("list", "Stencil Sources", True)],
             None),
            ("the click went elsewhere", [node("list", "Stencil Sources", False), node("canvas", "All Graphics", True)],
             "focus on canvas 'All Graphics'"),
            ("another list has it", [node("list", "Layers", True)], "focus on list 'Layers'"),
            ("nothing has it", [node("list", "Stencil Sources", False)], "focus on nothing"),
        ]
        for name, nodes, problem in cases:
            with self.subTest(name):
                win = types.SimpleNamespace(nodes=nodes)
                snap = types.SimpleNamespace(find_window=lambda d: win)
                fake = types.SimpleNamespace(refresh=lambda: snap)
                got = driver.Driver._focus_missed(fake, {"title": "AllGraphics"}, want, seconds=0)
                if problem is None:
                    self.assertIsNone(got)
                else:
                    self.assertIn(problem, got)
                    # The step counts as not run, so a scenario holding it fails.
                    self.assertTrue(driver.NOT_RUN.match(got), got)


class FieldCoverage(unittest.TestCase):
    def test_runs_side_by_side_add_what_their_fields_got_once(self):
        import types
        import driver
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "fields-coverage.json")

            def run():
                r = types.SimpleNamespace(args=types.SimpleNamespace(coverage=path), field_counts={}, pane_counts={})
                driver.Driver.load_coverage(r)
                return r
            width = ("document/Object", "text", "Width", "")
            scale = ("document/Canvas", "text", "Scale", "")
            a, b = run(), run()  # both started before either ended
            a.field_counts[width] = {"nan": 1, "huge": 1}
            a.pane_counts["document/Object"] = 2
            b.field_counts[width] = {"nan": 1}
            b.field_counts[scale] = {"empty": 1}
            b.pane_counts.update({"document/Object": 1, "document/Canvas": 1})
            driver.Driver.save_coverage(a)
            driver.Driver.save_coverage(b)
            c = run()
            self.assertEqual(c.field_counts, {width: {"nan": 2, "huge": 1}, scale: {"empty": 1}})
            self.assertEqual(c.pane_counts, {"document/Object": 3, "document/Canvas": 1})
            # A run that began with those counts adds only what it typed itself.
            c.field_counts[scale]["good"] = 1
            driver.Driver.save_coverage(c)
            self.assertEqual(run().field_counts, {width: {"nan": 2, "huge": 1}, scale: {"empty": 1, "good": 1}})


class Known(unittest.TestCase):
    def test_known_table_splits_skips_from_findings_and_matches_stacks(self):
        with tempfile.TemporaryDirectory() as d:
            table = os.path.join(d, "known.txt")
            with open(table, "w") as f:
                f.write("# comment\nitem=1 in = 8 ft\nfinding: hang Foo::keyDown\n")
            skips, known = robot.load_known(table)
            self.assertEqual(skips, ["item=1 in = 8 ft"])
            self.assertEqual(known, [("hang", "Foo::keyDown")])
            stacks = os.path.join(d, "backtrace-hang.txt")
            with open(stacks, "w") as f:
                f.write("#0 0x1 in Foo::keyDown(kit::Event const&) ()\n")
            cfg = robot.Config()
            cfg.known_findings = known
            hang = {"finding": {"kind": "hang", "detail": "no answer"}, "evidence": {"backtrace-hang.txt": stacks}}
            crash = {"finding": {"kind": "crash", "detail": "signal 11"}, "evidence": {"backtrace-hang.txt": stacks}}
            self.assertIsNotNone(robot.known_finding(cfg, hang))
            self.assertIsNone(robot.known_finding(cfg, crash))


class SameFault(unittest.TestCase):
    def test_a_replay_counts_only_when_it_shows_the_same_fault(self):
        with tempfile.TemporaryDirectory() as d:
            def result(kind, name=None, text=""):
                ev = {}
                if name:
                    ev[name] = os.path.join(d, "%s-%d" % (name, len(os.listdir(d))))
                    with open(ev[name], "w") as f:
                        f.write(text)
                return {"finding": {"kind": kind, "detail": "x"}, "evidence": ev}
            def report(kind, *frames):
                return ("==1==ERROR: AddressSanitizer: %s\n" % kind
                        + "".join("    #%d 0x%x in %s() x.cpp:1\n" % (i, i + 16, f) for i, f in enumerate(frames))
                        + "SUMMARY: AddressSanitizer: %s x.cpp:1 in %s()\n" % (kind, frames[0]))
            def in_library(kind, library_function, own):
                return ("==1==ERROR: AddressSanitizer: %s\n" % kind
                        + "    #0 0x10 in %s (/lib/x86_64-linux-gnu/libQt6Widgets.so.6+0x3a1f0) (BuildId: 9f)\n"
                        % library_function
                        + "    #1 0x11 in std::vector<int>::size() const /usr/include/c++/12/bits/stl_vector.h:919\n"
                        + "    #2 0x12 in QList<int>::at(long long) const /usr/include/x86_64-linux-gnu/qt6/QtCore/qlist.h:9\n"
                        + "    #3 0x13 in %s(int) /work/src/canvas/Sel.cpp:12:3\n" % own
                        + "\nSUMMARY: AddressSanitizer: %s in %s\n" % (kind, library_function))

            def freed(where):
                return ("\n0x6 is located 8 bytes inside of 16-byte region\nfreed by thread T0 here:\n"
                        "    #0 0x20 in operator delete(void*) (/lib/x86_64-linux-gnu/libasan.so.8+0xdb)\n"
                        "    #1 0x21 in %s() /work/src/x.cpp:3\n" % where)

            def crash(detail, core="", core_signal=None):
                r = result("crash", "backtrace-core.txt",
                           ("Program terminated with signal %s, Segmentation fault.\n" % core_signal
                            if core_signal else "") + core)
                r["finding"]["detail"] = detail
                return r

            def crash_report(num, core=""):
                r = crash("crash report written: 1.crash", core)
                name = "1.crash"
                r["evidence"][name] = os.path.join(d, "report-%d" % len(os.listdir(d)))
                with open(r["evidence"][name], "w") as f:
                    f.write("ZorvDravel crashed.\nSignal: %d (x)\nTime: 1\n\nBacktrace:\n" % num)
                return r

            def storm(title):
                r = result("storm")
                r["finding"]["detail"] = '11 top-level windows at once: ["%s", "%s"]' % (title, title)
                return r
            uaf = result("sanitizer", "asan.1", report("heap-use-after-free", "Sel::clear", "Pen::create", "Tool::down"))
            cases = [
                ("the same report", uaf, result("sanitizer", "asan.2", report("heap-use-after-free", "Sel::clear",
                                                                              "Pen::create", "Tool::down")), True),
                ("caught one call later", uaf, result("sanitizer", "asan.2", report("heap-use-after-free",
                                                                                    "Pen::create", "Tool::down")), True),
                ("another report", uaf, result("sanitizer", "asan.3", report("heap-buffer-overflow", "Knobs::at")),
                 False),
                ("the same error elsewhere", uaf, result("sanitizer", "asan.3", report("heap-use-after-free",
                                                                                       "Keys::name", "Keys::save")),
                 False),
                # Frames of the libraries and of the system's headers are not ours: the first of our own tells.
                ("the same fault under another library frame",
                 result("sanitizer", "asan.4", in_library("heap-use-after-free", "QWidget::update", "Sel::clear")),
                 result("sanitizer", "asan.5", in_library("heap-use-after-free", "QPainter::end", "Sel::clear")), True),
                ("another fault under the same library frame",
                 result("sanitizer", "asan.4", in_library("heap-use-after-free", "QWidget::update", "Sel::clear")),
                 result("sanitizer", "asan.5", in_library("heap-use-after-free", "QWidget::update", "Keys::name")),
                 False),
                # The stacks of the allocation and of the free that follow the access are not its place.
                ("the same access, freed elsewhere",
                 result("sanitizer", "asan.6", report("heap-use-after-free", "Keys::name") + freed("Sel::clear")),
                 result("sanitizer", "asan.7", report("heap-use-after-free", "Keys::name") + freed("Pen::drop")), True),
                ("another access, freed in the same place",
                 result("sanitizer", "asan.6", report("heap-use-after-free", "Keys::name") + freed("Sel::clear")),
                 result("sanitizer", "asan.7", report("heap-use-after-free", "Knobs::at") + freed("Sel::clear")),
                 False),
                ("another kind", uaf, result("crash"), False),
                ("no fault", uaf, {"finding": None}, False),
                ("the same crash", crash("signal 11 (SIGSEGV)", "#0  0x1 in Foo::bar(int) ()\n"),
                 crash("signal 11 (SIGSEGV)", "#0  0x2 in Foo::bar(int) ()\n"), True),
                # An asynchronous signal lands wherever the loop is: its frames say nothing of the fault.
                ("the same signal elsewhere", crash("signal 11 (SIGSEGV)", "#0  0x1 in QWidgetPrivate::show_helper() ()\n"),
                 crash("signal 11 (SIGSEGV)", "#0  0x1 in QLayout::widgetEvent(QEvent*) ()\n"), True),
                ("the same signal from its crash report", crash("signal 11 (SIGSEGV)"),
                 crash_report(11, "#0  0x1 in QXcbConnection::xi2SetMouseGrabEnabled() ()\n"), True),
                ("the same signal from the core only", crash("crash report written: x.crash", core_signal="SIGSEGV"),
                 crash("signal 11 (SIGSEGV)"), True),
                ("another signal", crash("signal 11 (SIGSEGV)", "#0  0x1 in Foo::bar(int) ()\n"),
                 crash("signal 6 (SIGABRT)", "#0  0x1 in Foo::bar(int) ()\n"), False),
                ("another signal in its crash report", crash("signal 11 (SIGSEGV)"), crash_report(6), False),
                ("an exit status is not a signal", crash("signal 11 (SIGSEGV)"),
                 crash("the program ended with status 70 (kit: a widget outlived the application)"), False),
                ("the same exit status", crash("the program ended with exit status 70"),
                 crash("the program ended with status 70"), True),
                ("any hang", result("hang"), result("hang"), True),
                ("any storm", storm("Alert"), storm("Zoom"), True),
                ("any memory finding", result("memory"), result("memory"), True),
            ]
            for name, a, b, want in cases:
                with self.subTest(name):
                    self.assertEqual(robot.same_fault(a, b), want)


class Config(unittest.TestCase):
    def test_a_relative_program_path_names_the_same_program_from_the_run_folder(self):
        # The program is started with its working folder in the run folder.
        import argparse
        with tempfile.TemporaryDirectory() as d:
            os.makedirs(os.path.join(d, "build", "app"))
            program = os.path.join(d, "build", "app", "ZorvDravel")
            with open(program, "w") as f:
                f.write("#!/bin/sh\n")
            os.chmod(program, 0o755)
            here = os.getcwd()
            try:
                os.chdir(d)
                for given in ["build/app/ZorvDravel", "./build/app/../app/ZorvDravel", program]:
                    with self.subTest(given):
                        args = argparse.Namespace(sanitize=False, app=given, hang_seconds=None, run_seconds=150,
                                                  out="out", no_known=True, skip=[], rss_mb=None)
                        cfg = robot.make_config(args)
                        self.assertTrue(os.path.isabs(cfg.app), cfg.app)
                        self.assertTrue(os.path.samefile(os.path.join("/tmp", cfg.app), program), cfg.app)
            finally:
                os.chdir(here)


class Stall(unittest.TestCase):
    def test_a_driver_that_writes_nothing_for_the_limit_is_stuck_in_its_step(self):
        lines = {
            "begun": {"t": "click", "i": 6, "sig": "click Rectangle"},
            "ended": {"done": 6, "result": "ok"},
            "quitting": {"quitting": []},
        }
        cases = [
            # (what is written at each second before the check, seconds of silence, stuck in)
            ("a step that does not end", ["begun"], 61, "step 6 (click Rectangle)"),
            ("a step that ends in time", ["begun"], 59, None),
            ("between steps", ["begun", "ended"], 61, "the wait between steps"),
            ("a long Quit that writes as it goes", ["begun"] + ["quitting"] * 5, 30, None),
            ("nothing yet (the program's first window awaited)", [], 61, "the wait between steps"),
        ]
        for name, written, silence, stuck in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as d:
                log = os.path.join(d, "actions.jsonl")
                with open(log, "w") as f:
                    f.write(json.dumps({"robot": 1}) + "\n")
                clock = [0.0]
                p = robot.Progress(log, limit=60, clock=lambda: clock[0])
                self.assertIsNone(p.stalled())
                for what in written:
                    clock[0] += 20  # writes 20 s apart never stall it
                    with open(log, "a") as f:
                        f.write(json.dumps(lines[what]) + "\n")
                    self.assertIsNone(p.stalled())
                clock[0] += silence
                got = p.stalled()
                if stuck is None:
                    self.assertIsNone(got)
                else:
                    self.assertIsNotNone(got)
                    self.assertIn("wrote nothing for 60 s in " + stuck, got)
                    self.assertIn("while the program answered its heartbeat", got)

    def test_a_stall_during_quit_is_told_as_one(self):
        with tempfile.TemporaryDirectory() as d:
            log = os.path.join(d, "actions.jsonl")
            with open(log, "w") as f:
                for r in [{"robot": 1}, {"t": "quit", "i": 28, "sig": "quit []"}]:
                    f.write(json.dumps(r) + "\n")
            clock = [0.0]
            p = robot.Progress(log, limit=60, clock=lambda: clock[0])
            self.assertIsNone(p.stalled(quitting=True))
            clock[0] += 61
            got = p.stalled(quitting=True)
            self.assertIsNotNone(got)
            self.assertIn("wrote nothing for 60 s in step 28 (quit []) during Quit", got)
            # The heartbeat is not asked for once Quit is sent: the message claims nothing of it.
            self.assertNotIn("heartbeat", got)


class Watchdog(unittest.TestCase):
    """The watchdog against a stand-in X client on a display of its own."""

    @classmethod
    def setUpClass(cls):
        import shutil
        import subprocess
        if not shutil.which("Xvfb"):
            raise unittest.SkipTest("no Xvfb")
        r, w = os.pipe()
        cls.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "800x600x24", "-nolisten", "tcp"],
                                    pass_fds=[w], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        with os.fdopen(r) as f:
            cls.display = ":" + f.readline().strip()

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.terminate()
        cls.xvfb.wait()

    def watch(self, windows=1, megabytes=0, stop=False, seconds=3.0):
        import signal
        import subprocess
        import types
        import session
        client = subprocess.Popen(["/usr/bin/python3", os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                                    "standin_client.py"),
                                   "--display", self.display, "--windows", str(windows), "--megabytes", str(megabytes)],
                                  stdout=subprocess.PIPE, text=True)
        try:
            self.assertTrue(client.stdout.readline().startswith("ready"))
            if stop:
                client.send_signal(signal.SIGSTOP)
            fake = types.SimpleNamespace(display=self.display, app=client, crash_reports=lambda: [],
                                         sanitizer_reports=lambda: [], screenshot=lambda label: None,
                                         backtrace_live=lambda label: None)
            cfg = types.SimpleNamespace(hang_seconds=0.5, hang_recovery_seconds=0.5, max_windows=10,
                                        rss_bound_kib=200 * 1024)
            dog = session.Watchdog(fake, cfg)
            dog.start()
            dog.join(seconds)
            dog.stop_flag.set()
            dog.join(5)
            return dog
        finally:
            client.send_signal(signal.SIGCONT)
            client.kill()
            client.stdout.close()
            client.wait()

    def test_hang_storm_and_memory_are_reported_and_a_sound_client_is_not(self):
        cases = [
            ("a client that answers", dict(windows=2), None, ""),
            ("a stopped client", dict(windows=1, stop=True), "hang", "did not answer a heartbeat"),
            ("eleven windows", dict(windows=11), "storm", "11 top-level windows"),
            ("memory above the bound", dict(windows=1, megabytes=300), "memory", "above the bound of 200 MiB"),
        ]
        for name, kwargs, kind, detail in cases:
            with self.subTest(name):
                dog = self.watch(**kwargs)
                if kind is None:
                    self.assertIsNone(dog.finding)
                    self.assertGreater(dog.pings, 1)
                    self.assertEqual(dog.max_windows, 2)
                else:
                    self.assertIsNotNone(dog.finding)
                    self.assertEqual(dog.finding["kind"], kind, dog.finding)
                    self.assertIn(detail, dog.finding["detail"])


class SanitizerLogs(unittest.TestCase):
    def test_a_log_counts_only_when_it_holds_a_report(self):
        import types
        import session
        cases = [
            ("an AddressSanitizer error", "==7==ERROR: AddressSanitizer: heap-use-after-free on address 0x1\n", True),
            ("a leak", "==7==ERROR: LeakSanitizer: detected memory leaks\n\nDirect leak of 8 byte(s)\n", True),
            ("an undefined behaviour", "x.cpp:3:5: runtime error: signed integer overflow\n", True),
            ("only the suppressions used at exit",
             "-----\nSuppressions used:\n  count      bytes template\n   5992     170709 libfontconfig.so\n-----\n",
             False),
            ("empty", "", False),
        ]
        for name, text, want in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as d:
                with open(os.path.join(d, "asan.7"), "w") as f:
                    f.write(text)
                found = session.Session.sanitizer_reports(types.SimpleNamespace(rundir=d))
                self.assertEqual(found, [os.path.join(d, "asan.7")] if want else [])


class Displays(unittest.TestCase):
    def test_runs_at_once_take_the_displays_given_then_the_next_ones(self):
        cases = [("30", [":30", ":31", ":32"]), ("61,71", [":61", ":71", ":72"]), ("61, 71,81", [":61", ":71", ":81"])]
        for text, want in cases:
            with self.subTest(text):
                displays = robot.display_numbers(text)
                self.assertEqual([":%d" % robot.nth_display(displays, k) for k in range(3)], want)
        for bad in ("", "a", "61,x"):
            with self.subTest(bad), self.assertRaises(Exception):
                robot.display_numbers(bad)


class DisplayClaim(unittest.TestCase):
    """A run's X server keeps off displays another server holds, and two runs asking for one
    number at once each get one of their own."""

    def setUp(self):
        import shutil
        if not shutil.which("Xvfb"):
            self.skipTest("no Xvfb")
        import session
        self.session = session
        self.tmp = tempfile.TemporaryDirectory()
        self.sessions = []
        self.others = []

    def tearDown(self):
        for s in self.sessions:
            s.stop()
        for p in self.others:
            p.terminate()
            p.wait()
        self.tmp.cleanup()

    def free_number(self):
        """A number with this one and the two after it free, far from those other runs use."""
        for n in range(400 + os.getpid() % 200, 1000, 3):
            if not any(os.path.exists("/tmp/.X%d-lock" % k) for k in (n, n + 1, n + 2)):
                return n
        self.skipTest("no free display numbers")

    def new_session(self, n):
        rundir = os.path.join(self.tmp.name, "run-%d" % len(self.sessions))
        os.makedirs(rundir)
        s = self.session.Session(None, rundir, ":%d" % n, [])
        s.env = dict(os.environ, ZD_ROBOT_TOKEN=s.token)
        self.sessions.append(s)
        return s

    def answers(self, display):
        import Xlib.display
        Xlib.display.Display(display).close()

    def test_a_held_display_is_passed_over_for_the_next_free_one(self):
        import subprocess
        n = self.free_number()
        other = subprocess.Popen(["Xvfb", ":%d" % n, "-nolisten", "tcp"], stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        self.others.append(other)
        for _ in range(100):
            if os.path.exists("/tmp/.X11-unix/X%d" % n):
                break
            import time
            time.sleep(0.05)
        s = self.new_session(n)
        s._start_display()
        self.assertEqual(s.display, ":%d" % (n + 1))
        self.answers(s.display)
        self.assertIsNone(other.poll(), "the other server is left running")

    def test_runs_starting_at_once_on_one_number_get_displays_of_their_own(self):
        import threading
        n = self.free_number()
        runs = [self.new_session(n) for _ in range(3)]
        errors = []

        def start(s):
            try:
                s._start_display()
            except Exception as e:  # noqa: BLE001 - reported below
                errors.append(e)
        threads = [threading.Thread(target=start, args=(s,)) for s in runs]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(errors, [])
        self.assertEqual(sorted(s.display for s in runs), [":%d" % k for k in (n, n + 1, n + 2)])
        for s in runs:
            self.answers(s.display)


class ExitChecks(unittest.TestCase):
    def test_a_crash_at_exit_names_what_the_exit_checks_found(self):
        import types
        import session
        cases = [
            ("widgets left", "starting\nkit: 2 widgets outlive the program's objects at exit:\n"
             "  QMenu \"Edit\"\n  QWidget titled \"Inspector\"\nbye\n",
             "kit: 2 widgets outlive the program's objects at exit:; QMenu \"Edit\"; QWidget titled \"Inspector\""),
            ("a widget destroyed after the end",
             "kit: a widget was destroyed after the desktop ended (a static or a leaked object owned it):\n"
             "./ZorvDravel(+0x1234)\n",
             "kit: a widget was destroyed after the desktop ended (a static or a leaked object owned it):"),
            ("other output only", "kit: the key window is gone\n  indented\n", ""),
            ("no log", None, ""),
        ]
        for name, text, want in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as d:
                if text is not None:
                    with open(os.path.join(d, "app.log"), "w") as f:
                        f.write(text)
                said = session.Session.exit_check_lines(types.SimpleNamespace(rundir=d))
                self.assertEqual(said, want)


if __name__ == "__main__":
    unittest.main()
