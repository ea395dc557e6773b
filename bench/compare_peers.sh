#!/bin/sh
# The same cut done three ways in one run, on one generated drawing (random
# lines and arcs in a 1,000-unit square, a closed star contour of radii 300
# and 360 around its middle, picked by its handle, the fragment placed at 0,0):
#   drafthost with vq_snipta (exact pieces: arcs stay arcs);
#   ezdxf + shapely (bench/peer_ezdxf.py: every curve flattened to 0.01 and
#     clipped with a prepared polygon, ezdxf reads and writes);
#   a C++ program on GEOS (peer_geos: prepared polygon, curves flattened to
#     0.01; the host's own DXF reader and writer).
# Prints each whole process's wall time and peak memory and the ratios.
#
#   bench/compare_peers.sh [build folder] [object count] [contour vertices]
set -eu

BUILD=${1:-"$(dirname "$0")/../build"}
COUNT=${2:-50000}
VERTICES=${3:-1000}
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d /tmp/vq_peers_XXXXXX)
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/module"
cp "$BUILD/bin/vqFragmo.so" "$WORK/module/"

handle=$("$BUILD/bin/bench_drawing" "$WORK/in.dxf" --objects "$COUNT" --contour "$VERTICES" --mix lines-arcs)
printf 'vq_snipta\n#%s\n0,0\n0\n1\n' "$handle" > "$WORK/script.txt"
echo "drawing: $COUNT lines and arcs, $(stat -c %s "$WORK/in.dxf" | awk '{printf "%.1f MB", $1/1e6}'), contour of $VERTICES vertices"

# Wall seconds and peak kilobytes of one whole process, on one line.
measure() {
  name=$1
  shift
  /usr/bin/time -f "%e %M" -o "$WORK/$name.time" "$@" </dev/null >"$WORK/$name.out" 2>"$WORK/$name.err" || {
    echo "$name failed:"
    cat "$WORK/$name.err"
    exit 1
  }
  set -- $(cat "$WORK/$name.time")
  printf '%-14s %8.2f s %8.1f MB\n' "$name" "$1" "$(echo "$2" | awk '{print $1/1024}')"
}

measure vq_snipta "$BUILD/bin/drafthost" "$WORK/in.dxf" -s "$WORK/script.txt" -o "$WORK/ours.dxf" \
  --module "$WORK/module/vqFragmo.so" --timing
grep '^drafthost: timing' "$WORK/vq_snipta.err" | sed 's/^/    /'
measure ezdxf+shapely /usr/bin/python3 "$HERE/peer_ezdxf.py" "$WORK/in.dxf" "$handle" "$WORK/ezdxf.dxf"
sed 's/^/    /' "$WORK/ezdxf+shapely.err"
if [ -x "$BUILD/bin/peer_geos" ]; then
  measure geos "$BUILD/bin/peer_geos" "$WORK/in.dxf" "$handle" "$WORK/geos.dxf"
  sed 's/^/    /' "$WORK/geos.err"
fi

ours=$(cut -d' ' -f1 "$WORK/vq_snipta.time")
for peer in ezdxf+shapely geos; do
  [ -f "$WORK/$peer.time" ] || continue
  echo "$ours $(cut -d' ' -f1 "$WORK/$peer.time")" |
    awk -v p="$peer" '{printf "%s time / vq_snipta time: %.2f\n", p, $2 / $1}'
done
