#!/usr/bin/env python3
"""Writes examples/floorplan.dxf, the drawing the demo cuts a fragment from.

A floor-plan-like sheet: walls as closed polylines with arcs, doors as blocks,
hatched floors with islands, dimensions, texts in English and Russian, a spline,
ellipses, multilines and a raster image. Run with Debian's python3 (python3-ezdxf).
"""
import math
import os
import struct
import sys
import zlib

import ezdxf
from ezdxf.math import Vec2

HERE = os.path.dirname(os.path.abspath(__file__))


def write_png(path, width, height):
    """A small RGB picture (a coloured grid), so the image entity has a file."""
    rows = []
    for y in range(height):
        row = bytearray([0])
        for x in range(width):
            r = 40 + (x * 200) // width
            g = 80 + (y * 150) // height
            b = 200 if (x // 8 + y // 8) % 2 else 90
            row += bytes((r, g, b))
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def main(out_path):
    doc = ezdxf.new("R2010", setup=True)
    doc.header["$INSUNITS"] = 4  # millimetres
    msp = doc.modelspace()

    for name, color in (("WALLS", 7), ("DOORS", 3), ("HATCH", 8), ("DIMS", 1), ("TEXT", 5),
                        ("FURNITURE", 6), ("IMAGES", 7)):
        doc.layers.add(name, color=color)

    # Outer wall: 12 m x 8 m with a rounded bay window on the south side.
    outer = [(0, 0, 0), (4000, 0, 0.6), (7000, 0, 0), (12000, 0, 0), (12000, 8000, 0), (0, 8000, 0)]
    msp.add_lwpolyline([(x, y, 0, 0, b) for x, y, b in outer], format="xyseb", close=True,
                       dxfattribs={"layer": "WALLS", "const_width": 0})
    inner = [(250, 250, 0), (3900, 250, 0.6), (7100, 250, 0), (11750, 250, 0), (11750, 7750, 0),
             (250, 7750, 0)]
    msp.add_lwpolyline([(x, y, 0, 0, b) for x, y, b in inner], format="xyseb", close=True,
                       dxfattribs={"layer": "WALLS"})
    # Partition walls as multilines.
    doc.mline_styles  # the Standard style exists
    msp.add_mline([(6000, 250), (6000, 5000), (11750, 5000)], dxfattribs={"layer": "WALLS", "style_name": "Standard", "scale_factor": 120})
    msp.add_mline([(250, 4500), (4200, 4500)], dxfattribs={"layer": "WALLS", "style_name": "Standard", "scale_factor": 120})

    # Door block: leaf and swing arc.
    door = doc.blocks.new("DOOR")
    door.add_line((0, 0), (0, 900), dxfattribs={"layer": "0"})
    door.add_arc((0, 0), 900, 0, 90, dxfattribs={"layer": "0"})
    door.add_attdef("NO", (100, 100), dxfattribs={"height": 120, "layer": "0"})
    for pos, rot, no in (((6000, 1200), 0, "D1"), ((4300, 4500), 90, "D2"), ((9000, 5000), 180, "D3")):
        ref = msp.add_blockref("DOOR", pos, dxfattribs={"layer": "DOORS", "rotation": rot})
        ref.add_attrib("NO", no, (pos[0] + 100, pos[1] + 100), dxfattribs={"height": 120, "layer": "DOORS"})

    # Floors: a tiled kitchen with an island (a column) and a solid-filled bath.
    hatch = msp.add_hatch(color=8, dxfattribs={"layer": "HATCH"})
    hatch.set_pattern_fill("ANSI37", scale=40)
    hatch.paths.add_polyline_path([(6250, 5250), (11500, 5250), (11500, 7500), (6250, 7500)], is_closed=True, flags=1)
    hatch.paths.add_polyline_path([(8500, 6000), (9000, 6000), (9000, 6500), (8500, 6500)], is_closed=True, flags=16)
    bath = msp.add_hatch(color=4, dxfattribs={"layer": "HATCH"})
    bath.paths.add_polyline_path([(500, 4750, 0), (2500, 4750, 0), (2500, 7500, 0.3), (500, 7500, 0)], is_closed=True)

    # Furniture: an elliptical table, a round rug, a spline sofa outline.
    msp.add_ellipse((3000, 2300), major_axis=(900, 0), ratio=0.55, dxfattribs={"layer": "FURNITURE"})
    msp.add_ellipse((9000, 2500), major_axis=(0, 700), ratio=0.6, start_param=0.3, end_param=5.0,
                    dxfattribs={"layer": "FURNITURE"})
    msp.add_circle((9000, 2500), 1200, dxfattribs={"layer": "FURNITURE"})
    msp.add_spline([(7000, 600), (7800, 1400), (8800, 900), (10200, 1500), (11300, 700)],
                   dxfattribs={"layer": "FURNITURE"})
    msp.add_line((1000, 900), (5200, 900), dxfattribs={"layer": "FURNITURE", "color": 30})

    # Dimensions, sized for a plan drawn in millimetres at 1:100.
    dim_override = {"dimlfac": 1, "dimtxt": 250, "dimasz": 200, "dimexe": 150, "dimexo": 100, "dimgap": 60}
    msp.add_linear_dim(base=(0, -1900), p1=(0, 0), p2=(12000, 0), dimstyle="EZDXF",
                       override=dim_override, dxfattribs={"layer": "DIMS"}).render()
    msp.add_linear_dim(base=(-800, 0), p1=(0, 0), p2=(0, 8000), angle=90, dimstyle="EZDXF",
                       override=dim_override, dxfattribs={"layer": "DIMS"}).render()
    msp.add_linear_dim(base=(3000, 3800), p1=(250, 3500), p2=(6000, 3500), dimstyle="EZDXF",
                       override=dim_override, dxfattribs={"layer": "DIMS"}).render()

    # Texts in both languages.
    msp.add_text("LIVING ROOM", dxfattribs={"layer": "TEXT", "height": 250}).set_pos((1500, 3200))
    msp.add_text("КУХНЯ", dxfattribs={"layer": "TEXT", "height": 250}).set_pos((7000, 6800))
    msp.add_text("Спальня / Bedroom", dxfattribs={"layer": "TEXT", "height": 200, "rotation": 0}).set_pos((7200, 3600))
    msp.add_mtext("Plan 1:100\\PПлан этажа", dxfattribs={"layer": "TEXT", "char_height": 220}).set_location((300, 9000))

    # A picture on the wall.
    png = os.path.join(os.path.dirname(out_path), "floorplan-logo.png")
    write_png(png, 64, 48)
    image_def = doc.add_image_def(filename="floorplan-logo.png", size_in_pixel=(64, 48))
    msp.add_image(image_def, insert=(9500, 8300), size_in_units=(1600, 1200), rotation=0,
                  dxfattribs={"layer": "IMAGES"})

    doc.saveas(out_path)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "floorplan.dxf"))
