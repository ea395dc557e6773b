#!/bin/sh
# Times vq_snipta on a generated drawing (100,000 lines, arcs, circles,
# polylines and texts over 10000 x 1000): a drawn contour takes about a tenth of
# it, so some 10,000 objects are copied and every crossing curve is cut. Prints
# the wall time of the whole drafthost run (reading, cutting, placing, writing)
# and of the same run without the command, and checks the result with ezdxf.
#
#   bench/snipta_large.sh [build folder] [entity count]
set -eu

BUILD=${1:-"$(dirname "$0")/../build"}
COUNT=${2:-100000}
WORK=$(mktemp -d /tmp/vq_snipta_XXXXXX)
trap 'rm -rf "$WORK"' EXIT

"$BUILD/bin/bench_dxf" --generate "$WORK/drawing.dxf" "$COUNT"
cat > "$WORK/script.txt" <<'SCRIPT'
vq_snipta
C
100,100
~2100,100
2100,100
~2100,600
2100,600
~100,600
100,600
C
~5000,2000
5000,2000


SCRIPT

now() { date +%s.%N; }
t0=$(now)
"$BUILD/bin/drafthost" "$WORK/drawing.dxf" --no-module -o "$WORK/plain.dxf" </dev/null >/dev/null
t1=$(now)
"$BUILD/bin/drafthost" "$WORK/drawing.dxf" -s "$WORK/script.txt" -o "$WORK/cut.dxf" >/dev/null
t2=$(now)
before=$(grep -c '^AcDbEntity' "$WORK/drawing.dxf")
after=$(grep -c '^AcDbEntity' "$WORK/cut.dxf")
echo "drawing: $COUNT entities; the fragment added $((after - before))"
echo "$t0 $t1 $t2" | awk '{printf "read and write only: %.2f s\nwith vq_snipta:      %.2f s\n", $2 - $1, $3 - $2}'
/usr/bin/python3 "$(dirname "$0")/../tests/e2e/ezdxf_audit.py" "$WORK/cut.dxf" | sed 's/^/ezdxf: /'
