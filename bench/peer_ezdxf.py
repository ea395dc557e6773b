"""The cut scripted with ezdxf and shapely, for bench/compare_peers.sh: ezdxf
reads the drawing, every line and arc is flattened to chords within 0.01 and
clipped with a prepared shapely polygon of the contour, the inside pieces are
added as polylines (what lies wholly inside is copied as it is), moved so that
the contour's lower left corner lies at 0,0, and ezdxf writes the drawing.

    /usr/bin/python3 bench/peer_ezdxf.py IN CONTOUR_HANDLE OUT
"""
import sys
import time

import ezdxf
from shapely.geometry import LineString, MultiLineString, Polygon
from shapely.prepared import prep

SAGITTA = 0.01


def main():
    src, handle, out = sys.argv[1:4]
    t0 = time.perf_counter()
    doc = ezdxf.readfile(src)
    t1 = time.perf_counter()
    msp = doc.modelspace()
    contour = doc.entitydb[handle.upper()]
    ring = [(x, y) for x, y, *_ in contour.get_points("xy")]
    polygon = Polygon(ring)
    inside = prep(polygon)
    minx, miny, _, _ = polygon.bounds
    whole = pieces = 0
    fragment = []
    for e in msp.query("LINE ARC"):
        if e.dxftype() == "LINE":
            pts = [(e.dxf.start.x, e.dxf.start.y), (e.dxf.end.x, e.dxf.end.y)]
        else:
            pts = [(v.x, v.y) for v in e.flattening(SAGITTA)]
        if len(pts) < 2:
            continue
        line = LineString(pts)
        if inside.contains(line):
            copy = e.copy()
            copy.translate(-minx, -miny, 0)
            fragment.append(copy)
            whole += 1
        elif inside.intersects(line):
            cut = polygon.intersection(line)
            parts = cut.geoms if isinstance(cut, MultiLineString) else [cut]
            for part in parts:
                if isinstance(part, LineString) and not part.is_empty:
                    fragment.append([(x - minx, y - miny) for x, y in part.coords])
                    pieces += 1
    for item in fragment:
        if isinstance(item, list):
            msp.add_lwpolyline(item)
        else:
            msp.add_entity(item)
    t2 = time.perf_counter()
    doc.saveas(out)
    t3 = time.perf_counter()
    print(f"peer_ezdxf: read {t1 - t0:.3f} s, cut {t2 - t1:.3f} s ({whole} whole, {pieces} pieces), "
          f"write {t3 - t2:.3f} s", file=sys.stderr)


if __name__ == "__main__":
    main()
