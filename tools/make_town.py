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
# buttons with outlines (road, house, special building, bulldoze), the undo, redo and share-code
# buttons, the hint and message lines, the paste question, the hover cell, the keeper of the town,
# and a camera turned 30 degrees about the vertical axis looking down at the town.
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


# ---- builder controls and feedback ---------------------------------------------------------------

TEXT_DARK = [0.12, 0.13, 0.16, 1]


def label(name, value, size, anchor, pivot, position, extent, align, color=None):
    """A text line that lets the pointer through to the ground. A fixed text is English in the
    scene and shown in the player's language (po/ holds its translations)."""
    components = [
        {"type": "RectTransform", "fields": {"anchorMin": anchor, "anchorMax": anchor, "pivot": pivot,
                                             "sizeDelta": extent, "anchoredPosition": position}},
        {"type": "Text", "fields": {"text": value, "fontSize": size, "alignment": align,
                                    "color": color or [1, 1, 1, 1], "raycastTarget": False}}]
    if value:
        components.append({"type": "LocalizedText", "fields": {"en": value}})
    return {"name": name, "components": components}


def text_button(name, caption, anchor, pivot, position, extent=(168, 56)):
    return {"name": name, "components": [
        {"type": "RectTransform", "fields": {"anchorMin": anchor, "anchorMax": anchor, "pivot": pivot,
                                             "sizeDelta": list(extent), "anchoredPosition": position}},
        {"type": "Image", "fields": {"sprite": "sprites/button.png"}},
        {"type": "Button"}],
        "children": [label("Label", caption, 24, [0.5, 0.5], [0.5, 0.5], [0, 2], list(extent),
                           "MiddleCenter", TEXT_DARK)]}


def controls():
    """Undo, redo and share-code buttons at the top right, the hint line along the bottom, the
    message line at the top, and the question shown before a pasted code replaces the town."""
    top_right, pivot = [1, 1], [1, 1]
    buttons = [text_button("UndoButton", "Undo", top_right, pivot, [-24, -24]),
               text_button("RedoButton", "Redo", top_right, pivot, [-24, -92]),
               text_button("CopyCodeButton", "Copy code", top_right, pivot, [-24, -172]),
               text_button("PasteCodeButton", "Paste code", top_right, pivot, [-24, -240]),
               text_button("RideButton", "Ride this town", [1, 0], [1, 0], [-24, 64], (200, 56))]
    hint = label("Hint", "", 22, [0.5, 0], [0.5, 0], [0, 16], [1200, 32], "MiddleCenter")
    # The message stands on a dark band, shown only while there is a message.
    message = {"name": "Message", "active": False, "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1],
                                             "sizeDelta": [860, 48], "anchoredPosition": [0, -24]}},
        {"type": "Image", "fields": {"sprite": "sprites/white.png", "color": [0.08, 0.09, 0.12, 0.72],
                                     "raycastTarget": False}}],
        "children": [label("Label", "", 26, [0.5, 0.5], [0.5, 0.5], [0, 0], [840, 44], "MiddleCenter",
                           [1, 0.93, 0.55, 1])]}
    # The question covers the screen with a shade, so that nothing behind it is pressed while
    # it waits for an answer.
    question = {"name": "PasteQuestion", "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
                                             "sizeDelta": [0, 0]}},
        {"type": "Image", "fields": {"sprite": "sprites/white.png", "color": [0, 0, 0, 0.35]}}],
        "children": [{"name": "Panel", "components": [
            {"type": "RectTransform", "fields": {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5],
                                                 "pivot": [0.5, 0.5], "sizeDelta": [560, 220]}},
            {"type": "Image", "fields": {"sprite": "sprites/panel_bg.png"}}],
            "children": [label("Question", "Replace this town with the pasted one?", 26, [0.5, 1], [0.5, 1],
                               [0, -36], [520, 40], "MiddleCenter", TEXT_DARK),
                         text_button("YesButton", "Replace", [0.5, 0], [1, 0], [-12, 32]),
                         text_button("NoButton", "Keep mine", [0.5, 0], [0, 0], [12, 32])]}]}
    ride = json.loads(json.dumps(question))
    ride["name"] = "RideQuestion"
    panel = ride["children"][0]
    # The label shows its LocalizedText's English (in the player's language), so both change.
    ride_question = "Ride this town? It is saved first."
    panel["children"][0]["components"][1]["fields"]["text"] = ride_question
    panel["children"][0]["components"][2]["fields"]["en"] = ride_question
    panel["children"][1] = text_button("YesButton", "Ride", [0.5, 0], [1, 0], [-12, 32])
    panel["children"][2] = text_button("NoButton", "Not now", [0.5, 0], [0, 0], [12, 32])
    return buttons + [hint, message, question, ride]


def keeper_nodes():
    """The bulldozer, the hover cell with the hint and message feedback, and the town keeper."""
    return [
        {"name": "Bulldozer", "components": [
            {"type": "Bulldozer", "fields": {"placementManager": "/PlacementManager",
                                             "roadFixer": "/RoadManager"}}]},
        {"name": "HoverCell", "position": [0, 0.03, 0], "scale": [0.96, 0.04, 0.96], "components": [
            {"type": "MeshRenderer", "fields": {"mesh": "cube", "color": [0.2, 0.85, 0.3, 1]}}]},
        {"name": "Feedback", "components": [
            {"type": "BuilderFeedback", "fields": {
                "placementManager": "/PlacementManager", "structureManager": "/StructureManager",
                "bulldozer": "/Bulldozer", "gameManager": "/GameManager", "inputManager": "/InputManager",
                "hoverCell": "/HoverCell", "hintText": "/Canvas/Hint", "messageText": "/Canvas/Message/Label",
                "messagePanel": "/Canvas/Message"}}]},
        {"name": "TownKeeper", "components": [
            {"type": "TownKeeper", "fields": {
                "placementManager": "/PlacementManager", "roadManager": "/RoadManager",
                "feedback": "/Feedback", "undoButton": "/Canvas/UndoButton",
                "redoButton": "/Canvas/RedoButton", "copyButton": "/Canvas/CopyCodeButton",
                "pasteButton": "/Canvas/PasteCodeButton", "pastePanel": "/Canvas/PasteQuestion",
                "pasteYesButton": "/Canvas/PasteQuestion/Panel/YesButton",
                "pasteNoButton": "/Canvas/PasteQuestion/Panel/NoButton"}}]},
        {"name": "TownRide", "components": [
            {"type": "TownRide", "fields": {
                "townKeeper": "/TownKeeper", "feedback": "/Feedback", "rideButton": "/Canvas/RideButton",
                "ridePanel": "/Canvas/RideQuestion", "rideYesButton": "/Canvas/RideQuestion/Panel/YesButton",
                "rideNoButton": "/Canvas/RideQuestion/Panel/NoButton"}}]},
    ]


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
                 {"type": "PlaneCollider"},
                 {"type": "GridGround", "fields": {"placementManager": "/PlacementManager", "margin": 5}}]},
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
                 {"type": "Bravik::CameraMovement", "fields": {"cameraMovementSpeed": 5,
                                                               "placementManager": "/PlacementManager"}}]},
            {"name": "InputManager", "components": [
                {"type": "InputManager", "fields": {"mainCamera": "/Main Camera",
                                                    "groundMask": 1 << GROUND_LAYER}}]},
            {"name": "GameManager", "components": [
                {"type": "GameManager", "fields": {
                    "cameraMovement": "/Main Camera", "roadManager": "/RoadManager",
                    "inputManager": "/InputManager", "uiController": "/Canvas",
                    "structureManager": "/StructureManager", "bulldozer": "/Bulldozer"}}]},
            {"name": "Canvas", "components": [
                {"type": "CanvasScaler", "fields": {"referenceResolution": [1280, 720]}},
                {"type": "Canvas"},
                {"type": "UIController", "fields": {
                    "placeRoadButton": "/Canvas/RoadButton", "placeHouseButton": "/Canvas/HouseButton",
                    "placeSpecialButton": "/Canvas/SpecialButton", "bulldozeButton": "/Canvas/BulldozeButton",
                    "outlineColor": [1, 0.85, 0.1, 1]}}],
             "children": [mode_button("RoadButton", "sprites/mode_road.png", -24),
                          mode_button("HouseButton", "sprites/mode_house.png", -136),
                          mode_button("SpecialButton", "sprites/mode_landmark.png", -248),
                          mode_button("BulldozeButton", "sprites/mode_bulldoze.png", -360)] + controls()},
        ] + keeper_nodes(),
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
