#!/usr/bin/env python3
"""The application's libraries and test programs link only their own layer
and the layers below (app_layers.txt), so that a call into a higher folder
fails to link.

Each zd_library and zd_test of an application folder (or of its tests in
tests/<folder>/) belongs to the layer of the folder its CMakeLists.txt is
in; every application library its DEPS name must stand in a lower layer, or
in the same group of the same layer. Prints each violation as
CMakeLists.txt:line and exits 1 when there is any.
Usage: check_link_layers.py [source root]"""
import os
import re
import sys


def read_layers(path):
    layers = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].split()
            if len(line) == 3:
                layers.append((line[0], int(line[1]), line[2]))
    # Longest prefix first, so control.subproj/core/ wins over control.subproj/.
    return sorted(layers, key=lambda entry: -len(entry[0]))


def layer_of(folder, layers):
    folder = folder.rstrip("/") + "/"
    if folder.startswith("tests/"):
        folder = folder[len("tests/"):]
    for prefix, number, group in layers:
        if folder.startswith(prefix):
            return number, group
    return None


CALL = re.compile(r"\bzd_(library|test)\s*\(([^)]*)\)", re.S)
KEYWORDS = {"DEPS", "SOURCES", "PKG", "SHARED", "STATIC", "MODULE"}


def targets(root, layers):
    """(kind, name, deps, file, line, layer) of every application target."""
    found = []
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if d != ".git" and d != "build" and not d.startswith("build-")]
        if "CMakeLists.txt" not in files:
            continue
        rel = os.path.relpath(folder, root).replace(os.sep, "/")
        where = layer_of(rel, layers)
        if where is None:
            continue
        path = os.path.join(folder, "CMakeLists.txt")
        with open(path, encoding="utf-8") as f:
            text = f.read()
        text = re.sub(r"#[^\n]*", lambda m: " " * len(m.group(0)), text)
        for match in CALL.finditer(text):
            words = match.group(2).split()
            if not words:
                continue
            deps, section = [], None
            for word in words[1:]:
                if word in KEYWORDS:
                    section = word
                elif section == "DEPS":
                    deps.append(word)
            line = text.count("\n", 0, match.start()) + 1
            found.append((match.group(1), words[0], deps, os.path.relpath(path, root), line, where))
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    layers_file = os.environ.get("ZD_LAYERS_FILE", os.path.join(os.path.dirname(os.path.abspath(__file__)), "app_layers.txt"))
    layers = read_layers(layers_file)
    all_targets = targets(root, layers)
    libraries = {name: where for kind, name, _, _, _, where in all_targets if kind == "library"}
    failed = False
    for kind, name, deps, path, line, (number, group) in all_targets:
        for dep in deps:
            if dep not in libraries or dep == name:
                continue
            dep_number, dep_group = libraries[dep]
            if dep_number > number or (dep_number == number and dep_group != group):
                print(f"link layers: {path}:{line}: {kind} {name} (layer {number}, {group}) links {dep} "
                      f"(layer {dep_number}, {dep_group})")
                failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
