#!/usr/bin/env python3
"""The settled viewer frame as a multiple of the renderer's floor (viewer_frame_bench: BM_ViewerRender over
BM_RenderFloor, measured in the same process), in rounds. Several benchmark binaries run in turns, so a
machine whose speed drifts between minutes weighs on each of them alike; each round is the best of three
repetitions. Prints every round and then min and median per binary, wall time and the CPU time of all
threads.

  bench/frame_over_floor.py [--rounds 3] [--imagery DIR] BENCH [LABEL=BENCH ...]

  --imagery DIR   the Paris view over the fetched imagery (PLANET_FRAME_IMAGERY) instead of the synthetic
                  Earth
"""

import argparse
import json
import os
import statistics
import subprocess
import sys

FILTER = "BM_ViewerRender/|BM_RenderFloor"


def one_round(binary, env):
    out = subprocess.run(
        [binary, "--benchmark_filter=" + FILTER, "--benchmark_repetitions=3", "--benchmark_format=json"],
        env=env, capture_output=True, text=True, check=False)
    if out.returncode != 0:
        raise RuntimeError(f"{binary} failed: {out.stderr[-400:]}")
    runs = [b for b in json.loads(out.stdout)["benchmarks"] if b.get("run_type") == "iteration"]
    for b in runs:
        if "error_occurred" in b and b["error_occurred"]:
            raise RuntimeError(f"{binary}: {b.get('error_message', 'error')}")

    def best(prefix, key):
        values = [b[key] for b in runs if b["name"].startswith(prefix)]
        if not values:
            raise RuntimeError(f"{binary}: no {prefix} in its output")
        return min(values)

    return {
        "wall": best("BM_ViewerRender", "real_time") / best("BM_RenderFloor", "real_time"),
        "cpu": best("BM_ViewerRender", "cpu_time") / best("BM_RenderFloor", "cpu_time"),
        "render_ms": best("BM_ViewerRender", "real_time"),
        "floor_ms": best("BM_RenderFloor", "real_time"),
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--imagery")
    parser.add_argument("benches", nargs="+", metavar="[LABEL=]BENCH")
    args = parser.parse_args()
    if args.rounds < 1:
        parser.error("--rounds needs 1 or more")

    env = dict(os.environ)
    if args.imagery:
        if not os.path.isfile(os.path.join(args.imagery, "earth-blue-marble.jpg")):
            parser.error(f"no imagery in {args.imagery}: run scripts/fetch-imagery")
        env["PLANET_FRAME_IMAGERY"] = os.path.abspath(args.imagery)
    builds = []
    for item in args.benches:
        label, _, path = item.rpartition("=")
        if not os.access(path, os.X_OK):
            parser.error(f"{path} is not a benchmark binary (build with -DPLANET_BENCH=ON)")
        builds.append((label or path, os.path.abspath(path)))

    results = {label: [] for label, _ in builds}
    for r in range(1, args.rounds + 1):
        for label, path in builds:
            try:
                got = one_round(path, env)
            except RuntimeError as e:
                print(e, file=sys.stderr)
                return 1
            results[label].append(got)
            print(f"round {r} {label}: {got['wall']:.2f}x wall, {got['cpu']:.2f}x cpu "
                  f"(render {got['render_ms']:.2f} ms, floor {got['floor_ms']:.2f} ms)", flush=True)
    view = "Paris over the imagery" if args.imagery else "synthetic Earth"
    print(f"frame / floor, {view}, {args.rounds} rounds:")
    for label, rounds in results.items():
        wall = [x["wall"] for x in rounds]
        cpu = [x["cpu"] for x in rounds]
        print(f"  {label}: wall min {min(wall):.2f} median {statistics.median(wall):.2f}, "
              f"cpu min {min(cpu):.2f} median {statistics.median(cpu):.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
