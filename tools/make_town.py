#!/usr/bin/env python3
# Writes the town builder's scene (assets/town.json) and its templates (assets/templates/town/).
#
# Usage: python3 tools/make_town.py [--out DIR]
# DIR stands for assets/ (default: the project's assets/). Deterministic: nature is scattered with
# a fixed seed.
#
# The scene: a 30 x 30 grid whose cell (x, z) is centred on world (x, 0, z), the placement manager
# at the world origin, a grass ground on the "Ground" layer at height 0 reaching a few cells past
# the grid, trees and rocks on the "Nature" layer, the road drawing with its five tiles, the
# building placement with weighted houses and special buildings, the sound player, the mode
# buttons with outlines, and a camera turned 30 degrees about the vertical axis looking down at
# the town.
#
# Road tiles are built unturned as the road fixer expects: the dead end opens to +x, the straight
# tile runs along x, the corner joins -x and +z, the three-way joins +z, +x and -z, the four-way
# opens all round.
import argparse
import json
import math
import os
import random
import re

GRID = 30
GROUND_LAYER, NATURE_LAYER = 8, 9
SEED = 20240611


def model(name, mesh_name):
    """A node showing one mesh of tools/make_models.py's town models."""
    return {"name": name, "components": [
        {"type": "MeshRenderer", "fields": {"model": "models/town.glb", "mesh": mesh_name}}]}


def templates():
    out = [{"name": name, "children": [model("Model", mesh_name)]} for name, mesh_name in [
        ("deadEnd", "Road DeadEnd"),
        ("roadStraight", "Road Straight"),
        ("corner", "Road Corner"),
        ("threeWay", "Road ThreeWay"),
        ("fourWay", "Road FourWay"),
        ("house_cottage", "House Cottage"),
        ("house_tall", "House Tall"),
        ("house_wide", "House Wide"),
        ("special_tower", "Special Tower"),
        ("special_fountain", "Special Fountain"),
    ]]
    return out


def nature(rng):
    """Trees and rocks on distinct cells, each a node on the Nature layer with a box collider."""
    cells = [(x, z) for x in range(GRID) for z in range(GRID)]
    rng.shuffle(cells)
    nodes = []
    for i, (x, z) in enumerate(cells[:70]):
        jitter = [round(rng.uniform(-0.15, 0.15), 2), round(rng.uniform(-0.15, 0.15), 2)]
        position = [x + jitter[0], 0, z + jitter[1]]
        if i % 4 != 3:
            scale = round(rng.uniform(0.8, 1.2), 2)
            nodes.append({
                "name": "Tree %d" % (len(nodes) + 1), "layer": "Nature", "position": position,
                "scale": [scale, scale, scale],
                "components": [{"type": "BoxCollider", "fields": {"center": [0, 0.75, 0], "size": [0.5, 1.5, 0.5]}}],
                "children": [model("Model", "Tree")]})
        else:
            nodes.append({
                "name": "Rock %d" % (len(nodes) + 1), "layer": "Nature", "position": position,
                "rotation": [0, rng.randrange(0, 360), 0],
                "components": [{"type": "BoxCollider", "fields": {"center": [0, 0.15, 0], "size": [0.45, 0.3, 0.4]}}],
                "children": [model("Model", "Rock")]})
    return nodes


def camera_pose():
    """Turned 30 degrees about y (the mover's frame) and pitched 55 degrees down. It aims six cells
    in front of the grid's middle (along its own heading), which puts the whole grid on a 1280 x 720
    screen clear of the mode buttons."""
    yaw, pitch, distance, lead = 30.0, 55.0, 36.0, 6.0
    heading = [math.sin(math.radians(yaw)), 0, math.cos(math.radians(yaw))]
    aim = [(GRID - 1) / 2 - heading[0] * lead, 0, (GRID - 1) / 2 - heading[2] * lead]
    forward = [math.cos(math.radians(pitch)) * heading[0], -math.sin(math.radians(pitch)),
               math.cos(math.radians(pitch)) * heading[2]]
    position = [round(aim[i] - forward[i] * distance, 3) for i in range(3)]
    return position, [pitch, yaw, 0]


def mode_button(name, sprite, y):
    return {"name": name, "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
                                             "sizeDelta": [96, 96], "anchoredPosition": [24, y]}},
        {"type": "Image", "fields": {"sprite": sprite}},
        {"type": "Button"},
        {"type": "Outline", "enabled": False, "fields": {"effectDistance": [4, -4]}}]}


def scene(rng):
    camera_position, camera_rotation = camera_pose()
    house_list = [{"nodeTemplate": "house_cottage", "weight": 3},
                  {"nodeTemplate": "house_tall", "weight": 2},
                  {"nodeTemplate": "house_wide", "weight": 1}]
    special_list = [{"nodeTemplate": "special_tower", "weight": 1},
                    {"nodeTemplate": "special_fountain", "weight": 2}]
    ground_extent = GRID + 10
    return {
        "layers": {str(GROUND_LAYER): "Ground", str(NATURE_LAYER): "Nature"},
        "templates": ["templates/town/%s.json" % t["name"] for t in templates()],
        "nodes": [
            {"name": "Ground", "layer": "Ground", "position": [(GRID - 1) / 2, 0, (GRID - 1) / 2],
             "scale": [ground_extent / 10, 1, ground_extent / 10],
             "components": [
                 {"type": "MeshRenderer", "fields": {"mesh": "plane", "texture": "sprites/ground_grass.png",
                                                     "color": [0.86, 0.92, 0.8, 1]}},
                 {"type": "PlaneCollider"}]},
            {"name": "Nature", "children": nature(rng)},
            {"name": "PlacementManager", "components": [
                {"type": "PlacementManager", "fields": {"width": GRID, "height": GRID}}]},
            {"name": "RoadManager", "components": [
                {"type": "RoadFixer", "fields": {"deadEnd": "deadEnd", "roadStraight": "roadStraight",
                                                 "corner": "corner", "threeWay": "threeWay",
                                                 "fourWay": "fourWay"}},
                {"type": "RoadManager", "fields": {"placementManager": "/PlacementManager"}}]},
            {"name": "StructureManager", "components": [
                {"type": "StructureManager", "fields": {"housesTemplates": house_list,
                                                        "specialTemplates": special_list,
                                                        "placementManager": "/PlacementManager"}}]},
            {"name": "SoundPlayer", "components": [
                {"type": "AudioSource", "fields": {"playOnAwake": False}},
                {"type": "Bravik::AudioPlayer", "fields": {"placementSound": "place",
                                                           "audioSource": "/SoundPlayer"}}]},
            {"name": "Main Camera", "tag": "MainCamera", "position": camera_position,
             "rotation": camera_rotation,
             "components": [
                 {"type": "Camera", "fields": {"fieldOfView": 50, "farClipPlane": 200,
                                               "backgroundColor": [0.55, 0.75, 0.92, 1]}},
                 {"type": "Bravik::CameraMovement", "fields": {"cameraMovementSpeed": 5}}]},
            {"name": "InputManager", "components": [
                {"type": "InputManager", "fields": {"mainCamera": "/Main Camera",
                                                    "groundMask": 1 << GROUND_LAYER}}]},
            {"name": "GameManager", "components": [
                {"type": "GameManager", "fields": {
                    "cameraMovement": "/Main Camera", "roadManager": "/RoadManager",
                    "inputManager": "/InputManager", "uiController": "/Canvas",
                    "structureManager": "/StructureManager"}}]},
            {"name": "Canvas", "components": [
                {"type": "CanvasScaler", "fields": {"referenceResolution": [1280, 720]}},
                {"type": "Canvas"},
                {"type": "UIController", "fields": {
                    "placeRoadButton": "/Canvas/RoadButton", "placeHouseButton": "/Canvas/HouseButton",
                    "placeSpecialButton": "/Canvas/SpecialButton", "outlineColor": [1, 0.85, 0.1, 1]}}],
             "children": [mode_button("RoadButton", "sprites/mode_road.png", -24),
                          mode_button("HouseButton", "sprites/mode_house.png", -136),
                          mode_button("SpecialButton", "sprites/mode_landmark.png", -248)]},
        ],
    }


def write(path, doc):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    text = json.dumps(doc, indent=1)
    # Lists of numbers (positions, sizes, colours) read better on one line.
    text = re.sub(r"\[\s+([-0-9.,\s]+?)\s+\]", lambda m: "[" + re.sub(r",\s+", ", ", m.group(1)) + "]", text)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text + "\n")


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--out", default=root, help="folder standing for assets/")
    args = parser.parse_args()
    for t in templates():
        write(os.path.join(args.out, "templates", "town", t["name"] + ".json"), t)
    write(os.path.join(args.out, "town.json"), scene(random.Random(SEED)))
    print("wrote town.json and %d templates under %s" % (len(templates()), os.path.relpath(args.out)))


if __name__ == "__main__":
    main()
