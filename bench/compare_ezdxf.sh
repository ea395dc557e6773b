#!/bin/sh
# Reads and writes the same generated drawing (100,000 entities) with the host
# and with ezdxf in one run, and prints the throughput of both side by side and
# how many times faster the host is.
#
#   bench/compare_ezdxf.sh [path/to/bench_dxf] [entity count]
set -eu

BENCH=${1:-"$(dirname "$0")/../build/bin/bench_dxf"}
COUNT=${2:-100000}
WORK=$(mktemp -d /tmp/vq_compare_XXXXXX)
trap 'rm -rf "$WORK"' EXIT

"$BENCH" --generate "$WORK/drawing.dxf" "$COUNT"
SIZE=$(stat -c %s "$WORK/drawing.dxf")
echo "drawing: $COUNT entities, $(echo "$SIZE" | awk '{printf "%.1f MB", $1/1e6}')"

HOST=$("$BENCH" --time "$WORK/drawing.dxf" "$WORK/host_out.dxf")
echo "$HOST"

/usr/bin/python3 - "$WORK/drawing.dxf" "$WORK/ezdxf_out.dxf" "$HOST" <<'EOF'
import os
import sys
import time

import ezdxf

src, out = sys.argv[1], sys.argv[2]
t0 = time.perf_counter()
doc = ezdxf.readfile(src)
t1 = time.perf_counter()
doc.saveas(out)
t2 = time.perf_counter()
mb_in = os.path.getsize(src) / 1e6
mb_out = os.path.getsize(out) / 1e6
print("ezdxf read {:.3f} s ({:.1f} MB/s)  write {:.3f} s ({:.1f} MB/s)".format(
    t1 - t0, mb_in / (t1 - t0), t2 - t1, mb_out / (t2 - t1)))
# "host  read 0.332 s (48.5 MB/s)  write 0.151 s (106.4 MB/s)"
host = sys.argv[3].split()
host_read, host_write = float(host[2]), float(host[7])
print("host/ezdxf: read {:.1f}x faster, write {:.1f}x faster".format(
    (t1 - t0) / host_read, (t2 - t1) / host_write))
EOF
