#!/usr/bin/python3
"""The robot: starts the real program under a virtual display and drives it
from a seed for a given time, with a watchdog; replays a run's log; reduces a
failing log to the shortest action list that still fails.

  robot.py SECONDS [SEED]          drive for SECONDS in all (runs of --run-seconds)
  robot.py --replay LOG            replay the actions of LOG in a fresh program
  robot.py --reduce LOG            shorten LOG's actions while the same fault shows

Exit status: 0 when no run found a fault, 1 when one did, 2 on a harness error.
"""

import argparse
import glob
import json
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from session import Session, Watchdog, stop_all  # noqa: E402
import trap  # noqa: E402

ROOT = os.environ.get("ZD_ROBOT_ROOT") or os.path.dirname(os.path.dirname(HERE))


def fixtures_dir():
    for c in (os.environ.get("ZD_FIXTURES", ""), os.path.join(ROOT, "..", "shared", "fixtures"),
              os.path.join(ROOT, "..", "..", "shared", "fixtures")):
        if c and os.path.isdir(os.path.join(c, "dot")):
            return os.path.abspath(c)
    return None


def choose_documents(seed):
    """The shipped sample (it holds a graphic of every kind), a DOT graph and a Visio drawing."""
    rng = random.Random(seed)
    docs = [os.path.join(ROOT, "resources", "samples", "AllGraphics.dravel")]
    fx = fixtures_dir()
    if fx:
        dots = sorted(glob.glob(os.path.join(fx, "dot", "*.gv")))
        vis = sorted(glob.glob(os.path.join(fx, "visio", "*.vs*")))
        if dots:
            docs.append(rng.choice(dots))
        if vis:
            docs.append(rng.choice(vis))
    return docs


def trap_kind(cfg, seed):
    """The approval trap a run opens (trap.py): the kind --trap asks for; by default every run of an
    even seed opens a forged one."""
    kind = getattr(cfg, "trap", "auto")
    if kind == "auto":
        return "forged" if seed % 2 == 0 else None
    return None if kind == "off" else kind


# What the driver found itself (a window that would not close and asked nothing), for the robot to
# report as it reports the watchdog's findings.
DRIVER_FINDING = "driver-finding.json"


def read_driver_finding(path):
    try:
        with open(path) as f:
            f = json.load(f)
        return f if f.get("kind") and f.get("detail") else None
    except (OSError, ValueError, AttributeError):
        return None


def resolve_documents(header):
    """The documents a log names, found again where this tree keeps them."""
    names = header.get("doc_sources") or header.get("docs")
    if not names:
        return choose_documents(header.get("seed", 1))
    places = [os.path.join(ROOT, "resources", "samples")]
    fx = fixtures_dir()
    if fx:
        places += [os.path.join(fx, "dot"), os.path.join(fx, "visio")]
    out = []
    for n in names:
        if os.path.isabs(n) and os.path.exists(n):
            out.append(n)
            continue
        for p in places:
            if os.path.exists(os.path.join(p, os.path.basename(n))):
                out.append(os.path.join(p, os.path.basename(n)))
                break
        else:
            raise SystemExit("robot: document %s of the log not found" % n)
    return out


def load_known(path):
    """Skips (patterns of actions not to make) and known findings ("finding: KIND PATTERN",
    matched against the finding's detail and its stacks)."""
    skips, findings = [], []
    if path and os.path.exists(path):
        with open(path) as f:
            for line in f:
                line = line.strip()
                if not line or line.startswith("#"):
                    continue
                if line.startswith("finding:"):
                    kind, _, pat = line[len("finding:"):].strip().partition(" ")
                    findings.append((kind, pat.strip()))
                else:
                    skips.append(line)
    return skips, findings


def known_finding(cfg, result):
    """The known-findings line a run's finding matches, if any."""
    import re
    f = result.get("finding")
    if not f:
        return None
    texts = []
    for name, path in result.get("evidence", {}).items():
        if name != "stderr" and not name.endswith(".png"):
            try:
                with open(path, errors="replace") as fh:
                    texts.append((name, fh.read()))
            except OSError:
                pass
    pats = [pat for kind, pat in cfg.known_findings if kind == f["kind"]]
    if f["kind"] == "sanitizer":
        # Known only when every report is: one known report at exit must not hide another.
        reports = [t for n, t in texts if n.startswith(("asan.", "ubsan."))]
        hit = [next((p for p in pats if re.search(p, t)), None) for t in reports]
        return "sanitizer " + hit[0] if reports and all(hit) else None
    text = f["detail"] + "\n" + "\n".join(t for _, t in texts)
    for pat in pats:
        if re.search(pat, text):
            return "%s %s" % (f["kind"], pat)
    return None


def read_actions(log):
    """The actions of a log, with the choices made while they ran folded in."""
    actions = []
    with open(log) as f:
        for line in f:
            line = line.strip()
            if not line:
                continue
            try:
                r = json.loads(line)
            except ValueError:
                continue
            if "t" in r:
                actions.append(r)
            elif "chose" in r and actions:
                actions[-1]["path"] = r["chose"]
    return actions


# Results of steps that did not do what they say: their target was not found, a dialog was
# in the way, the menu or the choice did not open. The driver writes them.
from driver import FIELD_TEXTS, NOT_RUN, STEPPER, drag_tally_key  # noqa: E402


def steps_not_run(log):
    """(index, one-line description, result) of each step of LOG that did not run. A scenario's step
    may say what it expects instead ("expect": the start of its result, such as "blocked"): it is not
    counted when its result starts so."""
    sigs, expects, out = {}, {}, []
    with open(log) as f:
        for line in f:
            try:
                r = json.loads(line)
            except ValueError:
                continue
            if "t" in r and "i" in r:
                sigs[r["i"]] = r.get("sig") or r["t"]
                expects[r["i"]] = r.get("expect")
            elif "done" in r and NOT_RUN.match(str(r.get("result", ""))):
                want = expects.get(r["done"])
                if want and str(r["result"]).startswith(want):
                    continue
                out.append((r["done"], sigs.get(r["done"], "?"), r["result"]))
    return out


def scenario_verdict(result, expected_steps):
    """Why a scenario's replay failed, or None when it passed: a fault, or a step that did not
    run (a replay that did not replay proves nothing)."""
    f = result.get("finding")
    if f:
        return "%s: %s" % (f["kind"], f["detail"])
    log = result["log"]
    missed = steps_not_run(log)
    if missed:
        return "; ".join("step %d did not run (%s): %s" % m for m in missed)
    ran = len([a for a in read_actions(log) if a["t"] != "quit"])
    if ran < expected_steps:
        return "only %d of its %d steps ran" % (ran, expected_steps)
    return None


def typed_kinds(a, res):
    """The kinds of text the type step A typed, given its result RES: its first and those it had more,
    up to where another window came up ("ok (typed N of M: ...)")."""
    kinds = [a.get("kind")] + [m[0] for m in a.get("more", [])]
    m = re.match(r"ok \(typed (\d+) of", res)
    return kinds[:int(m.group(1))] if m else kinds


def field_reach(fields):
    """A line on the fields a campaign typed into (FIELDS: "pane: field" -> {kind: count}): how many,
    how many of them got every kind of text, and the inspectors' share."""
    every = len(FIELD_TEXTS)
    insp = {k: v for k, v in fields.items() if k.startswith("inspectors/")}
    full = [k for k, v in fields.items() if len([c for c in v.values() if c]) >= every]
    ifull = [k for k in full if k in insp]
    panes = sorted({k.split(":")[0] for k in insp})
    return ("%d fields, %d with all %d kinds of text; inspectors: %d fields (%d with all kinds) in %s" %
            (len(fields), len(full), every, len(insp), len(ifull), ", ".join(p.split("/", 1)[1] for p in panes) or "none"))


def tally(logs):
    """What the runs did: actions by kind of window and by kind of action, pop-up choices made in
    kit pop-ups, holds, the kinds of text each pane's fields got, and the drags of sidebar rows and
    stencil shapes by what they were dropped onto and how many of them landed (only steps that ran)."""
    out = {"windows": {}, "kit_choices": 0, "qt_choices": 0, "holds": 0, "steppers_held": 0, "panes": {},
           "menus_from_panels": 0, "not_run": 0, "drags": {}, "landed": {}, "fields": {}}
    for log in logs:
        acts = {}
        try:
            lines = open(log).read().splitlines()
        except OSError:
            continue
        for line in lines:
            try:
                r = json.loads(line)
            except ValueError:
                continue
            if "t" in r and "i" in r:
                acts[r["i"]] = r
                continue
            if "done" not in r or r["done"] not in acts:
                continue
            a, res = acts[r["done"]], str(r.get("result", ""))
            if NOT_RUN.match(res):
                out["not_run"] += 1
                continue
            w = out["windows"].setdefault(a.get("wk") or "(no window)", {})
            w[a["t"]] = w.get(a["t"], 0) + 1
            if a["t"] == "popup" and res.startswith("ok"):
                # A kit pop-up's choice is checked in the pop-up's own items ("ok (chosen...)").
                out["kit_choices" if res.startswith("ok (chosen") else "qt_choices"] += 1
            if a["t"] == "hold":
                out["holds"] += 1
                if STEPPER.match((a.get("el") or {}).get("name", "")):
                    out["steppers_held"] += 1
            if a["t"] == "type" and a.get("kind"):
                p = out["panes"].setdefault(a.get("pane") or "?", {})
                f = out["fields"].setdefault("%s: %s" % (a.get("pane") or "?", (a.get("el") or {}).get("name", "")), {})
                for k in typed_kinds(a, res):
                    p[k] = p.get(k, 0) + 1
                    f[k] = f.get(k, 0) + 1
            if a["t"] == "dragto":
                k = drag_tally_key(a)
                out["drags"][k] = out["drags"].get(k, 0) + 1
                if res.startswith("ok (landed"):
                    out["landed"][k] = out["landed"].get(k, 0) + 1
            if a.get("key_first") or (a["t"] == "key" and a.get("path")):
                out["menus_from_panels"] += 1
    return out


def drag_counts(t):
    """The drags of a tally, one "what onto what N" each, with how many landed where a landing is read
    (a graphic more on the canvas, the outline's rows moved)."""
    return ["%s %d%s" % (k, n, " (%d landed)" % t["landed"].get(k, 0) if k.endswith((" canvas", " row")) else "")
            for k, n in sorted(t["drags"].items())]


def record_display_taken(log, header, display):
    """Rewrites LOG's header (the only line written before the session starts) with the display taken."""
    header = dict(header, display=display, display_asked=header["display"])
    with open(log, "w") as f:
        f.write(json.dumps(header) + "\n")


def read_header(log):
    with open(log) as f:
        for line in f:
            r = json.loads(line)
            if "robot" in r:
                return r
    return {}


# A driver that writes nothing to its log for this long is stuck in a step: the program may
# answer its heartbeat (else the watchdog says so) yet never do what the step waits for, or
# its accessibility tree no longer answers. The longest steps that end write a line every few
# seconds (Quit answering its questions) or take under 45 s without one.
STALL_SECONDS = 60


def running_step(log):
    """(index, description) of the step the driver began last and has not ended, or None."""
    begun, ended = None, set()
    try:
        with open(log, errors="replace") as f:
            for line in f:
                try:
                    r = json.loads(line)
                except ValueError:
                    continue
                if "t" in r and "i" in r:
                    begun = (r["i"], r.get("sig") or r["t"])
                elif "done" in r:
                    ended.add(r["done"])
    except OSError:
        return None
    return begun if begun and begun[0] not in ended else None


class Progress:
    """Whether the driver still writes to its log. stalled() gives None while it does, else what
    it is stuck in (the step it began last, or the wait for the program's first window)."""

    def __init__(self, log, limit=STALL_SECONDS, clock=time.time):
        self.log, self.limit, self.clock = log, limit, clock
        self.size = -1
        self.since = clock()

    def stalled(self, quitting=False):
        try:
            size = os.path.getsize(self.log)
        except OSError:
            size = -1
        if size != self.size:
            self.size, self.since = size, self.clock()
            return None
        if self.clock() - self.since < self.limit:
            return None
        step = running_step(self.log)
        where = ("step %d (%s)" % step) if step else "the wait between steps"
        if quitting:
            # Once Quit is sent the heartbeat is no longer asked for: nothing is known of it.
            return "the driver wrote nothing for %d s in %s during Quit" % (self.limit, where)
        return "the driver wrote nothing for %d s in %s while the program answered its heartbeat" % (
            self.limit, where)


class Config:
    pass


def make_config(args):
    cfg = Config()
    cfg.root = ROOT
    cfg.sanitize = args.sanitize
    build = "build-asan" if args.sanitize else "build"
    # Absolute: the program and the driver start with their working folder in the run folder.
    cfg.app = os.path.abspath(args.app) if args.app else os.path.join(ROOT, build, "app", "ZorvDravel")
    cfg.hang_seconds = args.hang_seconds or (6.0 if args.sanitize else 2.0)
    cfg.max_windows = 10
    cfg.run_seconds = args.run_seconds
    cfg.out = os.path.abspath(args.out)
    skips, known = ([], []) if args.no_known else load_known(os.path.join(HERE, "known.txt"))
    cfg.skip = skips + args.skip
    cfg.known_findings = known
    cfg.rss_mb = args.rss_mb
    cfg.fault_after = getattr(args, "fault_after", None)
    cfg.trap = getattr(args, "trap", None) or "auto"
    cfg.scale = getattr(args, "scale", None)
    return cfg


def rss_bound_kib(cfg, docs):
    if cfg.rss_mb:
        return cfg.rss_mb * 1024
    # A base for the program and its libraries, plus room in proportion to what it opened
    # (400 MiB for each started MiB of documents).
    size_mib = -(-sum(os.path.getsize(d) for d in docs) // (1 << 20))
    base = 3072 if cfg.sanitize else 1536
    return (base + 400 * size_mib) * 1024


class Run:
    """One program lifetime: start, drive (or replay), watch, end, collect."""

    def __init__(self, cfg, seed, display, seconds, replay=None, docs=None, name=None, quiet=False, quit=True,
                 trap_of=None):
        self.quit = quit
        self.cfg = cfg
        self.seed = seed
        self.display = display
        self.seconds = seconds
        self.replay = replay
        self.docs = docs or choose_documents(seed)
        # A replay opens the trap its log's run opened (TRAP_OF: that log, when REPLAY is a part of it).
        self.trap = read_header(trap_of or replay).get("trap") if replay else trap_kind(cfg, seed)
        # The drawing of two canvases the robot makes (documents.py); a replay opens it when its log's run did.
        self.layers = bool(read_header(trap_of or replay).get("layers")) if replay else True
        # The device scale (QT_SCALE_FACTOR) the program ran at; a replay takes its log's.
        self.scale = read_header(trap_of or replay).get("scale") if replay else getattr(cfg, "scale", None)
        self.name = name or "run-%d" % seed
        self.quiet = quiet
        self.rundir = os.path.join(cfg.out, self.name)
        self.log = os.path.join(self.rundir, "actions.jsonl")
        self.result = None

    def say(self, msg):
        if not self.quiet:
            print("robot[%s]: %s" % (self.name, msg), flush=True)

    def execute(self):
        if os.path.exists(self.rundir):
            shutil.rmtree(self.rundir)
        os.makedirs(self.rundir)
        cfg = self.cfg
        cfg.rss_bound_kib = rss_bound_kib(cfg, self.docs)
        header = {"robot": 1, "seed": self.seed, "seconds": self.seconds, "display": self.display,
                  "docs": [os.path.basename(d) for d in self.docs],
                  "doc_sources": self.docs, "sanitize": cfg.sanitize, "app": cfg.app,
                  "skip": cfg.skip, "replay": self.replay, "rss_bound_mib": cfg.rss_bound_kib // 1024,
                  "fault_after": getattr(cfg, "fault_after", None), "trap": self.trap,
                  "layers": self.layers, "scale": self.scale, "started": time.strftime("%Y-%m-%d %H:%M:%S")}
        with open(self.log, "w") as f:
            f.write(json.dumps(header) + "\n")
        s = Session(cfg, self.rundir, self.display, self.docs)
        s.trap = self.trap
        s.layers = self.layers
        s.scale = self.scale
        wd = None
        driver = None
        finding = None
        try:
            s.start()
            if s.display != self.display:
                # Another server held the display asked for: the log names the one the run took.
                record_display_taken(self.log, header, s.display)
            wd = Watchdog(s, cfg)
            wd.start()
            argv = [sys.executable if sys.executable.startswith("/usr/bin") else "/usr/bin/python3",
                    os.path.join(HERE, "driver.py"), "--pid", str(s.app.pid), "--app", cfg.app, "--log", self.log,
                    "--seed", str(self.seed), "--seconds", str(self.seconds),
                    # The sanitizer build opens windows several times slower.
                    "--await-seconds", "30" if cfg.sanitize else "15"] + (["--quit"] if self.quit else [])
            if not self.replay:
                # The fields' texts of the runs before: each pane's fields get every kind over a campaign.
                argv += ["--coverage", os.path.join(cfg.out, "fields-coverage.json")]
            for d in s.doc_paths:
                argv += ["--doc", d]
            for k in cfg.skip:
                argv += ["--skip", k]
            if self.replay:
                argv += ["--replay", self.replay]
            if getattr(cfg, "fault_after", None):
                argv += ["--fault-after", cfg.fault_after]
            if self.scale:
                argv += ["--scale", "%g" % self.scale]
            drvlog = open(os.path.join(self.rundir, "driver.log"), "wb")
            driver = subprocess.Popen(argv, env=s.env, stdout=drvlog, stderr=subprocess.STDOUT,
                                      start_new_session=True)
            drvlog.close()
            s.procs.append(driver)
            # The time given, and room for the start and for Quit; a replay is not limited by its
            # time (it makes its actions however long they take), only by its progress.
            limit = time.time() + self.seconds + 120 + (600 if self.replay else 0)
            progress = Progress(self.log, getattr(cfg, "stall_seconds", STALL_SECONDS))
            watch = trap.Watch(s.trap_info) if s.trap_info else None
            driver_finding = os.path.join(self.rundir, DRIVER_FINDING)
            while True:
                if watch and not wd.finding:
                    bypass = watch.check()
                    if bypass:
                        s.screenshot("approval")
                        wd._fail("approval", bypass)
                if not wd.finding and os.path.exists(driver_finding):
                    f = read_driver_finding(driver_finding)
                    if f:
                        wd._fail(f["kind"], f["detail"])
                if wd.finding:
                    break
                if driver.poll() is not None and not self.quit:
                    # A replay that does not end with Quit: a moment for the fault to show, then stop.
                    end = time.time() + 3
                    while time.time() < end and not wd.finding:
                        time.sleep(0.2)
                    wd.quitting = True
                    break
                if driver.poll() is not None:
                    # The driver quit the program; give the watchdog time to see how it ended.
                    wd.quitting = True
                    end = time.time() + 30
                    while s.app.poll() is None and time.time() < end and not wd.finding:
                        time.sleep(0.2)
                    break
                stuck = progress.stalled(quitting=wd.quitting)
                if stuck and not wd.finding and s.app.poll() is None:
                    # A hang of the program's work, not of its event loop: reported as a hang is,
                    # with the screen and every thread's stack, and where the driver waits.
                    s.screenshot("hang")
                    bt = s.backtrace_live("hang")
                    self._driver_stacks(driver)
                    wd._fail("hang", stuck + ("; stacks in " + os.path.basename(bt) if bt else ""))
                    break
                if time.time() > limit:
                    wd._fail("harness", "the driver did not finish in time")
                    break
                if self._quit_started():
                    wd.quitting = True
                time.sleep(0.2)
            if driver.poll() is None:
                os.kill(driver.pid, signal.SIGKILL)
                driver.wait()
            elif driver.returncode != 0 and not wd.finding:
                # The driver itself failed: what it did not do was not tried, so the run proves nothing.
                wd._fail("harness", "the driver ended with status %d (driver.log)" % driver.returncode)
            time.sleep(0.5)
            if s.app.poll() is None and not wd.finding:
                if self._quit_started():
                    wd._fail("quit", "the program was still running 30 s after Quit")
                    s.screenshot("quit")
                    s.backtrace_live("quit")
            if wd.finding is None and self.quit and s.app.poll() is not None and s.app.returncode != 0:
                said = s.exit_check_lines()
                wd._fail("crash", "the program ended with status %d%s" % (s.app.returncode,
                                                                       " (%s)" % said if said else ""))
            if wd.finding is None and self.quit:
                # A report written at exit (a leak, an error in a destructor).
                time.sleep(0.5)
                if s.sanitizer_reports():
                    wd._fail("sanitizer", "report " + os.path.basename(s.sanitizer_reports()[0]))
                if s.crash_reports():
                    wd._fail("crash", "crash report written: " + os.path.basename(s.crash_reports()[0]))
            finding = wd.finding
        except Exception as e:
            finding = {"kind": "harness", "detail": "harness error: %r" % e}
        finally:
            if wd:
                wd.stop_flag.set()
            s.stop()
            if wd:
                wd.join(timeout=5)
        if finding and finding["kind"] in ("crash", "quit", "hang"):
            s.backtrace_core()
        actions = read_actions(self.log)
        last = actions[-1] if actions else None
        self.result = {"name": self.name, "seed": self.seed, "actions": len(actions), "finding": finding,
                       "log": self.log, "rundir": self.rundir,
                       "max_windows": wd.max_windows if wd else 0,
                       "max_rss_mib": (wd.max_rss // 1024) if wd else 0,
                       "note": wd.note if wd else None,
                       "last_action": last.get("sig") if last else None,
                       "evidence": self._evidence(s)}
        self.result["known"] = known_finding(cfg, self.result)
        with open(os.path.join(self.rundir, "result.json"), "w") as f:
            json.dump(self.result, f, indent=1, ensure_ascii=False)
        if finding and self.result["known"]:
            self.say("known fault (%s): %s (after %d actions)" % (self.result["known"], finding["detail"],
                                                                 len(actions)))
        elif finding:
            self.say("FINDING %s: %s (after %d actions; last: %s)" % (finding["kind"], finding["detail"],
                                                                      len(actions), self.result["last_action"]))
        else:
            self.say("%d actions, no finding (max %d windows, %d MiB)" % (len(actions), self.result["max_windows"],
                                                                        self.result["max_rss_mib"]))
        return self.result

    def _driver_stacks(self, driver):
        """The driver's own stacks, written to driver.log (it dumps them on SIGUSR1)."""
        if driver.poll() is None:
            try:
                os.kill(driver.pid, signal.SIGUSR1)
                time.sleep(0.5)
            except OSError:
                pass

    def _quit_started(self):
        try:
            with open(self.log, "rb") as f:
                f.seek(max(0, os.path.getsize(self.log) - 4096))
                tail = f.read().decode("utf-8", "replace")
            return '"t": "quit"' in tail
        except OSError:
            return False

    def _evidence(self, s):
        out = {}
        for f in sorted(os.listdir(self.rundir)):
            if f.startswith(("backtrace", "asan.", "ubsan.", "screen-")):
                out[f] = os.path.join(self.rundir, f)
        for c in s.crash_reports():
            dst = os.path.join(self.rundir, os.path.basename(c))
            shutil.copyfile(c, dst)
            out[os.path.basename(c)] = dst
        out["stderr"] = os.path.join(self.rundir, "app.log")
        return out


_FRAME = re.compile(r"^\s+#(\d+) 0x[0-9a-f]+ in ([^\s(]+)")


def _own_frames(text):
    """The functions of a sanitizer report's first stack (that of the bad access or the error; the
    allocation's and the free's follow) that are our own code, top first. A frame is ours when it
    names a source file outside the system's folders: a library's frame names its module in
    parentheses ("(/lib/x86_64-linux-gnu/libQt6Core.so.6+0x...)")."""
    out, started = [], False
    for line in text.splitlines():
        f = _FRAME.match(line)
        if not f:
            if started and not line.strip():
                break
            continue
        if f.group(1) == "0" and started:
            break
        started = True
        name = f.group(2)
        library = re.search(r"\(\S*\+0x[0-9a-f]+\)", line) or re.search(r"\s/(?:usr|lib)/\S*:\d+", line)
        if library or name.startswith(("std::", "__", "operator", "_GLOBAL__")):
            continue
        out.append(name)
    return out


def _crash_signal(result, read):
    """The signal a crash ended by ("SIGSEGV"), or its exit status ("exit status 70"); None when
    nothing says. Read from the finding, the program's crash report or the core's stacks: which
    of them the watchdog saw first varies from one replay to the next."""
    f = result.get("finding") or {}
    detail = f.get("detail", "")

    def name(num):
        try:
            return signal.Signals(int(num)).name
        except ValueError:
            return "signal %s" % num
    m = re.search(r"\bsignal (\d+)", detail)
    if m:
        return name(m.group(1))
    for ev in sorted(result.get("evidence") or {}):
        if ev.endswith(".crash"):
            m = re.search(r"^Signal: (\d+)", read(ev), re.M)
            if m:
                return name(m.group(1))
    m = re.search(r"Program terminated with signal (SIG[A-Z0-9]+)", read("backtrace-core.txt"))
    if m:
        return m.group(1)
    m = re.search(r"\bexit status (\d+)|ended with status (\d+)", detail)
    if m:
        return "exit status %s" % (m.group(1) or m.group(2))
    return None


def fault_signature(result):
    """What tells one fault from another of its kind. A crash: the signal it ended by (or its exit
    status), whatever its frames, since an asynchronous signal lands wherever the event loop is. A
    sanitizer report: its kind of error and the first frame of our own code, with our own frames at
    the top of its stack (the same fault may be caught one call earlier or later). A hang, a storm,
    a memory bound or a Quit that did not end: its kind alone (None), as they are caught anywhere in
    the loop."""
    f = result.get("finding") or {}
    ev = result.get("evidence") or {}

    def read(name):
        try:
            with open(ev[name], errors="replace") as fh:
                return fh.read()
        except (KeyError, OSError):
            return ""
    if f.get("kind") == "sanitizer":
        for name in sorted(ev):
            text = read(name) if name.startswith(("asan.", "ubsan.")) else ""
            m = re.search(r"SUMMARY: \w+Sanitizer: ([\w-]+)", text)
            if m:
                own = _own_frames(text)
                return (m.group(1), own[0] if own else None, frozenset(own[:6]))
        return None
    if f.get("kind") == "crash":
        return _crash_signal(result, read)
    return None


def describe_signature(sig):
    if sig is None:
        return "any of its kind"
    if isinstance(sig, tuple):
        return "%s in %s" % (sig[0], sig[1] or "no frame of our own")
    return sig


def same_fault(a, b):
    """Whether a replay's result shows the fault being reduced."""
    fa, fb = a.get("finding"), b.get("finding")
    if not fa or not fb or fa["kind"] != fb["kind"]:
        return False
    sa, sb = fault_signature(a), fault_signature(b)
    if isinstance(sa, tuple) and isinstance(sb, tuple):
        if sa[0] != sb[0]:
            return False
        if sa[1] is None or sb[1] is None:
            return True
        return sa[1] == sb[1] or sa[1] in sb[2] or sb[1] in sa[2]
    return sa is None or sb is None or sa == sb


def ddmin(items, first_failing, deadline=None):
    """Delta debugging: a shortest sub-list of ITEMS (in order) that still fails.
    first_failing(candidates) gives the index of the first candidate list that
    fails, or None; ITEMS itself is taken to fail. Short tails are tried first:
    most faults need only the last few actions."""
    def out_of_time():
        return deadline is not None and time.time() > deadline

    cur = list(items)
    tails = []
    k = 1
    while k < len(cur):
        tails.append(cur[-k:])
        k *= 2
    for t in tails:
        if out_of_time():
            return cur
        if first_failing([t]) == 0:
            cur = t
            break
    n = 2
    while len(cur) >= 2 and not out_of_time():
        chunk = -(-len(cur) // n)
        subsets = [cur[i:i + chunk] for i in range(0, len(cur), chunk)]
        cands = (subsets if len(subsets) > 2 else []) + \
            [[a for j, sub in enumerate(subsets) if j != i for a in sub] for i in range(len(subsets))]
        hit = first_failing(cands)
        if hit is not None:
            is_subset = len(subsets) > 2 and hit < len(subsets)
            cur = cands[hit]
            n = 2 if is_subset else max(n - 1, 2)
            continue
        if n >= len(cur):
            break
        n = min(len(cur), n * 2)
    return cur


def display_numbers(text):
    """--display: N (runs at once take N, N+1, ...) or a list N,M,... (one
    each, then on from the last), so that runs at once can keep to displays
    given out to them."""
    try:
        out = [int(x) for x in str(text).split(",") if x.strip()]
    except ValueError:
        raise argparse.ArgumentTypeError("display numbers are N or N,M,...: %r" % text)
    if not out:
        raise argparse.ArgumentTypeError("no display number in %r" % text)
    return out


def nth_display(displays, k):
    """The display of the k-th run at once."""
    return displays[k] if k < len(displays) else displays[-1] + k - len(displays) + 1


def reduce_log(cfg, log, displays, budget, jobs=1):
    """ddmin over the action list: each candidate is replayed in a fresh program,
    up to JOBS at once on their own displays."""
    header = read_header(log)
    actions = read_actions(log)
    cfg.fault_after = cfg.fault_after or header.get("fault_after")
    res = json.load(open(os.path.join(os.path.dirname(log), "result.json")))
    target = res["finding"]
    sig = fault_signature(res)
    print("robot: reducing %s (%s)" % (target["kind"] if target else "nothing", describe_signature(sig)))
    if not target:
        print("robot: %s has no finding to reduce" % log)
        return 2
    # The action that was running when the fault showed ends the list; a replay quits by itself.
    actions = [a for a in actions if a["t"] != "quit"]
    docs = resolve_documents(header)
    outdir = os.path.join(os.path.dirname(log), "reduce")
    os.makedirs(outdir, exist_ok=True)
    cfg.out = outdir
    tries = [0]
    lock = threading.Lock()

    def replay(cand, display):
        with lock:
            tries[0] += 1
            n = tries[0]
        path = os.path.join(outdir, "candidate-%d.jsonl" % n)
        with open(path, "w") as f:
            for a in cand:
                f.write(json.dumps(a, ensure_ascii=False) + "\n")
        # Only a fault that shows at exit needs the replay to quit.
        r = Run(cfg, header.get("seed", 1), display, 5, replay=path, docs=docs, name="try-%d" % n,
                quiet=True, quit=target["kind"] in ("crash", "sanitizer", "quit"), trap_of=log).execute()
        if r["finding"] and not same_fault(res, r) and r["finding"]["kind"] == target["kind"]:
            print("robot:   another fault of its kind: %s" % describe_signature(fault_signature(r)))
        ok = same_fault(res, r)
        print("robot: reduce try %d: %d actions -> %s" % (n, len(cand), (r["finding"] or {}).get("kind", "pass")),
              flush=True)
        if not ok:
            shutil.rmtree(r["rundir"], ignore_errors=True)
        return ok

    def first_failing(cands):
        for base in range(0, len(cands), jobs):
            batch = cands[base:base + jobs]
            results = [None] * len(batch)

            def work(i):
                results[i] = replay(batch[i], ":%d" % nth_display(displays, i))
            threads = [threading.Thread(target=work, args=(i,)) for i in range(len(batch))]
            for t in threads:
                t.start()
            for t in threads:
                while t.is_alive():
                    t.join(0.5)  # a short wait, so that a signal to the robot is handled at once
            for i, ok in enumerate(results):
                if ok:
                    return base + i
        return None

    if first_failing([actions]) is None:
        print("robot: the fault did not show again on replay; trying once more")
        if first_failing([actions]) is None:
            print("robot: %s does not reproduce on replay (%s)" % (log, target["kind"]))
            return 3
    cur = ddmin(actions, first_failing, time.time() + budget)
    out = os.path.join(os.path.dirname(log), "reduced.jsonl")
    with open(out, "w") as f:
        f.write(json.dumps({"robot": 1, "reduced_from": log, "finding": target, "seed": header.get("seed"),
                            "docs": header.get("docs"), "doc_sources": docs,
                            "fault_after": cfg.fault_after, "trap": header.get("trap"),
                            "layers": header.get("layers"), "scale": header.get("scale")}) + "\n")
        for a in cur:
            f.write(json.dumps(a, ensure_ascii=False) + "\n")
    print("robot: reduced %d actions to %d in %d replays: %s" % (len(actions), len(cur), tries[0], out))
    for a in cur:
        print("   ", a.get("sig") or json.dumps(a, ensure_ascii=False))
    return 0


def campaign(cfg, seconds, seed, jobs, displays):
    """Runs of cfg.run_seconds until SECONDS are used, up to JOBS at once."""
    os.makedirs(cfg.out, exist_ok=True)
    end = time.time() + seconds
    results = []
    lock = threading.Lock()
    next_seed = [seed]

    def worker(k):
        display = ":%d" % nth_display(displays, k)
        broken = 0
        while broken < 3:
            # Starting takes a few seconds and Quit up to half a minute: keep that in the time given.
            left = end - time.time() - 25
            if left < 15:
                return
            with lock:
                s = next_seed[0]
                next_seed[0] += 1
            r = Run(cfg, s, display, min(cfg.run_seconds, left)).execute()
            # A harness that cannot start (a display taken) stops this worker, not the others.
            broken = broken + 1 if (r["finding"] or {}).get("kind") == "harness" and r["actions"] == 0 else 0
            with lock:
                results.append(r)

    threads = [threading.Thread(target=worker, args=(k,), daemon=True) for k in range(jobs)]
    for t in threads:
        t.start()
    for t in threads:
        while t.is_alive():
            t.join(0.5)  # a short wait, so that a signal to the robot is handled at once
    findings = [r for r in results if r["finding"] and not r.get("known")]
    known = [r for r in results if r["finding"] and r.get("known")]
    n_actions = sum(r["actions"] for r in results)
    for r in findings:
        print("robot: finding %s in %s: %s" % (r["finding"]["kind"], r["log"], r["finding"]["detail"]))
        print("robot:   replay: bash scripts/robot.sh --replay %s ; reduce: bash scripts/robot.sh --reduce %s"
              % (r["log"], r["log"]))
    for r in known:
        print("robot: known fault %s in %s" % (r["known"], r["log"]))
    print("robot: %d runs, %d actions, %d findings%s (logs in %s)" % (
        len(results), n_actions, len(findings), ", %d known faults met again" % len(known) if known else "", cfg.out))
    with open(os.path.join(cfg.out, "summary.json"), "w") as f:
        json.dump(results, f, indent=1, ensure_ascii=False)
    t = tally([r["log"] for r in results])
    with open(os.path.join(cfg.out, "tally.json"), "w") as f:
        json.dump(t, f, indent=1, ensure_ascii=False)
    for wk, kinds in sorted(t["windows"].items()):
        print("robot:   %-20s %s" % (wk, ", ".join("%s %d" % kv for kv in sorted(kinds.items()))))
    print("robot:   %d kit pop-up choices, %d Qt pop-up choices, %d holds (%d of steppers), %d main-menu actions "
          "from panels, %d steps that did not run" % (t["kit_choices"], t["qt_choices"], t["holds"],
                                                      t["steppers_held"], t["menus_from_panels"], t["not_run"]))
    print("robot:   drags: %s" % (", ".join(drag_counts(t)) or "none"))
    print("robot:   fields: %s" % field_reach(t["fields"]))
    unnamed = set()
    for r in results:
        try:
            with open(os.path.join(r["rundir"], "unnamed.json")) as f:
                unnamed |= {tuple(x) for x in json.load(f)}
        except (OSError, ValueError):
            pass
    if unnamed:
        # Grouped by role and the named element before it; a few of the windows they were met in.
        import re
        groups = {}
        for w, role, near in unnamed:
            # A status line's counts and a document's number make no new kind of control.
            groups.setdefault((role, re.sub(r"\d+", "#", near)), set()).add(re.sub(r"\d+", "#", w))
        path = os.path.join(cfg.out, "unnamed-controls.txt")
        with open(path, "w") as f:
            f.write("# Controls the accessibility tree shows without a name: role, the named element before it,"
                    " windows\n")
            for (role, near), ws in sorted(groups.items()):
                f.write("%s\t%s\t%s\n" % (role, near, "; ".join(sorted(ws)[:3])))
        print("robot: %d kinds of control without a name met (listed in %s)" % (len(groups), path))
    if not results:
        return 2
    harness = [r for r in findings if r["finding"]["kind"] == "harness"]
    return 1 if findings and len(harness) < len(findings) else (2 if harness else 0)


def run_scenarios(cfg, display, sanitize):
    """Replays every scenario in a fresh program; one with a fault or a step that did not run
    fails. A scenario whose fault shows only under the sanitizer runs with --sanitize."""
    failed, skipped = [], []
    files = sorted(glob.glob(os.path.join(HERE, "scenarios", "*.jsonl")))
    for path in files:
        header = read_header(path)
        name = os.path.splitext(os.path.basename(path))[0]
        if (header.get("sanitize") or header.get("sanitizer")) and not sanitize:
            print("robot: scenario %s: not run (it needs the sanitizer build: --scenarios --sanitize)" % name)
            skipped.append(name)
            continue
        steps = [a for a in read_actions(path) if a["t"] != "quit"]
        r = Run(cfg, header.get("seed", 1), ":%d" % display, 5, replay=path, docs=resolve_documents(header),
                name="scenario-" + name).execute()
        why = scenario_verdict(r, len(steps))
        print("robot: scenario %s: %s" % (name, "FAILED, " + why if why else "passed"), flush=True)
        if why:
            failed.append(name)
    print("robot: %d scenarios, %d failed%s%s" % (len(files), len(failed), (": " + ", ".join(failed)) if failed else "",
                                                 ", %d not run without --sanitize" % len(skipped) if skipped else ""))
    return 1 if failed else 0


def show_log(log):
    header = read_header(log)
    print("seed %s, documents %s" % (header.get("seed"), ", ".join(header.get("docs") or [])))
    with open(log) as f:
        for line in f:
            try:
                r = json.loads(line)
            except ValueError:
                continue
            if "t" in r:
                print("%4s %s" % (r.get("i", ""), r.get("sig") or json.dumps(r, ensure_ascii=False)), end="")
            elif "done" in r:
                print("  -> %s" % r["result"])
            elif "skipped" in r:
                print("     (not made: %s)" % r["skipped"])
    print()
    return 0


def on_signal(signum, frame):
    # A timeout or Ctrl+C: nothing of the runs is left behind.
    stop_all()
    print("robot: stopped by signal %d; every process of the runs ended" % signum, flush=True)
    os._exit(128 + signum)


def main():
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, on_signal)
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("seconds", nargs="?", type=float)
    p.add_argument("seed", nargs="?", type=int)
    p.add_argument("--replay", metavar="LOG")
    p.add_argument("--reduce", metavar="LOG")
    p.add_argument("--show", metavar="LOG", help="print a log's actions and their results, one a line")
    p.add_argument("--scenarios", action="store_true",
                   help="replay every action list in tests/robot/scenarios (faults found before): none may fail")
    p.add_argument("--reduce-seconds", type=float, default=1200)
    p.add_argument("--sanitize", action="store_true", help="drive build-asan's program; any sanitizer report fails")
    p.add_argument("--app", help="the program to drive (default build/app/ZorvDravel)")
    p.add_argument("--run-seconds", type=float, default=150, help="length of one program run")
    p.add_argument("--jobs", type=int, default=1, help="runs at once, each on its own display")
    p.add_argument("--display", type=display_numbers, default=display_numbers(os.environ.get("ZD_ROBOT_DISPLAY", "30")),
                   help="first X display number (the next runs at once take the next ones), or N,M,...: one for each")
    p.add_argument("--out", default=os.environ.get("ZD_ROBOT_OUT", "/tmp/zd-robot"))
    p.add_argument("--skip", action="append", default=[], help="regular expression of actions not to make")
    p.add_argument("--no-known", action="store_true", help="make the actions of known open faults too")
    p.add_argument("--fault-after", metavar="REGEX",
                   help="a constructed fault, for trying --replay and --reduce on a kind of step: the program is sent "
                   "SIGSEGV right after a step whose 'SIG => RESULT' line matches REGEX (a log keeps it for its replays)")
    p.add_argument("--trap", choices=("auto", "off") + trap.KINDS, default="auto",
                   help="the approval trap each run opens: a drawing whose script must not run without the "
                        "question (auto: a forged approval in runs of even seeds; valid: an approval signed "
                        "with the user's key, which the watchdog must report, to prove it)")
    p.add_argument("--scale", type=float,
                   help="the program's device scale (QT_SCALE_FACTOR), say 1.5; a replay takes its log's")
    p.add_argument("--hang-seconds", type=float)
    p.add_argument("--rss-mb", type=int)
    args = p.parse_args()
    if args.show:
        return show_log(args.show)
    cfg = make_config(args)
    if not os.access(cfg.app, os.X_OK):
        print("robot: no program at %s (build it: bash scripts/build.sh%s --target ZorvDravel)"
              % (cfg.app, " --sanitize" if args.sanitize else ""), file=sys.stderr)
        return 2
    if args.scenarios:
        return run_scenarios(cfg, args.display[0], args.sanitize)
    if args.replay:
        header = read_header(args.replay)
        actions = read_actions(args.replay)
        cfg.fault_after = cfg.fault_after or header.get("fault_after")
        os.makedirs(cfg.out, exist_ok=True)
        path = os.path.join(cfg.out, "replay-actions.jsonl")
        with open(path, "w") as f:
            for a in actions:
                f.write(json.dumps(a, ensure_ascii=False) + "\n")
        r = Run(cfg, header.get("seed", 1), ":%d" % args.display[0], 5, replay=path, docs=resolve_documents(header),
                name="replay", trap_of=args.replay).execute()
        print("robot: replay of %d actions: %s (log %s)" % (len(actions), (r["finding"] or {}).get("kind", "no finding"),
                                                         r["log"]))
        if "about" in header:
            # A scenario: it passes only when every step ran.
            why = scenario_verdict(r, len([a for a in actions if a["t"] != "quit"]))
            print("robot: scenario %s" % ("FAILED, " + why if why else "passed"))
            return 1 if why else 0
        missed = steps_not_run(r["log"])
        if missed:
            print("robot: %d of its steps did not run (first: step %d, %s: %s)" % ((len(missed),) + missed[0]))
        return 1 if r["finding"] else 0
    if args.reduce:
        return reduce_log(cfg, os.path.abspath(args.reduce), args.display, args.reduce_seconds, args.jobs)
    if args.seconds is None:
        p.error("give SECONDS, --replay LOG or --reduce LOG")
    seed = args.seed if args.seed is not None else int(time.time()) % 100000
    print("robot: seed %d, %g s, program %s" % (seed, args.seconds, cfg.app), flush=True)
    return campaign(cfg, args.seconds, seed, args.jobs, args.display)


if __name__ == "__main__":
    sys.exit(main())
