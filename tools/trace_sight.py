#!/usr/bin/env python3
# Reads the --trace of a delivery run and prints how well the motorbike was seen: on drawn runs
# (--draw-all) the played frames whose counted visible pixels are at least 90% of the bike's
# pixels, and on how many frames "hidden" agrees with that count; on every run the frames traced
# hidden and the bike's smallest length on screen (its wheel-to-wheel box projected through the
# traced camera, half a second after each start on), as the trace tests measure it; and, by the
# way the bike rides on screen (up, down toward the camera, across), how far ahead the picture
# showed at speed, as --stats takes it, and the bike's length on screen.
#
# Usage: python3 tools/trace_sight.py TRACE.jsonl [--size WxH] [--scene assets/delivery.json]
import argparse
import json
import math
import os
import sys

SEEN_SHARE = 0.9
AT_SPEED = 0.9  # share of full speed a frame must ride at to count for the view ahead
RECENT = 7  # frames back the heading and speed are taken over, as --stats does
MOST_AHEAD = 20  # seconds: a view farther out counts as this
NEAR_CLIP = 0.3


def scene_fov(path):
    with open(path) as f:
        scene = json.load(f)
    for n in scene["nodes"]:
        if n.get("name") == "Main Camera":
            for c in n["components"]:
                if c["type"] == "Camera":
                    return float(c["fields"]["fieldOfView"])
    sys.exit(f"trace_sight: {path}: no Main Camera with a Camera component")


def scene_speed(path):
    with open(path) as f:
        scene = json.load(f)
    for n in scene["nodes"]:
        if n.get("name") == "Player":
            for c in n["components"]:
                if c["type"] == "Player_FullControl":
                    return float(c["fields"].get("movementSpeed", 5))
    sys.exit(f"trace_sight: {path}: no Player with a Player_FullControl component")


def project(frame, point, fov, width, height, depth_too=False):
    a = math.radians(frame["cameraPitch"])
    c = frame["camera"]
    dx, dy, dz = point[0] - c[0], point[1] - c[1], point[2] - c[2]
    depth = -dy * math.sin(a) + dz * math.cos(a)
    up = dy * math.cos(a) + dz * math.sin(a)
    if depth <= 0.01:
        return None
    t = math.tan(math.radians(fov / 2))
    x = width / 2 + dx / depth / (t * width / height) * (width / 2)
    y = height / 2 + up / depth / t * (height / 2)
    return (x, y, depth) if depth_too else (x, y)


def shows(frame, point, fov, width, height):
    q = project(frame, point, fov, width, height, True)
    return q is not None and q[2] > NEAR_CLIP and 0 <= q[0] <= width and 0 <= q[1] <= height


def seen_ahead(frame, heading, fov, width, height, most):
    """World units from the bike along the level heading to where the line leaves the picture."""
    o = frame["player"]
    at = lambda d: (o[0] + heading[0] * d, o[1], o[2] + heading[1] * d)
    if not shows(frame, o, fov, width, height):
        return 0.0
    if shows(frame, at(most), fov, width, height):
        return most
    lo, hi = 0.0, most
    while hi - lo > 0.05:
        mid = (lo + hi) / 2
        if shows(frame, at(mid), fov, width, height):
            lo = mid
        else:
            hi = mid
    return lo


def median(values):
    v = sorted(values)
    return v[min(len(v) - 1, int(0.5 * (len(v) - 1) + 0.5))] if v else float("nan")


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
    full = scene_speed(args.scene)
    frames = []
    with open(args.trace) as f:
        for number, line in enumerate(f, 1):
            try:
                frames.append(json.loads(line))
            except json.JSONDecodeError as e:
                sys.exit(f"trace_sight: {args.trace}: line {number}: not JSON ({e})")

    counted = agrees = played = seen = hidden = 0
    smallest, settled, along_z, prev = 1e9, 0, True, None
    ways = {w: {"ahead": [], "length": []} for w in ("up", "down", "across")}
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
        length = bike_length(f, along_z, fov, width, height)
        if i >= settled:
            smallest = min(smallest, length)
        back = frames[i - RECENT] if i >= RECENT else None
        if back is None or back["state"] != "playing" or f["time"] <= back["time"]:
            continue
        dx = f["player"][0] - back["player"][0]
        dz = f["player"][2] - back["player"][2]
        speed = math.hypot(dx, dz) / (f["time"] - back["time"])
        if speed < AT_SPEED * full or speed > 3 * full:
            continue
        heading = (dx / math.hypot(dx, dz), dz / math.hypot(dx, dz))
        way = "across" if abs(heading[0]) > abs(heading[1]) else "up" if heading[1] > 0 else "down"
        ways[way]["ahead"].append(seen_ahead(f, heading, fov, width, height, MOST_AHEAD * full) / full)
        if i >= settled:
            ways[way]["length"].append(length)

    print(f"frames {len(frames)}, played {played}, traced hidden on {hidden}")
    if counted:
        print(f"drawn: visible >= 90% of the bike's pixels on {seen} of {played} played frames "
              f"({100.0 * seen / max(played, 1):.2f}%); hidden agrees with the count on {agrees} "
              f"of {counted} frames")
    if played:
        print(f"bike: at least {smallest:.1f} px long at {width}x{height} from half a second "
              f"after each start")
    every = [a for w in ways.values() for a in w["ahead"]]
    if every:
        print(f"seen ahead at speed: median {median(every):.2f} s over {len(every)} frames")
        for name, w in ways.items():
            if not w["ahead"]:
                continue
            share = sum(a >= 2 for a in w["ahead"]) / len(w["ahead"])
            lengths = w["length"] or [float("nan")]
            print(f"  {name:6s} {len(w['ahead']):6d} frames: median {median(w['ahead']):.2f} s, "
                  f"{100 * share:.0f}% at 2 s or more; bike {min(lengths):.1f} px shortest, "
                  f"{median(lengths):.1f} px median")


if __name__ == "__main__":
    main()
