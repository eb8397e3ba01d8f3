"""A large page like users make, for the measuring scripts of this folder: written into a copy of the sample
package for the editor, and as a plain list of what is drawn for the peer (bench/peer_view.cpp).

Every frame-based kind of the sample's first page takes its turn, text shapes, title boxes and callouts
among them; the boxes of a diagram (rectangles, rounded rectangles, ellipses, diamonds, notes) carry a short
label; one cell in eight holds a connector tied at both ends to the shapes left and right of it. Each shape
is 24-32 x 18-28 pt in a 40-pt cell, in one of a few fills, one in ten shadowed, the page shown at 25 %.
One shape near the page's centre is filled pure red: the harness finds it on the screen to click and drag.
The same seed gives the same page.
"""
import os
import plistlib
import random

CELL = 40
# The connector's cells: the shapes either side of it are what it ties.
CONNECTOR_EVERY = 8
CONNECTOR_COLUMN = 3
FRAMED = ["Arrow", "Blob", "Box", "Bracket", "Callout", "Cloud", "Cylinder", "Diamond", "DoubleArrow", "Ellipse",
          "Folder", "Home", "Man", "Note", "Parallelogram", "PolygonShape", "Rectangle", "RightTriangle",
          "RoundRectangle", "Star", "Swoosh", "Text", "TitleBox", "Triangle"]
LABELLED = {"Box", "Callout", "Diamond", "Ellipse", "Note", "Rectangle", "RoundRectangle"}
# How the peer draws each kind: its outline is one of these.
LOOK = {"Ellipse": "ellipse", "Blob": "ellipse", "Cloud": "ellipse", "RoundRectangle": "round", "Cylinder": "round",
        "Note": "rect", "Box": "rect", "Rectangle": "rect", "Text": "text", "TitleBox": "title", "Folder": "rect",
        "Callout": "callout", "Diamond": "diamond", "Triangle": "triangle", "RightTriangle": "triangle",
        "Parallelogram": "diamond", "Star": "star", "PolygonShape": "star", "Arrow": "arrow", "DoubleArrow": "arrow",
        "Home": "triangle", "Man": "ellipse", "Bracket": "rect", "Swoosh": "ellipse"}
FILLS = [(1.0, 1.0, 1.0), (0.85, 0.92, 1.0), (1.0, 0.95, 0.8), (0.86, 0.96, 0.86), (0.95, 0.88, 0.95)]
TARGET_FILL = (1.0, 0.0, 0.0)
WORDS = ["Start", "Check input", "Save", "Retry", "Done", "Login", "Cart", "Pay", "Ship", "Review", "Error", "Home"]


def rtf(text, bold=False):
    return ("{\\rtf1\\ansi\\ansicpg1252\n{\\fonttbl\\f0\\fnil\\fcharset0 Helvetica;}\n{\\colortbl;\\red0\\green0"
            "\\blue0;}\n{\\*\\expandedcolortbl;\\csgenericrgb\\c0\\c0\\c0;}\n\\uc1\\pard\\qc\\f0\\fs16\\b%s\\i0\\cf1"
            "\\up0 %s}" % ("" if bold else "0", text)).encode()


def colour(rgb):
    return "%f:%f:%f:1.000000" % rgb


def across_of(count):
    return max(2, int(count ** 0.5 + 0.999))


def target_index(count):
    """The index of the red shape: the cell nearest the page's centre that holds no connector."""
    across = across_of(count)
    row, column = min(across // 2, (count - 1) // across), across // 2
    if column % CONNECTOR_EVERY == CONNECTOR_COLUMN:
        column += 1
    return min(row * across + column, count - 1)


def plan(count, seed=1):
    """The page as a list of dicts: kind, look, x, y, w, h, fill, shadow, texts; a connector also names the
    indexes of the shapes it ties ("ties") and its ends."""
    rng = random.Random(seed)
    across = across_of(count)
    target = target_index(count)
    shapes = []
    turn = 0
    for n in range(count):
        row, column = divmod(n, across)
        x0, y0 = column * CELL, row * CELL
        tied = (column % CONNECTOR_EVERY == CONNECTOR_COLUMN and 0 < column < across - 1 and n + 1 < count
                and n != target)
        if tied:
            shapes.append({"kind": "Line", "look": "line", "x": x0, "y": y0, "w": 0, "h": 0, "fill": FILLS[0],
                           "shadow": False, "texts": [], "ties": (n - 1, n + 1)})
            continue
        kind = FRAMED[turn % len(FRAMED)]
        turn += 1
        w, h = rng.randint(24, 32), rng.randint(18, 28)
        x, y = x0 + rng.randint(2, CELL - 3 - w), y0 + rng.randint(2, CELL - 8 - h)
        texts = []
        if kind == "Text":
            texts = [rng.choice(WORDS)]
        elif kind == "TitleBox":
            texts = ["Title", rng.choice(WORDS)]
        elif kind in LABELLED:
            texts = [rng.choice(WORDS)]
        shapes.append({"kind": kind, "look": LOOK[kind], "x": x, "y": y, "w": w, "h": h,
                       "fill": TARGET_FILL if n == target else rng.choice(FILLS),
                       "shadow": n % 10 == 0 and n != target, "texts": texts})
    # A connector runs level from its left shape's right edge to its right shape's left edge, at a height
    # both of them span.
    for shape in shapes:
        if shape["kind"] == "Line":
            left, right = (shapes[i] for i in shape["ties"])
            top, bottom = max(left["y"], right["y"]), min(left["y"] + left["h"], right["y"] + right["h"])
            level = (top + bottom) // 2
            shape.update(x=left["x"] + left["w"], y=level, w=right["x"] - left["x"] - left["w"], h=0,
                         ratios=((level - left["y"]) / left["h"], (level - right["y"]) / right["h"]))
    return shapes


def identifier(n):
    return "5A3E0C2D-7B1F-4E8A-9C6D-%012d" % (900_000 + n)


def write_package(package, shapes):
    """Replaces the package's first page with the shapes, shown at 25 % around its centre."""
    path = os.path.join(package, "composition_data.plist")
    with open(path, "rb") as f:
        data = plistlib.load(f)
    page = data["compositions"][0]
    models = {shape["className"]: shape for shape in page["children"]}
    missing = [kind for kind in FRAMED + ["Line"] if kind not in models]
    if missing:
        raise SystemExit(f"the sample's first page has no {', '.join(missing)}")
    children, connections = [], []
    for n, plan_shape in enumerate(shapes):
        shape = dict(models[plan_shape["kind"]])
        x, y, w, h = (plan_shape[k] for k in ("x", "y", "w", "h"))
        shape["frame"] = "{{%d, %d}, {%d, %d}}" % (x, y, w, h)
        shape["identifier"] = identifier(n)
        shape["fillColor"] = colour(plan_shape["fill"])
        shape["fillShadowHidden"] = not plan_shape["shadow"]
        texts = plan_shape["texts"]
        if plan_shape["kind"] == "TitleBox":
            shape["attributedTextData"], shape["attributedText1Data"] = rtf(texts[0], bold=True), rtf(texts[1])
        elif texts:
            shape["attributedTextData"] = rtf(texts[0])
        if plan_shape["kind"] == "Callout":
            # The tail's tip is a page point: just past the bubble's corner, inside its cell.
            shape["adjustmentRatioX"], shape["adjustmentRatioY"] = float(x + w + 2), float(y + h + 4)
        if plan_shape["kind"] == "Line":
            shape["flipped"] = False
            for end, (tied, edge), ratio in zip((0, 8), ((plan_shape["ties"][0], 1), (plan_shape["ties"][1], 0)),
                                                plan_shape["ratios"]):
                connections.append({"shapeIdentifier": identifier(tied), "pointerIdentifier": identifier(n),
                                    "pointerCorner": end, "shapeEdge": edge, "shapeRatio": ratio})
        children.append(shape)
    side = float(across_of(len(shapes)) * CELL)
    page.update(children=children, connections=connections, zoomScaleIndex=-3,
                scrollCenterPoint="{%g, %g}" % (side / 2, side / 2))
    page["metrics"] = dict(page["metrics"], width=side, height=side)
    with open(path, "wb") as f:
        plistlib.dump(data, f)


def write_description(path, shapes):
    """The page for the peer: its side on the first line, then a shape a line, tab-separated: look, x, y, w, h,
    fill as #rrggbb, shadow 0/1, the indexes a connector ties (or -1 -1), and its texts."""
    with open(path, "w", encoding="utf-8") as f:
        f.write("%d\n" % (across_of(len(shapes)) * CELL))
        for shape in shapes:
            ties = shape.get("ties", (-1, -1))
            fill = "#%02x%02x%02x" % tuple(round(255 * v) for v in shape["fill"])
            f.write("\t".join([shape["look"], *(str(shape[k]) for k in ("x", "y", "w", "h")), fill,
                               str(int(shape["shadow"])), str(ties[0]), str(ties[1]), *shape["texts"]]) + "\n")
