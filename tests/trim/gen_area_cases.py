#!/usr/bin/python3
"""Writes area_cases.inc: seeded random hatches and regions (outer loops and
islands of lines, circular arcs and elliptical arcs) with random star-shaped
contours, and the area of each shape inside its contour as shapely computes it
on copies flattened to a few thousand chords per radian. The trimming property
test builds the same shapes exactly and compares.

Run once with Debian's python3-shapely: /usr/bin/python3 gen_area_cases.py
"""
import math
import os
import random

from shapely.geometry import Polygon

SEED = 20240611
CASES = 48          # hatches and regions alternate
FINE = 4000    # chords per radian for the areas
COARSE = 40    # ... for deciding where islands fit (with wide margins)


def lerp(a, b, t):
    return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t)


class Line:
    def __init__(self, a, b):
        self.a, self.b = a, b

    def points(self, density):
        return [self.a, self.b]

    def text(self):
        return "L %r %r %r %r" % (self.a + self.b)


class Arc:
    """Circular arc from a to b with the given bulge (tan of a quarter of the
    signed included angle, counter-clockwise when positive)."""

    def __init__(self, a, b, bulge):
        self.a, self.b, self.bulge = a, b, bulge
        sweep = 4.0 * math.atan(bulge)
        chord = math.dist(a, b)
        self.r = chord / (2.0 * math.sin(abs(sweep) / 2.0))
        mid = lerp(a, b, 0.5)
        # Centre on the left of a->b for a counter-clockwise arc of less than half a turn.
        nx, ny = -(b[1] - a[1]) / chord, (b[0] - a[0]) / chord
        d = self.r * math.cos(abs(sweep) / 2.0) * (1 if (sweep > 0) == (abs(sweep) < math.pi) else -1)
        self.c = (mid[0] + nx * d, mid[1] + ny * d)
        self.a0 = math.atan2(a[1] - self.c[1], a[0] - self.c[0])
        self.sweep = sweep

    def at(self, t):
        ang = self.a0 + self.sweep * t
        return (self.c[0] + self.r * math.cos(ang), self.c[1] + self.r * math.sin(ang))

    def points(self, density):
        n = max(2, int(math.ceil(abs(self.sweep) * density)))
        return [self.a] + [self.at(i / n) for i in range(1, n)] + [self.b]

    def text(self):
        m = self.at(0.5)
        return "A %r %r %r %r %r %r" % (self.a + m + self.b)


class Circle:
    def __init__(self, c, r):
        self.c, self.r = c, r

    def points(self, density):
        n = int(math.ceil(2 * math.pi * density))
        return [(self.c[0] + self.r * math.cos(2 * math.pi * i / n), self.c[1] + self.r * math.sin(2 * math.pi * i / n))
                for i in range(n)]

    def text(self):
        return "C %r %r %r" % (self.c + (self.r,))


class Ellipse:
    """c + u cos t + v sin t for t from t0 to t1 (either way); u and v any
    two independent vectors (conjugate half-diameters)."""

    def __init__(self, c, u, v, t0, t1):
        self.c, self.u, self.v, self.t0, self.t1 = c, u, v, t0, t1

    def at(self, t):
        return (self.c[0] + self.u[0] * math.cos(t) + self.v[0] * math.sin(t),
                self.c[1] + self.u[1] * math.cos(t) + self.v[1] * math.sin(t))

    def points(self, density):
        n = max(2, int(math.ceil(abs(self.t1 - self.t0) * density)))
        return [self.at(self.t0 + (self.t1 - self.t0) * i / n) for i in range(n + 1)]

    def text(self):
        # Principal axes: with t = s + phi the two vectors become perpendicular.
        (ux, uy), (vx, vy) = self.u, self.v
        phi = 0.5 * math.atan2(2 * (ux * vx + uy * vy), (ux * ux + uy * uy) - (vx * vx + vy * vy))
        A = (ux * math.cos(phi) + vx * math.sin(phi), uy * math.cos(phi) + vy * math.sin(phi))
        B = (-ux * math.sin(phi) + vx * math.cos(phi), -uy * math.sin(phi) + vy * math.cos(phi))
        if math.hypot(*B) > math.hypot(*A):  # major first: shift by a quarter turn
            A, B, phi = B, (-A[0], -A[1]), phi + math.pi / 2
        s0, s1 = self.t0 - phi, self.t1 - phi
        if s1 < s0:  # run with growing parameter: mirror the minor axis
            B, s0, s1 = (-B[0], -B[1]), -s0, -s1
        return "E %r %r %r %r %r %r %r %r" % (self.c + A + B + (s0, s1))


def ring(edges, density=COARSE):
    pts = []
    for e in edges:
        p = e.points(density)
        pts.extend(p[:-1] if not isinstance(e, Circle) else p)
    return pts


def outer_loop(rnd):
    n = rnd.randint(5, 12)
    angles = sorted(rnd.uniform(0, 2 * math.pi) for _ in range(n))
    verts = [(rnd.uniform(60, 100) * math.cos(a), rnd.uniform(60, 100) * math.sin(a)) for a in angles]
    edges = []
    for k in range(n):
        a, b = verts[k], verts[(k + 1) % n]
        kind = rnd.random()
        if kind < 0.35:
            edges.append(Line(a, b))
        elif kind < 0.7:
            edges.append(Arc(a, b, rnd.uniform(-0.45, 0.2)))
        else:
            c = lerp(a, b, 0.5)
            u = (a[0] - c[0], a[1] - c[1])
            # Bulge outwards (to the right of a->b on a counter-clockwise loop) or a little in.
            side = 1.0 if rnd.random() < 0.75 else -0.3
            rx, ry = -u[1], u[0]  # right of a->b (u points back to a)
            w = rnd.uniform(0.15, 0.6) * side
            slant = rnd.uniform(-0.5, 0.5)
            v = (rx * w + u[0] * slant, ry * w + u[1] * slant)
            edges.append(Ellipse(c, u, v, 0.0, math.pi))
    return edges


def island(rnd, centre):
    x, y = centre
    kind = rnd.random()
    if kind < 0.3:
        return [Circle(centre, rnd.uniform(3, 9))]
    if kind < 0.55:
        a = rnd.uniform(4, 10)
        ang = rnd.uniform(0, math.pi)
        u = (a * math.cos(ang), a * math.sin(ang))
        r = rnd.uniform(0.3, 0.9)
        v = (-u[1] * r, u[0] * r)
        t0 = rnd.uniform(0, 2 * math.pi)
        return [Ellipse(centre, u, v, t0, t0 + 2 * math.pi)]
    # A rounded rectangle, clockwise or counter-clockwise, corners as quarter arcs.
    w, h, rr = rnd.uniform(6, 14), rnd.uniform(6, 14), rnd.uniform(0.5, 2.5)
    q = math.tan(math.pi / 8)
    pts = [(x - w / 2 + rr, y - h / 2), (x + w / 2 - rr, y - h / 2), (x + w / 2, y - h / 2 + rr), (x + w / 2, y + h / 2 - rr),
           (x + w / 2 - rr, y + h / 2), (x - w / 2 + rr, y + h / 2), (x - w / 2, y + h / 2 - rr), (x - w / 2, y - h / 2 + rr)]
    edges = []
    for k in range(8):
        a, b = pts[k], pts[(k + 1) % 8]
        edges.append(Line(a, b) if k % 2 == 0 else Arc(a, b, q))
    if rnd.random() < 0.5:
        rev = []
        for e in reversed(edges):
            rev.append(Line(e.b, e.a) if isinstance(e, Line) else Arc(e.b, e.a, -e.bulge))
        edges = rev
    return edges


def contour(rnd, reach):
    """A star around a random centre: "small" inside the shape, "whole" around
    all of it, "across" anywhere over it."""
    n = rnd.randint(3, 24)
    if reach == "whole":
        n = rnd.randint(12, 24)
    cx, cy = (rnd.uniform(-70, 70), rnd.uniform(-70, 70)) if reach == "across" else (rnd.uniform(-10, 10),
                                                                                      rnd.uniform(-10, 10))
    lo, hi = {"small": (20, 40), "whole": (160, 200), "across": (30, 130)}[reach]
    angles = sorted(rnd.uniform(0, 2 * math.pi) for _ in range(n))
    return [(cx + r * math.cos(a), cy + r * math.sin(a)) for a, r in ((a, rnd.uniform(lo, hi)) for a in angles)]


def make_case(rnd, index):
    while True:
        outer = outer_loop(rnd)
        shell = Polygon(ring(outer))
        # No pinches: the loop keeps clear of itself everywhere.
        if not shell.is_valid or shell.buffer(-1.5).geom_type != "Polygon" or not Polygon(ring(outer, FINE)).is_valid:
            continue
        islands = []
        for _ in range(rnd.randint(0, 4)):
            for _attempt in range(20):
                c = (rnd.uniform(-60, 60), rnd.uniform(-60, 60))
                edges = island(rnd, c)
                poly = Polygon(ring(edges))
                if not poly.is_valid or not shell.buffer(-2).contains(poly):
                    continue
                if any(Polygon(ring(o)).buffer(2).intersects(poly) for o in islands):
                    continue
                islands.append(edges)
                break
        if Polygon(ring(outer), [ring(i) for i in islands]).is_valid:
            break
    reach = {7: "small", 3: "whole"}.get(index % 8, "across")
    cut = Polygon(contour(rnd, reach))
    while not cut.is_valid:
        cut = Polygon(contour(rnd, reach))
    shape = Polygon(ring(outer, FINE), [ring(i, FINE) for i in islands])
    area = shape.intersection(cut).area
    kind = "hatch" if index % 2 == 0 else "region"
    lines = [kind, "O"] + [e.text() for e in outer]
    for i in islands:
        lines += ["I"] + [e.text() for e in i]
    lines.append("P " + " ".join("%r %r" % p for p in cut.exterior.coords[:-1]))
    lines.append("= %r" % area)
    return "\n".join(lines)


def main():
    rnd = random.Random(SEED)
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "area_cases.inc")
    with open(out, "w") as f:
        f.write("// Written by gen_area_cases.py (seed %d); do not edit.\n" % SEED)
        for k in range(CASES):
            f.write("R\"(%s)\",\n" % make_case(rnd, k))


if __name__ == "__main__":
    main()
