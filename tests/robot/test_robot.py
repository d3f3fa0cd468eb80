#!/usr/bin/python3
"""Tests of the robot's own logic that need no display: the reducer, the
reading of logs and the known-fault table."""

import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import robot  # noqa: E402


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
                ("another kind", uaf, result("crash"), False),
                ("no fault", uaf, {"finding": None}, False),
                ("the same crash", result("crash", "backtrace-core.txt", "#0  0x1 in Foo::bar(int) ()\n"),
                 result("crash", "backtrace-core.txt", "#0  0x2 in Foo::bar(int) ()\n"), True),
                ("a crash elsewhere", result("crash", "backtrace-core.txt", "#0  0x1 in Foo::bar(int) ()\n"),
                 result("crash", "backtrace-core.txt", "#0  0x1 in Baz::qux() ()\n"), False),
                ("any hang", result("hang"), result("hang"), True),
            ]
            for name, a, b, want in cases:
                with self.subTest(name):
                    self.assertEqual(robot.same_fault(a, b), want)


if __name__ == "__main__":
    unittest.main()
