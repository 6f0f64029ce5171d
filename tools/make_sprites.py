#!/usr/bin/env python3
# Draws the game's sprites (coins, stick, panels, buttons, food icons, bars, marks, builder icons, ground) as RGBA PNGs.
#
# Usage: python3 tools/make_sprites.py [--out DIR] [names...]
# Writes to assets/sprites/ by default. Output is deterministic: fixed seeds, no clock, no platform state.
import argparse
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import png_io  # noqa: E402
from canvas import (Canvas, circle, ellipse, half_plane, hex_color as C, linear, mix, polygon,  # noqa: E402
                    polyline, radial, rect, regular_star, rounded_rect, segment, shade, with_alpha)

WHITE = (1.0, 1.0, 1.0, 1.0)
INK = C("#2b2233")  # outline colour shared by the icons

SPRITES = {}


def sprite(name, width, height, design=None):
    """Registers a drawing function for `name`; `design` is the drawing's own width in units."""

    def register(fn):
        SPRITES[name] = (width, height, design or width, fn)
        return fn

    return register


def drop_shadow(c, shape, dx=0.0, dy=3.0, blur=6.0, alpha=0.3):
    c.fill(shape.moved(dx, dy), (0.0, 0.0, 0.0, alpha), blur=blur)


def sticker(c, silhouette, border=5.0):
    """White border with a thin dark rim around an icon, so it reads on any background."""
    c.fill(silhouette.grow(border + 2), with_alpha(INK, 0.85))
    c.fill(silhouette.grow(border), WHITE)


# ---- coin and stick ------------------------------------------------------------------------------------------

@sprite("coin", 128, 128)
def draw_coin(c):
    c.fill(circle(64, 64, 61), C("#a86a00"))
    c.fill(circle(64, 64, 58), linear(20, 20, 108, 108, [(0, C("#ffe680")), (1, C("#d99400"))]))
    c.fill(circle(64, 64, 47), linear(20, 20, 108, 108, [(0, C("#e8a600")), (1, C("#ffd447"))]))
    c.fill(circle(64, 64, 42).outline(2.5), with_alpha(C("#b77900"), 0.7))
    star = regular_star(64, 65, 27, 11.5)
    c.fill(star.moved(2.0, 2.5), with_alpha(C("#a86a00"), 0.8))
    c.fill(star, linear(40, 40, 88, 88, [(0, C("#fff6c2")), (1, C("#ffd54a"))]))
    gloss = ellipse(46, 36, 26, 12).rotated(-35, 46, 36) & circle(64, 64, 56)
    c.fill(gloss, (1.0, 1.0, 1.0, 0.35))


@sprite("stick_bg", 256, 256)
def draw_stick_bg(c):
    c.fill(circle(128, 128, 122), (1.0, 1.0, 1.0, 0.16))
    c.fill(circle(128, 128, 119).outline(5), (1.0, 1.0, 1.0, 0.55))
    c.fill(circle(128, 128, 78).outline(2), (1.0, 1.0, 1.0, 0.22))
    for turn in (0, 90, 180, 270):
        tri = polygon([(128, 22), (144, 40), (112, 40)]).grow(1.5).rotated(turn, 128, 128)
        c.fill(tri, (1.0, 1.0, 1.0, 0.5))


@sprite("stick_handle", 128, 128)
def draw_stick_handle(c):
    drop_shadow(c, circle(64, 64, 54), dy=3, blur=8, alpha=0.25)
    c.fill(circle(64, 64, 56), radial(52, 48, 70, [(0, (1.0, 1.0, 1.0, 0.92)), (1, (0.82, 0.85, 0.9, 0.78))]))
    c.fill(circle(64, 64, 54).outline(4), (1.0, 1.0, 1.0, 0.9))
    c.fill(ellipse(52, 44, 22, 12).rotated(-30, 52, 44), (1.0, 1.0, 1.0, 0.35))


# ---- map ------------------------------------------------------------------------------------------------------

@sprite("map_arrow", 128, 128)
def draw_map_arrow(c):
    # Points toward the bottom of the picture: the map view turns it from there.
    arrow = polygon([(64, 116), (106, 20), (64, 44), (22, 20)])
    drop_shadow(c, arrow.grow(5), dy=3, blur=6, alpha=0.35)
    c.fill(arrow.grow(6), WHITE)
    c.fill(arrow.grow(1), linear(64, 20, 64, 116, [(0, C("#ff8a50")), (1, C("#e8361c"))]))


def map_pin(c, color):
    head = circle(64, 50, 40)
    tail = polygon([(34, 76), (94, 76), (64, 122)]).grow(2)
    pin = head | tail
    drop_shadow(c, pin, dy=3, blur=6, alpha=0.3)
    c.fill(pin.grow(3), WHITE)
    c.fill(pin, linear(64, 10, 64, 120, [(0, shade(color, 1.25)), (1, shade(color, 0.8))]))
    c.fill(circle(64, 50, 29), WHITE)


@sprite("mark_shop", 128, 128)
def draw_mark_shop(c):
    orange = C("#ff8a1f")
    map_pin(c, orange)
    c.fill(rounded_rect(44, 50, 84, 70, 2), orange)
    c.fill(rect(58, 56, 70, 70), WHITE)
    awning = rounded_rect(40, 34, 88, 48, 3)
    c.fill(awning, orange)
    for i in range(3):
        c.fill(rect(44 + i * 16, 34, 52 + i * 16, 48) & awning, WHITE)


@sprite("mark_buyer", 128, 128)
def draw_mark_buyer(c):
    blue = C("#2f8cff")
    map_pin(c, blue)
    c.fill(circle(64, 40, 10), blue)
    c.fill((ellipse(64, 72, 20, 18) & half_plane(0, 1, 70)) | rounded_rect(44, 60, 84, 70, 8), blue)


@sprite("mark_player", 128, 128)
def draw_mark_player(c):
    green = C("#22b455")
    disc = circle(64, 64, 50)
    drop_shadow(c, disc, dy=3, blur=6, alpha=0.3)
    c.fill(disc.grow(6), WHITE)
    c.fill(disc, radial(54, 50, 64, [(0, shade(green, 1.3)), (1, shade(green, 0.85))]))
    c.fill(polygon([(64, 26), (94, 94), (64, 78), (34, 94)]).grow(2), WHITE)


@sprite("wait_mark", 128, 128)
def draw_wait_mark(c):
    bubble = rounded_rect(12, 10, 116, 94, 26) | polygon([(48, 90), (80, 90), (64, 118)]).grow(2)
    drop_shadow(c, bubble, dy=3, blur=6, alpha=0.3)
    c.fill(bubble.grow(3), INK)
    c.fill(bubble, linear(64, 10, 64, 118, [(0, WHITE), (1, C("#e9eef5"))]))
    c.fill(circle(64, 52, 31), C("#ffb020"))
    c.fill(circle(64, 52, 25), WHITE)
    for i in range(12):
        a = math.radians(i * 30)
        r0 = 19 if i % 3 == 0 else 21
        c.fill(segment(64 + r0 * math.cos(a), 52 + r0 * math.sin(a), 64 + 23 * math.cos(a), 52 + 23 * math.sin(a),
                       1.2), INK)
    c.fill(segment(64, 52, 64, 34, 2.6), INK)
    c.fill(segment(64, 52, 77, 58, 2.6), INK)
    c.fill(circle(64, 52, 3.5), C("#e8361c"))


# ---- panels and buttons ---------------------------------------------------------------------------------------

@sprite("panel_bg", 512, 384)
def draw_panel_bg(c):
    body = rounded_rect(14, 10, 498, 366, 40)
    drop_shadow(c, body, dy=6, blur=14, alpha=0.35)
    c.fill(body, C("#b9884a"))
    c.fill(rounded_rect(20, 16, 492, 360, 34), linear(0, 16, 0, 360, [(0, C("#fffaf0")), (1, C("#f1e2c6"))]))
    c.fill(rounded_rect(34, 30, 478, 346, 24).outline(2.5), with_alpha(C("#d9b884"), 0.8))


def push_button(c, w, h, color, radius):
    """A rounded button with a darker lower edge and a soft gloss, filling a w x h picture."""
    face = rounded_rect(6, 4, w - 6, h - 12, radius)
    edge = rounded_rect(6, 10, w - 6, h - 5, radius)
    drop_shadow(c, edge, dy=2, blur=6, alpha=0.3)
    c.fill(edge, shade(color, 0.62))
    c.fill(face, linear(0, 4, 0, h - 12, [(0, shade(color, 1.25)), (1, color)]))
    c.fill(rounded_rect(14, 8, w - 14, (h - 12) * 0.45 + 4, radius * 0.7) & face, (1.0, 1.0, 1.0, 0.25))
    c.fill(face.outline(2), with_alpha(shade(color, 0.7), 0.6))
    return face


@sprite("button", 256, 96)
def draw_button(c):
    push_button(c, 256, 96, C("#ff9a2e"), 30)


@sprite("button_start", 320, 128)
def draw_button_start(c):
    push_button(c, 320, 128, C("#3cc24c"), 40)
    play = polygon([(140, 30), (196, 58), (140, 86)]).grow(5)
    c.fill(play.moved(0, 3), with_alpha(C("#1c6e27"), 0.6))
    c.fill(play, WHITE)


@sprite("button_privacy", 128, 128)
def draw_button_privacy(c):
    push_button(c, 128, 128, C("#5b86d9"), 30)
    shield = polygon([(64, 24), (94, 34), (92, 66), (64, 98), (36, 66), (34, 34)]).grow(2)
    c.fill(shield, WHITE)
    c.fill(polyline([(50, 58), (61, 70), (80, 46)], 5), C("#3f6cc4"))


@sprite("button_close", 96, 96)
def draw_button_close(c):
    disc = circle(48, 48, 42)
    drop_shadow(c, disc, dy=3, blur=6, alpha=0.35)
    c.fill(disc.grow(3), WHITE)
    c.fill(disc, linear(0, 8, 0, 90, [(0, C("#ff6a5a")), (1, C("#d42f22"))]))
    cross = segment(32, 32, 64, 64, 6) | segment(64, 32, 32, 64, 6)
    c.fill(cross.moved(0, 2), with_alpha(C("#8a1a12"), 0.5))
    c.fill(cross, WHITE)


@sprite("bar_bg", 256, 32)
def draw_bar_bg(c):
    c.fill(rounded_rect(1, 1, 255, 31, 15), (0.08, 0.07, 0.12, 0.65))
    c.fill(rounded_rect(2, 2, 254, 30, 14).outline(1.5), (1.0, 1.0, 1.0, 0.35))


@sprite("bar_fill", 256, 32)
def draw_bar_fill(c):
    # White so that the scene's tint gives the colour; inset to sit inside bar_bg at the same size.
    body = rounded_rect(5, 5, 251, 27, 11)
    c.fill(body, linear(0, 5, 0, 27, [(0, WHITE), (1, C("#cfd3da"))]))
    c.fill(rounded_rect(9, 7, 247, 14, 4), (1.0, 1.0, 1.0, 0.6))


@sprite("white", 8, 8)
def draw_white(c):
    c.fill_all(WHITE)


# ---- splash -----------------------------------------------------------------------------------------------------

@sprite("splash_bg", 512, 512)
def draw_splash_bg(c):
    rng = random.Random(1207)
    c.fill_all(linear(0, 0, 0, 400, [(0, C("#3d8fe8")), (0.6, C("#9ed4ff")), (1, C("#ffe2a8"))]))
    c.fill(circle(372, 238, 90), (1.0, 0.95, 0.7, 0.35), blur=70)
    c.fill(circle(372, 238, 52), C("#fff4c4"))
    for cx, cy, s in ((96, 92, 1.0), (330, 60, 0.75), (250, 150, 0.6)):
        cloud = (ellipse(cx, cy, 58 * s, 20 * s) | circle(cx - 20 * s, cy - 12 * s, 24 * s)
                 | circle(cx + 16 * s, cy - 18 * s, 30 * s))
        c.fill(cloud.moved(0, 4), (0.6, 0.72, 0.9, 0.35), blur=6)
        c.fill(cloud, (1.0, 1.0, 1.0, 0.92))
    # Two rows of buildings: a pale far row and a nearer one with lit windows.
    x = -10
    while x < 520:
        w = rng.randint(34, 70)
        h = rng.randint(60, 150)
        c.fill(rect(x, 392 - h, x + w - 4, 400), C("#9bb0dc"))
        x += w
    x = -20
    while x < 520:
        w = rng.randint(44, 80)
        h = rng.randint(50, 130)
        top = 404 - h
        color = mix(C("#4e5f98"), C("#6a5a9a"), rng.random())
        c.fill(rect(x, top, x + w - 6, 404), color)
        if rng.random() < 0.4:
            c.fill(polygon([(x - 2, top), (x + (w - 6) / 2, top - 18), (x + w - 4, top)]), shade(color, 0.85))
        for wy in range(int(top) + 10, 392, 16):
            for wx in range(x + 7, x + w - 14, 13):
                if rng.random() < 0.55:
                    c.fill(rect(wx, wy, wx + 7, wy + 8), C("#ffe38a") if rng.random() < 0.7 else C("#8fa0cf"))
        x += w
    c.fill(rect(0, 400, 512, 430), linear(0, 400, 0, 430, [(0, C("#74c850")), (1, C("#58a83c"))]))
    c.fill(rect(0, 430, 512, 512), linear(0, 430, 0, 512, [(0, C("#5d6068")), (1, C("#44464d"))]))
    c.fill(rect(0, 432, 512, 436), C("#e9e9e9"))
    for dx in range(-20, 540, 64):
        c.fill(rounded_rect(dx, 468, dx + 36, 474, 3), C("#ffd84a"))


# ---- food icons ---------------------------------------------------------------------------------------------------

@sprite("food_burger", 128, 128)
def draw_food_burger(c):
    top = (ellipse(64, 60, 48, 36) & half_plane(0, 1, 60)) | rounded_rect(16, 50, 112, 62, 6)
    bottom = rounded_rect(20, 84, 108, 106, 11)
    patty = rounded_rect(15, 68, 113, 86, 9)
    lettuce = rounded_rect(14, 60, 114, 70, 5)
    sticker(c, top | bottom | patty | lettuce)
    c.fill(bottom, linear(0, 84, 0, 106, [(0, C("#f0a64c")), (1, C("#c9782a"))]))
    c.fill(patty, linear(0, 68, 0, 86, [(0, C("#8a4a26")), (1, C("#5a2c14"))]))
    cheese = polygon([(18, 66), (110, 66), (100, 76), (88, 70), (74, 82), (60, 70), (44, 80), (30, 70)])
    c.fill(cheese, C("#ffc928"))
    wave = lettuce
    for i in range(7):
        wave = wave | circle(20 + i * 14.6, 70, 6)
    c.fill(wave & rect(10, 56, 118, 77), C("#5cc23a"))
    c.fill(top, linear(0, 24, 0, 62, [(0, C("#ffc46a")), (1, C("#e8963a"))]))
    for sx, sy, turn in ((44, 38, -20), (62, 32, 10), (80, 38, 30), (52, 50, 0), (74, 50, -15), (92, 48, 20)):
        c.fill(ellipse(sx, sy, 4, 2.2).rotated(turn, sx, sy), C("#fff3d2"))


@sprite("food_pizza", 128, 128)
def draw_food_pizza(c):
    slice_ = polygon([(64, 116), (16, 30), (112, 30)]).grow(3)
    crust = rounded_rect(10, 18, 118, 40, 11)
    sticker(c, slice_ | crust)
    c.fill(slice_, linear(0, 30, 0, 116, [(0, C("#ffd95a")), (1, C("#ffb830"))]))
    c.fill(crust, linear(0, 18, 0, 40, [(0, C("#e8a050")), (1, C("#c07428"))]))
    for px, py, r in ((46, 54, 9), (78, 52, 9), (62, 78, 8), (60, 50, 5), (66, 98, 5)):
        c.fill(circle(px, py, r) & slice_, C("#d8342c"))
        c.fill(circle(px - r * 0.3, py - r * 0.3, r * 0.35) & slice_, (1.0, 1.0, 1.0, 0.3))
    for ox, oy in ((88, 40), (40, 40), (74, 66)):
        c.fill(circle(ox, oy, 3.8).outline(2.2), C("#3a3a3a"))


@sprite("food_noodles", 128, 128)
def draw_food_noodles(c):
    bowl = (circle(64, 62, 46) & half_plane(0, -1, -64)) | rounded_rect(16, 58, 112, 68, 5)
    foot = rounded_rect(44, 102, 84, 114, 4)
    chop1 = segment(70, 52, 112, 10, 3.5)
    chop2 = segment(80, 56, 118, 24, 3.5)
    noodles = ellipse(64, 60, 46, 12) | circle(48, 52, 12) | circle(66, 48, 14) | circle(82, 53, 11)
    sticker(c, bowl | foot | chop1 | chop2 | noodles)
    c.fill(foot, C("#b8321f"))
    c.fill(noodles, C("#ffd866"))
    for i in range(5):
        pts = [(28 + i * 14 + 6 * math.sin(j * 1.3 + i), 44 + j * 5) for j in range(4)]
        c.fill(polyline(pts, 1.4) & noodles, C("#e8b23a"))
    c.fill(chop1, C("#c98a4a"))
    c.fill(chop2, C("#b07236"))
    c.fill(bowl, linear(0, 60, 0, 108, [(0, C("#f2604a")), (1, C("#c33a24"))]))
    c.fill(rect(0, 74, 128, 82) & bowl, C("#fff1e6"))
    for i in range(5):
        c.fill(circle(32 + i * 16, 78, 2.2), C("#f2604a"))


@sprite("food_drink", 128, 128)
def draw_food_drink(c):
    cup = polygon([(34, 40), (94, 40), (85, 116), (43, 116)]).grow(2)
    lid = rounded_rect(26, 30, 102, 46, 6)
    straw = segment(70, 36, 86, 6, 4) | segment(86, 6, 100, 6, 4)
    sticker(c, cup | lid | straw)
    c.fill(straw, C("#3bb6ff"))
    c.fill(cup, linear(34, 0, 94, 0, [(0, C("#ff7aa4")), (1, C("#e84a7c"))]))
    c.fill(rect(0, 66, 128, 84) & cup, WHITE)
    c.fill(circle(64, 75, 5), C("#e84a7c"))
    c.fill(lid, linear(0, 30, 0, 46, [(0, WHITE), (1, C("#d8dde6"))]))
    c.fill(polygon([(40, 50), (46, 50), (52, 110), (48, 110)]), (1.0, 1.0, 1.0, 0.35))


@sprite("food_cake", 128, 128)
def draw_food_cake(c):
    plate = ellipse(64, 110, 56, 10)
    base = rounded_rect(22, 60, 106, 108, 8)
    frosting = rounded_rect(18, 52, 110, 70, 9)
    drips = circle(30, 72, 6) | circle(52, 76, 7) | circle(76, 74, 6) | circle(98, 72, 6)
    candle = rounded_rect(59, 26, 69, 54, 3)
    flame = ellipse(64, 16, 6, 10)
    sticker(c, plate | base | frosting | candle | flame)
    c.fill(plate, C("#dfe4ec"))
    c.fill(base, linear(0, 60, 0, 108, [(0, C("#ffb8d2")), (1, C("#f08ab0"))]))
    c.fill(rect(22, 86, 106, 92) & base, C("#fff0f6"))
    c.fill(frosting | drips, WHITE)
    for sx, sy, col in ((38, 60, "#ff5a5a"), (54, 57, "#4ab8ff"), (78, 60, "#ffcc33"), (94, 58, "#5cc23a")):
        c.fill(segment(sx - 3, sy, sx + 3, sy + 2, 1.6), C(col))
    c.fill(candle, C("#5ab4ff"))
    c.fill(segment(59, 34, 69, 30, 1.6) & candle, WHITE)
    c.fill(segment(59, 44, 69, 40, 1.6) & candle, WHITE)
    c.fill(flame, radial(64, 19, 11, [(0, C("#fff1a0")), (1, C("#ff9a1a"))]))


@sprite("food_fruit", 128, 128)
def draw_food_fruit(c):
    apple = (circle(48, 72, 36) | circle(80, 72, 36) | ellipse(64, 88, 36, 28)) - circle(64, 30, 10)
    stem = segment(64, 44, 70, 20, 3.5)
    leaf = ellipse(86, 26, 16, 8).rotated(-25, 86, 26)
    sticker(c, apple | stem | leaf)
    c.fill(stem, C("#7a4a22"))
    c.fill(leaf, linear(72, 34, 100, 18, [(0, C("#3aa02a")), (1, C("#7ad84a"))]))
    c.fill(segment(74, 30, 98, 22, 1.2), with_alpha(C("#2a7a1e"), 0.7))
    c.fill(apple, radial(50, 58, 70, [(0, C("#ff6a5a")), (0.6, C("#e62a22")), (1, C("#a81612"))]))
    c.fill(ellipse(40, 64, 8, 16).rotated(20, 40, 64), (1.0, 1.0, 1.0, 0.45))


@sprite("food_icecream", 128, 128)
def draw_food_icecream(c):
    cone = polygon([(36, 62), (92, 62), (64, 122)]).grow(2)
    scoop = circle(64, 50, 30) | rounded_rect(32, 52, 96, 68, 8)
    cherry = circle(66, 16, 8)
    sticker(c, cone | scoop | cherry)
    c.fill(cone, C("#e3a458"))
    for i in range(-3, 4):
        c.fill(segment(40 + i * 12, 60, 72 + i * 12, 124, 1.4) & cone, C("#b9783a"))
        c.fill(segment(88 + i * 12, 60, 56 + i * 12, 124, 1.4) & cone, C("#b9783a"))
    c.fill(scoop, radial(54, 38, 44, [(0, C("#ffd0e4")), (1, C("#f27aa8"))]))
    c.fill(segment(66, 20, 74, 6, 1.5), C("#6a3a1a"))
    c.fill(cherry, radial(63, 13, 10, [(0, C("#ff6060")), (1, C("#c01818"))]))
    for sx, sy, turn, col in ((50, 40, 30, "#4ab8ff"), (70, 34, -20, "#ffcc33"), (78, 52, 60, "#5cc23a"),
                              (52, 58, -40, "#ffffff")):
        c.fill(segment(sx - 3, sy, sx + 3, sy, 1.6).rotated(turn, sx, sy), C(col))


@sprite("food_coffee", 128, 128)
def draw_food_coffee(c):
    mug = rounded_rect(22, 44, 92, 112, 12)
    handle = circle(94, 74, 18).outline(9) - rect(70, 40, 92, 110)
    steam = [polyline([(x + 5 * math.sin(j * 1.2 + x), 36 - j * 7) for j in range(4)], 3) for x in (42, 58, 74)]
    sticker(c, mug | handle | steam[0] | steam[1] | steam[2])
    for s in steam:
        c.fill(s, C("#c8ccd6"))
    c.fill(handle, C("#2f6fc4"))
    c.fill(mug, linear(22, 0, 92, 0, [(0, C("#4a8ee8")), (1, C("#2f6fc4"))]))
    c.fill(ellipse(57, 48, 31, 6), C("#6a3a1a"))
    c.fill(regular_star(57, 80, 13, 6), WHITE)


# ---- builder mode icons -----------------------------------------------------------------------------------------

@sprite("mode_house", 128, 128)
def draw_mode_house(c):
    walls = rect(30, 60, 98, 112)
    roof = polygon([(18, 66), (64, 22), (110, 66)]).grow(3)
    chimney = rect(82, 28, 94, 56)
    sticker(c, walls | roof | chimney, border=4)
    c.fill(chimney, C("#8a4a3a"))
    c.fill(walls, linear(0, 60, 0, 112, [(0, C("#fbeed4")), (1, C("#e8d2a8"))]))
    c.fill(roof, linear(0, 22, 0, 66, [(0, C("#f0604a")), (1, C("#c0382a"))]))
    c.fill(rounded_rect(40, 80, 60, 112, 3), C("#8b5a2b"))
    c.fill(circle(55, 97, 1.8), C("#ffd84a"))
    window = rounded_rect(70, 74, 90, 94, 2)
    c.fill(window, C("#7ec8ff"))
    c.fill((rect(79, 74, 81, 94) | rect(70, 83, 90, 85)) & window, WHITE)


@sprite("mode_road", 128, 128)
def draw_mode_road(c):
    road = polygon([(46, 10), (82, 10), (118, 118), (10, 118)])
    sticker(c, road, border=4)
    c.fill(road, linear(0, 10, 0, 118, [(0, C("#7a7f88")), (1, C("#4e525a"))]))
    c.fill(segment(48, 12, 16, 114, 2.5), WHITE)
    c.fill(segment(80, 12, 112, 114, 2.5), WHITE)
    for y0, y1, w in ((14, 28, 2.0), (40, 60, 2.8), (74, 104, 3.8)):
        c.fill(segment(64, y0, 64, y1, w), C("#ffd84a"))


@sprite("mode_landmark", 128, 128)
def draw_mode_landmark(c):
    """The button of the special-building mode: a domed landmark."""
    base = rect(20, 68, 108, 112)
    steps = rect(14, 106, 114, 116)
    dome = (circle(64, 66, 28) & half_plane(0, 1, 66)) | rect(36, 60, 92, 68)
    spire = segment(64, 38, 64, 14, 2.5)
    flag = polygon([(66, 12), (88, 18), (66, 25)])
    sticker(c, base | steps | dome | spire | flag, border=4)
    c.fill(spire, C("#8a6a2a"))
    c.fill(flag, C("#ffcc33"))
    c.fill(dome, linear(40, 40, 90, 66, [(0, C("#b08aff")), (1, C("#6a3ed8"))]))
    c.fill(base, C("#efe8fb"))
    c.fill(rect(18, 66, 110, 74), C("#d8ccf2"))
    for i in range(5):
        c.fill(rect(27 + i * 16, 78, 33 + i * 16, 106), C("#c4b4ea"))
    c.fill(steps, C("#b8aee0"))
    c.fill(regular_star(64, 52, 8, 3.5), C("#ffcc33"))


@sprite("mode_bulldoze", 128, 128)
def draw_mode_bulldoze(c):
    """The button of the bulldoze mode: a yellow bulldozer with its blade down."""
    body = rounded_rect(30, 50, 92, 86, 6)
    cab = rounded_rect(44, 24, 78, 54, 5)
    track = rounded_rect(22, 84, 96, 112, 12)
    blade = polygon([(96, 58), (116, 52), (118, 112), (98, 112)])
    sticker(c, body | cab | track | blade, border=4)
    c.fill(track, C("#3a3d44"))
    for x in (36, 59, 82):
        c.fill(circle(x, 98, 8), C("#8a8f99"))
    c.fill(body, linear(0, 50, 0, 86, [(0, C("#ffd23a")), (1, C("#e8a812"))]))
    c.fill(cab, C("#ffd23a"))
    c.fill(rounded_rect(50, 30, 72, 46, 3), C("#7ec8ff"))
    c.fill(blade, linear(96, 52, 118, 112, [(0, C("#c9ced6")), (1, C("#8a8f99"))]))


# ---- ground ---------------------------------------------------------------------------------------------------------

def periodic_noise(rng, cells):
    """Value noise that repeats every `cells` lattice steps, sampled with smooth interpolation."""
    grid = [[rng.random() for _ in range(cells)] for _ in range(cells)]

    def sample(u, v):  # u, v in 0..1, wrapping
        x, y = u * cells, v * cells
        ix, iy = int(math.floor(x)), int(math.floor(y))
        fx, fy = x - ix, y - iy
        sx, sy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
        x0, x1, y0, y1 = ix % cells, (ix + 1) % cells, iy % cells, (iy + 1) % cells
        top = grid[y0][x0] + (grid[y0][x1] - grid[y0][x0]) * sx
        bot = grid[y1][x0] + (grid[y1][x1] - grid[y1][x0]) * sx
        return top + (bot - top) * sy

    return sample


@sprite("ground_grass", 256, 256)
def draw_ground_grass(c):
    # Tiles seamlessly: the noise wraps and blades near an edge are drawn again on the opposite side.
    size = 256
    rng = random.Random(4242)
    octaves = [(periodic_noise(rng, 4), 0.5), (periodic_noise(rng, 8), 0.3), (periodic_noise(rng, 32), 0.2)]
    dark, light = C("#4e9a34"), C("#78c050")

    def paint(x, y):
        n = sum(fn(x / size, y / size) * w for fn, w in octaves)
        return mix(dark, light, min(1.0, max(0.0, (n - 0.25) * 2.0)))

    c.fill_all(paint)
    blade_colors = [with_alpha(C("#3e8a2a"), 0.55), with_alpha(C("#8ad65a"), 0.5), with_alpha(C("#5aa83a"), 0.6)]
    for _ in range(420):
        x, y = rng.uniform(0, size), rng.uniform(0, size)
        turn = rng.uniform(-35, 35)
        length = rng.uniform(4, 9)
        color = rng.choice(blade_colors)
        dx, dy = length * math.sin(math.radians(turn)), -length * math.cos(math.radians(turn))
        for ox in (-size, 0, size):
            for oy in (-size, 0, size):
                ax, ay = x + ox, y + oy
                if -12 < ax < size + 12 and -12 < ay < size + 12:
                    c.fill(segment(ax, ay, ax + dx, ay + dy, 0.9), color)
    for _ in range(14):
        x, y = rng.uniform(0, size), rng.uniform(0, size)
        color = rng.choice([C("#ffffff"), C("#ffe066"), C("#ffb0d0")])
        for ox in (-size, 0, size):
            for oy in (-size, 0, size):
                if -6 < x + ox < size + 6 and -6 < y + oy < size + 6:
                    c.fill(circle(x + ox, y + oy, 1.8), with_alpha(color, 0.85))


# ---------------------------------------------------------------------------------------------------------------------

def render(name):
    width, height, design, fn = SPRITES[name]
    c = Canvas(width, height, width / design)
    fn(c)
    return width, height, c.to_rgba8()


def main(argv=None):
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description="Draws the game's sprites as PNG files.")
    parser.add_argument("--out", default=os.path.join(root, "assets", "sprites"), help="output folder")
    parser.add_argument("names", nargs="*", help=f"sprites to draw (default: all of {', '.join(SPRITES)})")
    args = parser.parse_args(argv)
    unknown = [n for n in args.names if n not in SPRITES]
    if unknown:
        parser.error(f"unknown sprite(s): {', '.join(unknown)}")
    os.makedirs(args.out, exist_ok=True)
    for name in args.names or SPRITES:
        width, height, rgba = render(name)
        path = os.path.join(args.out, name + ".png")
        png_io.write_png(path, width, height, rgba)
        print(f"{path}: {width}x{height}")


if __name__ == "__main__":
    main()
