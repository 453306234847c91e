#!/usr/bin/env bash
# Peak resident memory of planetview over a long scripted tour: FRAMES headless frames over Earth and over
# the Moon, swiping across the planet and zooming in and out, with tiles streamed from planet-tiles serve on
# a tree baked from the fetched imagery (scripts/fetch-imagery). Prints the peak RSS of each run in MB and
# the min and median over ROUNDS runs. Goal: under 300 MB. The shipped depth and a full window by default:
# a shallow bake or a small window streams too little to show where memory goes.
#
# Each run also says how many tiles below the six roots it asked for: a budget that locks streaming out
# shows as none.
#
#   bench/viewer_tour_rss.sh [BUILD_DIR]
#   ROUNDS=3 FRAMES=20000 SIZE=1280x720 MAX_LOD=13 TILE_SIZE=256 bench/viewer_tour_rss.sh build
#
# TREE=DIR keeps the bake in DIR and reuses it on later runs with the same depth and tile size (a bake of
# large tiles takes minutes); without it the bake goes to a temporary folder.
set -euo pipefail
# shellcheck source=bench/tile_server.sh
source "$(dirname "$0")/tile_server.sh"

BUILD=$(cd "${1:-build}" && pwd)
ROUNDS=${ROUNDS:-3}
FRAMES=${FRAMES:-20000}
SIZE=${SIZE:-1280x720}
MAX_LOD=${MAX_LOD:-13}
TILE_SIZE=${TILE_SIZE:-256}
IMAGERY=${PLANET_IMAGERY_DIR:-"$HOME/.cache/planetview/imagery"}
SOURCE=$(cd "$(dirname "$0")/.." && pwd)

[ -f "$IMAGERY/earth-blue-marble.jpg" ] && [ -f "$IMAGERY/lunar_surface.jpg" ] ||
  { echo "no imagery in $IMAGERY: run scripts/fetch-imagery" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/viewer-tour-rss.XXXXXX")
SERVER_PID=""
cleanup() {
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

TREE=${TREE:-"$WORK/tree"}
BAKED="max-lod $MAX_LOD tile-size $TILE_SIZE"
if [ "$(cat "$TREE/.tour-bake" 2>/dev/null)" != "$BAKED" ]; then
  rm -rf "$TREE"
  for planet in earth moon; do
    "$BUILD/planet-tiles" bake --planet "$planet" --sources "$IMAGERY" --out "$TREE" --max-lod "$MAX_LOD" \
      --tile-size "$TILE_SIZE" >"$WORK/bake-$planet.log" 2>&1 || { cat "$WORK/bake-$planet.log" >&2; exit 1; }
  done
  echo "$BAKED" >"$TREE/.tour-bake"
fi
start_tile_server "$WORK/serve.log" "$BUILD/planet-tiles" --root "$TREE"

# The shipped planets file with the deepest levels cut to the bake's; the tour swipes one way and back in
# turns, zooming in and out as it goes.
python3 - "$SOURCE/assets/planets.json" "$WORK" "$MAX_LOD" "$FRAMES" "$SIZE" <<'PY'
import json, sys
planets, work, max_lod, frames, size = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
config = json.load(open(planets))
for name in ("Model2_Earth", "Model2_Moon"):
    config[name]["maxLod"] = max_lod
json.dump(config, open(f"{work}/planets.json", "w"), indent=2)
w, h = (int(v) for v in size.split("x"))
events = []
for i, frame in enumerate(range(120, frames - 20, 40)):
    dx = (1 if (i // 8) % 2 == 0 else -1) * w // 3
    dy = (1 if (i // 5) % 2 == 0 else -1) * h // 8
    events.append({"frame": frame, "drag": {"from": [w // 2 - dx // 2, h // 2 - dy // 2],
                                            "to": [w // 2 + dx // 2, h // 2 + dy // 2], "frames": 10}})
    if i % 6 == 3:
        events.append({"frame": frame + 20, "wheel": 0.5 if (i // 12) % 2 == 0 else -0.5})
json.dump({"events": events}, open(f"{work}/tour.json", "w"))
PY

peaks() { sort -n | awk '{ v[NR] = $1 } END { printf "min %d MB, median %d MB", v[1], v[int((NR + 1) / 2)] }'; }
for planet in Earth Moon; do
  : >"$WORK/peaks-$planet"
  for round in $(seq "$ROUNDS"); do
    rm -rf "$WORK/data" && mkdir -p "$WORK/data"
    served=$(wc -l <"$WORK/serve.log")
    /usr/bin/time -f "%M" -o "$WORK/rss" "$BUILD/planetview" --headless --size "$SIZE" --fixed-dt 0.05 \
      --frames "$FRAMES" --planet "$planet" --gps 48.86,2.35 --server "$URL" --config "$WORK/planets.json" \
      --data-dir "$WORK/data" --input "$WORK/tour.json" >"$WORK/run.log" 2>&1 ||
      { echo "planetview failed over $planet:" >&2; tail -20 "$WORK/run.log" >&2; exit 1; }
    kb=$(tail -1 "$WORK/rss")
    below=$(tail -n +$((served + 1)) "$WORK/serve.log" | grep -c '_lod\(9\|1[0-9]\)_' || true)
    echo "$planet round $round: peak RSS $((kb / 1024)) MB over $FRAMES frames, $below tiles below the roots"
    echo $((kb / 1024)) >>"$WORK/peaks-$planet"
  done
  echo "$planet: $(peaks <"$WORK/peaks-$planet") (goal < 300 MB)"
done
