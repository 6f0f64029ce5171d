#!/usr/bin/env python3
# Builds the game's low-poly models as glTF binaries under assets/models/.
#
# Usage: python3 tools/make_models.py [--out DIR]
# DIR stands for assets/ (default: the project's assets/). Deterministic: a fixed-seed generator
# of our own, no clock. The shop signs embed the food icons of assets/sprites/.
#
# bike.glb     the courier: "Body" (frame, tank, lamp), "Front Wheel", "Rear Wheel", "Rider",
#              "Goods" (the delivery box), in the motorbike's own space (ground at y = -0.6)
# people.glb   a buyer: "Person" (feet at y = 0, white shirt for the scene's tint) and "Head"
# enemy.glb    "Body", "Spikes" (turning about its own origin) and "Eyes"
# city.glb     "Building Low/Mid/Tall" and "Shop" in the unit cube (the scene scales them to
#              their lots), "Sign <Food>" with the food icon, "Wall", and "Streets": the whole
#              street plan of tools/make_city.py (asphalt, pavements, kerbs, markings, zebra
#              crossings, street lamps, trees) as one mesh
# town.glb     the five road tiles (unturned as the road fixer expects), three houses, the two
#              special buildings, "Tree" and "Rock", one cell = one unit
import argparse
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_city  # noqa: E402  (the street plan)
from gltf_writer import Mesh, hex_colour, write_glb  # noqa: E402

FOODS = make_city.FOODS


class Lcg:
    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state / 2**32

    def uniform(self, lo, hi):
        return lo + (hi - lo) * self.next()


C = hex_colour
WHITE = (1, 1, 1, 1)


# ---- the courier ------------------------------------------------------------------------------

def bike():
    ground = -0.6
    body, front, rear, rider, goods = Mesh(), Mesh(), Mesh(), Mesh(), Mesh()
    red, dark, steel, chrome = C("#D8342C"), C("#1F2024"), C("#8D9096"), C("#C9CCD2")
    for wheel, z in ((front, 0.92), (rear, -0.88)):
        y = ground + 0.36
        wheel.cylinder((-0.14, y, z), (0.14, y, z), 0.36, dark, segments=14, cap_colour=C("#2C2D31"))
        wheel.cylinder((-0.16, y, z), (0.16, y, z), 0.15, chrome, segments=8)
    # Frame, tank with a white stripe, seat, side panels.
    body.cbox((0, -0.05, -0.1), (0.42, 0.34, 1.3), red)
    body.cbox((0, 0.33, 0.32), (0.48, 0.3, 0.62), red, top=C("#E8463C"))
    body.cbox((0, 0.49, 0.32), (0.12, 0.02, 0.62), WHITE)
    body.cbox((0, 0.31, -0.33), (0.44, 0.13, 0.72), dark)
    body.cbox((0, -0.08, -0.55), (0.5, 0.3, 0.5), C("#B52A23"))
    # Front fork, handlebar with grips, mirrors.
    for x in (-0.13, 0.13):
        body.cylinder((x, 0.62, 0.72), (x, ground + 0.36, 0.92), 0.045, steel, segments=6)
    body.cylinder((-0.48, 0.78, 0.7), (0.48, 0.78, 0.7), 0.035, dark, segments=6)
    for x in (-0.44, 0.44):
        body.cylinder((x * 0.9, 0.78, 0.7), (x * 1.1, 0.78, 0.7), 0.055, C("#333338"), segments=6)
        body.cylinder((x * 0.8, 0.78, 0.7), (x * 0.95, 1.05, 0.68), 0.015, steel, segments=4)
        body.cbox((x * 0.97, 1.08, 0.68), (0.12, 0.08, 0.03), chrome)
    # Headlamp, front mudguard with number plate, rear mudguard, tail light, exhaust, rack.
    body.cylinder((0, 0.5, 0.82), (0, 0.5, 0.98), 0.15, chrome, segments=10, cap_colour=C("#FFF6C8"))
    body.cbox((0, 0.5, 0.99), (0.22, 0.22, 0.01), C("#FFF3B0"))
    body.cbox((0, ground + 0.78, 0.92), (0.26, 0.06, 0.62), red)
    body.cbox((0, ground + 0.78, -0.9), (0.3, 0.06, 0.7), red)
    body.cbox((0, 0.12, -1.12), (0.22, 0.08, 0.06), C("#FF3030"))
    body.cbox((0, -0.02, -1.14), (0.3, 0.14, 0.02), C("#F2E7B4"))
    body.cylinder((0.26, -0.3, 0.2), (0.3, -0.18, -1.05), 0.07, chrome, segments=8)
    body.cbox((0, 0.4, -0.82), (0.56, 0.05, 0.5), dark)
    # The rider: jacket in the company's teal, jeans, boots, gloves, a yellow helmet.
    teal, jeans, skin = C("#1F9E8F"), C("#2E3A5C"), C("#E8B894")
    rider.cbox((0, 0.78, -0.2), (0.52, 0.66, 0.32), teal, top=C("#23B3A2"))
    rider.cbox((0, 0.8, -0.37), (0.36, 0.4, 0.02), C("#F2C230"))  # reflective back patch
    rider.cbox((0, 0.44, -0.25), (0.46, 0.16, 0.4), jeans)
    for x in (-0.17, 0.17):
        rider.cylinder((x, 0.44, -0.1), (x * 1.35, 0.5, 0.3), 0.1, jeans, segments=6)
        rider.cylinder((x * 1.35, 0.5, 0.3), (x * 1.35, -0.12, 0.28), 0.09, jeans, segments=6)
        rider.cbox((x * 1.35, -0.16, 0.34), (0.14, 0.1, 0.26), dark)
        rider.cylinder((x * 1.6, 1.04, -0.16), (x * 2.4, 0.8, 0.62), 0.075, teal, segments=6)
        rider.ball((x * 2.5, 0.79, 0.68), 0.07, dark, rings=3, segments=5)
    rider.cylinder((0, 1.08, -0.18), (0, 1.2, -0.16), 0.08, skin, segments=6)
    rider.ball((0, 1.38, -0.12), 0.25, C("#F4C430"), rings=4, segments=10)
    rider.cbox((0, 1.36, 0.07), (0.3, 0.12, 0.1), C("#1B2430"))  # visor
    rider.cbox((0, 1.58, -0.14), (0.06, 0.05, 0.4), C("#D8342C"))  # helmet stripe
    # The delivery box: orange with a lid, a band and the white logo square on each side.
    goods.cbox((0, 0.76, -0.85), (0.72, 0.62, 0.62), C("#F29A1F"), top=C("#F7B54A"))
    goods.cbox((0, 1.09, -0.85), (0.76, 0.05, 0.66), C("#D9801A"))
    for x in (-0.365, 0.365):
        goods.cbox((x, 0.78, -0.85), (0.01, 0.3, 0.3), WHITE)
        goods.cbox((x * 1.001, 0.78, -0.85), (0.005, 0.12, 0.12), C("#D8342C"))
    goods.cbox((0, 0.78, -1.165), (0.3, 0.3, 0.01), WHITE)
    return [("Body", body), ("Front Wheel", front), ("Rear Wheel", rear), ("Rider", rider), ("Goods", goods)]


# ---- buyers and enemies -----------------------------------------------------------------------

def people():
    person, head = Mesh(), Mesh()
    k = 1.25  # a little larger than life, so buyers read from the follow camera
    trousers, shoe, skin = C("#3A3A4A"), C("#222226"), C("#E9B98F")
    for x in (-0.12, 0.12):
        person.cbox((x * k, 0.42 * k, 0), (0.16 * k, 0.84 * k, 0.2 * k), trousers)
        person.cbox((x * k, 0.04 * k, 0.04 * k), (0.18 * k, 0.08 * k, 0.3 * k), shoe)
    person.cbox((0, 1.12 * k, 0), (0.5 * k, 0.6 * k, 0.28 * k), WHITE)  # shirt, tinted by the scene
    person.cbox((0, 0.86 * k, 0), (0.5 * k, 0.08 * k, 0.29 * k), C("#5A4630"))  # belt
    # One arm hangs, the other waves for the courier.
    person.cylinder((-0.3 * k, 1.36 * k, 0), (-0.33 * k, 0.86 * k, 0), 0.07 * k, WHITE, segments=6)
    person.ball((-0.33 * k, 0.82 * k, 0), 0.07 * k, skin, rings=3, segments=5)
    person.cylinder((0.3 * k, 1.36 * k, 0), (0.52 * k, 1.82 * k, 0.05 * k), 0.07 * k, WHITE, segments=6)
    person.ball((0.55 * k, 1.88 * k, 0.05 * k), 0.075 * k, skin, rings=3, segments=5)
    head.cylinder((0, 1.42 * k, 0), (0, 1.52 * k, 0), 0.07 * k, skin, segments=6)
    head.ball((0, 1.68 * k, 0), 0.19 * k, skin, rings=4, segments=8)
    head.ball((0, 1.74 * k, -0.02 * k), 0.2 * k, C("#3B2A1E"), rings=2, segments=8, squash=(1, 0.8, 1))
    for x in (-0.07, 0.07):
        head.cbox((x * k, 1.7 * k, 0.18 * k), (0.04 * k, 0.05 * k, 0.02 * k), C("#1A1A1A"))
    head.cbox((0, 1.6 * k, 0.18 * k), (0.1 * k, 0.025 * k, 0.02 * k), C("#A8423A"))
    return [("Person", person), ("Head", head)]


def enemy():
    body, spikes, eyes = Mesh(), Mesh(), Mesh()
    crimson, black, bone = C("#8E1B2E"), C("#17161C"), C("#EFE4C6")
    body.ball((0, 1.4, 0), 1.2, crimson, rings=6, segments=12)
    body.ball((0, 1.1, 0), 1.15, C("#5E1020"), rings=3, segments=12, squash=(1.02, 0.6, 1.02))
    for x in (-1, 1):  # horns
        body.cylinder((x * 0.45, 2.3, 0.15), (x * 0.95, 3.25, 0.35), 0.2, bone, segments=6, radius_b=0)
    # A grin of teeth across the front.
    for i in range(7):
        x = -0.6 + i * 0.2
        body.poly([(x - 0.09, 1.15, 1.12), (x + 0.09, 1.15, 1.12), (x, 0.92, 1.1)], bone)
    body.poly([(-0.7, 1.18, 1.1), (0.7, 1.18, 1.1), (0.55, 0.86, 1.05), (-0.55, 0.86, 1.05)], black)
    # A hazard ring on the ground: stay away.
    n = 20
    for i in range(n):
        a0, a1 = 2 * math.pi * i / n, 2 * math.pi * (i + 1) / n
        r0, r1 = 2.0, 2.45
        col = C("#F2C12E") if i % 2 else black
        body.flat([(r1 * math.cos(a0), 0.04, r1 * math.sin(a0)), (r0 * math.cos(a0), 0.04, r0 * math.sin(a0)),
                   (r0 * math.cos(a1), 0.04, r0 * math.sin(a1)), (r1 * math.cos(a1), 0.04, r1 * math.sin(a1))], col)
    for i in range(8):  # spikes about the turning node's origin
        a = 2 * math.pi * i / 8
        d = (math.cos(a), 0, math.sin(a))
        spikes.cylinder((d[0] * 0.9, 0, d[2] * 0.9), (d[0] * 2.1, 0.1, d[2] * 2.1), 0.22, black, segments=5,
                        radius_b=0)
        spikes.cylinder((d[0] * 1.7, 0.06, d[2] * 1.7), (d[0] * 2.1, 0.1, d[2] * 2.1), 0.08, C("#D8342C"),
                        segments=5, radius_b=0)
    for x in (-1, 1):  # slanted, glowing, angry
        eyes.poly([(x * 0.15, 1.78, 1.08), (x * 0.62, 1.95, 0.9), (x * 0.6, 1.62, 0.95), (x * 0.2, 1.58, 1.08)][::x],
                  C("#FFE14D"))
        eyes.poly([(x * 0.3, 1.74, 1.1), (x * 0.45, 1.8, 1.04), (x * 0.44, 1.66, 1.05), (x * 0.3, 1.64, 1.1)][::x],
                  C("#C81E1E"))
        eyes.poly([(x * 0.08, 1.9, 1.1), (x * 0.7, 2.2, 0.9), (x * 0.7, 2.08, 0.92), (x * 0.1, 1.8, 1.1)][::x],
                  black)  # brows
    return [("Body", body), ("Spikes", spikes), ("Eyes", eyes)]


# ---- the city --------------------------------------------------------------------------------

LOT_SIZE = make_city.LOT - 2 * make_city.INSET  # every building stands on a square of this side


def unit(mesh, width, height):
    """Moves a mesh built in world units (footprint centred, ground at 0) into the unit cube."""
    out = Mesh()
    for tex, (pos, nrm, col, uv, idx) in mesh.parts.items():
        part = out._part(tex)
        part[0].extend((p[0] / width, p[1] / height - 0.5, p[2] / width) for p in pos)
        # Normals of a box scaled back by the scene stay those of the box.
        part[1].extend(nrm)
        part[2].extend(col)
        part[3].extend(uv)
        part[4].extend(idx)
    return out


def facade(mesh, rng, width, height, floor_height, ground_floor, lit_share=0.18, shopfront=False):
    """Windows on the four faces of a box of `width` x `height` x `width` centred on the origin."""
    glass, frame, lit = C("#2F4656"), C("#E9E4DA"), C("#F6DC8C")
    half = width / 2
    columns = max(3, int(width / 4.6))
    step = width / columns
    floors = int((height - ground_floor - 1.0) / floor_height)
    for face in range(4):
        turn = face * 90.0
        f = Mesh()
        for fl in range(floors):
            y0 = ground_floor + 0.8 + fl * floor_height
            for c in range(columns):
                x = -half + step * (c + 0.5)
                col = lit if rng.next() < lit_share else glass
                f.poly([(x - 1.2, y0 - 0.15, half + 0.03), (x + 1.2, y0 - 0.15, half + 0.03),
                        (x + 1.2, y0 + 1.85, half + 0.03), (x - 1.2, y0 + 1.85, half + 0.03)], frame)
                f.poly([(x - 1.0, y0, half + 0.06), (x + 1.0, y0, half + 0.06),
                        (x + 1.0, y0 + 1.7, half + 0.06), (x - 1.0, y0 + 1.7, half + 0.06)], col)
        # Ground floor: a door in the middle, shop windows (a whole glass front for shops).
        if shopfront and face == 0:
            f.poly([(-half + 1.5, 0.3, half + 0.06), (half - 1.5, 0.3, half + 0.06),
                    (half - 1.5, ground_floor - 0.6, half + 0.06), (-half + 1.5, ground_floor - 0.6, half + 0.06)],
                   C("#8FC3D9"))
            for k in range(1, 8):
                x = -half + 1.5 + k * (width - 3) / 8
                f.cbox((x, (ground_floor - 0.3) / 2, half + 0.1), (0.25, ground_floor - 0.9, 0.1), frame)
        else:
            f.poly([(-1.1, 0, half + 0.06), (1.1, 0, half + 0.06), (1.1, 2.6, half + 0.06), (-1.1, 2.6, half + 0.06)],
                   C("#5B3B26"))
            for x in (-half + step, half - step):
                f.poly([(x - 1.6, 0.8, half + 0.06), (x + 1.6, 0.8, half + 0.06),
                        (x + 1.6, 2.5, half + 0.06), (x - 1.6, 2.5, half + 0.06)], glass)
        mesh.add(f, turn=turn)


def parapet(m, w, height, rise, colour, top):
    """A low wall round the edge of a flat roof, 0.5 thick."""
    o, t = w / 2 + 0.2, 0.5
    y0, y1 = height - 0.05, height + rise
    m.box((-o, y0, -o), (o, y1, -o + t), colour, top=top, bottom=False)
    m.box((-o, y0, o - t), (o, y1, o), colour, top=top, bottom=False)
    m.box((-o, y0, -o + t), (-o + t, y1, o - t), colour, top=top, bottom=False)
    m.box((o - t, y0, -o + t), (o, y1, o - t), colour, top=top, bottom=False)


def roof(m, w, height):
    """Roofing sheets: a darker field inside the parapet with seams across it."""
    y = height + 0.02
    inner = w / 2 - 0.4
    m.flat([(-inner, y, -inner), (inner, y, -inner), (inner, y, inner), (-inner, y, inner)], C("#85817A"))
    k = 1
    while -inner + k * 4.0 < inner:
        x = -inner + k * 4.0
        m.flat([(x - 0.08, y + 0.01, -inner), (x + 0.08, y + 0.01, -inner), (x + 0.08, y + 0.01, inner),
                (x - 0.08, y + 0.01, inner)], C("#6F6C66"))
        k += 1


def building(rng, height, kind):
    w = LOT_SIZE
    m = Mesh()
    m.box((-w / 2, 0, -w / 2), (w / 2, height, w / 2), WHITE, top=C("#9A968E"), bottom=False)
    m.box((-w / 2 - 0.15, 0, -w / 2 - 0.15), (w / 2 + 0.15, 3.0, w / 2 + 0.15), C("#C8C2B8"), bottom=False)
    # Parapet round the roof, a cornice band on the taller kinds.
    parapet(m, w, height, 0.6, C("#D9D4CA"), C("#BDB8AE"))
    if kind != "Low":
        band = height * 0.66
        m.box((-w / 2 - 0.12, band, -w / 2 - 0.12), (w / 2 + 0.12, band + 0.4, w / 2 + 0.12), C("#DAD5CB"),
              bottom=False)
    facade(m, rng, w, height, 3.2, 3.0)
    roof(m, w, height)
    # Roof furniture: air conditioners, a stair house, a water tank on the tall kind.
    m.cbox((-6, height + 0.9, 5), (4, 1.8, 3), C("#8C8F94"), bottom=False)
    m.cbox((7, height + 0.7, -6), (3, 1.4, 3), C("#A3A6AA"), bottom=False)
    m.cbox((2, height + 1.4, 8), (5, 2.8, 4), C("#B9B3A8"), bottom=False)
    if kind == "Tall":
        m.cylinder((-8, height + 0.6, -8), (-8, height + 3.6, -8), 1.6, C("#7A5C43"), segments=10)
        m.cylinder((-8, height + 3.6, -8), (-8, height + 4.6, -8), 1.7, C("#5E4533"), segments=10, radius_b=0.2)
    return unit(m, w, height)


def shop_building(rng):
    w, height = LOT_SIZE, 12.0
    m = Mesh()
    m.box((-w / 2, 0, -w / 2), (w / 2, height, w / 2), WHITE, top=C("#9A968E"), bottom=False)
    parapet(m, w, height, 0.7, C("#E9E3D6"), C("#CFC8BA"))
    m.box((-w / 2 - 0.15, 0, -w / 2 - 0.15), (w / 2 + 0.15, 0.5, w / 2 + 0.15), C("#8C877E"), bottom=False)
    facade(m, rng, w, height, 3.2, 4.2, lit_share=0.3, shopfront=True)
    roof(m, w, height)
    m.cbox((5, height + 1.0, -4), (4, 2, 3), C("#8C8F94"), bottom=False)
    return unit(m, w, height)


def sign(food):
    """The shop's front in its own space (kerb at z = 0, the wall at z = -0.5, the street toward +z):
    a striped awning over the door and a board with the food icon above it."""
    m = Mesh()
    stripes = 10
    width = 18.0
    for i in range(stripes):
        x0 = -width / 2 + i * width / stripes
        x1 = x0 + width / stripes
        col = C("#D8342C") if i % 2 == 0 else C("#F5F0E6")
        m.poly([(x0, 3.9, 2.4), (x1, 3.9, 2.4), (x1, 4.9, -0.5), (x0, 4.9, -0.5)], col)  # top slope
        m.poly([(x0, 3.3, 2.4), (x1, 3.3, 2.4), (x1, 3.9, 2.4), (x0, 3.9, 2.4)], col)  # valance
    for x in (-width / 2, width / 2):
        sgn = 1 if x > 0 else -1
        m.poly([(x, 3.3, 2.4), (x, 3.9, 2.4), (x, 4.9, -0.5), (x, 3.3, -0.5)][::sgn], C("#B82A24"))
    # The board: a dark frame, the icon on a cream field, two lamps lighting it.
    m.cbox((0, 7.2, -0.3), (7.4, 4.2, 0.4), C("#3A2A20"))
    m.poly([(-3.4, 5.3, -0.09), (3.4, 5.3, -0.09), (3.4, 9.1, -0.09), (-3.4, 9.1, -0.09)], C("#FFF4DC"))
    for x in (-2.8, 2.8):
        m.cylinder((x, 9.3, -0.3), (x, 9.3, 0.5), 0.06, C("#2A2A2E"), segments=5)
        m.cbox((x, 9.25, 0.55), (0.5, 0.2, 0.3), C("#FFE9A0"))
    m.quad_textured([(-1.8, 5.4, -0.07), (1.8, 5.4, -0.07), (1.8, 9.0, -0.07), (-1.8, 9.0, -0.07)], "food_" + food)
    return m


def wall():
    """The perimeter wall in the unit cube: brick-red with a light coping."""
    m = Mesh()
    m.box((-0.5, -0.5, -0.5), (0.5, 0.38, 0.5), C("#9A5A44"), bottom=False)
    m.box((-0.5, 0.38, -0.55), (0.5, 0.5, 0.55), C("#D8D0C2"), bottom=False)
    return m


def tree(m, x, z, rng, scale=1.0):
    h = scale * rng.uniform(3.2, 4.4)
    m.cylinder((x, 0, z), (x, h * 0.5, z), 0.18 * scale, C("#6B4A2E"), segments=5, cap=False)
    greens = [C("#3F8C3A"), C("#4E9E45"), C("#377A3A"), C("#5AA34A")]
    g = greens[int(rng.next() * len(greens)) % len(greens)]
    m.ball((x, h * 0.62, z), 1.25 * scale, g, rings=3, segments=6, squash=(1, 0.85, 1))
    m.ball((x + 0.3 * scale, h * 0.85, z - 0.2 * scale), 0.9 * scale, g, rings=3, segments=6)


def street_lamp(m, x, z, toward):
    """A lamp post at (x, z) leaning its head toward the street direction `toward` (dx, dz)."""
    pole, head = C("#3B3F46"), C("#FFF2C0")
    m.cylinder((x, 0, z), (x, 5.6, z), 0.12, pole, segments=6, cap=False)
    hx, hz = x + toward[0] * 1.4, z + toward[1] * 1.4
    m.cylinder((x, 5.5, z), (hx, 5.6, hz), 0.07, pole, segments=4)
    m.cbox((hx, 5.55, hz), (0.7, 0.22, 0.7), pole)
    m.cbox((hx, 5.42, hz), (0.5, 0.05, 0.5), head)


def streets(rng):
    """Asphalt, pavements with kerbs, markings, crossings, lamps and trees of the whole city."""
    m = Mesh()
    half, street, lines = make_city.HALF, make_city.STREET, make_city.LINES
    edge = half + street / 2
    ground = edge + 20 + 6
    asphalt, kerb, pave, paint = C("#4B4D52"), C("#8E8A82"), C("#A9A397"), C("#E4DFCB")
    grass = C("#6E9A52")
    m.flat([(-ground, 0, ground), (ground, 0, ground), (ground, 0, -ground), (-ground, 0, -ground)][::-1], grass)
    m.flat([(-edge - 2, 0.01, edge + 2), (edge + 2, 0.01, edge + 2), (edge + 2, 0.01, -edge - 2),
            (-edge - 2, 0.01, -edge - 2)][::-1], asphalt)
    walk = 1.8  # pavement reaching into the street from each block's edge
    for i in range(len(lines) - 1):
        for j in range(len(lines) - 1):
            x0, x1 = lines[i] + street / 2 - walk, lines[i + 1] - street / 2 + walk
            z0, z1 = lines[j] + street / 2 - walk, lines[j + 1] - street / 2 + walk
            m.box((x0, 0, z0), (x1, 0.14, z1), kerb, top=pave, bottom=False)
            # Paving joints: a few darker lines on the pavement strip make it read as stone.
            for k in range(1, 17):
                t = k / 17
                for (a, b) in (((x0 + (x1 - x0) * t, z0), (x0 + (x1 - x0) * t, z1)),):
                    for zz in (z0, z1 - walk):
                        m.flat([(a[0] - 0.05, 0.145, zz), (a[0] - 0.05, 0.145, zz + walk),
                                (a[0] + 0.05, 0.145, zz + walk), (a[0] + 0.05, 0.145, zz)], C("#958F83"))
                zz = z0 + (z1 - z0) * t
                for xx in (x0, x1 - walk):
                    m.flat([(xx, 0.145, zz - 0.05), (xx + walk, 0.145, zz - 0.05),
                            (xx + walk, 0.145, zz + 0.05), (xx, 0.145, zz + 0.05)][::-1], C("#958F83"))
            # Lamps halfway along each side, trees at the corners.
            mx, mz = (x0 + x1) / 2, (z0 + z1) / 2
            for (lx, lz, d) in ((mx + 8, z0 + 0.6, (0, -1)), (mx - 8, z1 - 0.6, (0, 1)),
                                (x0 + 0.6, mz - 8, (-1, 0)), (x1 - 0.6, mz + 8, (1, 0))):
                street_lamp(m, lx, lz, d)
            for (tx, tz) in ((x0 + 0.9, z0 + 0.9), (x1 - 0.9, z0 + 0.9), (x0 + 0.9, z1 - 0.9), (x1 - 0.9, z1 - 0.9)):
                tree(m, tx, tz, rng, 0.8)
    # Centre lines between crossings and zebra crossings on each approach.
    for fixed in lines:
        for a, b in zip(lines, lines[1:]):
            s0, s1 = a + street / 2 + 4.5, b - street / 2 - 4.5
            n = int((s1 - s0) / 6)
            for k in range(n + 1):
                c = s0 + k * (s1 - s0) / max(n, 1)
                for horizontal in (True, False):
                    if horizontal:
                        m.flat([(c - 1.5, 0.02, fixed - 0.15), (c - 1.5, 0.02, fixed + 0.15),
                                (c + 1.5, 0.02, fixed + 0.15), (c + 1.5, 0.02, fixed - 0.15)], paint)
                    else:
                        m.flat([(fixed - 0.15, 0.02, c - 1.5), (fixed + 0.15, 0.02, c - 1.5),
                                (fixed + 0.15, 0.02, c + 1.5), (fixed - 0.15, 0.02, c + 1.5)][::-1], paint)
    for cx in lines:
        for cz in lines:
            for d in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                base = street / 2 + 0.6
                if abs(cx + d[0] * base) > edge or abs(cz + d[1] * base) > edge:
                    continue
                for k in range(6):
                    off = -street / 2 + walk + 0.5 + k * (street - 2 * walk - 1) / 5.5
                    if d[0]:
                        x = cx + d[0] * (base + 1.5)
                        m.flat([(x - 1.5, 0.02, cz + off), (x - 1.5, 0.02, cz + off + 0.7),
                                (x + 1.5, 0.02, cz + off + 0.7), (x + 1.5, 0.02, cz + off)], paint)
                    else:
                        z = cz + d[1] * (base + 1.5)
                        m.flat([(cx + off, 0.02, z - 1.5), (cx + off + 0.7, 0.02, z - 1.5),
                                (cx + off + 0.7, 0.02, z + 1.5), (cx + off, 0.02, z + 1.5)][::-1], paint)
    # Trees along the grass beyond the wall.
    k = 0
    while k * 14 < 2 * edge:
        s = -edge + 7 + k * 14
        for (tx, tz) in ((s, edge + 6), (s, -edge - 6), (edge + 6, s), (-edge - 6, s)):
            tree(m, tx, tz, rng, 1.3)
        k += 1
    return m


def city(rng):
    meshes = [("Building Low", building(rng, 10.0, "Low")), ("Building Mid", building(rng, 16.0, "Mid")),
              ("Building Tall", building(rng, 23.0, "Tall")), ("Shop", shop_building(rng)), ("Wall", wall())]
    meshes += [("Sign " + food.capitalize(), sign(food)) for food in FOODS]
    meshes.append(("Streets", streets(rng)))
    return meshes


# ---- the town --------------------------------------------------------------------------------

def road_tile(openings):
    """One cell: pavement with kerbs, asphalt to each opening ('+x', '-x', '+z', '-z'), markings."""
    m = Mesh()
    pave, kerb, asphalt, paint = C("#C2BCAF"), C("#9E998F"), C("#3E4046"), C("#F2EBC8")
    m.box((-0.5, 0, -0.5), (0.5, 0.05, 0.5), kerb, top=pave, bottom=False)
    a = 0.32  # half the carriageway
    m.box((-a, 0.05, -a), (a, 0.055, a), asphalt, bottom=False)
    arms = {"+x": ((a, -a), (0.5, a)), "-x": ((-0.5, -a), (-a, a)),
            "+z": ((-a, a), (a, 0.5)), "-z": ((-a, -0.5), (a, -a))}
    for side in openings:
        (x0, z0), (x1, z1) = arms[side]
        m.box((x0, 0.05, z0), (x1, 0.055, z1), asphalt, bottom=False)
    y = 0.058
    if len(openings) == 4:  # zebra crossings on every arm
        for side in openings:
            for k in range(4):
                o = -a + 0.06 + k * 0.16
                if side[1] == "x":
                    x = 0.41 if side[0] == "+" else -0.41
                    m.flat([(x - 0.07, y, o), (x - 0.07, y, o + 0.09), (x + 0.07, y, o + 0.09), (x + 0.07, y, o)], paint)
                else:
                    z = 0.41 if side[0] == "+" else -0.41
                    m.flat([(o, y, z - 0.07), (o + 0.09, y, z - 0.07), (o + 0.09, y, z + 0.07), (o, y, z + 0.07)][::-1],
                           paint)
    else:
        for side in openings:  # a dash of centre line on each arm, a stop line on a branch
            if side[1] == "x":
                x = 0.32 if side[0] == "+" else -0.32
                m.flat([(x - 0.12, y, -0.025), (x - 0.12, y, 0.025), (x + 0.12, y, 0.025), (x + 0.12, y, -0.025)],
                       paint)
            else:
                z = 0.32 if side[0] == "+" else -0.32
                m.flat([(-0.025, y, z - 0.12), (0.025, y, z - 0.12), (0.025, y, z + 0.12), (-0.025, y, z + 0.12)][::-1],
                       paint)
        if len(openings) == 2 and set(openings) in ({"+x", "-x"}, {"+z", "-z"}):
            m.flat([(-0.06, y, -0.025), (-0.06, y, 0.025), (0.06, y, 0.025), (0.06, y, -0.025)]
                   if "+x" in openings else
                   [(-0.025, y, -0.06), (0.025, y, -0.06), (0.025, y, 0.06), (-0.025, y, 0.06)][::-1], paint)
        if len(openings) == 3:
            m.flat([(-a, y, -0.3), (-a, y, 0.3), (-a + 0.04, y, 0.3), (-a + 0.04, y, -0.3)], paint)
    # A lamp on a pavement corner that no arm crosses.
    for cx, cz in ((0.42, 0.42), (-0.42, -0.42), (0.42, -0.42), (-0.42, 0.42)):
        m.cylinder((cx, 0.05, cz), (cx, 0.5, cz), 0.015, C("#3B3F46"), segments=4, cap=False)
        m.cbox((cx, 0.5, cz), (0.06, 0.03, 0.06), C("#FFF2C0"))
        break
    return m


def gable_house(w, h, d, wall_c, roof_c, chimney=False, floors=1):
    m = Mesh()
    m.box((-w / 2, 0, -d / 2), (w / 2, h, d / 2), wall_c, bottom=False)
    m.box((-w / 2 - 0.01, 0, -d / 2 - 0.01), (w / 2 + 0.01, 0.04, d / 2 + 0.01), C("#8C8378"), bottom=False)
    r = d * 0.42  # roof rise
    o = 0.05  # eaves
    z0, z1 = -d / 2 - o, d / 2 + o
    x0, x1 = -w / 2 - o, w / 2 + o
    m.poly([(x0, h, z0), (x0, h + r, 0), (x1, h + r, 0), (x1, h, z0)], roof_c)
    m.poly([(x1, h, z1), (x1, h + r, 0), (x0, h + r, 0), (x0, h, z1)], roof_c)
    m.poly([(-w / 2, h, d / 2), (-w / 2, h + r - 0.01, 0), (-w / 2, h, -d / 2)], wall_c)
    m.poly([(w / 2, h, -d / 2), (w / 2, h + r - 0.01, 0), (w / 2, h, d / 2)], wall_c)
    # Door toward -z, windows on the long sides.
    m.poly([(0.07, 0, -d / 2 - 0.005), (-0.07, 0, -d / 2 - 0.005), (-0.07, 0.22, -d / 2 - 0.005),
            (0.07, 0.22, -d / 2 - 0.005)], C("#6A4128"))
    glass, frame = C("#5C87A8"), C("#F4F0E6")
    for fl in range(floors):
        y = 0.1 + fl * (h / floors) + (0.06 if floors > 1 else 0.04)
        for x in ((-w * 0.3, w * 0.3) if fl == 0 else (-w * 0.3, 0, w * 0.3)):
            for z, sgn in ((-d / 2 - 0.006, -1), (d / 2 + 0.006, 1)):
                if fl == 0 and sgn < 0 and abs(x) < 0.1:
                    continue
                pts = [(x - 0.07, y, z), (x + 0.07, y, z), (x + 0.07, y + 0.11, z), (x - 0.07, y + 0.11, z)]
                m.poly(pts if sgn > 0 else pts[::-1], frame)
                inner = [(x - 0.055, y + 0.015, z * 1.01), (x + 0.055, y + 0.015, z * 1.01),
                         (x + 0.055, y + 0.095, z * 1.01), (x - 0.055, y + 0.095, z * 1.01)]
                m.poly(inner if sgn > 0 else inner[::-1], glass)
    if chimney:
        m.cbox((w * 0.28, h + r * 0.75, d * 0.15), (0.09, 0.28, 0.09), C("#8A3B2C"))
    return m


def town_meshes(rng):
    meshes = [
        ("Road DeadEnd", road_tile(["+x"])),
        ("Road Straight", road_tile(["+x", "-x"])),
        ("Road Corner", road_tile(["-x", "+z"])),
        ("Road ThreeWay", road_tile(["+z", "+x", "-z"])),
        ("Road FourWay", road_tile(["+x", "-x", "+z", "-z"])),
        ("House Cottage", gable_house(0.74, 0.42, 0.62, C("#F1E4C4"), C("#B5432F"), chimney=True)),
        ("House Tall", gable_house(0.6, 0.86, 0.56, C("#C9D6E3"), C("#3F4E6E"), floors=2)),
        ("House Wide", gable_house(0.86, 0.38, 0.68, C("#EAD7A8"), C("#5B7A3C"))),
    ]
    tower = Mesh()
    stone, dark = C("#C9BC9C"), C("#8C7E62")
    tower.box((-0.4, 0, -0.4), (0.4, 0.14, 0.4), C("#A9A498"), top=C("#C2BCAF"), bottom=False)
    tower.box((-0.24, 0.14, -0.24), (0.24, 1.3, 0.24), stone, bottom=False)
    tower.box((-0.27, 1.3, -0.27), (0.27, 1.36, 0.27), dark, bottom=False)
    for turn in (0, 90, 180, 270):
        face = Mesh()
        face.cylinder((0, 1.05, 0.24), (0, 1.05, 0.255), 0.15, C("#F6F1E2"), segments=12)
        face.cbox((0, 1.1, 0.26), (0.02, 0.1, 0.01), C("#222222"))
        face.cbox((0.03, 1.05, 0.26), (0.07, 0.02, 0.01), C("#222222"))
        face.poly([(-0.06, 0.5, 0.242), (0.06, 0.5, 0.242), (0.06, 0.75, 0.242), (-0.06, 0.75, 0.242)], C("#3D556B"))
        tower.add(face, turn=turn)
    tower.cylinder((0, 1.36, 0), (0, 1.95, 0), 0.34, C("#C99A2E"), segments=4, radius_b=0)
    tower.cylinder((0, 1.9, 0), (0, 2.1, 0), 0.015, C("#5A4A2A"), segments=4)
    meshes.append(("Special Tower", tower))
    fountain = Mesh()
    fountain.box((-0.45, 0, -0.45), (0.45, 0.03, 0.45), C("#B9B3A6"), bottom=False)
    fountain.cylinder((0, 0.03, 0), (0, 0.18, 0), 0.4, C("#D2CEC6"), segments=8)
    fountain.cylinder((0, 0.18, 0), (0, 0.185, 0), 0.35, C("#4F95D6"), segments=8)
    fountain.cylinder((0, 0.18, 0), (0, 0.5, 0), 0.05, C("#D2CEC6"), segments=6)
    fountain.cylinder((0, 0.48, 0), (0, 0.53, 0), 0.16, C("#D2CEC6"), segments=8, cap_colour=C("#6AAEE8"))
    fountain.cylinder((0, 0.53, 0), (0, 0.78, 0), 0.05, C("#9FD3F5"), segments=6, radius_b=0)
    for i in range(6):
        a = 2 * math.pi * i / 6
        fountain.cylinder((0, 0.55, 0), (math.cos(a) * 0.26, 0.2, math.sin(a) * 0.26), 0.012, C("#BFE3FA"),
                          segments=3)
    meshes.append(("Special Fountain", fountain))
    t = Mesh()
    t.cylinder((0, 0, 0), (0, 0.45, 0), 0.06, C("#6B4A2E"), segments=5, cap=False)
    t.ball((0, 0.75, 0), 0.34, C("#3E8C3A"), rings=3, segments=7, squash=(1, 0.95, 1))
    t.ball((0.1, 0.98, -0.05), 0.24, C("#4FA047"), rings=3, segments=6)
    t.ball((-0.12, 0.85, 0.1), 0.22, C("#377D37"), rings=3, segments=6)
    meshes.append(("Tree", t))
    rock = Mesh()
    rock.ball((0, 0.1, 0), 0.24, C("#8B8C90"), rings=3, segments=6, squash=(1, 0.65, 0.85))
    rock.ball((0.1, 0.08, 0.06), 0.14, C("#9C9DA1"), rings=2, segments=5, squash=(1, 0.7, 1))
    rock.poly([(-0.12, 0.2, -0.05), (0.0, 0.23, 0.08), (0.1, 0.2, -0.06)], C("#6C8C4A"))  # moss
    meshes.append(("Rock", rock))
    return meshes


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--out", default=root, help="folder standing for assets/")
    args = parser.parse_args()
    out = os.path.join(args.out, "models")
    os.makedirs(out, exist_ok=True)
    icons = {}
    for food in FOODS:
        with open(os.path.join(root, "sprites", "food_%s.png" % food), "rb") as f:
            icons["food_" + food] = f.read()
    rng = Lcg(20251225)
    files = {"bike.glb": (bike(), None), "people.glb": (people(), None), "enemy.glb": (enemy(), None),
             "city.glb": (city(rng), icons), "town.glb": (town_meshes(rng), None)}
    for name, (meshes, textures) in files.items():
        size = write_glb(os.path.join(out, name), meshes, textures)
        print("wrote models/%s: %d meshes, %d bytes" % (name, len(meshes), size))


if __name__ == "__main__":
    main()
