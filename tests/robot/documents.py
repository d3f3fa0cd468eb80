"""Documents the robot makes for itself in a run's fresh home, from the shipped sample."""

import copy
import os
import plistlib

LAYERS_NAME = "Canvases.dravel"
# Each canvas of that drawing with its layers, from the back up, and the shapes on each layer.
LAYOUT = (
    ("North", (("Ground", ("Rectangle", "Circle")), ("Labels", ("RoundRect", "Diamond")))),
    ("South", (("Base", ("Triangle", "Hexagon")), ("Notes", ("Cloud", "Star")))),
)


def make_layers_document(sample, path):
    """A drawing of two canvases with two layers each and two named shapes on each layer (the sample's
    own shapes, renamed after their place), so that a sidebar row can be dragged onto another canvas's
    or layer's row."""
    with open(sample, "rb") as f:
        d = plistlib.load(f)
    template = d["Sheets"][0]
    shapes = [g for g in template["GraphicsList"] if g.get("Class") == "ShapedGraphic" and "Text" in g]
    sheets = []
    next_id = 1
    for ci, (title, layers) in enumerate(LAYOUT):
        sheet = copy.deepcopy(template)
        sheet["SheetTitle"] = title
        sheet["UniqueID"] = ci + 1
        sheet["Layers"] = [{"Lock": False, "Name": name, "Print": True, "View": True} for name, _ in layers]
        sheet["CombinedLayers"] = [name for name, _ in layers]
        graphics = []
        k = 0
        for li, (layer, names) in enumerate(layers):
            for gi, shape in enumerate(names):
                g = copy.deepcopy(shapes[k % len(shapes)])
                k += 1
                g.pop("Link", None)
                g.pop("Notes", None)
                g.pop("UserData", None)
                g["ID"] = next_id
                next_id += 1
                g["LayerIndex"] = li
                g["Shape"] = {"Name": shape}
                g["Bounds"] = "{{%d, %d}, {110, 60}}" % (40 + 160 * gi + 330 * li, 60 + 120 * li)
                g["Text"]["String"] = "%s %s" % (layer, shape)
                for run in g["Text"].get("Runs", []):
                    run["Length"] = len(g["Text"]["String"])
                graphics.append(g)
        # The front-most graphic first, as the sample lists them.
        sheet["GraphicsList"] = list(reversed(graphics))
        sheets.append(sheet)
    d["Sheets"] = sheets
    with open(path, "wb") as f:
        plistlib.dump(d, f, fmt=plistlib.FMT_XML)
    os.chmod(path, 0o644)
    return path
