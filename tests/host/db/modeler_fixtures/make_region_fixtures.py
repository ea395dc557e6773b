#!/usr/bin/python3
"""Writes the REGION fixtures of the modeler-data and end-to-end tests.

The modeler text is written here by hand, record by record, in the form the
drafting host gives each file version (version 400 data in R2000 files, 21200
in R2007, 21500 in R2010); ezdxf only wraps it in a drawing and stores it with
its own encoder, so the tests read data encoded by another program.

Run with /usr/bin/python3 (ezdxf 0.18) from this folder, naming the files to
write (all when none is named); the .dxf files are committed.
"""
import sys

import ezdxf

HEAD2 = "12 drafting app 19 ASM 215.0.1.1930 NT 0"


def save(version, name, sat):
    doc = ezdxf.new(version)
    region = doc.modelspace().add_region()
    region.sat = [line for line in sat.strip("\n").split("\n")]
    doc.saveas(name)


# A 10 x 10 square, version 400 (no entity ids, no edge parameters). The face
# is forward on a plane whose normal is +z. The edges run clockwise along their
# lines and every coedge runs its edge backwards, which makes the loop
# counter-clockwise, as a face's outer loop turns about its normal.
SQUARE_400 = """
400 26 1 0
12 drafting app 17 ASM 12.0.1.820 NT 0
1 9.9999999999999995e-07 1e-10
body $-1 $1 $-1 $-1 #
lump $-1 $-1 $2 $0 #
shell $-1 $-1 $-1 $3 $-1 $1 #
face $-1 $-1 $4 $2 $-1 $5 forward double out #
loop $-1 $-1 $6 $3 #
plane-surface $-1 5 5 0 0 0 1 1 0 0 forward_v I I I I #
coedge $-1 $7 $8 $-1 $9 reversed $4 $-1 #
coedge $-1 $10 $6 $-1 $11 reversed $4 $-1 #
coedge $-1 $6 $10 $-1 $12 reversed $4 $-1 #
edge $-1 $13 $14 $6 $15 forward #
coedge $-1 $8 $7 $-1 $16 reversed $4 $-1 #
edge $-1 $17 $13 $7 $18 forward #
edge $-1 $14 $19 $8 $20 forward #
vertex $-1 $9 $21 #
vertex $-1 $9 $22 #
straight-curve $-1 0 10 0 1 0 0 I I #
edge $-1 $19 $17 $10 $23 forward #
vertex $-1 $16 $24 #
straight-curve $-1 0 0 0 0 1 0 I I #
vertex $-1 $12 $25 #
straight-curve $-1 10 10 0 0 -1 0 I I #
point $-1 0 10 0 #
point $-1 10 10 0 #
straight-curve $-1 10 0 0 -1 0 0 I I #
point $-1 0 0 0 #
point $-1 10 0 0 #
"""

# A 20 x 20 square with a round hole of radius 4 at (10, 10), version 21500.
# The outer coedges run their edges forward, counter-clockwise; the hole is one
# edge on a whole circle (one vertex, parameters 0 to 2 pi) run backwards by
# its coedge, so it turns clockwise.
HOLE_21500 = """
21500 33 2 24
""" + HEAD2 + """
1 9.9999999999999995e-07 1e-10
asmheader $-1 -1 @12 215.0.1.1930 #
body $-1 -1 $-1 $2 $-1 $-1 #
lump $-1 -1 $-1 $-1 $3 $1 #
shell $-1 -1 $-1 $-1 $-1 $4 $-1 $2 #
face $-1 -1 $-1 $-1 $5 $3 $-1 $6 forward double out #
loop $-1 -1 $-1 $7 $8 $4 #
plane-surface $-1 -1 $-1 10 10 0 0 0 1 1 0 0 forward_v I I I I #
loop $-1 -1 $-1 $-1 $9 $4 #
coedge $-1 -1 $-1 $10 $12 $-1 $13 forward $5 $-1 #
coedge $-1 -1 $-1 $9 $9 $-1 $14 reversed $7 $-1 #
coedge $-1 -1 $-1 $11 $8 $-1 $15 forward $5 $-1 #
coedge $-1 -1 $-1 $12 $10 $-1 $16 forward $5 $-1 #
coedge $-1 -1 $-1 $8 $11 $-1 $17 forward $5 $-1 #
edge $-1 -1 $-1 $18 0 $19 20 $8 $22 forward @7 unknown #
edge $-1 -1 $-1 $23 0 $23 6.2831853071795862 $9 $24 forward @7 unknown #
edge $-1 -1 $-1 $19 0 $20 20 $10 $25 forward @7 unknown #
edge $-1 -1 $-1 $20 0 $21 20 $11 $26 forward @7 unknown #
edge $-1 -1 $-1 $21 0 $18 20 $12 $27 forward @7 unknown #
vertex $-1 -1 $-1 $13 0 $28 #
vertex $-1 -1 $-1 $15 0 $29 #
vertex $-1 -1 $-1 $16 0 $30 #
vertex $-1 -1 $-1 $17 0 $31 #
straight-curve $-1 -1 $-1 0 0 0 1 0 0 I I #
vertex $-1 -1 $-1 $14 2 $32 #
ellipse-curve $-1 -1 $-1 10 10 0 0 0 1 4 0 0 1 I I #
straight-curve $-1 -1 $-1 20 0 0 0 1 0 I I #
straight-curve $-1 -1 $-1 20 20 0 -1 0 0 I I #
straight-curve $-1 -1 $-1 0 20 0 0 -1 0 I I #
point $-1 -1 $-1 0 0 0 #
point $-1 -1 $-1 20 0 0 #
point $-1 -1 $-1 20 20 0 #
point $-1 -1 $-1 0 20 0 #
point $-1 -1 $-1 14 10 0 #
"""

# Half an ellipse (centre at the origin, radii 10 and 5) over the top from
# (10, 0) to (-10, 0), closed by a cubic spline below it back to (10, 0),
# version 21200. The spline's curve runs from (10, 0) to (-10, 0); its edge
# follows the curve and the coedge runs the edge backwards.
ELLIPSE_SPLINE_21200 = """
21200 17 2 26
""" + HEAD2.replace("215.", "212.") + """
1 9.9999999999999995e-07 1e-10
asmheader $-1 -1 @12 212.0.1.1930 #
body $-1 -1 $-1 $2 $-1 $-1 #
lump $-1 -1 $-1 $-1 $3 $1 #
shell $-1 -1 $-1 $-1 $-1 $4 $-1 $2 #
face $-1 -1 $-1 $-1 $5 $3 $-1 $6 forward double out #
loop $-1 -1 $-1 $-1 $7 $4 #
plane-surface $-1 -1 $-1 0 0 0 0 0 1 1 0 0 forward_v I I I I #
coedge $-1 -1 $-1 $8 $8 $-1 $9 forward $5 $-1 #
coedge $-1 -1 $-1 $7 $7 $-1 $10 reversed $5 $-1 #
edge $-1 -1 $-1 $11 0 $12 3.1415926535897931 $7 $13 forward @7 unknown #
edge $-1 -1 $-1 $11 0 $12 1 $8 $14 forward @7 unknown #
vertex $-1 -1 $-1 $9 2 $15 #
vertex $-1 -1 $-1 $9 2 $16 #
ellipse-curve $-1 -1 $-1 0 0 0 0 0 1 10 0 0 0.5 I I #
intcurve-curve $-1 -1 $-1 forward { exactcur full nubs 3 open 2 0 3 1 3 10 0 0 5 -8 0 -5 -8 0 -10 0 0 0 null_surface null_surface nullbs nullbs } I I #
point $-1 -1 $-1 10 0 0 #
point $-1 -1 $-1 -10 0 0 #
"""

# The same shape in the form of R2010 files, whose records are laid out as in
# version 21200.
ELLIPSE_SPLINE_21500 = ELLIPSE_SPLINE_21200.replace("21200 17 2 26", "21500 17 2 26").replace("212.", "215.")

# A contour for the cutting command with two regions: the contour crosses the
# square with the round hole (its right edge, its top edge and the hole) and
# holds the half ellipse over the spline wholly. Handles as ezdxf gives them:
# the contour 2F, the square 30, the half ellipse 31.
CUT_CONTOUR = [(-12, -8), (13, -8), (13, 5), (6, 14), (-12, 14)]


def save_cut(name):
    doc = ezdxf.new("R2010")
    msp = doc.modelspace()
    msp.add_lwpolyline(CUT_CONTOUR, close=True)
    for sat in (HOLE_21500, ELLIPSE_SPLINE_21500):
        msp.add_region().sat = sat.strip("\n").split("\n")
    doc.saveas(name)


FIXTURES = {
    "region_square_r2000.dxf": lambda n: save("R2000", n, SQUARE_400),
    "region_hole_r2010.dxf": lambda n: save("R2010", n, HOLE_21500),
    "region_ellipse_spline_r2007.dxf": lambda n: save("R2007", n, ELLIPSE_SPLINE_21200),
    "regions_cut_r2010.dxf": save_cut,
}

if __name__ == "__main__":
    # Names given on the command line are written alone; none writes all.
    for name in sys.argv[1:] or FIXTURES:
        FIXTURES[name](name)
