#!/usr/bin/env python3
"""Generates the object templates of the random stage into data/stage/ and keeps their entries in
data/catalog.json (the stage scenes themselves are hand-written under data/scenes/).

- 25 obstacle templates ("obs_*"): a root at ground level and a body with a box collider on the Environment layer,
  the blocking tag "Obstacle" and a navigation box source of the same size.
- 4 pattern templates: an ObstaclePatternController with its spots as children.
- 4 area templates (8 x 8 m): a floor (ground collider and navigation box source), a SpawnPointController with
  3 seeker and 8 hider points, and two obstacle zones (a circle and a rectangle) with patterns and weighted
  obstacles. "AreaOldShack" also has a shack building: a trigger watching players, decoys and clue markers, and a
  roof that hides and stops occluding while the local player is inside.
- 2 clue marker templates ("StaticMarker", "TraceMarker"): a particle effect on the ClueMarker layer; the static
  one also has a trigger watching players.

Running the script again writes identical files. Other catalogue entries are left as they are.

Usage: scripts/make-stage-templates.py [--check]   (--check: fail when a file or entry is missing or out of date)
"""
import hashlib
import json
import sys
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent))
from catalogue import Catalogue  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent
STAGE = ROOT / "data" / "stage"
CATALOG = ROOT / "data" / "catalog.json"
NS = "Korvel.Hushling.Stage."

# id -> body size (x, y, z) in metres
OBSTACLES = {
    "obs_bucket_01": (0.5, 0.6, 0.5),
    "obs_log_01": (2.0, 0.5, 0.5),
    "obs_log_02": (2.5, 0.5, 0.6),
    "obs_log_03": (1.5, 0.4, 0.4),
    "obs_bush_01": (1.2, 1.0, 1.2),
    "obs_fence_01": (2.0, 1.0, 0.2),
    "obs_pole_01": (0.3, 2.0, 0.3),
    "obs_pole_02": (0.3, 2.5, 0.3),
    "obs_pole_03": (0.4, 1.5, 0.4),
    "obs_pond_01": (2.0, 0.1, 2.0),
    "obs_rock_01": (1.0, 0.8, 1.0),
    "obs_statue_01": (1.0, 2.0, 1.0),
    "obs_statue_02": (0.8, 1.8, 0.8),
    "obs_statue_03": (1.2, 2.2, 1.2),
    "obs_statue_04": (0.9, 1.6, 0.9),
    "obs_statue_05": (1.0, 2.4, 1.0),
    "obs_straw_01": (1.0, 1.0, 1.0),
    "obs_stump_01": (0.6, 0.5, 0.6),
    "obs_stump_02": (0.7, 0.4, 0.7),
    "obs_tree_01": (0.8, 4.0, 0.8),
    "obs_tree_02": (0.9, 4.5, 0.9),
    "obs_tree_03": (0.7, 3.5, 0.7),
    "obs_tree_04": (1.0, 5.0, 1.0),
    "obs_tree_06": (0.8, 4.2, 0.8),
    "obs_tree_07": (0.9, 3.8, 0.9),
}

# name -> (obstacleCreatedRate, spots)
PATTERNS = {
    "SinglePattern": (1.0, [(0, 0, 0)]),
    "TrianglePattern": (1.0, [(0, 0, 1), (-0.9, 0, -0.5), (0.9, 0, -0.5)]),
    "LShapePattern": (0.8, [(0, 0, 0), (1.2, 0, 0), (2.4, 0, 0), (0, 0, 1.2)]),
    "CoverCenterPattern": (0.9, [(-1, 0, -1), (1, 0, -1), (-1, 0, 1), (1, 0, 1)]),
}

ALL_PATTERNS = ["single_pattern", "triangle_pattern", "l_shape_pattern", "cover_center_pattern"]

# name -> (circle zone obstacles, rectangle zone obstacles), each [(id, weight)]
AREAS = {
    "AreaOldShack": ([("obs_bucket_01", 1), ("obs_straw_01", 2), ("obs_fence_01", 1)],
                     [("obs_log_01", 1), ("obs_log_02", 1), ("obs_stump_01", 2)]),
    "AreaCreepyTree": ([("obs_tree_01", 2), ("obs_tree_02", 1), ("obs_tree_03", 1)],
                       [("obs_tree_04", 1), ("obs_tree_06", 1), ("obs_tree_07", 1), ("obs_stump_02", 2)]),
    "AreaPond": ([("obs_pond_01", 1), ("obs_rock_01", 2), ("obs_bush_01", 2)],
                 [("obs_log_03", 1), ("obs_bush_01", 1), ("obs_pole_03", 1)]),
    "AreaStatue": ([("obs_statue_01", 1), ("obs_statue_02", 1), ("obs_statue_03", 1)],
                   [("obs_statue_04", 1), ("obs_statue_05", 1), ("obs_pole_01", 1), ("obs_pole_02", 1)]),
}

SEEKER_POINTS = [(-1.0, 0, -3.5), (0.0, 0, -3.5), (1.0, 0, -3.5)]
HIDER_POINTS = [(-3.5, 0, 3.5), (-2.5, 0, 3.5), (-1.5, 0, 3.5), (-0.5, 0, 3.5),
                (0.5, 0, 3.5), (1.5, 0, 3.5), (2.5, 0, 3.5), (3.5, 0, 3.5)]


def component(kind, **fields):
    entry = {"type": kind}
    if fields:
        entry["fields"] = fields
    return entry


# What the window draws of a solid: a box of its collider's size in a plain colour, on its owner's layer.
COLOURS = {"Environment": [0.42, 0.36, 0.27, 1.0], "Ground": [0.33, 0.52, 0.28, 1.0],
           "Occluder": [0.55, 0.30, 0.22, 1.0]}


def look(layer, size):
    return {"name": "Look", "layer": layer, "scale": list(size),
            "components": [component("Korvel.Platform.Render.MeshFilter", mesh="box"),
                           component("Korvel.Platform.Render.MeshRenderer", materials=[{
                               "name": layer, "shader": "Universal Render Pipeline/Lit",
                               "colors": {"_BaseColor": COLOURS[layer]}}])]}


def obstacle(name, size):
    x, y, z = size
    return {
        "name": name,
        "children": [{
            "name": "Body", "tag": "Obstacle", "layer": "Environment", "position": [0, y / 2, 0],
            "components": [
                component("Korvel.Engine.BoxCollider", size=[x, y, z]),
                component(NS + "NavMeshBoxTag", size=[x, y, z]),
            ],
            "children": [look("Environment", size)],
        }],
    }


def pattern(name, rate, spots):
    children = [{"name": f"Point{i}", "position": list(p)} for i, p in enumerate(spots)]
    return {
        "name": name,
        "components": [component(NS + "ObstaclePatternController",
                                 patternPoints=[f"Point{i}" for i in range(len(spots))],
                                 obstacleCreatedRate=rate)],
        "children": children,
    }


def zone_fields(obstacles):
    return {
        "availablePattern": ALL_PATTERNS,
        "patternAmount": 3,
        "maxTryGenerate": 30,
        "rangeBetweenPattern": 3.0,
        "fixedRotation": [0, 90, 180, 270],
        "availableObstacle": [{"ObstacleName": o, "RandomRate": w} for o, w in obstacles],
        "gapBetweenObject": 0.3,
    }


def area(name, circle, rectangle):
    spawn_children = ([{"name": f"Seeker{i}", "position": list(p)} for i, p in enumerate(SEEKER_POINTS)] +
                      [{"name": f"Hider{i}", "position": list(p)} for i, p in enumerate(HIDER_POINTS)])
    return {
        "name": name,
        "components": [component(NS + "StageAreaController", spawnPointController="SpawnPoints",
                                 obstacleAreaList=["Zones/CircleZone", "Zones/RectangleZone"])],
        "children": [
            {"name": "Floor", "layer": "Ground", "position": [0, -0.1, 0],
             "components": [component("Korvel.Engine.BoxCollider", size=[8, 0.2, 8]),
                            component(NS + "NavMeshBoxTag", size=[8, 0.2, 8])],
             "children": [look("Ground", [8, 0.2, 8])]},
            {"name": "SpawnPoints",
             "components": [component(NS + "SpawnPointController",
                                      seekerSpawnPoints=[f"SpawnPoints/Seeker{i}" for i in range(len(SEEKER_POINTS))],
                                      hiderSpawnPoints=[f"SpawnPoints/Hider{i}" for i in range(len(HIDER_POINTS))])],
             "children": spawn_children},
            {"name": "Zones", "children": [
                {"name": "CircleZone", "position": [-1.5, 0, -1],
                 "components": [component(NS + "CircleAreaController", radius=2.0, **zone_fields(circle))]},
                {"name": "RectangleZone", "position": [1.5, 0, 1],
                 "components": [component(NS + "RectangleAreaController", width=3.0, length=3.0,
                                          **zone_fields(rectangle))]},
            ]},
        ],
    }


# Areas with a building: name -> (position, size)
BUILDINGS = {"AreaOldShack": ((2.0, 0, -2.0), (2.5, 2.5, 2.5))}


def building(position, size):
    x, y, z = size
    return {
        "name": "Shack", "layer": "TriggerZone", "position": list(position),
        "components": [
            component("Korvel.Engine.BoxCollider", isTrigger=True, size=[x, y, z], center=[0, y / 2, 0]),
            component("Korvel.Hushling.Utilities.ColliderTrigger3DHelper", tags=["Player", "Decoy", "ClueMarker"]),
            component(NS + "BuildingCollisionController", colliderHelper="Shack"),
            component(NS + "BuildingController", transparentObjectController="Shack/Roof",
                      collisionController="Shack", buildingComponentList=["Shack/Roof"]),
        ],
        "children": [{
            "name": "Roof", "layer": "Occluder", "position": [0, y, 0],
            "components": [
                component("Korvel.Engine.BoxCollider", size=[x, 0.3, z]),
                component("Korvel.Hushling.Transparent.TransparentObjectController", transparentCollider="Shack/Roof"),
            ],
            "children": [look("Occluder", [x, 0.3, z])],
        }],
    }


def marker(name):
    components = [
        component("Korvel.Platform.Render.ParticleSystem", loop=True, startLifetime=1.0, rateOverTime=6,
                  startSpeed=0.5, startSize=0.4),
    ]
    if name == "StaticMarker":
        components += [
            component("Korvel.Engine.BoxCollider", isTrigger=True, size=[1.2, 2.0, 1.2], center=[0, 1.0, 0]),
            component("Korvel.Hushling.Utilities.ColliderTrigger3DHelper", tags=["Player"]),
            component(NS + "StaticMarker", particle="", colliderHelper=""),
        ]
    else:
        components.append(component(NS + "TraceMarker", particle=""))
    return {"name": name, "tag": "ClueMarker", "layer": "ClueMarker", "components": components}


def templates():
    out = {}
    for name, size in OBSTACLES.items():
        out[(name, f"stage/obstacles/{name}.prefab.json")] = obstacle(name, size)
    for name, (rate, spots) in PATTERNS.items():
        out[(name, f"stage/patterns/{name}.prefab.json")] = pattern(name, rate, spots)
    for name, (circle, rectangle) in AREAS.items():
        made = area(name, circle, rectangle)
        if name in BUILDINGS:
            made["children"].append(building(*BUILDINGS[name]))
        out[(name, f"stage/areas/{name}.prefab.json")] = made
    for name in ("StaticMarker", "TraceMarker"):
        out[(name, f"stage/clues/{name}.prefab.json")] = marker(name)
    return out


def guid_of(address):
    return hashlib.md5(("stage:" + address).encode()).hexdigest()


def main():
    check = "--check" in sys.argv[1:]
    stale = []
    made = templates()
    for (address, relative), data in made.items():
        path = ROOT / "data" / relative
        text = json.dumps(data, indent=2) + "\n"
        if not path.exists() or path.read_text() != text:
            stale.append(relative)
            if not check:
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_text(text)

    catalogue = Catalogue(CATALOG)
    for (address, relative) in made:
        catalogue.want({"address": address, "guid": guid_of(address), "type": "prefab", "path": relative}, stale)
    return catalogue.finish(stale, check)


if __name__ == "__main__":
    sys.exit(main())
