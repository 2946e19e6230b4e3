#!/usr/bin/env python3
"""Generates the weapon templates, the melee hit box, the bullets and the weapons' animator controllers into
data/weapons/ and data/animation/weapons/, and keeps the templates' entries in data/catalog.json.

- One weapon template per weapon of the built-in game data, named "wp_{rarity}_{AssetName}": a root on the Weapon
  layer with an animator, WeaponController, WeaponModelController (with the rotation it takes in the hand),
  WeaponAnimationController, WeaponAnimationEventHandler and WeaponVfxController; a coloured mesh; and an inactive
  catch-effect container holding a particle system, a trail or a visual-effect graph. The machine-like weapons
  (OUTLINED) also carry an EffectOutlineOcclusion that draws their mesh with the outline.
- One animator controller per weapon: "Idle" and "Attack" with the trigger "attack-trigger"; the attack clip
  raises "PlayVfx" and "StopVfx" with "Catch".
- The melee hit box "hb_melee_default": a trigger box in front of the character (its pose relative to the
  character's component container), a collider helper watching the character tag, the HitBoxCollisionController
  with its target tag and the tag that blocks its line of sight.
- The bullets "bl_slingshot01", "bl_watergun01", "bl_netgun01": a small trigger sphere on a rigid body without
  gravity whose mass is the fixed step (so a force of the weapon's speed gives that speed), a collider helper
  watching characters and the walls that stop bullets, and the BulletCollisionController.

Running the script again writes identical files. Other catalogue entries are left as they are.

Usage: scripts/make-weapons.py [--check]   (--check: fail when a file or entry is missing or out of date)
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
CATALOG = DATA / "catalog.json"
GAMEDATA = DATA / "hushling-gamedata.json"

CHARACTER_TAG = "Player"
# Stage walls and obstacles carry it: it blocks a melee hit box's sight and stops bullets.
BLOCKING_TAG = "Obstacle"
# Hit boxes and bullets carry it: what they may touch (a decoy) watches them by it.
HITBOX_TAG = "HitBox"
FIXED_STEP = 0.02
W = "Korvel.Hushling.Weapon."
P = "Korvel.Hushling.Players."

# AssetName -> (mesh size, mesh offset, rotation in the hand, catch effect kind, attack length, catch time)
WEAPONS = {
    "Bat01": ((0.08, 0.7, 0.08), (0.0, 0.35, 0.0), (80.0, 0.0, 0.0), "particle", 0.6, 0.25),
    "Pan01": ((0.3, 0.05, 0.3), (0.0, 0.3, 0.0), (70.0, 0.0, 0.0), "particle", 0.6, 0.25),
    "Hammer01": ((0.25, 0.6, 0.12), (0.0, 0.3, 0.0), (75.0, 0.0, 0.0), "visual_effect", 0.7, 0.3),
    "Saw01": ((0.05, 0.6, 0.25), (0.0, 0.3, 0.0), (85.0, 0.0, 0.0), "trail", 0.6, 0.2),
    "Slingshot01": ((0.15, 0.25, 0.05), (0.0, 0.12, 0.0), (0.0, 0.0, 0.0), "particle", 0.4, 0.1),
    "WaterGun01": ((0.1, 0.15, 0.35), (0.0, 0.05, 0.1), (0.0, 0.0, 0.0), "visual_effect", 0.4, 0.1),
    "NetGun01": ((0.15, 0.15, 0.45), (0.0, 0.05, 0.15), (0.0, 0.0, 0.0), "particle", 0.5, 0.15),
}

# Weapons drawn with the outline (their mesh on the layer "MachineOutline" while they are enabled).
OUTLINED = {"Saw01"}

# Bullet -> radius
BULLETS = {"bl_slingshot01": 0.1, "bl_watergun01": 0.12, "bl_netgun01": 0.2}

# The melee hit box: a box reaching 1.4 m ahead of the container, 1.2 m wide and 1.5 m high.
HITBOX = {"name": "hb_melee_default", "position": (0.0, 0.0, 0.8), "size": (1.2, 1.5, 1.4), "center": (0.0, 0.25, 0.0)}


def colour_of(name):
    digest = hashlib.md5(name.encode()).digest()
    return [round(0.25 + 0.7 * digest[i] / 255, 3) for i in range(3)] + [1.0]


def material(name):
    return {"name": name, "shader": "Universal Render Pipeline/Lit", "colors": {"_BaseColor": colour_of(name)}}


def guid_of(address):
    return hashlib.md5(address.encode()).hexdigest()


def controller_path(asset):
    return f"animation/weapons/{asset}.controller.json"


def controller(asset):
    _, _, _, _, length, catch_time = WEAPONS[asset]
    return {
        "name": asset,
        "parameters": [{"name": "attack-trigger", "type": "trigger"}],
        "clips": {
            "idle": {"length": 1.0, "loop": True},
            "attack": {"length": length, "events": [
                {"time": catch_time, "function": "PlayVfx", "string": "Catch"},
                {"time": round(length - 0.05, 3), "function": "StopVfx", "string": "Catch"}]},
        },
        "layers": [
            {"name": "Base Layer", "default_state": "Idle", "states": [
                {"name": "Idle", "clip": "idle", "transitions": [
                    {"to": "Attack", "duration": 0, "conditions": [{"parameter": "attack-trigger"}]}]},
                {"name": "Attack", "clip": "attack", "transitions": [
                    {"to": "Attack", "duration": 0, "can_transition_to_self": True,
                     "conditions": [{"parameter": "attack-trigger"}]},
                    {"to": "Idle", "duration": 0, "has_exit_time": True, "exit_time": 1.0}]},
            ]}
        ],
    }


def catch_effect(kind, asset):
    if kind == "particle":
        component = {"type": "Korvel.Platform.Render.ParticleSystem", "fields": {
            "duration": 0.3, "loop": False, "startLifetime": 0.3, "startSize": 0.2, "startSpeed": 1.5,
            "rateOverTime": 40, "maxParticles": 30, "playOnAwake": False}}
        field = "catchParticle"
    elif kind == "visual_effect":
        component = {"type": "Korvel.Platform.Render.VisualEffect", "fields": {
            "spawnRate": 30, "lifetime": 0.3, "playOnAwake": False}}
        field = "catchVisualEffect"
    else:
        component = {"type": "Korvel.Platform.Render.TrailRenderer", "fields": {
            "time": 0.2, "emitting": False, "minVertexDistance": 0.05, "widthMultiplier": 0.15,
            "materials": [material(asset + "_Trail")]}}
        field = "catchTrailRenderer"
    return field, {"name": "CatchVfx", "active": False, "layer": "Weapon", "components": [component]}


def weapon_template(name, asset):
    size, offset, rotation, kind, _, _ = WEAPONS[asset]
    field, effect = catch_effect(kind, asset)
    return {
        "name": name,
        "layer": "Weapon",
        "components": [
            {"type": "Korvel.Platform.Animation.Animator", "fields": {"controller": controller_path(asset)}},
            {"type": W + "WeaponController", "fields": {
                "modelController": "", "animationController": "", "vfxController": ""}},
            {"type": W + "WeaponModelController", "fields": {"defaultWeaponRotation": list(rotation)}},
            {"type": W + "WeaponAnimationController", "fields": {"animator": ""}},
            {"type": W + "WeaponAnimationEventHandler", "fields": {"weaponController": ""}},
            {"type": W + "WeaponVfxController", "fields": {"catchVfxContainer": "CatchVfx", field: "CatchVfx"}},
        ] + ([{"type": "Korvel.Hushling.Effects.EffectOutlineOcclusion", "fields": {
            "meshObject": asset + "_Mesh", "isEnable": True}}] if asset in OUTLINED else []),
        "children": [
            {"name": asset + "_Mesh", "layer": "Weapon", "position": list(offset), "scale": list(size), "components": [
                {"type": "Korvel.Platform.Render.MeshFilter", "fields": {"mesh": "box"}},
                {"type": "Korvel.Platform.Render.MeshRenderer", "fields": {"materials": [material(asset)]}}]},
            effect,
        ],
    }


def hitbox_template():
    return {
        "name": HITBOX["name"],
        "tag": HITBOX_TAG,
        "layer": "HitBox",
        "position": list(HITBOX["position"]),
        "components": [
            {"type": "Korvel.Engine.BoxCollider", "fields": {
                "isTrigger": True, "size": list(HITBOX["size"]), "center": list(HITBOX["center"])}},
            {"type": "Korvel.Hushling.Utilities.ColliderTrigger3DHelper", "fields": {"tags": [CHARACTER_TAG]}},
            {"type": P + "HitBoxCollisionController", "fields": {
                "colliderHelper": "", "targetTag": CHARACTER_TAG, "blockingTag": [BLOCKING_TAG]}},
        ],
    }


def bullet_template(name, radius):
    return {
        "name": name,
        "tag": HITBOX_TAG,
        "layer": "HitBox",
        "components": [
            {"type": "Korvel.Engine.SphereCollider", "fields": {"isTrigger": True, "radius": radius}},
            {"type": "Korvel.Engine.Rigidbody", "fields": {
                "mass": FIXED_STEP, "drag": 0, "angularDrag": 0, "useGravity": False, "collisionDetectionMode": 1}},
            {"type": "Korvel.Hushling.Utilities.ColliderTrigger3DHelper", "fields": {
                "tags": [CHARACTER_TAG, BLOCKING_TAG]}},
            {"type": P + "BulletCollisionController", "fields": {
                "colliderHelper": "", "rigidBody": "", "targetTag": CHARACTER_TAG, "blockingTag": [BLOCKING_TAG]}},
        ],
        "children": [
            {"name": name + "_Mesh", "layer": "HitBox", "scale": [radius * 2] * 3, "components": [
                {"type": "Korvel.Platform.Render.MeshFilter", "fields": {"mesh": "sphere"}},
                {"type": "Korvel.Platform.Render.MeshRenderer", "fields": {"materials": [material(name)]}}]},
        ],
    }


RARITY_SHORT = {"basic": "basic", "rare": "rare", "epic": "epic", "legendary": "legendary"}


def wanted():
    """address -> (relative path, JSON, catalogued)"""
    gamedata = json.loads(GAMEDATA.read_text())
    files = {}
    for record in gamedata.get("weapon_data", {}).values():
        asset, rarity = record.get("asset_name"), record.get("rarity")
        if asset not in WEAPONS:
            raise SystemExit(f"make-weapons: the weapon {asset} has no shape in WEAPONS")
        name = f"wp_{RARITY_SHORT[rarity]}_{asset}"
        files[name] = (f"weapons/{name}.prefab.json", weapon_template(name, asset), True)
        files[controller_path(asset)] = (controller_path(asset), controller(asset), False)
    files[HITBOX["name"]] = (f"weapons/{HITBOX['name']}.prefab.json", hitbox_template(), True)
    for name, radius in BULLETS.items():
        files[name] = (f"weapons/{name}.prefab.json", bullet_template(name, radius), True)
    return files


def main():
    check = "--check" in sys.argv[1:]
    stale = []
    catalogue = Catalogue(CATALOG)
    for address, (relative, document, catalogued) in sorted(wanted().items()):
        text = json.dumps(document, indent=1) + "\n"
        path = DATA / relative
        if not path.exists() or path.read_text() != text:
            stale.append(relative)
            if not check:
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_text(text)
        if catalogued:
            catalogue.want({"address": address, "guid": guid_of(address), "type": "prefab", "path": relative}, stale)
    return catalogue.finish(stale, check, report=False)


if __name__ == "__main__":
    sys.exit(main())
