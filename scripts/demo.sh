#!/usr/bin/env bash
# Sets up, builds and runs the main job on the shipped example drawing:
# drafthost opens examples/floorplan.dxf and runs vq_snipta with a contour drawn
# across walls, multiline walls, doors, the hatched kitchen and the solid-filled
# room, the raster logo, a spline, an ellipse, the circle and a dimension; the
# fragment is placed beside the plan and the drawing saved, with a picture of it
# before and after. Prints where the output drawing and its pictures are.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
BUILD_DIR="$root/build" "$root/scripts/build.sh" -DVQ_TESTS=OFF >/dev/null

out="$root/out"
mkdir -p "$out"
cp "$root/examples/floorplan-logo.png" "$out/"
script="$out/demo-script.txt"
# Create draws the contour point by point ("~x,y" lines move the cursor as a
# mouse would); the fragment is dropped at (17000,3000), neither rotated (Enter
# at the angle) nor scaled (Enter at the factor).
cat > "$script" <<'SCRIPT'
vq_snipta
C
1500,2500
~9000,1200
9000,1200
~10000,1200
10000,1200
~10000,9000
10000,9000
~1500,7000
1500,7000
C
~17000,3000
17000,3000


SCRIPT

"$root/build/bin/drafthost" "$root/examples/floorplan.dxf" --script "$script" \
  --out "$out/floorplan-out.dxf" --png "$out/floorplan.png" --svg "$out/floorplan.svg" \
  --compare "$out/floorplan-before-after.png"

echo
echo "drawing: $out/floorplan-out.dxf"
echo "picture: $out/floorplan.png (and $out/floorplan.svg)"
echo "before and after: $out/floorplan-before-after.png"
