#!/usr/bin/env python3
# Builds the delivery city: assets/delivery.json and its panel, coin and enemy templates.
#
# Usage: python3 tools/make_city.py [--out DIR] [--stats]
# Writes under assets/ by default. Deterministic: a fixed-seed generator of our own, no clock.
# --stats prints the street distances between the order places and the trip times they give.
import argparse
import heapq
import json
import math
import os
import sys

# ---- city plan ---------------------------------------------------------------------------

BLOCKS = 6  # blocks along x and along z
PITCH = 80.0  # world units between neighbouring street centre lines
STREET = 12.0  # street width, kerb to kerb
HALF = BLOCKS * PITCH / 2  # the outer streets run along x = +-HALF and z = +-HALF
LINES = [-HALF + i * PITCH for i in range(BLOCKS + 1)]
LOT = (PITCH - STREET) / 2  # each block holds 2 x 2 lots
INSET = 0.5  # gap between a building and its lot's edge (too narrow to ride through)
RIDE_HEIGHT = 0.6  # the motorbike's origin above the ground; the wall ray runs at this height
START = (0.0, 0.0)  # the central crossing

# Driving: fast enough that the longest trip an order can ask for (from the last buyer to the
# farthest shop and on to the farthest buyer) takes at most 40 s of the first level's 60 s, so
# a rider who takes the short way always makes it; slow enough that one who wanders does not
# (--stats prints both).
MOVEMENT_SPEED = 28.0  # world units per second
TURN_SPEED = 720.0  # degrees per second
# The follow camera's catch-up rate per second: tight enough that on a U-turn the bike, which rides
# near the picture's trailing edge, is not left behind the edge while the view swings over.
CAMERA_SPEED = 20.0
# The follow camera's place above and behind the courier, 32.5 units off along its 45-degree
# pitch with a 60-degree field of view: near enough that the motorbike (2.5 units long) is at
# least 45 px long anywhere in a 1280 x 720 picture, which fixes how many units the picture is
# wide at the bike (about 72). The pitch leans the picture's top far out, so riding up the
# screen sees farther than riding across; riding toward the camera the ground ahead is the
# near, large part of the picture, which no pitch of a tilted view makes 2 s long with the bike
# 45 px long, so there the view changes form (below).
CAMERA_PITCH = 45.0
CAMERA_UP = 23.0
CAMERA_BACK = 23.0
CAMERA_FOV = 60.0
# World units the view leads the courier by at full speed: across the screen the bike then
# rides near the picture's trailing edge (about 2.3 s ahead, the most a 72-unit-wide view
# gives), up it near the bottom; down it near the top, in the riding-down view below.
CAMERA_LEAD_ACROSS = 31.0
CAMERA_LEAD_UP = 12.0
CAMERA_LEAD_DOWN = 18.5
# Riding down the screen the view tilts on past overhead to a 125-degree pitch (it looks down
# the street ahead, the picture's top still toward +z) and stands 1.4 times as far off: the
# bike, near the picture's top, is then about 57 px long along the street and 47 px across,
# and the street below it runs about 2.5 s long. A view that does not tilt past overhead
# cannot show 2 s there with the bike 45 px long both ways (straight down, about 1.4 s). The
# lead's swing drives the tilt, so they come and go together.
CAMERA_DOWN_TILT = 80.0
CAMERA_DOWN_REACH = 1.4
# Portrait screens: the picture is narrow across, so the camera stands 3.3 times as far off and
# across the bike rides as near the trailing edge as on a wide screen: 2.4 s ahead with the bike
# about 21 px long (what 720 px across allow: the width in pixels times the bike's length, over
# the ground ahead, is the bike's length in pixels). The picture is long up and down, so riding
# toward the camera leads far down it, with no tilt.
CAMERA_TALL_SCREEN = 3.3
CAMERA_TALL_LEAD_ACROSS = 32.4
CAMERA_TALL_LEAD_UP = 14.0
CAMERA_TALL_LEAD_DOWN = 40.0
# The lead's spring: quick enough that after a turn the view has swung ahead within about
# three quarters of a second; its acceleration is capped, so a U-turn swings the view over (and
# tilts it into and out of the riding-down view) without a jerk.
CAMERA_LEAD_RESPONSE = 4.0  # rad/s
CAMERA_LEAD_ACCELERATION = 100.0  # world units per second squared, at most
# World units the courier's countdown bar stands above it along the picture's up: clear of the
# bike's top (about 2 units up the picture at the usual pitch) by a little.
BAR_SCREEN_LIFT = 2.6
CAMERA_ARM = 35.0  # degrees the camera may swing up toward overhead when a building is in the way
FADED_OPACITY = 0.2  # faint enough that the bike behind reads as seen
# Half the map camera's view: the map covers the 200-unit radius beyond which the arrow shows,
# so every target is either on the map or pointed at.
MAP_HALF_VIEW = 205.0

FOODS = ["noodles", "pizza", "burger", "coffee", "cake", "icecream", "fruit", "drink"]

# Where the order places stand: (block x, block z, lot x, lot z, facing) with facing "x" for the
# street the lot touches across x (west for lot x 0, east for 1) and "z" likewise (south, north).
# Shops keep to the inner blocks, which bounds the longest trip; buyers stand out toward the
# edges (not in the far corners), so most orders lead beyond the map's view and the arrow matters.
SHOPS = [
    (2, 2, 1, 0, "z"), (3, 3, 0, 1, "x"), (2, 3, 0, 1, "z"), (3, 2, 1, 1, "x"),
    (1, 2, 1, 1, "x"), (4, 3, 0, 0, "x"), (2, 1, 0, 0, "z"), (3, 4, 1, 1, "z"),
]
BUYERS = [
    (0, 1, 1, 0, "z"), (5, 1, 0, 1, "x"), (1, 5, 1, 1, "x"), (4, 0, 0, 1, "z"), (0, 3, 0, 1, "x"),
    (5, 4, 1, 0, "x"), (2, 5, 1, 1, "z"), (3, 0, 0, 0, "z"), (1, 4, 0, 0, "z"), (4, 5, 1, 0, "x"),
]

# Enemy birth points keep this far (world units) from every shop's and buyer's door and from the start.
BIRTH_CLEAR_DOOR = 30.0
BIRTH_CLEAR_START = 60.0

MAP_LAYER = 8  # map markers: drawn by the map camera only
MARK_PPU = 4.0  # shop and buyer marks: 32 units across, about 22 px on the map
PLAYER_MARK_PPU = 5.0  # the courier's mark, drawn over the others


class Lcg:
    """A small generator of our own so the city is the same on every Python."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state / 2**32

    def uniform(self, lo, hi):
        return lo + (hi - lo) * self.next()

    def pick(self, items):
        return items[int(self.next() * len(items)) % len(items)]


def r3(v):
    return [round(float(x), 3) for x in v]


def comp(type_name, **fields):
    c = {"type": type_name}
    if fields:
        c["fields"] = fields
    return c


def node(name, position=None, rotation=None, scale=None, components=None, children=None, tag=None,
         layer=None, active=None):
    n = {"name": name}
    if tag:
        n["tag"] = tag
    if layer:
        n["layer"] = layer
    if active is not None:
        n["active"] = active
    if position is not None:
        n["position"] = r3(position)
    if rotation is not None:
        n["rotation"] = r3(rotation)
    if scale is not None:
        n["scale"] = r3(scale)
    if components:
        n["components"] = components
    if children:
        n["children"] = children
    return n


def mesh(shape, color, **extra):
    return comp("MeshRenderer", mesh=shape, color=color, **extra)


def model(file, name, color="#FFFFFF"):
    """A mesh of one of tools/make_models.py's files, tinted by `color`."""
    return comp("MeshRenderer", model="models/" + file, mesh=name, color=color)


def building_model(height):
    """The building kind whose windows fit a wall of this height (the scene stretches it a little)."""
    return "Building Low" if height < 13 else "Building Mid" if height < 19 else "Building Tall"


def rect(anchor_min=(0.5, 0.5), anchor_max=None, pivot=(0.5, 0.5), pos=(0, 0), size=(100, 100)):
    return comp("RectTransform", anchorMin=list(anchor_min), anchorMax=list(anchor_max or anchor_min),
                pivot=list(pivot), anchoredPosition=list(pos), sizeDelta=list(size))


def image(sprite, **fields):
    return comp("Image", sprite=sprite, **fields)


def text(value, size=32, align="MiddleCenter", color="#FFFFFF"):
    return comp("Text", text=value, fontSize=size, alignment=align, color=color)


# Text colours picked for a contrast of at least 4.5:1 against what lies behind them.
INK = "#2B1D10"  # on the cream panels and the pale sky of the splash
ON_BUTTON = INK  # on the orange buttons (white there reads at about 2:1)


def label(en, size=32, align="MiddleCenter", color=INK):
    """A text in the player's language: the Text shows the English until the LocalizedText
    writes its translation from the catalogues in po/."""
    return [text(en, size, align, color), comp("LocalizedText", en=en)]


def binding(target, component, operation):
    return {"target": target, "component": component, "operation": operation}


# ---- lots, doors and the street graph -------------------------------------------------------


def lot_box(bx, bz, lx, lz):
    """The lot's ground rectangle (x0, z0, x1, z1)."""
    x0 = LINES[bx] + STREET / 2 + lx * LOT
    z0 = LINES[bz] + STREET / 2 + lz * LOT
    return x0, z0, x0 + LOT, z0 + LOT


def door(place):
    """Where a shop or buyer meets its street: the kerb point, the centre-line point and the
    turn (degrees about y) that points the node's +z at the street."""
    bx, bz, lx, lz, facing = place
    x0, z0, x1, z1 = lot_box(bx, bz, lx, lz)
    cx, cz = (x0 + x1) / 2, (z0 + z1) / 2
    if facing == "x":
        line = LINES[bx] if lx == 0 else LINES[bx + 1]
        kerb = (x0, cz) if lx == 0 else (x1, cz)
        return kerb, (line, cz), (-90.0 if lx == 0 else 90.0)
    line = LINES[bz] if lz == 0 else LINES[bz + 1]
    kerb = (cx, z0) if lz == 0 else (cx, z1)
    return kerb, (cx, line), (180.0 if lz == 0 else 0.0)


def street_graph(doors):
    """Waypoints on the centre lines (crossings, segment middles, doors) and the segments
    between neighbours along each street."""
    nodes, index = [], {}

    def add(p):
        key = (round(p[0], 3), round(p[1], 3))
        if key not in index:
            index[key] = len(nodes)
            nodes.append(key)
        return index[key]

    edges = []
    for horizontal in (True, False):
        for fixed in LINES:
            for a, b in zip(LINES, LINES[1:]):
                stops = [a, (a + b) / 2, b]
                for d in doors:
                    along, across = (d[0], d[1]) if horizontal else (d[1], d[0])
                    if abs(across - fixed) < 1e-6 and a < along < b:
                        stops.append(along)
                stops = sorted(set(round(s, 3) for s in stops))
                ids = [add((s, fixed) if horizontal else (fixed, s)) for s in stops]
                for i, j in zip(ids, ids[1:]):
                    edges.append((i, j))
    return nodes, edges


def distances(nodes, edges, source):
    adj = [[] for _ in nodes]
    for a, b in edges:
        d = math.dist(nodes[a], nodes[b])
        adj[a].append((b, d))
        adj[b].append((a, d))
    dist = [math.inf] * len(nodes)
    dist[source] = 0.0
    heap = [(0.0, source)]
    while heap:
        d, at = heapq.heappop(heap)
        if d > dist[at]:
            continue
        for n, w in adj[at]:
            if d + w < dist[n]:
                dist[n] = d + w
                heapq.heappush(heap, (d + w, n))
    return dist


def nearest(nodes, p):
    return min(range(len(nodes)), key=lambda i: math.dist(nodes[i], p))


# ---- the pieces of the scene ----------------------------------------------------------------

BUILDING_COLORS = ["#D8CFC2", "#BCC6D1", "#E3CFAE", "#C7C2B8", "#D9C0B8", "#BACBB9", "#E0DDD3", "#C9A88E"]
SHOP_COLORS = ["#F2D3A2", "#F4E3B5", "#E8C4A8", "#F0DCC0"]


def building(name, x0, z0, x1, z1, height, color, parent_pos=(0, 0, 0), parent_turn=0.0, kind=None):
    """A wall block over a ground rectangle, placed relative to a parent at parent_pos turned by
    parent_turn degrees about y."""
    cx, cz = (x0 + x1) / 2 - parent_pos[0], (z0 + z1) / 2 - parent_pos[2]
    t = math.radians(-parent_turn)
    lx, lz = cx * math.cos(t) + cz * math.sin(t), -cx * math.sin(t) + cz * math.cos(t)
    sx, sz = x1 - x0, z1 - z0
    if abs(parent_turn) % 180 == 90:
        sx, sz = sz, sx
    return node(name, position=(lx, height / 2, lz), scale=(sx, height, sz), tag="Wall",
                components=[model("city.glb", kind or building_model(height), color), comp("BoxCollider")])


def city_blocks(taken, rng):
    """Every lot not used by a shop or buyer gets a plain building."""
    blocks = []
    for bx in range(BLOCKS):
        for bz in range(BLOCKS):
            children = []
            for lx in range(2):
                for lz in range(2):
                    if (bx, bz, lx, lz) in taken:
                        continue
                    x0, z0, x1, z1 = lot_box(bx, bz, lx, lz)
                    h = round(rng.uniform(8, 26), 1)  # below the follow camera
                    children.append(building("Building %d%d" % (lx, lz), x0 + INSET, z0 + INSET, x1 - INSET,
                                             z1 - INSET, h, rng.pick(BUILDING_COLORS)))
            blocks.append(node("Block %d-%d" % (bx, bz), children=children))
    return blocks


def perimeter():
    """Walls round the outer streets so nobody rides off the map."""
    edge = HALF + STREET / 2
    length = 2 * edge + 4
    walls = []
    for name, pos, size in [("North", (0, edge + 1), (length, 2)), ("South", (0, -edge - 1), (length, 2)),
                            ("East", (edge + 1, 0), (2, length)), ("West", (-edge - 1, 0), (2, length))]:
        walls.append(node("Wall " + name, position=(pos[0], 2, pos[1]), scale=(size[0], 4, size[1]), tag="Wall",
                          components=[model("city.glb", "Wall"), comp("BoxCollider")]))
    return node("Perimeter", children=walls)


def door_trigger():
    # Reaches from the kerb across all but the far metre of the street, so riding past touches it.
    depth = STREET - 1
    return comp("BoxCollider", isTrigger=True, center=[0, 1.5, depth / 2 + 0.5], size=[9, 3, depth])


def flat_on_map(turn):
    """Local rotation under a node turned by `turn` that lays a sprite flat, its top toward +z."""
    return (90, -turn, 0)


def upright(turn):
    """Local rotation under a node turned by `turn` that undoes the turn (for billboards)."""
    return (0, -turn, 0)


def shop_node(index, place, rng):
    food = FOODS[index]
    kerb, _, turn = door(place)
    name = "Shop %s" % food.capitalize()
    path = "/Shops/" + name
    x0, z0, x1, z1 = lot_box(*place[:4])
    pos = (kerb[0], 0, kerb[1])
    return node(name, position=pos, rotation=(0, turn, 0), components=[
        comp("Logic::Shop", objMakingMark=path + "/ObjMakingMark", spriteFoodIcon="sprites/food_%s.png" % food),
        door_trigger(),
    ], children=[
        building("Building", x0 + INSET, z0 + INSET, x1 - INSET, z1 - INSET, round(rng.uniform(9, 14), 1),
                 SHOP_COLORS[index % len(SHOP_COLORS)], pos, turn, kind="Shop"),
        node("Sign", components=[model("city.glb", "Sign " + food.capitalize())]),
        node("MapMark", position=(0, 2, 3), rotation=flat_on_map(turn), layer="MapMark",
             components=[comp("SpriteRenderer", pixelsPerUnit=MARK_PPU, sortingOrder=2)]),
        node("ObjMakingMark", position=(0, 12, 3), rotation=upright(turn), scale=(0.06, 0.06, 0.06), components=[
            comp("Canvas", renderMode="WorldSpace"), rect(size=(110, 110)),
        ], children=[
            node("RemainderWaitBar", components=[rect(size=(110, 110)), comp("BillboardFX")], children=[
                node("Image (1)", components=[rect(size=(100, 100)), image("", color=[1, 1, 1, 0.35])], children=[
                    node("Image", components=[
                        rect(size=(100, 100)),
                        image("", type="Filled", fillMethod="Vertical", fillAmount=0.0, fillOrigin=0)]),
                ]),
            ]),
        ]),
    ])


def buyer_node(index, place, rng):
    kerb, _, turn = door(place)
    name = "Buyer %d" % (index + 1)
    path = "/Buyers/" + name
    x0, z0, x1, z1 = lot_box(*place[:4])
    pos = (kerb[0], 0, kerb[1])
    shirt = rng.pick(["#3E7CC9", "#3FA66B", "#C9503E", "#8E5CC2", "#D1A12E"])
    return node(name, position=pos, rotation=(0, turn, 0), components=[
        comp("Logic::Buyer", objWaitMark=path + "/WaitMark"), door_trigger(),
    ], children=[
        building("Building", x0 + INSET, z0 + INSET, x1 - INSET, z1 - INSET, round(rng.uniform(10, 22), 1), "#A9C6D6",
                 pos, turn),
        node("Person", position=(0, 0, 1.5), components=[model("people.glb", "Person", shirt)], children=[
            node("Head", components=[model("people.glb", "Head")]),
        ]),
        node("MapMark", position=(0, 2, 3), rotation=flat_on_map(turn), layer="MapMark",
             components=[comp("SpriteRenderer", sprite="sprites/mark_buyer.png", pixelsPerUnit=MARK_PPU, sortingOrder=2)]),
        node("WaitMark", position=(0, 5.5, 1.5), rotation=upright(turn), components=[
            comp("SpriteRenderer", sprite="sprites/wait_mark.png", pixelsPerUnit=32),
            comp("BillboardFX"),
        ]),
    ])


def player_node():
    x, z = START
    return node("Player", position=(x, RIDE_HEIGHT, z), components=[
        comp("Logic::Player", imgSliderRemainderDuration="/Player/RemainderDurationBar/Fill", objGoods="/Player/Goods"),
        comp("Rigidbody", mass=120, useGravity=False, freezeRotationX=True, freezeRotationY=True, freezeRotationZ=True),
        comp("BoxCollider", center=[0, 0.3, 0], size=[1.2, 1.6, 2.4]),
        comp("Player_FullControl", joystick={"node": "/Canvas/Joystick", "type": "GameFloatingJoystick"},
             movementSpeed=MOVEMENT_SPEED, turnSpeed=TURN_SPEED),
    ], children=[
        node("Body", components=[model("bike.glb", "Body")]),
        node("Front Wheel", components=[model("bike.glb", "Front Wheel")]),
        node("Rear Wheel", components=[model("bike.glb", "Rear Wheel")]),
        node("Rider", components=[model("bike.glb", "Rider")]),
        node("Goods", components=[model("bike.glb", "Goods")]),
        node("MapMark", position=(0, 3, 0), rotation=(90, 0, 0), layer="MapMark",
             components=[comp("SpriteRenderer", sprite="sprites/mark_player.png", pixelsPerUnit=PLAYER_MARK_PPU, sortingOrder=3)]),
        # Drawn over the scenery (awnings, walls and lamps never cover it), large enough to read
        # from the camera's height, kept above the bike in the picture, clear of it, also when
        # the camera tilts on past overhead riding down, and slid back inside the screen when
        # the camera's lead puts the bike near an edge.
        node("RemainderDurationBar", position=(0, 3.4, 0), scale=(0.04, 0.04, 0.04), components=[
            comp("Canvas", renderMode="WorldSpace", overScenery=True), rect(size=(160, 24)),
            comp("BillboardFX", screenLift=BAR_SCREEN_LIFT), comp("KeepOnScreen"),
        ], children=[
            node("Background", components=[rect(size=(160, 24)), image("sprites/bar_bg.png")]),
            node("Fill", components=[rect(size=(152, 18)),
                                     image("sprites/bar_fill.png", type="Filled", fillMethod="Horizontal",
                                           fillAmount=1.0, fillOrigin=0)]),
            # The seconds left, on a dark plate beside the bar.
            node("Seconds", components=[rect(pos=(118, 0), size=(64, 40)), image("", color=[0.1, 0.1, 0.1, 0.9])], children=[
                node("Label", components=[rect(size=(64, 40)), text("60", 30, color="#FFFFFF"),
                                          comp("OrderTimeLabel")]),
            ]),
        ]),
    ])


def enemy_node():
    """The enemy the level copies: hidden until a copy is placed; its trigger fails the level."""
    return node("EnemyTemplate", active=False, components=[
        comp("Logic::Enemy"), comp("SphereCollider", isTrigger=True, center=[0, 1.4, 0], radius=1.8),
    ], children=[
        node("Body", components=[model("enemy.glb", "Body")]),
        node("Spikes", position=(0, 1.4, 0), components=[
            model("enemy.glb", "Spikes"), comp("Autorotate", rotationSpeed=[0, 180, 0], localSpace=True)]),
        node("Eyes", components=[model("enemy.glb", "Eyes")]),
        node("MapMark", position=(0, 3, 0), rotation=(90, 0, 0), layer="MapMark",
             components=[comp("SpriteRenderer", sprite="sprites/wait_mark.png", color=[0.6, 0.1, 0.9, 1],
                              pixelsPerUnit=16, sortingOrder=1)]),
    ])


def birth_points(doors):
    points = []
    for horizontal in (True, False):
        for fixed in LINES:
            for a, b in zip(LINES, LINES[1:]):
                mid = (a + b) / 2
                p = (mid, fixed) if horizontal else (fixed, mid)
                if math.dist(p, START) < BIRTH_CLEAR_START:
                    continue
                if any(math.dist(p, d) < BIRTH_CLEAR_DOOR for d in doors):
                    continue
                points.append(p)
    return [node("Birth %02d" % (i + 1), position=(p[0], 0, p[1]), tag="EnemyBirthPoint")
            for i, p in enumerate(points)]


def cameras():
    x, z = START
    follow = node("Main Camera", position=(x, RIDE_HEIGHT + CAMERA_UP, z - CAMERA_BACK), rotation=(CAMERA_PITCH, 0, 0),
                  tag="MainCamera",
                  components=[comp("Camera", fieldOfView=CAMERA_FOV, farClipPlane=900, backgroundColor="#9CC8E8",
                                   cullingMask=~(1 << MAP_LAYER), depth=0),
                              comp("CameraFollow", speed=CAMERA_SPEED, leadAcross=CAMERA_LEAD_ACROSS, leadUp=CAMERA_LEAD_UP,
                                   leadDown=CAMERA_LEAD_DOWN, leadResponse=CAMERA_LEAD_RESPONSE,
                                   leadMaxAcceleration=CAMERA_LEAD_ACCELERATION,
                                   tallScreenDistance=CAMERA_TALL_SCREEN, tallLeadAcross=CAMERA_TALL_LEAD_ACROSS,
                                   tallLeadUp=CAMERA_TALL_LEAD_UP, tallLeadDown=CAMERA_TALL_LEAD_DOWN,
                                   downTilt=CAMERA_DOWN_TILT, downReach=CAMERA_DOWN_REACH,
                                   armMaxDegrees=CAMERA_ARM),
                              comp("WallFader", fadedOpacity=FADED_OPACITY),
                              comp("ColorCorrectionCtrl", shader="Hidden/ColorCorrection", brightness=1.04,
                                   saturation=1.15, contrast=1.08)])
    # Looks straight down, top of the picture toward +z.
    top = node("MapCamera", position=(x, 160, z), rotation=(90, 0, 0), components=[
        comp("Logic::MapCamera"),
        comp("Camera", orthographic=True, orthographicSize=MAP_HALF_VIEW, farClipPlane=400, backgroundColor="#3B4250",
             targetTexture="MapView", targetWidth=512, targetHeight=512, depth=-1)])
    return [follow, top]


def menu_button(name, en, y, target, component, operation, width=360):
    return node(name, components=[
        rect(pos=(0, y), size=(width, 84)), image("sprites/button.png"),
        comp("Button", onClick=[binding(target, component, operation)])], children=[
        node("Label", components=[rect(size=(width, 84))] + label(en, 34, color=ON_BUTTON)),
    ])


def pause_panel():
    """Shown over everything while the game is paused; its dimming catches every press."""
    menu = "/Canvas"
    return node("PausePanel", active=False, components=[
        rect((0, 0), (1, 1), size=(0, 0)), image("", color=[0.04, 0.04, 0.04, 0.6])], children=[
        node("Frame", components=[rect(size=(520, 600)), image("sprites/panel_bg.png")], children=[
            node("Title", components=[rect((0.5, 1), pivot=(0.5, 1), pos=(0, -24), size=(480, 80))]
                 + label("Paused", 56)),
            menu_button("ResumeButton", "Resume", 120, menu, "PauseMenu", "OnClickResume"),
            menu_button("RetryButton", "Retry level", 20, menu, "PauseMenu", "OnClickRetry"),
            menu_button("SettingsButton", "Settings", -80, menu, "PauseMenu", "OnClickSettings"),
            menu_button("QuitButton", "Quit", -180, menu, "PauseMenu", "OnClickQuit"),
        ]),
        # Asked before the game ends; its dimming keeps presses off the menu under it.
        node("QuitConfirm", active=False, components=[
            rect((0, 0), (1, 1), size=(0, 0)), image("", color=[0.04, 0.04, 0.04, 0.5])], children=[
            node("Frame", components=[rect(size=(560, 300)), image("sprites/panel_bg.png")], children=[
                node("Question", components=[rect((0.5, 1), pivot=(0.5, 1), pos=(0, -30), size=(520, 80))]
                     + label("Quit the game?", 44)),
                node("QuitButton", components=[
                    rect(pos=(-125, -50), size=(220, 84)), image("sprites/button.png"),
                    comp("Button", onClick=[binding(menu, "PauseMenu", "OnClickQuitConfirmed")])], children=[
                    node("Label", components=[rect(size=(220, 84))] + label("Quit", 34, color=ON_BUTTON))]),
                node("CancelButton", components=[
                    rect(pos=(125, -50), size=(220, 84)), image("sprites/button.png"),
                    comp("Button", onClick=[binding(menu, "PauseMenu", "OnClickQuitCancel")])], children=[
                    node("Label", components=[rect(size=(220, 84))] + label("Cancel", 34, color=ON_BUTTON))]),
            ]),
        ]),
    ])


def settings_panel():
    """The switches, each stored at once; opened from the splash and the pause panel."""
    me = "/Canvas/SettingsPanel"
    rows = [("Sound", "Sound effects", "OnClickSound"), ("Music", "Music", "OnClickMusic"),
            ("FullScreen", "Full screen", "OnClickFullScreen"), ("Language", "Language", "OnClickLanguage"),
            ("Graphics", "Graphics", "OnClickGraphics"), ("Demo", "Demo on the splash", "OnClickDemo"),
            ("Ghost", "Best-run ghost", "OnClickGhost")]
    children = [node("Title", components=[rect((0.5, 1), pivot=(0.5, 1), pos=(0, -24), size=(560, 80))]
                     + label("Settings", 56))]
    # Seven rows and the Back button fit a 720-unit-high screen.
    for i, (key, en, op) in enumerate(rows):
        y = 200 - i * 66
        children.append(node(key + "Row", components=[rect(pos=(0, y), size=(560, 62))], children=[
            node("Name", components=[rect((0, 0.5), pivot=(0, 0.5), pos=(10, 0), size=(300, 62))]
                 + label(en, 34, "MiddleLeft")),
            node("Switch", components=[
                rect((1, 0.5), pivot=(1, 0.5), pos=(-10, 0), size=(220, 60)), image("sprites/button.png"),
                comp("Button", onClick=[binding(me, "SettingsPanel", op)])], children=[
                node("State", components=[rect(size=(220, 60)), text("On", 34, color=ON_BUTTON)]),
            ]),
        ]))
    children.append(menu_button("CloseButton", "Back", -280, me, "SettingsPanel", "OnClickClose", 300))
    return node("SettingsPanel", active=False, components=[
        rect((0, 0), (1, 1), size=(0, 0)), image("", color=[0.04, 0.04, 0.04, 0.6]),
        comp("SettingsPanel", soundLabel=me + "/Frame/SoundRow/Switch/State",
             musicLabel=me + "/Frame/MusicRow/Switch/State",
             fullScreenLabel=me + "/Frame/FullScreenRow/Switch/State",
             languageLabel=me + "/Frame/LanguageRow/Switch/State",
             graphicsLabel=me + "/Frame/GraphicsRow/Switch/State",
             demoLabel=me + "/Frame/DemoRow/Switch/State",
             ghostLabel=me + "/Frame/GhostRow/Switch/State")], children=[
        node("Frame", components=[rect(size=(640, 700)), image("sprites/panel_bg.png")], children=children),
    ])


def canvas():
    ctrl = "/UIController"
    coin_counter = node("CoinCounter", components=[
        rect((0, 1), pivot=(0, 1), pos=(20, -20), size=(240, 72)), image("sprites/panel_bg.png")], children=[
        node("CoinIcon", components=[rect((0, 0.5), pos=(40, 0), size=(52, 52)), image("sprites/coin.png")]),
        node("CoinText", components=[rect((0, 0.5), pivot=(0, 0.5), pos=(78, 0), size=(150, 60)),
                                     text("0", 38, "MiddleLeft", INK)]),
        # Under the counter: what a late order cost, for a couple of seconds.
        node("LateNotice", components=[rect((0, 0), pivot=(0, 1), pos=(0, -8), size=(320, 44)),
                                       text("", 32, "MiddleLeft", "#FF5A4A"),
                                       comp("Outline", effectColor="#FFFFFF", effectDistance=[2, -2]),
                                       comp("LateOrderNotice")]),
    ])
    info = node("InfoButton", components=[
        rect((0, 1), pivot=(0, 1), pos=(276, -24), size=(64, 64)), image("sprites/button.png"),
        comp("Button", onClick=[binding(ctrl, "TarvoUIController", "OnClickPopInfoBtn")])], children=[
        node("Label", components=[rect(size=(64, 64)), text("?", 40, color=ON_BUTTON)]),
    ])
    # The arrow swings round the map's centre on a pivot, pointing outward, so the courier's
    # own mark in the middle stays in sight; the map picture fits inside the frame.
    map_panel = node("MapPanel", components=[
        rect((1, 1), pivot=(1, 1), pos=(-20, -20), size=(300, 300)), image("sprites/panel_bg.png"),
        comp("Logic::MapViewUI", transTargetDir="/Canvas/MapPanel/Arrow")], children=[
        # The frame picture's border is wider at the bottom (its shadow): the map sits inside it.
        node("MapView", components=[rect(pos=(0, 12), size=(250, 250)),
                                    comp("RawImage", texture="MapView", raycastTarget=False)]),
        node("Arrow", components=[rect(pos=(0, 12), size=(1, 1))], children=[
            node("Pointer", components=[rect(pos=(0, -100), size=(56, 56)),
                                        image("sprites/map_arrow.png", raycastTarget=False)]),
        ]),
    ])
    stick = node("Joystick", components=[
        rect((0, 0), (0.5, 0.7), pivot=(0, 0), size=(0, 0)), comp("EmptyRaycast"),
        comp("GameFloatingJoystick", background="/Canvas/Joystick/Background",
             handle="/Canvas/Joystick/Background/Handle", handleRange=1.0, deadZone=0.05,
             hideWhenReleased=False)], children=[
        node("Background", components=[rect((0, 0), pos=(200, 180), size=(220, 220)), image("sprites/stick_bg.png")],
             children=[node("Handle", components=[rect(size=(100, 100)), image("sprites/stick_handle.png")])]),
    ])
    splash = node("SplashPanel", components=[rect((0, 0), (1, 1), size=(0, 0)), image("", color="#3B4250")],
                  children=[
        # The art covers the screen at its own proportions, on a wide screen or a tall one.
        node("Art", components=[rect(size=(1280, 1280)), image("sprites/splash_bg.png", raycastTarget=False),
                                comp("CoverFit", aspect=1.0)]),
        # A plate behind the title keeps it readable over the clouds.
        node("TitlePlate", components=[rect((0.5, 1), pivot=(0.5, 1), pos=(0, -70), size=(1000, 220)),
                                       image("", color=[1, 1, 1, 0.8], raycastTarget=False)]),
        node("Title", components=[rect((0.5, 1), pivot=(0.5, 1), pos=(0, -90), size=(900, 120))]
             + label("Tarvo Delivery", 84)),
        node("Subtitle", components=[rect((0.5, 1), pivot=(0.5, 1), pos=(0, -210), size=(900, 60))]
             + label("Pick up at the shops, ride to the buyers, beat the clock", 30)),
        node("StartButton", components=[
            rect((0.5, 0), pivot=(0.5, 0), pos=(0, 140), size=(320, 128)), image("sprites/button_start.png"),
            comp("Button", onClick=[binding(ctrl, "TarvoUIController", "OnClickStartGame")])]),
        node("SettingsButton", components=[
            rect((0.5, 0), pivot=(0.5, 0), pos=(0, 40), size=(280, 80)), image("sprites/button.png"),
            comp("Button", onClick=[binding("/Canvas/SettingsPanel", "SettingsPanel", "Open")])], children=[
            node("Label", components=[rect(size=(280, 80))] + label("Settings", 34, color=ON_BUTTON)),
        ]),
        node("PrivacyButton", components=[
            rect((1, 0), pivot=(1, 0), pos=(-24, 24), size=(96, 96)), image("sprites/button_privacy.png"),
            comp("Button", onClick=[binding(ctrl, "TarvoUIController", "OnClickBtnPrivacy")])]),
    ])
    return node("Canvas", components=[
        comp("Canvas", renderMode="ScreenSpaceOverlay"),
        comp("CanvasScaler", uiScaleMode="ScaleWithScreenSize", referenceResolution=[1280, 720],
             screenMatchMode="MatchWidthOrHeight", matchWidthOrHeight=0.5),
        rect((0, 0), (1, 1), size=(0, 0)),
        comp("PauseMenu", pausePanel="/Canvas/PausePanel", settingsPanel="/Canvas/SettingsPanel",
             quitConfirm="/Canvas/PausePanel/QuitConfirm")],
        # The guidance marker draws over the counter and the map, under the stick and the panels.
        children=[coin_counter, info, map_panel, guidance(), stick, splash, demo_label(), pause_panel(),
                  settings_panel()])


def guidance():
    """The marker in the 3D view over the place to ride to, or at the screen's edge toward it."""
    return node("Guidance", components=[
        rect((0, 0), (1, 1), size=(0, 0)), comp("TargetMarker", marker="/Canvas/Guidance/Marker", keepClear="/Canvas/MapPanel")], children=[
        node("Marker", active=False, components=[
            rect(size=(64, 64)), image("sprites/map_arrow.png", raycastTarget=False)]),
    ])


def demo_label():
    """Over the attract demo, so it does not pass for play; the run shows it while the demo plays."""
    return node("DemoLabel", active=False, components=[
        rect((0.5, 1), pivot=(0.5, 1), pos=(0, -110), size=(520, 70)), image("sprites/panel_bg.png"),
        comp("CanvasGroup", blocksRaycasts=False)], children=[
        node("Label", components=[rect(size=(520, 70))] + label("Demo \u00b7 tap to play", 34)),
    ])


def audio():
    sources = [node(n, components=[comp("AudioSource", playOnAwake=False, volume=v)])
               for n, v in (("UISource", 1.0), ("MusicSource", 0.55), ("EffectSource", 0.9))]
    return node("AudioManager", components=[comp("AudioManager", clips=["coin", "late", "win", "lose", "music1", "music2", "moto"],
                                                  uiSource="/AudioManager/UISource",
                                                  backgroundMusic="/AudioManager/MusicSource",
                                                  effectSource="/AudioManager/EffectSource")], children=sources)


# ---- panel templates -------------------------------------------------------------------------

def popup_states():
    return comp("Animator", entryState="Open", updateMode="UnscaledTime", states=[
        {"name": "Open", "scale": [{"time": 0, "value": [0, 0, 0]}, {"time": 0.22, "value": [1.08, 1.08, 1.08]},
                                   {"time": 0.32, "value": [1, 1, 1]}]},
        {"name": "Close", "scale": [{"time": 0, "value": [1, 1, 1]}, {"time": 0.25, "value": [0, 0, 0]}]},
    ])


def panel(name, title, body, button_sprite, button_label, bindings):
    """title, body and button_label are English; po/ holds their translations."""
    root = "/" + name
    return node(name, components=[
        rect(size=(760, 460)), image("sprites/panel_bg.png"), comp("CanvasGroup"), popup_states(),
        comp("Popup"), comp("PanelHandler")], children=[
        node("Title", components=[rect((0.5, 1), pivot=(0.5, 1), pos=(0, -30), size=(700, 80))]
             + label(title, 56)),
        node("Goal", components=[rect(pos=(0, 20), size=(680, 200))] + label(body, 30)),
        node("Button", components=[
            rect((0.5, 0), pivot=(0.5, 0), pos=(0, 30), size=(300, 110)), image(button_sprite),
            comp("Button", onClick=[binding(root, c, op) for c, op in bindings])], children=[
            node("Label", components=[rect(size=(300, 110))] + label(button_label, 40, color=ON_BUTTON)),
        ]),
    ])


# Closing first: the close sets the clock running, and a next level's intro must pause it again.
START_LEVEL = [("Popup", "Close"), ("PanelHandler", "OnClickStartBtn")]
NEXT_LEVEL = [("Popup", "Close"), ("PanelHandler", "OnClickNextLevel")]
RETRY = [("Popup", "Close"), ("PanelHandler", "OnClickResetLevel")]


def templates():
    go = "Go!"
    return {
        "intro1_panel.json": panel("Intro1Panel", "Level 1",
                                   "Deliver 3 orders.\nPick up at the shop whose icon fills,\nthen ride to the buyer "
                                   "with the ! mark.\nEvery buyer waits 60 seconds.",
                                   "sprites/button.png", go, START_LEVEL),
        "intro2_panel.json": panel("Intro2Panel", "Level 2",
                                   "Earn 100 coins: 40 per order.\n10 monsters roam the streets:\ntouch one and the "
                                   "level is lost.\nA late order costs 20 coins.",
                                   "sprites/button.png", go, START_LEVEL),
        "intro3_panel.json": panel("Intro3Panel", "Level 3",
                                   "Earn 200 coins: 40 per order.\n20 monsters on the streets,\nand buyers wait only "
                                   "35 to 49 seconds.",
                                   "sprites/button.png", go, START_LEVEL),
        "win_panel.json": panel("WinPanel", "Well done!",
                                "Every order arrived in time.\nReady for the next level?",
                                "sprites/button.png", "Next", NEXT_LEVEL),
        "lose_panel.json": panel("LosePanel", "Crashed!",
                                 "A monster got you.\nTry the level again.",
                                 "sprites/button.png", "Retry", RETRY),
        "coin.json": node("Coin", components=[rect(size=(56, 56)), image("sprites/coin.png", raycastTarget=False),
                                              comp("UICurrencyCollect")]),
        "enemy.json": enemy_node(),
    }


# ---- the scene -------------------------------------------------------------------------------

def build():
    rng = Lcg(20240601)
    shop_doors = [door(p) for p in SHOPS]
    buyer_doors = [door(p) for p in BUYERS]
    centre_doors = [d[1] for d in shop_doors + buyer_doors]
    nodes, edges = street_graph(centre_doors)
    taken = {p[:4] for p in SHOPS + BUYERS}

    scene_nodes = [
        node("GameRoot", components=[comp("GameRoot")]),
        node("StreetMap", components=[comp("StreetMap", nodes=[[x, 0, z] for x, z in nodes],
                                           edges=[i for e in edges for i in e])]),
        # The ground casts no shadow: it lies under everything, and covers the whole shadow map.
        node("Ground", position=(0, 0, 0), components=[
            comp("MeshRenderer", model="models/city.glb", mesh="Streets", color="#FFFFFF", castShadows=False)]),
        player_node(),
        node("Shops", components=[comp("Logic::ShopsMgr")],
             children=[shop_node(i, p, rng) for i, p in enumerate(SHOPS)]),
        node("Buyers", components=[comp("Logic::BuyerMgr")],
             children=[buyer_node(i, p, rng) for i, p in enumerate(BUYERS)]),
        node("Enemies", components=[comp("Logic::EnemyMgr")], children=[enemy_node()]),
        node("BirthPoints", children=birth_points(centre_doors)),
        node("City", children=city_blocks(taken, rng) + [perimeter()]),
    ] + cameras() + [
        node("UIController", components=[
            comp("TarvoUIController", introl1Panel="Intro1Panel", introl2Panel="Intro2Panel",
                 introl3Panel="Intro3Panel", winPanel="WinPanel", losePanel="LosePanel",
                 joystick="/Canvas/Joystick", splashPanel="/Canvas/SplashPanel",
                 targetCoinT="/Canvas/CoinCounter/CoinIcon", coinText="/Canvas/CoinCounter/CoinText",
                 privacyUrl="https://tarvo.example/privacy"),
            comp("PopupOpener"),
            comp("CoinEffectMgr", Coin="Coin", time=1.0),
        ]),
        canvas(),
        audio(),
        # Debug aids: sizes the debug overlay's buttons to the screen.
        node("DebugAids", components=[comp("GUITestMgr")]),
    ]
    tmpl = templates()
    scene = {
        "layers": {str(MAP_LAYER): "MapMark"},
        "templates": ["templates/delivery/" + f for f in tmpl],
        "nodes": scene_nodes,
    }
    return scene, tmpl, (nodes, edges, shop_doors, buyer_doors)


def stats(graph):
    nodes, edges, shop_doors, buyer_doors = graph
    shops = [nearest(nodes, d[1]) for d in shop_doors]
    buyers = [nearest(nodes, d[1]) for d in buyer_doors]
    start = nearest(nodes, START)
    dist = {i: distances(nodes, edges, i) for i in set(shops + buyers + [start])}
    prep = 5.0
    trips = []
    for origin in buyers + [start]:
        for s in shops:
            for b in buyers:
                t = max(dist[origin][s] / MOVEMENT_SPEED, prep) + dist[s][b] / MOVEMENT_SPEED
                trips.append(t)
    far = sum(1 for s in shops for b in buyers if math.dist(nodes[s], nodes[b]) > 200)
    # A rider who ignores the map: at every waypoint any street but the one just ridden.
    adj = [[] for _ in nodes]
    for a, b in edges:
        adj[a].append(b)
        adj[b].append(a)
    rng = Lcg(7)

    def wander(at, goal, budget):
        came, ridden = -1, 0.0
        while at != goal and ridden <= budget:
            options = [n for n in adj[at] if n != came] or adj[at]
            came, at = at, rng.pick(options)
            ridden += math.dist(nodes[came], nodes[at])
        return ridden

    budget = 60.0 * MOVEMENT_SPEED
    made, tries = 0, 0
    for origin in buyers:
        for s in shops:
            for b in buyers:
                for _ in range(3):
                    first = wander(origin, s, budget)
                    second = wander(s, b, budget - max(first, 5.0 * MOVEMENT_SPEED))
                    made += max(first, 5.0 * MOVEMENT_SPEED) + second <= budget
                    tries += 1
    print("city %.0f x %.0f units, %d waypoints, %d segments" % (2 * HALF + STREET, 2 * HALF + STREET, len(nodes),
                                                                  len(edges)))
    print("speed %.1f u/s: trip to shop and buyer takes %.1f s on average, %.1f s at most"
          % (MOVEMENT_SPEED, sum(trips) / len(trips), max(trips)))
    print("%d of %d shop-buyer pairs are more than 200 units apart" % (far, len(shops) * len(buyers)))
    print("%.0f%% of trips take over 35 s (the third level's shortest wait)"
          % (100.0 * sum(t > 35 for t in trips) / len(trips)))
    print("a rider turning at random makes %.0f%% of the first level's 60 s orders" % (100.0 * made / tries))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--out", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets"))
    parser.add_argument("--stats", action="store_true")
    args = parser.parse_args()
    scene, tmpl, graph = build()
    out = os.path.normpath(args.out)
    os.makedirs(os.path.join(out, "templates", "delivery"), exist_ok=True)
    with open(os.path.join(out, "delivery.json"), "w", encoding="utf-8") as f:
        json.dump(scene, f, indent=1, ensure_ascii=False)
        f.write("\n")
    for name, t in tmpl.items():
        with open(os.path.join(out, "templates", "delivery", name), "w", encoding="utf-8") as f:
            json.dump(t, f, indent=1, ensure_ascii=False)
            f.write("\n")
    if args.stats:
        stats(graph)
    return 0


if __name__ == "__main__":
    sys.exit(main())
