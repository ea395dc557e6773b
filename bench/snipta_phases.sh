#!/bin/sh
# Whole vq_snipta runs on generated drawings (lines, arcs, circles, bulged
# polylines, splines and texts in a 1,000-unit square) with a star contour
# around the middle picked by its handle, the fragment placed at 0,0 without
# rotation or scale (a wave contour, the same smooth shape whatever its
# vertex count, when the fourth argument is "wave"). For each drawing size and contour vertex count it prints
# the times drafthost reports (read, selection, cutting engine, placement,
# write), the engine time per object, the peak memory and its ratio to the
# file's size.
#
#   bench/snipta_phases.sh [build folder] [object counts] [contour vertex counts] [star|wave]
#   bench/snipta_phases.sh build-perf "10000 100000 1000000" "16 256 4096 20000"
set -eu

BUILD=${1:-"$(dirname "$0")/../build"}
COUNTS=${2:-"10000 100000 1000000"}
VERTICES=${3:-"16 256 4096 20000"}
SHAPE=${4:-star}
WORK=$(mktemp -d /tmp/vq_phases_XXXXXX)
trap 'rm -rf "$WORK"' EXIT
# The module runs from a folder of its own, so that the settings it writes
# never land in the build tree.
mkdir "$WORK/module"
cp "$BUILD/bin/vqFragmo.so" "$WORK/module/"

printf '%9s %7s %8s %7s %7s %7s %7s %7s %10s %9s %5s\n' objects contour "file MB" read select engine place write "engine/obj" "peak MB" "xfile"
for n in $COUNTS; do
  for v in $VERTICES; do
    handle=$("$BUILD/bin/bench_drawing" "$WORK/in.dxf" --objects "$n" --contour "$v" --shape "$SHAPE" --mix all)
    printf 'vq_snipta\n#%s\n0,0\n0\n1\n' "$handle" > "$WORK/script.txt"
    "$BUILD/bin/drafthost" "$WORK/in.dxf" -s "$WORK/script.txt" -o "$WORK/out.dxf" \
      --module "$WORK/module/vqFragmo.so" --timing </dev/null >"$WORK/stdout.txt" 2>"$WORK/timing.txt"
    size=$(stat -c %s "$WORK/in.dxf")
    # "drafthost: timing: read 0.1 s; select 0.0 s; meter "..." 123 items 0.2 s; ... peak memory 12.3 MB"
    awk -v n="$n" -v v="$v" -v size="$size" '
      /^drafthost: timing:/ {
        line = $0; sub(/^drafthost: timing: /, "", line)
        k = split(line, part, ";")
        for (i = 1; i <= k; ++i) {
          p = part[i]; sub(/^ +/, "", p)
          m = split(p, w, " ")
          if (w[1] == "peak") peak = w[3]
          else if (w[1] == "read") read = w[2]
          else if (w[1] == "select") select += w[2]
          else if (w[1] == "write") write = w[2]
          else if (w[1] == "after") place = w[m - 1]
          # the last meter is the engine (a contour that is not a polyline
          # has its conversion meter first)
          else if (w[1] == "meter") { engine = w[m - 1]; objs = w[m - 3] }
        }
        printf "%9d %7d %8.1f %7.3f %7.3f %7.3f %7.3f %7.3f %8.2fus %9.1f %5.2f\n", n, v, size / 1e6, read, select,
               engine, place, write, (objs > 0 ? 1e6 * engine / objs : 0), peak, peak * 1048576 / size
        found = 1
      }
      END { if (!found) { print "no timing from drafthost" > "/dev/stderr"; exit 1 } }' "$WORK/timing.txt"
  done
done
