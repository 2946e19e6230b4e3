#!/usr/bin/env python3
"""Generates the prop templates that hiders (and decoys) turn into into data/hiding-objects/ and keeps their
entries in data/catalog.json.

- One template per hiding object of the built-in game data, named "ho_{AssetName}" wholly lower-cased: a root on
  the HidingProp layer with the HidingPropController, a carving navigation obstacle of the prop's footprint and a
  TransparentObjectController over the prop's mesh and collider; a child with a coloured mesh and a box collider
  of the prop's size. Props that glow ("Lamp", "Lantern") also carry a night light (LightVfx) the controller
  switches with the day cycle.

Running the script again writes identical files. Other catalogue entries are left as they are.

Usage: scripts/make-hiding-objects.py [--check]   (--check: fail when a file or entry is missing or out of date)
"""
import hashlib
import json
import sys
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent))
from catalogue import write_prefabs  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent
DATA = ROOT / "data"
GAMEDATA = DATA / "hushling-gamedata.json"
FOLDER = "hiding-objects"
LAYER = "HidingProp"

# AssetName -> (mesh, size x, y, z in metres)
PROPS = {
    "Barrel": ("cylinder", (0.6, 0.9, 0.6)),
    "Crate": ("box", (0.8, 0.8, 0.8)),
    "Chair_A": ("box", (0.5, 0.9, 0.5)),
    "Bucket": ("cylinder", (0.4, 0.45, 0.4)),
    "Lamp": ("cylinder", (0.35, 1.6, 0.35)),
    "Plant_Pot": ("cylinder", (0.5, 0.7, 0.5)),
    "Tire": ("cylinder", (0.7, 0.3, 0.7)),
    "Trash_Can": ("cylinder", (0.5, 0.9, 0.5)),
    "Stool": ("cylinder", (0.4, 0.6, 0.4)),
    "Mailbox": ("box", (0.4, 1.2, 0.4)),
    "Hay_Bale": ("box", (1.0, 0.6, 0.6)),
    "Log": ("box", (1.2, 0.4, 0.4)),
    "Pumpkin": ("sphere", (0.6, 0.5, 0.6)),
    "Watering_Can": ("box", (0.5, 0.4, 0.25)),
    "Bench": ("box", (1.4, 0.8, 0.5)),
    "Lantern": ("box", (0.3, 0.5, 0.3)),
    "Fire_Hydrant": ("cylinder", (0.35, 0.8, 0.35)),
    "Traffic_Cone": ("cylinder", (0.4, 0.7, 0.4)),
}
GLOWING = {"Lamp", "Lantern"}


def colour_of(name):
    digest = hashlib.md5(name.encode()).digest()
    return [round(0.25 + 0.7 * digest[i] / 255, 3) for i in range(3)] + [1.0]



def prefab_name(asset):
    return "ho_" + asset.lower()


def prop_template(name, asset):
    mesh, (x, y, z) = PROPS[asset]
    body = "Body"
    fields = {"navMeshObstacle": "", "transparent": "", "lightVfxs": []}
    children = [{
        "name": "Body", "layer": LAYER, "position": [0, round(y / 2, 3), 0], "scale": [x, y, z],
        "components": [
            {"type": "Korvel.Platform.Render.MeshFilter", "fields": {"mesh": mesh}},
            {"type": "Korvel.Platform.Render.MeshRenderer", "fields": {"materials": [{
                "name": asset, "shader": "Universal Render Pipeline/Lit",
                "colors": {"_BaseColor": colour_of(asset)}}]}},
            {"type": "Korvel.Engine.BoxCollider", "fields": {"size": [1, 1, 1]}},
        ],
    }]
    if asset in GLOWING:
        fields["lightVfxs"] = ["NightLight"]
        children.append({
            "name": "NightLight", "layer": LAYER, "position": [0, round(y * 0.9, 3), 0],
            "components": [
                {"type": "Korvel.Platform.Render.ParticleSystem", "fields": {
                    "loop": True, "startLifetime": 0.8, "startSize": 0.3, "startSpeed": 0.1, "rateOverTime": 8,
                    "maxParticles": 12, "playOnAwake": False}},
                {"type": "Korvel.Hushling.Stage.LightVfx", "fields": {
                    "isInHidingObject": True, "isDayLight": False, "particles": ["NightLight"],
                    "meshs": []}},
            ],
        })
    return {
        "name": name,
        "layer": LAYER,
        "components": [
            {"type": "Korvel.Hushling.HidingObject.HidingPropController", "fields": fields},
            {"type": "Korvel.Platform.Navigation.NavMeshObstacle", "enabled": False, "fields": {
                "shape": 1 if mesh != "box" else 0, "center": [0, round(y / 2, 3), 0], "size": [x, y, z],
                "radius": round(max(x, z) / 2, 3), "height": y, "carving": True}},
            {"type": "Korvel.Hushling.Transparent.TransparentObjectController", "fields": {
                "toApplyTransparentFXRenderer": [body], "transparentCollider": body}},
        ],
        "children": children,
    }


def wanted():
    """address -> (relative path, JSON)"""
    gamedata = json.loads(GAMEDATA.read_text())
    files = {}
    for record in gamedata.get("hiding_object_data", {}).values():
        asset = record.get("asset_name")
        if asset not in PROPS:
            raise SystemExit(f"make-hiding-objects: the hiding object {asset} has no shape in PROPS")
        name = prefab_name(asset)
        files[name] = (f"{FOLDER}/{name}.prefab.json", prop_template(name, asset))
    return files


def main():
    # wanted(): address -> (relative path, document)
    prefabs = {relative: (document, address) for address, (relative, document) in wanted().items()}
    return write_prefabs(DATA, prefabs, "--check" in sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
