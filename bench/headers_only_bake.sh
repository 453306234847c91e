#!/usr/bin/env bash
# A headers-only bake from a GeoTIFF source (the path of a bake at millions of sectors, where every sector
# is classified from windows warped out of the raster): sectors per wall-second and per CPU-second, min and
# median over the rounds. The raster is made once from the fetched Mars colour image, upsampled to
# 8192x4096 (a GeoTIFF in the planet's own coordinates), and kept in the work folder.
#
#   bench/headers_only_bake.sh [BUILD_DIR]
#   ROUNDS=3 MAX_LOD=13 JOBS=4 bench/headers_only_bake.sh build
#   TOOL=/path/to/planet-tiles bench/headers_only_bake.sh    (another build of the tool, to compare)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
TOOL=${TOOL:-$BUILD/planet-tiles}
ROUNDS=${ROUNDS:-3}
MAX_LOD=${MAX_LOD:-13}
JOBS=${JOBS:-4}
IMAGERY=${PLANET_IMAGERY_DIR:-"$HOME/.cache/planetview/imagery"}
work=${WORK:-$BUILD/bench-headers-only}
[ -x "$TOOL" ] || { echo "missing: $TOOL (scripts/build)" >&2; exit 1; }
[ -f "$IMAGERY/mars.jpg" ] || { echo "missing: $IMAGERY/mars.jpg (scripts/fetch-imagery)" >&2; exit 1; }
command -v gdal_translate >/dev/null || { echo "missing: gdal_translate (apt-get install gdal-bin)" >&2; exit 1; }

mkdir -p "$work/sources"
raster="$work/sources/mars-8192.tif"
if [ ! -f "$raster" ]; then
  gdal_translate -q -of GTiff -co TILED=YES -a_srs "+proj=longlat +R=3396190 +no_defs" \
    -a_ullr -180 90 180 -90 -outsize 8192 4096 -r bilinear "$IMAGERY/mars.jpg" "$raster"
fi
echo '{"color": ["mars-8192.tif"]}' >"$work/sources/mars.sources.json"

echo "headers-only bake of Mars to level $MAX_LOD from an 8192x4096 GeoTIFF on $JOBS threads; $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
: >"$work/results"
for round in $(seq "$ROUNDS"); do
  rm -rf "$work/tree" "$work/sources/derived"
  /usr/bin/time -f "%e %U %S" -o "$work/time" "$TOOL" bake --planet mars --sources "$work/sources" \
    --out "$work/tree" --max-lod "$MAX_LOD" --headers-only --jobs "$JOBS" >"$work/bake.log" 2>&1 ||
    { cat "$work/bake.log" >&2; exit 1; }
  sectors=$(grep -oE '^mars: [0-9]+ sectors' "$work/bake.log" | grep -oE '[0-9]+' | tail -1)
  read -r wall user sys <"$work/time"
  echo "$sectors $wall $user $sys" >>"$work/results"
  awk -v r="$round" -v n="$sectors" -v w="$wall" -v c="$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')" \
    'BEGIN { printf "round %d  %d sectors, %.2f s wall, %.2f CPU-s: %.0f sectors/s, %.0f sectors/CPU-s\n", r, n, w, c, n / w, n / c }'
done
python3 - "$work/results" <<'PY'
import statistics, sys
rows = [list(map(float, line.split())) for line in open(sys.argv[1])]
wall = [n / w for n, w, u, s in rows]
cpu = [n / (u + s) for n, w, u, s in rows]
print(f"sectors per wall-second: min {min(wall):.0f} median {statistics.median(wall):.0f}")
print(f"sectors per CPU-second:  min {min(cpu):.0f} median {statistics.median(cpu):.0f}")
PY
