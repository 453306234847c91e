#!/usr/bin/env bash
# `planet-tiles bake` against GDAL's warp and JPEG pyramid of the same source, side by side in one run:
# tiles per CPU-second of each (user + system time of every process), and how our bake scales over all
# cores. Each round runs our bake on one thread, GDAL (one thread), then our bake on JOBS threads; the summary prints ours / GDAL per CPU-second and the scaling
# (tiles per wall-second on JOBS threads over JOBS times that on one), min and median over the rounds. On a
# shared machine the scaling says as much about the other loads as about the bake, so the summary also
# prints what the JOBS-thread bake spent per tile in CPU against one thread (1.00: sharing the work costs
# nothing) and how many cores it got on average (CPU over wall time): a scaling short of the goal with the
# CPU per tile unchanged means cores were not to be had.
#
#   bench/bake_vs_gdal.sh [BUILD_DIR]
#   ROUNDS=3 MAX_LOD=11 JOBS=8 PLANET=mars bench/bake_vs_gdal.sh build
#
# GDAL is a benchmark dependency only: the script installs gdal-bin and python3-gdal from Debian when they
# are missing (set NO_INSTALL=1 to refuse instead).
set -euo pipefail

BUILD=${1:-build}
TOOL=$(cd "$BUILD" && pwd)/planet-tiles
ROUNDS=${ROUNDS:-3}
MAX_LOD=${MAX_LOD:-11}
JOBS=${JOBS:-$(nproc)}
PLANET=${PLANET:-mars}
IMAGERY=${PLANET_IMAGERY_DIR:-"$HOME/.cache/planetview/imagery"}

if ! command -v gdalwarp >/dev/null || ! command -v gdal_retile.py >/dev/null; then
  if [ -n "${NO_INSTALL:-}" ]; then
    echo "missing: gdal-bin and python3-gdal (apt-get install gdal-bin python3-gdal)" >&2
    exit 1
  fi
  SUDO=$([ "$(id -u)" -eq 0 ] && echo "" || echo sudo)
  $SUDO apt-get install -y --no-install-recommends gdal-bin python3-gdal >/dev/null
fi
[ -x "$TOOL" ] || { echo "missing: $TOOL (scripts/build)" >&2; exit 1; }
case "$PLANET" in
  mars) SOURCE=mars.jpg ;;
  moon) SOURCE=lunar_surface.jpg ;;
  earth) SOURCE=earth-geomap.jpg ;;
  *) echo "PLANET: earth, moon or mars" >&2; exit 2 ;;
esac
[ -f "$IMAGERY/$SOURCE" ] || { echo "missing: $IMAGERY/$SOURCE (scripts/fetch-imagery)" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/bake-vs-gdal.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/sources"
cp "$IMAGERY/$SOURCE" "$WORK/sources/"
# A planet whose other sources are absent is baked from its colour alone, as for Mars and the Moon.
if [ "$PLANET" = moon ] && [ -f "$IMAGERY/lunar_bumpmap.jpg" ]; then cp "$IMAGERY/lunar_bumpmap.jpg" "$WORK/sources/"; fi

# "wall-seconds cpu-seconds" of a command, its output in $WORK/last.log.
timed() {
  /usr/bin/time -f "%e %U %S" -o "$WORK/time" "$@" >"$WORK/last.log" 2>&1 || { cat "$WORK/last.log" >&2; exit 1; }
  awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' "$WORK/time"
}

ours() {  # jobs -> "tiles wall cpu"
  rm -rf "$WORK/tree" "$WORK/sources/derived"
  read -r wall cpu <<<"$(timed "$TOOL" bake --planet "$PLANET" --sources "$WORK/sources" --out "$WORK/tree" \
    --max-lod "$MAX_LOD" --tile-size 256 --jobs "$1")"
  echo "$(find "$WORK/tree" -name '*.raw.jpg' | wc -l) $wall $cpu"
}

# GDAL in one process (its Python binding): the equirectangular source georeferenced, warped (cubic) to a
# square web-mercator image of n x n tiles of 256, given overviews of 2, 4 and 8, and cut into a JPEG
# pyramid of those four levels, each tile read from the level that matches it; n is chosen so the pyramid
# holds at least as many tiles as our bake wrote.
cat >"$WORK/gdal_pyramid.py" <<'PY'
import os, sys
from osgeo import gdal
gdal.UseExceptions()
source, out, target = sys.argv[1], sys.argv[2], int(sys.argv[3])
LEVELS = 3
def count(n):
    total, s = 0, n
    for _ in range(LEVELS + 1):
        total, s = total + s * s, (s + 1) // 2
    return total
n = 1
while count(n) < target:
    n += 1
half = 20037508.342789244
src = gdal.Translate("/vsimem/src.tif", source, outputSRS="EPSG:4326", outputBounds=[-180, 90, 180, -90])
warped = gdal.Warp(os.path.join(out, "warped.tif"), src, dstSRS="EPSG:3857",
                   outputBounds=[-half, -half, half, half], width=n * 256, height=n * 256,
                   resampleAlg="cubic")
warped.BuildOverviews("AVERAGE", [2, 4, 8])
tiles = 0
for level in range(LEVELS + 1):
    step = 256 << level
    side = (n * 256 + step - 1) // step
    os.makedirs(os.path.join(out, str(level)), exist_ok=True)
    for y in range(side):
        for x in range(side):
            w = min(step, n * 256 - x * step)
            h = min(step, n * 256 - y * step)
            gdal.Translate(os.path.join(out, str(level), f"{x}_{y}.jpg"), warped, format="JPEG",
                           srcWin=[x * step, y * step, w, h], width=max(1, w >> level),
                           height=max(1, h >> level), creationOptions=["QUALITY=85"])
            tiles += 1
PY
gdal() {  # target tiles -> "tiles wall cpu"
  rm -rf "$WORK/gdal" && mkdir -p "$WORK/gdal"
  # Debian's own interpreter, whose packages hold the binding (a python3 earlier on PATH may not).
  read -r wall cpu <<<"$(timed /usr/bin/python3 "$WORK/gdal_pyramid.py" "$WORK/sources/$SOURCE" "$WORK/gdal" "$1")"
  echo "$(find "$WORK/gdal" -name '*.jpg' | wc -l) $wall $cpu"
}

echo "$PLANET to level $MAX_LOD from $SOURCE; our bake on 1 and on $JOBS threads; $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
: >"$WORK/results"
for round in $(seq "$ROUNDS"); do
  read -r t1 w1 c1 <<<"$(ours 1)"
  read -r tg wg cg <<<"$(gdal "$t1")"
  read -r tn wn cn <<<"$(ours "$JOBS")"
  for got in "$t1" "$tg" "$tn"; do
    [ "${got:-0}" -gt 0 ] || { echo "a run made no tiles (its errors are above)" >&2; exit 1; }
  done
  awk -v r="$round" -v t1="$t1" -v w1="$w1" -v c1="$c1" -v tg="$tg" -v cg="$cg" -v tn="$tn" -v wn="$wn" -v cn="$cn" -v j="$JOBS" 'BEGIN {
    printf "round %d  ours 1 thread: %d tiles, %.2f CPU-s, %.1f tiles/CPU-s   GDAL: %d tiles, %.2f CPU-s, %.1f tiles/CPU-s   ours %d threads: %.2f s wall, %.2f CPU-s, %.1f tiles/s\n",
      r, t1, c1, t1 / c1, tg, cg, tg / cg, j, wn, cn, tn / wn
  }'
  echo "$t1 $w1 $c1 $tg $cg $tn $wn $cn" >>"$WORK/results"
done

echo
echo "over $ROUNDS rounds (goals: ours / GDAL per CPU-second >= 0.5; scaling on $JOBS threads >= 0.7); load $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$WORK/results" "$JOBS" <<'PY'
import statistics, sys
rows = [list(map(float, line.split())) for line in open(sys.argv[1])]
jobs = int(sys.argv[2])
ratio = [(t1 / c1) / (tg / cg) for t1, w1, c1, tg, cg, tn, wn, cn in rows]
scaling = [(tn / wn) / (jobs * t1 / w1) for t1, w1, c1, tg, cg, tn, wn, cn in rows]
ours = statistics.median(t1 / c1 for t1, w1, c1, *_ in rows)
theirs = statistics.median(r[3] / r[4] for r in rows)
print(f"tiles per CPU-second, ours / GDAL: min {min(ratio):.2f} median {statistics.median(ratio):.2f}"
      f"   (median ours {ours:.1f}, GDAL {theirs:.1f})")
print(f"scaling on {jobs} threads: min {min(scaling):.2f} median {statistics.median(scaling):.2f}")
cpu = [(cn / tn) / (c1 / t1) for t1, w1, c1, tg, cg, tn, wn, cn in rows]
cores = [cn / wn for t1, w1, c1, tg, cg, tn, wn, cn in rows]
print(f"CPU per tile on {jobs} threads over one: min {min(cpu):.2f} median {statistics.median(cpu):.2f}"
      f"   cores the {jobs}-thread bake got: min {min(cores):.1f} median {statistics.median(cores):.1f} of {jobs}")
PY
