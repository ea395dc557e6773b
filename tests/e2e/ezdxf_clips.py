#!/usr/bin/python3
"""Prints what ezdxf reads of a drawing's clips and multilines, one line per
model-space entity that has any, sorted by handle:

  INSERT <handle> clip <x,y> <x,y> ...        (the spatial filter's boundary)
  IMAGE <handle> clip <type> <x,y> ...        (the clip boundary, pixels)
  MLINE <handle> vertices <x,y> ...           (the vertices' locations)

Numbers are printed with 9 decimals so that a test can compare them."""
import sys

import ezdxf


def num(v):
    s = "{:.9f}".format(v)
    return "0.000000000" if s == "-0.000000000" else s


def pt(p):
    return num(p[0]) + "," + num(p[1])


def spatial_boundary(insert):
    if not insert.has_extension_dict:
        return None
    xdict = insert.get_extension_dict()
    if "ACAD_FILTER" not in xdict:
        return None
    filters = xdict["ACAD_FILTER"]
    if "SPATIAL" not in filters:
        return None
    tags = filters["SPATIAL"].xtags.get_subclass("AcDbSpatialFilter")
    return [t.value for t in tags if t.code == 10]


doc = ezdxf.readfile(sys.argv[1])
lines = []
for e in doc.modelspace():
    kind = e.dxftype()
    if kind in ("INSERT", "ACAD_TABLE"):
        b = spatial_boundary(e)
        if b is not None:
            lines.append((e.dxf.handle, "{} {} clip {}".format(kind, e.dxf.handle, " ".join(pt(p) for p in b))))
    elif kind in ("IMAGE", "WIPEOUT"):
        if e.dxf.flags & 4 and e.dxf.clipping:
            lines.append((e.dxf.handle, "{} {} clip {} {}".format(
                kind, e.dxf.handle, e.dxf.clipping_boundary_type, " ".join(pt(p) for p in e.boundary_path))))
    elif kind == "MLINE":
        lines.append((e.dxf.handle, "MLINE {} vertices {}".format(
            e.dxf.handle, " ".join(pt(v) for v in e.get_locations()))))
for _, line in sorted(lines, key=lambda x: int(x[0], 16)):
    print(line)
