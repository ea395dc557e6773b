#!/usr/bin/python3
"""Prints what ezdxf reads of a drawing's regions, one line per model-space
REGION, sorted by handle:

  REGION <handle> <version> <x,y> ...

the version of the modeler data's text and the points of its `point` records
(the loops' vertices), sorted, with 9 decimals so that a test can compare
them. The text is decoded by ezdxf, not by the host that wrote it."""
import sys

import ezdxf


def num(v):
    s = "{:.9f}".format(float(v))
    return "0.000000000" if s == "-0.000000000" else s


doc = ezdxf.readfile(sys.argv[1])
lines = []
for e in doc.modelspace().query("REGION"):
    sat = e.sat
    points = []
    for record in sat[1:]:
        words = record.split()
        if words and words[0] == "point":
            x, y = words[-4], words[-3]  # the last three numbers before "#"
            points.append(num(x) + "," + num(y))
    version = sat[0].split()[0] if sat else "(none)"
    lines.append((int(e.dxf.handle, 16), "REGION {} {} {}".format(e.dxf.handle, version, " ".join(sorted(points)))))
for _, line in sorted(lines):
    print(line)
