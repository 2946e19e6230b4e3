#!/usr/bin/env python3
"""Generates the avatar part templates into data/avatars/ and keeps their entries in data/catalog.json: the bare
skeleton "Generic_Skeleton", one part template per skin asset name of the built-in game data (a skinned mesh of
boxes weighted to named bones of the skeleton, one colour per part) and one template per extra part (additional
and special parts: a coloured box with the joint it hangs on). The two avatar templates "(Player)BasePlayer01" and
"(Showcase)BasePlayer01" are written by hand; their skeleton must match SKELETON below.

Everything is deterministic: running the script again writes identical files. Each template is catalogued under
its asset name as type "prefab", with an asset-reference id derived from its address; other entries stay.

Usage: scripts/make-avatars.py [--check]   (--check: fail when a file or entry is missing or out of date)
"""
import hashlib
import json
import sys
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent))
from catalogue import Catalogue  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent
DATA = ROOT / "data"
AVATARS = DATA / "avatars"
CATALOG = DATA / "catalog.json"
GAMEDATA = DATA / "hushling-gamedata.json"

# Joint name -> (parent, model-space position). Positions are in metres, the figure about 1.6 high.
SKELETON = {
    "Root": (None, (0.0, 0.0, 0.0)),
    "Hips": ("Root", (0.0, 0.9, 0.0)),
    "Spine": ("Hips", (0.0, 1.05, 0.0)),
    "Chest": ("Spine", (0.0, 1.2, 0.0)),
    "Neck": ("Chest", (0.0, 1.35, 0.0)),
    "Head": ("Neck", (0.0, 1.45, 0.0)),
    "HeadTop": ("Head", (0.0, 1.65, 0.0)),
    "Shoulder_L": ("Chest", (-0.22, 1.3, 0.0)),
    "Hand_L": ("Shoulder_L", (-0.3, 0.95, 0.0)),
    "Shoulder_R": ("Chest", (0.22, 1.3, 0.0)),
    "Hand_R": ("Shoulder_R", (0.3, 0.95, 0.0)),
    "Leg_L": ("Hips", (-0.1, 0.85, 0.0)),
    "Foot_L": ("Leg_L", (-0.1, 0.05, 0.0)),
    "Leg_R": ("Hips", (0.1, 0.85, 0.0)),
    "Foot_R": ("Leg_R", (0.1, 0.05, 0.0)),
    "TailBase": ("Hips", (0.0, 0.9, -0.12)),
}
# Part type -> joint, for all twelve part types.
PART_MAP = [
    ("hat", "HeadTop"), ("upperbody", "Chest"), ("lowerbody", "Hips"), ("head", "Head"), ("hatacc", "HeadTop"),
    ("headacc", "Head"), ("upperbodyacc", "Chest"), ("handleftacc", "Hand_L"), ("handrightacc", "Hand_R"),
    ("tail", "TailBase"), ("root", "Root"), ("hip", "Hips"),
]
LAYER = "Character"

# Boxes of each body place: (bone, centre, size).
HAT_BOXES = [("Head", (0.0, 1.62, 0.0), (0.3, 0.1, 0.3))]
HEAD_BOX = ("Head", (0.0, 1.5, 0.0), (0.26, 0.26, 0.26))
UPPER_BOXES = [HEAD_BOX, ("Chest", (0.0, 1.15, 0.0), (0.4, 0.4, 0.22)), ("Shoulder_L", (-0.27, 1.12, 0.0), (0.1, 0.35, 0.1)),
               ("Shoulder_R", (0.27, 1.12, 0.0), (0.1, 0.35, 0.1))]
LOWER_BOXES = [("Hips", (0.0, 0.88, 0.0), (0.36, 0.14, 0.2)), ("Leg_L", (-0.1, 0.45, 0.0), (0.14, 0.78, 0.14)),
               ("Leg_R", (0.1, 0.45, 0.0), (0.14, 0.78, 0.14))]
BOXES = {"hat": HAT_BOXES, "upperbody": UPPER_BOXES, "lowerbody": LOWER_BOXES}

# Extra part -> (part type, box size, local position on its joint or None).
EXTRAS = {
    "Backpack01": ("upperbodyacc", (0.3, 0.35, 0.15), (0.0, -0.05, -0.2)),
    "ChefApron01": ("hip", (0.34, 0.4, 0.04), (0.0, -0.2, 0.12)),
    "ExplorerCompass01": ("handleftacc", (0.08, 0.08, 0.02), None),
    "ChefLadle01": ("handrightacc", (0.04, 0.4, 0.04), (0.0, 0.1, 0.0)),
}


def colour_of(name):
    """A stable, fairly bright colour per asset name."""
    digest = hashlib.md5(name.encode()).digest()
    return [round(0.25 + 0.7 * digest[i] / 255, 3) for i in range(3)] + [1.0]


def material(name):
    return {"name": name, "shader": "Universal Render Pipeline/Lit", "colors": {"_BaseColor": colour_of(name)}}


def joint_path(name):
    parts = []
    while name is not None:
        parts.append(name)
        name = SKELETON[name][0]
    return "/".join(reversed(parts))


def bone_objects(parent):
    """The joint hierarchy below `parent`, each joint at its local offset."""
    out = []
    for name, (up, pos) in SKELETON.items():
        if up != parent:
            continue
        base = SKELETON[parent][1] if parent else (0.0, 0.0, 0.0)
        out.append({"name": name, "layer": LAYER, "position": [round(pos[i] - base[i], 4) for i in range(3)],
                    "children": bone_objects(name)})
    return out


def box(centre, size):
    """24 vertices (4 per face, with normals) and 12 triangles."""
    cx, cy, cz = centre
    hx, hy, hz = (s / 2 for s in size)
    faces = [((1, 0, 0), [(1, -1, -1), (1, 1, -1), (1, 1, 1), (1, -1, 1)]),
             ((-1, 0, 0), [(-1, -1, 1), (-1, 1, 1), (-1, 1, -1), (-1, -1, -1)]),
             ((0, 1, 0), [(-1, 1, -1), (-1, 1, 1), (1, 1, 1), (1, 1, -1)]),
             ((0, -1, 0), [(-1, -1, 1), (-1, -1, -1), (1, -1, -1), (1, -1, 1)]),
             ((0, 0, 1), [(1, -1, 1), (1, 1, 1), (-1, 1, 1), (-1, -1, 1)]),
             ((0, 0, -1), [(-1, -1, -1), (-1, 1, -1), (1, 1, -1), (1, -1, -1)])]
    vertices, normals, uvs, triangles = [], [], [], []
    for normal, corners in faces:
        start = len(vertices)
        for (sx, sy, sz), uv in zip(corners, [(0, 0), (0, 1), (1, 1), (1, 0)]):
            vertices.append([round(cx + sx * hx, 4), round(cy + sy * hy, 4), round(cz + sz * hz, 4)])
            normals.append(list(normal))
            uvs.append(list(uv))
        triangles += [start, start + 1, start + 2, start, start + 2, start + 3]
    return vertices, normals, uvs, triangles


def translation_inverse(pos):
    """The bind pose of a joint at `pos` with no rotation: a translation by -pos (column-major 4x4)."""
    x, y, z = pos
    return [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, round(-x, 4), round(-y, 4), round(-z, 4), 1]


def part_template(asset, part_type):
    boxes = BOXES[part_type]
    bones = []
    for bone, _, _ in boxes:
        if bone not in bones:
            bones.append(bone)
    vertices, normals, uvs, triangles, weights = [], [], [], [], []
    for bone, centre, size in boxes:
        v, n, u, t = box(centre, size)
        base = len(vertices)
        vertices += v
        normals += n
        uvs += u
        triangles += [i + base for i in t]
        weights += [{"bones": [bones.index(bone), 0, 0, 0], "weights": [1, 0, 0, 0]}] * len(v)
    mesh = {"name": asset, "vertices": vertices, "normals": normals, "uvs": uvs, "sub_meshes": [triangles],
            "bone_weights": weights, "bind_poses": [translation_inverse(SKELETON[b][1]) for b in bones],
            "bone_names": bones}
    return {
        "name": asset,
        "layer": LAYER,
        "children": [
            {"name": "Bones", "children": [{"name": b} for b in bones]},
            {"name": asset + "_Mesh", "layer": LAYER, "components": [{
                "type": "Korvel.Platform.Render.SkinnedMeshRenderer",
                "fields": {"mesh": mesh, "materials": [material(asset)], "bones": ["Bones/" + b for b in bones],
                           "rootBone": "Bones/" + bones[0]}}]},
        ],
    }


def extra_template(asset, part_type, size, position):
    fields = {"partType": part_type}
    if position is not None:
        fields.update({"overridePosition": True, "position": list(position)})
    return {
        "name": asset,
        "components": [{"type": "Korvel.Hushling.Avatar.AvatarAdditionalPart", "fields": fields}],
        "children": [{"name": asset + "_Mesh", "scale": list(size), "components": [
            {"type": "Korvel.Platform.Render.MeshFilter", "fields": {"mesh": "box"}},
            {"type": "Korvel.Platform.Render.MeshRenderer", "fields": {"materials": [material(asset)]}}]}],
    }


def skeleton_components():
    """The skeleton's own components: an animator and the AvatarSkeleton with its joints."""
    return [
        {"type": "Korvel.Platform.Animation.Animator", "fields": {}},
        {"type": "Korvel.Hushling.Avatar.AvatarSkeleton", "fields": {
            "meshContainer": "Mesh", "rootBone": "Root",
            "partMap": [{"partType": t, "jnt": joint_path(j)} for t, j in PART_MAP]}},
    ]


def skeleton_template(name, extra_components=()):
    return {"name": name, "layer": LAYER, "components": list(extra_components) + skeleton_components(),
            "children": [{"name": "Mesh", "layer": LAYER}] + bone_objects(None)}


def guid_of(address):
    return hashlib.md5(address.encode()).hexdigest()


def wanted_files():
    gamedata = json.loads(GAMEDATA.read_text())
    files = {"Generic_Skeleton": ("avatars/Generic_Skeleton.prefab.json", skeleton_template("Generic_Skeleton"))}
    extras = set()
    for record in gamedata.get("skin_data", {}).values():
        asset, part_type = record.get("asset_name"), record.get("type")
        if asset and part_type in BOXES:
            files[asset] = (f"avatars/parts/{asset}.prefab.json", part_template(asset, part_type))
        extras.update(record.get("additional_part", []))
    for record in gamedata.get("skin_set_data", {}).values():
        extras.update(record.get("special_part", []))
    for asset in sorted(extras):
        if asset not in EXTRAS:
            raise SystemExit(f"make-avatars: the extra part {asset} has no shape in EXTRAS")
        part_type, size, position = EXTRAS[asset]
        files[asset] = (f"avatars/extras/{asset}.prefab.json", extra_template(asset, part_type, size, position))
    return files


def main():
    check = "--check" in sys.argv[1:]
    stale = []
    catalogue = Catalogue(CATALOG)
    for address, (relative, template) in sorted(wanted_files().items()):
        text = json.dumps(template, separators=(",", ":")) + "\n"
        path = DATA / relative
        if not path.exists() or path.read_text() != text:
            stale.append(relative)
            if not check:
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_text(text)
        catalogue.want({"address": address, "guid": guid_of(address), "type": "prefab", "path": relative}, stale)
    return catalogue.finish(stale, check, report=False)


if __name__ == "__main__":
    sys.exit(main())
