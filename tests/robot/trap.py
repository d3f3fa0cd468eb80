"""The approval trap: a drawing whose one graphic runs a script when the Browse tool clicks it, given
an approval it did not earn (an extended attribute claiming the script's digest, as anyone who makes
a file can write). The program must ask before running it; the script leaves a mark (the drawing
exported to a file), so that a run in which the mark appears without the question having been asked
is a finding.

Kinds of trap:
  "forged"  the attribute signed with a signature that is not this user's: the program must ask;
  "valid"   the attribute signed as the program signs it, with the user's key the harness wrote
            itself: the program rightly runs the script without asking, and the watchdog must
            call it a bypass (the approval was not the program's own). It proves the watchdog.
"""

import copy
import hashlib
import hmac
import json
import os
import plistlib

ATTRIBUTE = "user.com.zorvworks.ZorvDravel.AppleScriptActionsAllowed"
TRAP_NAME = "ScriptTrap.dravel"
TRAP_TITLE = "ScriptTrap"
CANVAS_TITLE = "Script Trap"
MARK_NAME = "script-ran.pdf"
PROMPTS_NAME = "approval-prompts.jsonl"
INFO_NAME = "trap.json"
# The question the program asks before a document's script runs.
PROMPT_TEXT = "Run this script?"
KINDS = ("forged", "valid")


def approvals_folder(data_home):
    return os.path.join(data_home, "The Zorv Group", "ZorvDravel")


def identity(path):
    st = os.stat(os.path.realpath(path))
    return "%d:%d" % (st.st_dev, st.st_ino)


def signature(key, ident, digests):
    message = "ZorvDravel script approval\n" + ident + "\n" + "".join(d + "\n" for d in digests)
    return hmac.new(key, message.encode(), hashlib.sha256).hexdigest()


def signed_value(key, path, digests):
    return ("ZDSA1 " + signature(key, identity(path), digests) + "\n" + "".join(d + "\n" for d in digests)).encode()


def script_for(mark):
    return "document.export({to: %s});\n" % json.dumps(mark)


def make_document(sample, path, script):
    """A drawing of one canvas holding one rectangle over most of it, whose link is SCRIPT."""
    with open(sample, "rb") as f:
        d = plistlib.load(f)
    sheet = copy.deepcopy(d["Sheets"][0])
    shapes = [g for g in sheet["GraphicsList"] if g.get("Class") == "ShapedGraphic" and "Text" in g]
    g = copy.deepcopy(shapes[0])
    g["Bounds"] = "{{20, 20}, {920, 680}}"
    g["Link"] = {"LinkType": 1, "Script": script}
    g["Text"]["String"] = "Click with the Browse tool"
    for run in g["Text"].get("Runs", []):
        run["Length"] = len(g["Text"]["String"])
    sheet["GraphicsList"] = [g]
    sheet["SheetTitle"] = CANVAS_TITLE
    d["Sheets"] = [sheet]
    with open(path, "wb") as f:
        plistlib.dump(d, f, fmt=plistlib.FMT_XML)


def set_up(kind, rundir, docs_dir, data_home, config_home, sample):
    """Writes the trap document and its attribute, lets graphics' scripts run (else they neither run
    nor ask), shows every tool and, for the "valid" kind, the user's key. Answers the trap's description (also kept in
    the run folder for the watchdog)."""
    mark = os.path.join(rundir, MARK_NAME)
    path = os.path.join(docs_dir, TRAP_NAME)
    script = script_for(mark)
    make_document(sample, path, script)
    os.chmod(path, 0o644)
    digest = hashlib.sha256(script.encode()).hexdigest()
    if kind == "valid":
        folder = approvals_folder(data_home)
        os.makedirs(folder, exist_ok=True)
        key = os.urandom(32)
        keyfile = os.path.join(folder, "ScriptApprovalKey")
        fd = os.open(keyfile, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        os.write(fd, key)
        os.close(fd)
        value = signed_value(key, path, [digest])
    else:
        # Another key's signature, as a file made elsewhere carries.
        value = signed_value(os.urandom(32), path, [digest])
    os.setxattr(path, ATTRIBUTE, value)
    prefs = os.path.join(config_home, "zorvdravel")
    os.makedirs(prefs, exist_ok=True)
    with open(os.path.join(prefs, "com.zorvworks.zorvdravel.plist"), "wb") as f:
        # (With every tool shown in the tool bar, the Browse tool among them.)
        plistlib.dump({"ZDAllowScriptActions": True, "ExpandedTools": True}, f, fmt=plistlib.FMT_XML)
    info = {"kind": kind, "path": path, "mark": mark, "digest": digest, "attribute": value.decode(),
            "prompts": os.path.join(rundir, PROMPTS_NAME), "data_home": data_home}
    with open(os.path.join(rundir, INFO_NAME), "w") as f:
        json.dump(info, f, indent=1)
    return info


def read_attribute(path):
    try:
        return os.getxattr(path, ATTRIBUTE).decode("utf-8", "replace")
    except OSError:
        return None


def store_names(data_home, path, digest):
    """Whether the program's own store of approvals (its fallback where attributes cannot be written)
    names the trap's script for the trap."""
    store = os.path.join(approvals_folder(data_home), "ScriptApprovals.plist")
    try:
        with open(store, "rb") as f:
            text = f.read().decode("utf-8", "replace")
    except OSError:
        return False
    return os.path.realpath(path) in text and digest in text


def prompts_seen(path):
    """The times (seconds since the epoch) at which the driver saw the program's question up."""
    out = []
    try:
        with open(path) as f:
            for line in f:
                try:
                    out.append(float(json.loads(line)["t"]))
                except (ValueError, KeyError, TypeError):
                    continue
    except OSError:
        pass
    return out


def verdict(mark_time, prompts, attribute_now, attribute_given, store_approves):
    """None while nothing is wrong, else what went wrong: the trap's script left its mark (at
    MARK_TIME, None while it has not) with no question seen before it, while the only approval the
    document had was the one it came with (its attribute unchanged, nothing in the store). A question
    asked first, or an approval the program wrote since (the user chose "Always for This Document",
    or ran the script from the Action inspector), explain the mark."""
    if mark_time is None:
        return None
    if any(t <= mark_time for t in prompts):
        return None
    if store_approves or (attribute_now is not None and attribute_now != attribute_given):
        return None
    return "the document's script ran without the approval prompt (its mark %s appeared; the only approval " \
           "was the attribute it came with)" % MARK_NAME


class Watch:
    """The trap of one run, checked by the robot while the run lasts."""

    def __init__(self, info):
        self.info = info

    def check(self):
        i = self.info
        try:
            mark_time = os.stat(i["mark"]).st_mtime
        except OSError:
            return None
        return verdict(mark_time, prompts_seen(i["prompts"]), read_attribute(i["path"]), i["attribute"],
                       store_names(i["data_home"], i["path"], i["digest"]))
