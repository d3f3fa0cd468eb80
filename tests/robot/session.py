"""One program run under its own X display, window manager, session bus and
accessibility bus, with a fresh home; and the watchdog that watches it.

Every process started here carries ZD_ROBOT_TOKEN in its environment, so the
ones their children start (the accessibility registry, a second program
instance, a browser a Help item opened) are found and ended by pid too.
"""

import json
import os
import re
import resource
import select
import shutil
import signal
import subprocess
import threading
import time

import documents
import trap
import Xlib.display
import Xlib.error
import Xlib.protocol.event
import Xlib.X


def _pids_with_token(token):
    found = []
    needle = ("ZD_ROBOT_TOKEN=" + token).encode()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as f:
                env = f.read().split(b"\0")
        except OSError:
            continue
        if needle in env:
            found.append(int(entry))
    return found


# A sanitizer's log holds a report when it names an error; LeakSanitizer also
# writes its table of suppressions used at exit, which reports nothing.
SANITIZER_REPORT = re.compile(r"^==\d+==ERROR: |runtime error: |^SUMMARY: \w+Sanitizer", re.M)


def holds_sanitizer_report(text):
    return bool(SANITIZER_REPORT.search(text))


def rss_kib(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


class Finding(Exception):
    def __init__(self, kind, detail):
        super().__init__("%s: %s" % (kind, detail))
        self.kind = kind
        self.detail = detail


# Sessions running now, so that a signal to the robot ends their processes too.
ACTIVE = set()
ACTIVE_LOCK = threading.Lock()


def stop_all():
    with ACTIVE_LOCK:
        sessions = list(ACTIVE)
    for s in sessions:
        s.stop()


class Session:
    """Starts and ends everything one program run needs."""

    def __init__(self, cfg, rundir, display, documents):
        self.cfg = cfg
        self.rundir = rundir
        self.display = display
        self.documents = documents
        self.trap = None  # the kind of approval trap to open too (trap.py), if any
        self.trap_info = None
        self.scale = None  # the program's device scale (QT_SCALE_FACTOR), if not 1
        self.layers = False  # whether to open the drawing of two canvases (documents.py) too
        self.token = "%d-%s-%d" % (os.getpid(), display.strip(":"), int(time.time() * 1000))
        self.procs = []
        self.app = None
        self.env = None
        self.app_err = None

    # -- start -------------------------------------------------------------

    def _spawn(self, argv, name, env=None, cwd=None, preexec=None, pass_fds=()):
        out = open(os.path.join(self.rundir, name + ".log"), "wb")
        p = subprocess.Popen(argv, stdout=out, stderr=subprocess.STDOUT, env=env or self.env,
                             cwd=cwd or self.rundir, start_new_session=True, preexec_fn=preexec,
                             pass_fds=pass_fds)
        out.close()
        self.procs.append(p)
        return p

    def start(self):
        with ACTIVE_LOCK:
            ACTIVE.add(self)
        r = self.rundir
        for sub in ("home", "config", "data", "cache", "state", "runtime", "docs"):
            os.makedirs(os.path.join(r, sub), exist_ok=True)
        os.chmod(os.path.join(r, "runtime"), 0o700)
        # Nothing of the caller's session reaches the program: not its desktop, nor a test run's
        # switches (ZD_RUNNING_TESTS makes the program answer its own alerts and show no windows).
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("XDG_", "DBUS_", "QT_", "WAYLAND", "ASAN_", "UBSAN_", "LSAN_", "ZD_"))}
        env.update({
            "HOME": os.path.join(r, "home"), "XDG_CONFIG_HOME": os.path.join(r, "config"),
            "XDG_DATA_HOME": os.path.join(r, "data"), "XDG_CACHE_HOME": os.path.join(r, "cache"),
            "XDG_STATE_HOME": os.path.join(r, "state"), "XDG_RUNTIME_DIR": os.path.join(r, "runtime"),
            "ZD_ROBOT_TOKEN": self.token, "LANG": "C.UTF-8",
            "NO_AT_BRIDGE": "0", "GTK_A11Y": "atspi",
        })
        if self.scale:
            # The program's device scale, for a second launch from the driver too.
            env["QT_SCALE_FACTOR"] = "%g" % self.scale
        self.env = env
        # Documents are copied in at run time; the project keeps none of them.
        docs = []
        for src in self.documents:
            dst = os.path.join(r, "docs", os.path.basename(src))
            shutil.copyfile(src, dst)
            os.chmod(dst, 0o644)
            docs.append(dst)
        if self.trap:
            self.trap_info = trap.set_up(self.trap, r, os.path.join(r, "docs"), env["XDG_DATA_HOME"],
                                         env["XDG_CONFIG_HOME"],
                                         os.path.join(self.cfg.root, "resources", "samples", "AllGraphics.dravel"))
            docs.append(self.trap_info["path"])
        if self.layers:
            docs.append(documents.make_layers_document(
                os.path.join(self.cfg.root, "resources", "samples", "AllGraphics.dravel"),
                os.path.join(r, "docs", documents.LAYERS_NAME)))
        self.doc_paths = docs

        self._start_display()
        env["DISPLAY"] = self.display
        dbus = self._spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"], "dbus-stdout")
        # dbus prints its address into its log; read it back.
        addr = self._wait_for_line(os.path.join(r, "dbus-stdout.log"), "unix:", dbus)
        env["DBUS_SESSION_BUS_ADDRESS"] = addr
        self._spawn(["openbox", "--sm-disable"] + self._openbox_config(), "openbox")
        self._spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], "atspi")
        time.sleep(0.5)
        self.start_app(docs)

    def start_app(self, docs):
        appenv = dict(self.env)
        # The exit checks: a widget left at exit ends the program with status 70
        # and a widget destroyed after the end aborts it, each saying so on stderr.
        appenv.update({"QT_ACCESSIBILITY": "1", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "ZD_EXIT_CHECKS": "1"})
        if self.cfg.sanitize:
            # The project's suppressions and those the fast unwinder needs (lsan-fast-unwind.supp says why).
            supp = os.path.join(self.rundir, "lsan.supp")
            with open(supp, "w") as out:
                for part in (os.path.join(self.cfg.root, "tests", "lsan.supp"),
                             os.path.join(self.cfg.root, "tests", "robot", "lsan-fast-unwind.supp")):
                    with open(part) as f:
                        out.write(f.read() + "\n")
            # ASan keeps its own SIGSEGV handler (on its own stack), so a stack overflow still gets a report.
            appenv["ASAN_OPTIONS"] = ("detect_leaks=1:log_path=%s/asan:disable_coredump=1:allow_user_segv_handler=0"
                                      % self.rundir)
            appenv["UBSAN_OPTIONS"] = "print_stacktrace=1:log_path=%s/ubsan" % self.rundir
            # The fast unwinder: the full one makes every allocation so slow that the program misses
            # its heartbeats; a leak inside a library without frame pointers may then show a short stack.
            appenv["LSAN_OPTIONS"] = "suppressions=%s:intercept_tls_get_addr=0" % supp

        def allow_core():
            resource.setrlimit(resource.RLIMIT_CORE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))

        self.app = self._spawn([self.cfg.app] + docs, "app", env=appenv, preexec=None if self.cfg.sanitize
                               else allow_core)
        self.app_started = time.time()

    def _openbox_config(self):
        """The window manager's own settings without its keys (other than Alt+F4, which closes a
        window as its close button does) and with one desktop: a key the robot sends must reach
        the program, not switch desktops or hide every window."""
        import xml.etree.ElementTree as ET
        src = "/etc/xdg/openbox/rc.xml"
        if not os.path.exists(src):
            return []
        ns = "http://openbox.org/3.4/rc"
        ET.register_namespace("", ns)
        tree = ET.parse(src)
        root = tree.getroot()
        kb = root.find("{%s}keyboard" % ns)
        if kb is not None:
            for k in list(kb.findall("{%s}keybind" % ns)):
                if k.get("key") != "A-F4":
                    kb.remove(k)
        desk = root.find("{%s}desktops" % ns)
        if desk is not None:
            num = desk.find("{%s}number" % ns)
            if num is not None:
                num.text = "1"
        path = os.path.join(self.rundir, "openbox-rc.xml")
        tree.write(path, encoding="utf-8", xml_declaration=True)
        return ["--config-file", path]

    TRIED_DISPLAYS = 100  # how many numbers from the one asked for a run looks through

    def _start_display(self):
        """Starts this run's X server on the display asked for or, when another server holds that
        one (someone else's, or a run's still closing), on the next free number: two robots on one
        machine, or a robot beside other X clients, then keep out of each other's way. The server
        itself says whether it took the display (it writes the number once it is ready), so two
        runs starting at once cannot both believe they have it."""
        first = int(self.display.strip(":"))
        for n in range(first, first + self.TRIED_DISPLAYS):
            if n == first:
                for _ in range(5):  # a run that ended on it may still be closing its server
                    if not self._display_held(n):
                        break
                    time.sleep(1)
            if self._display_held(n):
                continue
            ready, told = os.pipe()
            try:
                p = self._spawn(["Xvfb", ":%d" % n, "-displayfd", str(told), "-screen", "0", "1600x1000x24",
                                 "-nolisten", "tcp", "-noreset"], "xvfb", env=self.env, pass_fds=(told,))
                os.close(told)
                told = -1
                said = b""
                deadline = time.time() + 20
                while time.time() < deadline and not said.endswith(b"\n"):
                    if not select.select([ready], [], [], max(0.0, deadline - time.time()))[0]:
                        break
                    part = os.read(ready, 32)
                    if not part:
                        break  # the server ended without taking the display
                    said += part
            finally:
                os.close(ready)
                if told >= 0:
                    os.close(told)
            if said.strip() == str(n).encode():
                self.display = ":%d" % n
                return
            try:
                p.wait(timeout=5)  # it closes the pipe on its way out
            except subprocess.TimeoutExpired:
                raise RuntimeError("Xvfb did not start on :%d" % n)
            self.procs.remove(p)
        raise RuntimeError("no free X display from :%d to :%d" % (first, first + self.TRIED_DISPLAYS - 1))

    @staticmethod
    def _display_held(n):
        """Whether a live server holds display N (a lock left by one that died does not count:
        the new server clears it)."""
        try:
            with open("/tmp/.X%d-lock" % n) as f:
                pid = int(f.read().strip() or "0")
        except (OSError, ValueError):
            return False
        if pid <= 0:
            return True
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            return False
        except PermissionError:
            return True
        return True

    @staticmethod
    def _wait_for_line(path, prefix, proc):
        for _ in range(100):
            try:
                with open(path) as f:
                    for line in f:
                        if line.startswith(prefix):
                            return line.strip()
            except OSError:
                pass
            if proc.poll() is not None:
                break
            time.sleep(0.05)
        raise RuntimeError("no line %r in %s" % (prefix, path))

    # -- stop --------------------------------------------------------------

    def stop(self):
        """Ends every process of this run, by pid, and waits for them."""
        with ACTIVE_LOCK:
            ACTIVE.discard(self)
        ours = set(_pids_with_token(self.token)) | {p.pid for p in self.procs if p.poll() is None}
        ours.discard(os.getpid())
        for sig in (signal.SIGTERM, signal.SIGKILL):
            for pid in list(ours):
                try:
                    os.kill(pid, sig)
                except ProcessLookupError:
                    ours.discard(pid)
            deadline = time.time() + 2
            while ours and time.time() < deadline:
                for p in self.procs:
                    p.poll()
                for pid in list(ours):
                    try:
                        os.kill(pid, 0)
                        # A zombie of ours counts as gone once reaped above.
                        with open("/proc/%d/stat" % pid) as f:
                            if f.read().split(")")[-1].split()[0] == "Z":
                                ours.discard(pid)
                    except (ProcessLookupError, FileNotFoundError):
                        ours.discard(pid)
                time.sleep(0.05)
        for p in self.procs:
            try:
                p.wait(timeout=1)
            except subprocess.TimeoutExpired:
                pass
        lock = "/tmp/.X%s-lock" % self.display.strip(":")
        # Xvfb removes its lock itself; one left by a killed server blocks the display.
        if os.path.exists(lock):
            try:
                with open(lock) as f:
                    pid = int(f.read().strip())
                os.kill(pid, 0)
            except (ValueError, OSError):
                try:
                    os.remove(lock)
                    os.remove("/tmp/.X11-unix/X" + self.display.strip(":"))
                except OSError:
                    pass

    # -- evidence ----------------------------------------------------------

    def crash_reports(self):
        folder = os.path.join(self.rundir, "state", "zorvdravel", "crashes")
        try:
            return sorted(os.path.join(folder, f) for f in os.listdir(folder))
        except OSError:
            return []

    def exit_check_lines(self, limit=12):
        """What the program's exit checks said on stderr (kit's lines and the
        widgets they list), joined for a finding's detail; empty when none."""
        lines, listing = [], False
        try:
            with open(os.path.join(self.rundir, "app.log"), errors="replace") as log:
                for line in log:
                    line = line.rstrip("\n")
                    if line.startswith("kit: ") and ("at exit" in line or "after the desktop ended" in line):
                        lines.append(line)
                        listing = True
                    elif listing and line.startswith("  "):
                        lines.append(line.strip())
                    else:
                        listing = False
        except OSError:
            pass
        return "; ".join(lines[:limit])

    def sanitizer_reports(self):
        out = []
        for f in sorted(os.listdir(self.rundir)):
            if not re.match(r"(asan|ubsan)\.\d+", f):
                continue
            try:
                with open(os.path.join(self.rundir, f), errors="replace") as log:
                    if holds_sanitizer_report(log.read()):
                        out.append(os.path.join(self.rundir, f))
            except OSError:
                pass
        return out

    def screenshot(self, label):
        path = os.path.join(self.rundir, "screen-%s.png" % label)
        try:
            subprocess.run(["import", "-window", "root", path], env=self.env, timeout=20,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        except subprocess.TimeoutExpired:
            pass
        return path if os.path.exists(path) else None

    def backtrace_live(self, label):
        """All threads' stacks of the running program, by attaching gdb."""
        if not self.app or self.app.poll() is not None:
            return None
        path = os.path.join(self.rundir, "backtrace-%s.txt" % label)
        with open(path, "wb") as out:
            try:
                subprocess.run(["gdb", "-batch", "-nx", "-p", str(self.app.pid), "-ex", "set pagination off",
                                "-ex", "thread apply all bt 40"], stdout=out, stderr=subprocess.STDOUT,
                               timeout=60, env=self.env)
            except subprocess.TimeoutExpired:
                pass
        return path

    def backtrace_core(self):
        cores = [f for f in os.listdir(self.rundir) if f == "core" or re.match(r"core\.\d+$", f)]
        if not cores:
            return None
        core = os.path.join(self.rundir, cores[0])
        path = os.path.join(self.rundir, "backtrace-core.txt")
        with open(path, "wb") as out:
            try:
                # The thread that crashed first, then every thread.
                subprocess.run(["gdb", "-batch", "-nx", self.cfg.app, core, "-ex", "set pagination off",
                                "-ex", "bt 60", "-ex", "thread apply all bt 40"], stdout=out, stderr=subprocess.STDOUT,
                               timeout=120)
            except subprocess.TimeoutExpired:
                pass
        os.remove(core)  # cores are large; the stacks are kept
        return path


class Watchdog(threading.Thread):
    """Polls the program: exit, crash reports, heartbeat, window count, memory,
    sanitizer reports. The first fault found is kept in .finding."""

    def __init__(self, session, cfg):
        super().__init__(daemon=True)
        self.s = session
        self.cfg = cfg
        self.finding = None
        self.quitting = False  # set once Quit was sent: an exit is then expected
        self.exited = None
        self.stop_flag = threading.Event()
        self.max_windows = 0
        self.note = None
        self.max_rss = 0
        self.pings = 0

    def _fail(self, kind, detail):
        if self.finding is None:
            self.finding = {"kind": kind, "detail": detail, "time": time.time()}

    def run(self):
        try:
            self._run()
        except Exception as e:  # the watchdog must not die silently
            self._fail("harness", "watchdog error: %r" % e)

    def _run(self):
        d = Xlib.display.Display(self.s.display)
        root = d.screen().root
        # Qt sends its answer to a ping to the root window with StructureNotify.
        root.change_attributes(event_mask=Xlib.X.StructureNotifyMask | Xlib.X.SubstructureNotifyMask)
        A = {n: d.intern_atom(n) for n in ("_NET_CLIENT_LIST", "_NET_WM_PID", "WM_PROTOCOLS", "_NET_WM_PING",
                                           "_NET_WM_NAME", "UTF8_STRING")}
        d.set_error_handler(lambda *a: None)
        pid = self.s.app.pid
        stamp = 1000
        while not self.stop_flag.is_set():
            rc = self.s.app.poll()
            if rc is not None:
                self.exited = rc
                if rc != 0:
                    what = ("signal %d (%s)" % (-rc, signal.Signals(-rc).name)) if rc < 0 else "exit status %d" % rc
                    said = self.s.exit_check_lines()
                    self._fail("crash", "the program ended with " + what + (" (%s)" % said if said else ""))
                elif not self.quitting:
                    # Closing the last window ends the program (there is no menu bar without a window).
                    self.note = "the program ended with status 0 before Quit (its last window closed?)"
            reports = self.s.crash_reports()
            if reports:
                self._fail("crash", "crash report written: " + os.path.basename(reports[0]))
            san = self.s.sanitizer_reports()
            if san:
                self._fail("sanitizer", "report " + os.path.basename(san[0]))
            if rc is not None or self.finding:
                return
            rss = rss_kib(pid)
            self.max_rss = max(self.max_rss, rss)
            if rss > self.cfg.rss_bound_kib:
                self._fail("memory", "resident set %d MiB above the bound of %d MiB"
                           % (rss // 1024, self.cfg.rss_bound_kib // 1024))
                return
            wins = self._windows(d, root, A, pid)
            self.max_windows = max(self.max_windows, len(wins))
            if len(wins) > self.cfg.max_windows:
                titles = [self._title(d, w, A) for w in wins]
                self.s.screenshot("storm")
                self._fail("storm", "%d top-level windows at once: %s" % (len(wins), json.dumps(titles[:20])))
                return
            if wins and not self.quitting:
                stamp += 1
                late = self._ping(d, root, A, wins, stamp)
                if late is not None:
                    self._fail("hang", late)
                    return
            self.stop_flag.wait(0.5)

    @staticmethod
    def _windows(d, root, A, pid):
        prop = root.get_full_property(A["_NET_CLIENT_LIST"], Xlib.X.AnyPropertyType)
        out = []
        for wid in (prop.value if prop else []):
            w = d.create_resource_object("window", wid)
            try:
                p = w.get_full_property(A["_NET_WM_PID"], Xlib.X.AnyPropertyType)
            except Xlib.error.XError:
                continue
            if p and p.value and p.value[0] == pid:
                out.append(w)
        return out

    @staticmethod
    def _title(d, w, A):
        try:
            p = w.get_full_property(A["_NET_WM_NAME"], A["UTF8_STRING"])
            return p.value.decode("utf-8", "replace") if p else (w.get_wm_name() or "")
        except Exception:
            return "?"

    def _ping(self, d, root, A, wins, stamp):
        """None when the program answered within the limit, else a description.
        A window that goes away while it is pinged is no evidence: another is pinged."""
        limit = self.cfg.hang_seconds
        for attempt in range(3):
            w = wins[(stamp + attempt) % len(wins)]
            ev = Xlib.protocol.event.ClientMessage(window=w, client_type=A["WM_PROTOCOLS"],
                                                   data=(32, [A["_NET_WM_PING"], stamp * 10 + attempt, w.id, 0, 0]))
            try:
                w.send_event(ev, event_mask=0)
                d.flush()
            except Xlib.error.XError:
                continue
            self.pings += 1
            t0 = time.time()
            while time.time() - t0 < limit:
                if self._got_pong(d, A, stamp * 10 + attempt, t0 + limit):
                    return None
            # No answer: is the window still there?
            try:
                w.get_geometry()
                still = w.id in [x.id for x in self._windows(d, root, A, self.s.app.pid)]
            except Xlib.error.XError:
                still = False
            if still and self.s.app.poll() is None:
                # Measure how long the freeze lasts (evidence for the report).
                self.s.screenshot("hang")
                bt = self.s.backtrace_live("hang")
                waited = time.time() - t0
                recovered = None
                while time.time() - t0 < self.cfg.hang_seconds + getattr(self.cfg, "hang_recovery_seconds", 20):
                    if self._got_pong(d, A, stamp * 10 + attempt, time.time() + 0.5):
                        recovered = time.time() - t0
                        break
                return ("the main thread did not answer a heartbeat within %.1f s (%s)%s"
                        % (limit, "answered after %.1f s" % recovered if recovered else
                           "no answer after %.0f s" % max(waited, time.time() - t0),
                           "; stacks in " + os.path.basename(bt) if bt else ""))
        return None

    @staticmethod
    def _got_pong(d, A, stamp, until):
        while True:
            while d.pending_events():
                ev = d.next_event()
                if (ev.type == Xlib.X.ClientMessage and ev.client_type == A["WM_PROTOCOLS"]
                        and ev.data[1][0] == A["_NET_WM_PING"] and ev.data[1][1] == stamp):
                    return True
            left = until - time.time()
            if left <= 0:
                return False
            select.select([d.fileno()], [], [], min(left, 0.1))
