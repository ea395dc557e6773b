#!/usr/bin/python3
"""Times shapely's intersection of two polygons read as WKT (the shape, then
the contour, one a line) and prints the median seconds of the given number of
runs and the area of the result."""
import sys
import time

from shapely import wkt

with open(sys.argv[1]) as f:
    shape, contour = (wkt.loads(line) for line in f.read().splitlines()[:2])
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
times = []
for _ in range(runs):
    t0 = time.perf_counter()
    result = shape.intersection(contour)
    times.append(time.perf_counter() - t0)
times.sort()
print(times[len(times) // 2], result.area)
