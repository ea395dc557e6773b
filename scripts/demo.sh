#!/usr/bin/env bash
# Sets up, builds and runs the main job on the shipped example drawing:
# drafthost opens examples/floorplan.dxf, runs a script, saves the drawing and
# draws its picture. Prints where the output drawing and its picture are.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
BUILD_DIR="$root/build" "$root/scripts/build.sh" -DVQ_TESTS=OFF >/dev/null

out="$root/out"
mkdir -p "$out"
cp "$root/examples/floorplan-logo.png" "$out/"
script="$out/demo-script.txt"
cat > "$script" <<'SCRIPT'
ZOOM
_E
SCRIPT

"$root/build/bin/drafthost" "$root/examples/floorplan.dxf" --script "$script" \
  --out "$out/floorplan-out.dxf" --png "$out/floorplan.png" --svg "$out/floorplan.svg"

echo
echo "drawing: $out/floorplan-out.dxf"
echo "picture: $out/floorplan.png (and $out/floorplan.svg)"
