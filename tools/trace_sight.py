#!/usr/bin/env python3
# Reads the --trace of a delivery run and prints how well the motorbike was seen: on drawn runs
# (--draw-all) the played frames whose counted visible pixels are at least 90% of the bike's
# pixels, and on how many frames "hidden" agrees with that count; on every run the frames traced
# hidden and the bike's smallest length on screen (its wheel-to-wheel box projected through the
# traced camera, half a second after each start on), as the trace tests measure it.
#
# Usage: python3 tools/trace_sight.py TRACE.jsonl [--size WxH] [--scene assets/delivery.json]
import argparse
import json
import math
import os
import sys

SEEN_SHARE = 0.9


def scene_fov(path):
    with open(path) as f:
        scene = json.load(f)
    for n in scene["nodes"]:
        if n.get("name") == "Main Camera":
            for c in n["components"]:
                if c["type"] == "Camera":
                    return float(c["fields"]["fieldOfView"])
    sys.exit(f"trace_sight: {path}: no Main Camera with a Camera component")


def project(frame, point, fov, width, height):
    a = math.radians(frame["cameraPitch"])
    c = frame["camera"]
    dx, dy, dz = point[0] - c[0], point[1] - c[1], point[2] - c[2]
    depth = -dy * math.sin(a) + dz * math.cos(a)
    up = dy * math.cos(a) + dz * math.sin(a)
    if depth <= 0.01:
        return None
    t = math.tan(math.radians(fov / 2))
    return (width / 2 + dx / depth / (t * width / height) * (width / 2),
            height / 2 + up / depth / t * (height / 2))


def bike_length(frame, along_z, fov, width, height):
    o = frame["player"]
    lo, hi = 1e9, -1e9
    for h in (-0.6, 1.55):
        for l in (-1.24, 1.28):
            for w in (-0.35, 0.35):
                p = (o[0] + (w if along_z else l), o[1] + h, o[2] + (l if along_z else w))
                q = project(frame, p, fov, width, height)
                if q is None:
                    return 0
                v = q[1] if along_z else q[0]
                lo, hi = min(lo, v), max(hi, v)
    return hi - lo


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("trace")
    ap.add_argument("--size", default="1280x720")
    ap.add_argument("--scene", default=os.path.join(here, "..", "assets", "delivery.json"))
    args = ap.parse_args()
    width, height = (int(v) for v in args.size.split("x"))
    fov = scene_fov(args.scene)
    frames = []
    with open(args.trace) as f:
        for number, line in enumerate(f, 1):
            try:
                frames.append(json.loads(line))
            except json.JSONDecodeError as e:
                sys.exit(f"trace_sight: {args.trace}: line {number}: not JSON ({e})")

    counted = agrees = played = seen = hidden = 0
    smallest, settled, along_z, prev = 1e9, 0, True, None
    for i, f in enumerate(frames):
        if "bikePixels" in f:
            counted += 1
            pixels, visible = f["bikePixels"], f["bikeVisiblePixels"]
            agrees += f["hidden"] == (pixels <= 0 or visible < SEEN_SHARE * pixels)
        if f["state"] != "playing":
            prev = f
            continue
        if prev is not None and prev["state"] != "playing":
            settled = i + 30
        if prev is not None:
            dx = f["player"][0] - prev["player"][0]
            dz = f["player"][2] - prev["player"][2]
            if math.hypot(dx, dz) > 1e-3:
                along_z = abs(dz) > abs(dx)
        prev = f
        played += 1
        hidden += f["hidden"]
        if "bikePixels" in f:
            seen += f["bikePixels"] > 0 and f["bikeVisiblePixels"] >= SEEN_SHARE * f["bikePixels"]
        if i >= settled:
            smallest = min(smallest, bike_length(f, along_z, fov, width, height))

    print(f"frames {len(frames)}, played {played}, traced hidden on {hidden}")
    if counted:
        print(f"drawn: visible >= 90% of the bike's pixels on {seen} of {played} played frames "
              f"({100.0 * seen / max(played, 1):.2f}%); hidden agrees with the count on {agrees} "
              f"of {counted} frames")
    if played:
        print(f"bike: at least {smallest:.1f} px long at {width}x{height} from half a second "
              f"after each start")


if __name__ == "__main__":
    main()
