#!/usr/bin/env bash
# The picture set: planetview renders a fixed list of views headless, at a fixed time and step, over a tile
# tree that this script bakes from the fetched imagery (scripts/fetch-imagery) and serves with planet-tiles,
# one PNG per view into OUT_DIR. Run it with two builds (an older one and this one) to set the same views
# side by side; bench/picture_compose.py makes the composites.
#
#   bench/picture_views.sh BUILD_DIR OUT_DIR [VIEW...]
#
#   ASSETS=DIR            the assets folder of that build's tree (default this tree's assets/)
#   PLANET_IMAGERY_DIR    source imagery (default ~/.cache/planetview/imagery)
#   SIZE=1280x720         framebuffer size
#   JOBS=3                views rendered at once
#   PASSES=1              render every view this many times over the same tile tree and keep the last
#                         pictures: earlier passes have the server bake the tiles the views need, so the
#                         last one is not held up by baking (each pass starts with a fresh data folder)
#   KEEP=1                keep the work folder (tiles, data folders, logs)
#
# Views: paris, himalaya, glint, mediterranean, north-pole, terminator (day, twilight and night lights
# from afar), moon, mars, offline, clouds-low (a tilted low
# view over cloudy sky), clouds-seam (clouds straight down where detail levels meet), tilt-45 and tilt-70
# (Paris at noon with the gaze tilted towards the horizon), south-pole, norway (the fjords straight down),
# tokyo-bay, ionian (noon glint on enclosed seas), biscay (zoomed out at noon), moon-north-pole and
# moon-south-pole (chosen from the place list), vr (Earth through the menu's VR path: both eyes and the
# lenses).
set -euo pipefail
# shellcheck source=bench/tile_server.sh
source "$(dirname "$0")/tile_server.sh"

[ $# -ge 2 ] || { sed -n 2,16p "$0" >&2; exit 2; }
BUILD=$(cd "$1" && pwd)
mkdir -p "$2"
OUT=$(cd "$2" && pwd)
shift 2
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
ASSETS=$(cd "${ASSETS:-$SOURCE/assets}" && pwd)
IMAGERY=${PLANET_IMAGERY_DIR:-"$HOME/.cache/planetview/imagery"}
SIZE=${SIZE:-1280x720}
JOBS=${JOBS:-3}
PASSES=${PASSES:-1}
ALL_VIEWS="paris himalaya glint mediterranean north-pole terminator moon mars offline clouds-low clouds-seam
  tilt-45 tilt-70 south-pole norway tokyo-bay ionian biscay moon-north-pole moon-south-pole vr"
VIEWS=${*:-$ALL_VIEWS}

[ -f "$IMAGERY/earth-blue-marble.jpg" ] || { echo "no imagery in $IMAGERY: run scripts/fetch-imagery" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/picture-views.XXXXXX")
SERVER_PID=""
cleanup() {
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null || true
  if [ -n "${KEEP:-}" ]; then
    echo "kept $WORK" >&2
  else
    rm -rf "$WORK"
  fi
}
trap cleanup EXIT

# Headers files and seeds as scripts/run bakes them; an older baker without seed levels bakes headers only.
tool="$BUILD/planet-tiles"
cp -r "$ASSETS" "$WORK/assets"
mkdir -p "$WORK/assets/streaming"
for planet in earth moon mars; do
  title="$(tr '[:lower:]' '[:upper:]' <<<"${planet:0:1}")${planet:1}"
  if "$tool" bake --planet "$planet" --sources "$IMAGERY" --out "$WORK/tree" --headers-only --seed-levels 2 \
    >"$WORK/bake-$planet.log" 2>&1; then
    cp "$WORK/tree/$planet/$title.seed.cache" "$WORK/assets/streaming/$title.cache"
  else
    "$tool" bake --planet "$planet" --sources "$IMAGERY" --out "$WORK/tree" --headers-only \
      >"$WORK/bake-$planet.log" 2>&1 || { cat "$WORK/bake-$planet.log" >&2; exit 1; }
    cp "$WORK/tree/$planet/$title.cache" "$WORK/assets/streaming/$title.cache"
  fi
done

start_tile_server "$WORK/serve.log" "$tool" --root "$WORK/tree" --sources "$IMAGERY"

# Scripted inputs. The approach settles near frame 160 at this step; zooms and tilts come after it. A
# gyroscope attitude turned about x looks from straight down towards the horizon.
DT=0.1
FRAMES=420
W=${SIZE%x*}
H=${SIZE#*x}
cat >"$WORK/zoom-out.json" <<EOF
{"events": [{"frame": 200, "wheel": -25.0}]}
EOF
cat >"$WORK/tilt.json" <<EOF
{"events": [{"frame": 200, "gyro": [0.5736, 0.0, 0.0, 0.8192]}]}
EOF
cat >"$WORK/tilt-45.json" <<EOF
{"events": [{"frame": 200, "gyro": [0.38268, 0.0, 0.0, 0.92388]}]}
EOF
# The place list's button shows once the approach to the default place is over.
for pole in Peary:north Shackleton:south; do
  cat >"$WORK/moon-${pole#*:}.json" <<EOF
{"events": [{"frame": 90, "click": "MovementCanvas/PoiListButton"}, {"frame": 93, "text": "${pole%:*}"},
  {"frame": 96, "click": "PoiList/ContentPanel/${pole%:*}"}]}
EOF
done

# The download question, Earth's VR button, then the VR start button, the phone held flat.
cat >"$WORK/vr.json" <<EOF
{"events": [{"frame": 0, "gyro": [0.0, 0.0, 0.0, 1.0]}, {"frame": 3, "click": "DefaultButton"},
  {"frame": 8, "click": "Earth/VrModeButton"}, {"frame": 10, "click": "StartVrButton"}]}
EOF

# name|planet|gps|time|extra options (no planet: the run opens one through its scripted input)
view_line() {
  case "$1" in
    paris) echo "Earth|48.8566,2.3522|2024-06-21T12:00:00Z|" ;;
    himalaya) echo "Earth|27.9881,86.925|2024-03-20T06:00:00Z|" ;;
    glint) echo "Earth|0.0,-3.0|2024-03-20T12:00:00Z|" ;;
    mediterranean) echo "Earth|40.0,15.0|2024-06-21T11:00:00Z|--input $WORK/zoom-out.json" ;;
    north-pole) echo "Earth|89.9,0.0|2024-06-21T12:00:00Z|" ;;
    terminator) echo "Earth|30.0,60.0|2024-03-20T14:00:00Z|--input $WORK/zoom-out.json" ;;
    moon) echo "Moon||2024-06-21T12:00:00Z|" ;;
    mars) echo "Mars||2024-06-21T12:00:00Z|" ;;
    offline) echo "Earth|48.8566,2.3522|2024-06-21T12:00:00Z|--network none" ;;
    clouds-low) echo "Earth|-5.0,100.0|2024-03-20T05:00:00Z|--input $WORK/tilt.json" ;;
    clouds-seam) echo "Earth|-5.0,100.0|2024-03-20T05:00:00Z|" ;;
    tilt-45) echo "Earth|48.8566,2.3522|2024-06-21T12:00:00Z|--input $WORK/tilt-45.json" ;;
    tilt-70) echo "Earth|48.8566,2.3522|2024-06-21T12:00:00Z|--input $WORK/tilt.json" ;;
    south-pole) echo "Earth|-89.9,0.0|2024-12-21T12:00:00Z|" ;;
    norway) echo "Earth|61.2,5.5|2024-06-21T11:30:00Z|" ;;
    tokyo-bay) echo "Earth|35.4,139.8|2024-06-21T02:40:00Z|" ;;
    ionian) echo "Earth|38.0,19.0|2024-06-21T10:45:00Z|" ;;
    biscay) echo "Earth|45.0,-4.0|2024-06-21T12:15:00Z|--input $WORK/zoom-out.json" ;;
    moon-north-pole) echo "Moon||2024-06-21T12:00:00Z|--input $WORK/moon-north.json" ;;
    moon-south-pole) echo "Moon||2024-06-21T12:00:00Z|--input $WORK/moon-south.json" ;;
    vr) echo "|48.8566,2.3522|2024-06-21T12:00:00Z|--input $WORK/vr.json" ;;
    *) return 1 ;;
  esac
}

render() {
  local name=$1 line planet gps time extra data
  line=$(view_line "$name") || { echo "unknown view $name" >&2; return 1; }
  IFS='|' read -r planet gps time extra <<<"$line"
  data="$WORK/data-$name"
  rm -rf "$data"
  mkdir -p "$data"
  local args=(--headless --time "$time" --frames "$FRAMES" --fixed-dt "$DT" --size "$SIZE"
    --assets "$WORK/assets" --data-dir "$data" --screenshot "$OUT/$name.png")
  [ -n "$planet" ] && args+=(--planet "$planet")
  [ -n "$gps" ] && args+=(--gps "$gps")
  if [ "$name" = offline ]; then
    # A first start with nothing but the seed: no server answers.
    args+=(--server "http://127.0.0.1:9")
  else
    args+=(--server "$URL")
  fi
  # shellcheck disable=SC2206
  [ -n "$extra" ] && args+=($extra)
  if "$BUILD/planetview" "${args[@]}" >"$data/run.log" 2>&1; then
    echo "$name: $OUT/$name.png"
  else
    echo "$name: planetview failed (log $OUT/$name.log)" >&2
    cp "$data/run.log" "$OUT/$name.log"
  fi
}

# Only the renders are waited for: the server runs until the end.
for ((pass = 1; pass <= PASSES; pass++)); do
  pids=()
  for view in $VIEWS; do
    render "$view" &
    pids+=($!)
    if [ "${#pids[@]}" -ge "$JOBS" ]; then
      wait "${pids[0]}" || true
      pids=("${pids[@]:1}")
    fi
  done
  for pid in "${pids[@]}"; do
    wait "$pid" || true
  done
done
echo "size $W x $H, step $DT s, $FRAMES frames, $PASSES passes"
