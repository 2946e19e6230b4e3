#!/usr/bin/env python3
"""Generates the booster object templates and the booster agent into data/boosters/, and keeps their entries in
data/catalog.json.

- The agent "Photon/Prefabs/Booster/BoosterAgent": a root with a navigation agent (off until a decoy drives it),
  the BoosterRpcController and the BoosterAgentController, and the container the booster object is built under.
  The room service adds the network view, whose stream carries the agent's pose (the decoy's walk).
- One booster object per booster kind of the built-in game data, at "booster_{short name}":
  - booster_scanner: a trigger sphere watching the character and decoy tags, its collision controller and the
    sound source of the use and radar sounds;
  - booster_decoy: the inactive warning sign, a trigger for the weapon hit boxes' tag, the decoy's own collider
    (off until the decoy is ready), which scanner areas see under the decoy tag;
  - booster_flashbang: the blast's particle system (its duration is the delay before the targets are picked), a
    trigger sphere watching characters, the target tag and the tag that blocks its sight;
  - booster_bloodlust, booster_secondwind: the component alone (the second wind with the corners of the stage's
    walkable area).
- The pooled effect "Smoke" (a particle burst, ParitclePoolObject), which the scanner and the decoy play where they
  appear and where they go.

Running the script again writes identical files. Other catalogue entries are left as they are.

Usage: scripts/make-boosters.py [--check]   (--check: fail when a file or entry is missing or out of date)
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

B = "Korvel.Hushling.Booster."
AGENT = "Photon/Prefabs/Booster/BoosterAgent"
CHARACTER_TAG = "Player"
DECOY_TAG = "Decoy"
HITBOX_TAG = "HitBox"
BLOCKING_TAG = "Obstacle"
SCANNER_RADIUS = 4.0
FLASHBANG_RADIUS = 6.0
FLASHBANG_BLAST = 0.5
# Corners inside the walkable area the stages share (their floor spans -15 to 15 on x and z, walls on the edge).
SECONDWIND_CORNERS = ((12.0, 0.0, -12.0), (-12.0, 0.0, 12.0))
SMOKE = "Smoke"
SMOKE_SECONDS = 0.6
# Seconds a returned smoke copy waits in its pool before the sweep may destroy it.
EFFECT_EXPIRE = 20.0



def mesh(name, size, offset=(0.0, 0.0, 0.0), layer="Default"):
    digest = hashlib.md5(name.encode()).digest()
    colour = [round(0.25 + 0.7 * digest[i] / 255, 3) for i in range(3)] + [1.0]
    return {"name": name + "_Mesh", "layer": layer, "position": list(offset), "scale": list(size), "components": [
        {"type": "Korvel.Platform.Render.MeshFilter", "fields": {"mesh": "box"}},
        {"type": "Korvel.Platform.Render.MeshRenderer", "fields": {"materials": [
            {"name": name, "shader": "Universal Render Pipeline/Lit", "colors": {"_BaseColor": colour}}]}}]}


def agent():
    return {
        "name": "BoosterAgent",
        "layer": "Default",
        "components": [
            {"type": "Korvel.Platform.Navigation.NavMeshAgent", "enabled": False, "fields": {
                "radius": 0.3, "height": 1.0, "updateRotation": False}},
            {"type": B + "BoosterRpcController"},
            {"type": B + "BoosterAgentController", "fields": {
                "boosterContianer": "BoosterContainer", "navMeshAgent": "", "rpcController": ""}},
        ],
        "children": [{"name": "BoosterContainer", "layer": "Default"}],
    }


def scanner():
    return {
        "name": "booster_scanner",
        "layer": "TriggerZone",
        "components": [
            {"type": "Korvel.Engine.SphereCollider", "fields": {"isTrigger": True, "radius": SCANNER_RADIUS}},
            {"type": "Korvel.Hushling.Utilities.ColliderTrigger3DHelper", "fields": {
                "tags": [CHARACTER_TAG, DECOY_TAG]}},
            {"type": B + "ScannerCollisionController", "fields": {"colliderHelper": ""}},
            {"type": "Korvel.Hushling.Sound.GameEngineSoundSource", "fields": {"selectedSoundID": "None"}},
            {"type": B + "ScannerController", "fields": {"collisionController": "", "gameEngineSoundSource": ""}},
        ],
        "children": [mesh("booster_scanner", (0.4, 0.1, 0.4), (0.0, 0.05, 0.0), "TriggerZone")],
    }


def decoy():
    return {
        "name": "booster_decoy",
        "tag": DECOY_TAG,
        "layer": "Decoy",
        "components": [
            {"type": "Korvel.Engine.CapsuleCollider", "enabled": False, "fields": {
                "radius": 0.4, "height": 1.2, "center": [0.0, 0.6, 0.0]}},
            {"type": B + "DecoyCollisionController", "fields": {"colliderHelper": "HitboxTrigger",
                                                               "decoyCollider": ""}},
            {"type": B + "DecoyController", "fields": {"warningSign": "WarningSign", "collisionController": ""}},
        ],
        "children": [
            {"name": "WarningSign", "active": False, "layer": "Decoy", "position": [0.0, 2.0, 0.0],
             "components": [], "children": [mesh("booster_decoy_WarningSign", (0.2, 0.4, 0.05), layer="Decoy")]},
            {"name": "HitboxTrigger", "layer": "Decoy", "components": [
                {"type": "Korvel.Engine.CapsuleCollider", "fields": {
                    "isTrigger": True, "radius": 0.5, "height": 1.4, "center": [0.0, 0.7, 0.0]}},
                {"type": "Korvel.Hushling.Utilities.ColliderTrigger3DHelper", "fields": {"tags": [HITBOX_TAG]}}]},
        ],
    }


def flashbang():
    return {
        "name": "booster_flashbang",
        "layer": "TriggerZone",
        "components": [
            {"type": "Korvel.Engine.SphereCollider", "fields": {"isTrigger": True, "radius": FLASHBANG_RADIUS}},
            {"type": "Korvel.Hushling.Utilities.ColliderTrigger3DHelper", "fields": {"tags": [CHARACTER_TAG]}},
            {"type": B + "FlashbangCollisionController", "fields": {
                "colliderHelper": "", "targetTag": CHARACTER_TAG, "blockingTag": [BLOCKING_TAG]}},
            {"type": B + "FlashbangController", "fields": {"flashbangVfx": "Blast", "collisionController": ""}},
        ],
        "children": [
            {"name": "Blast", "layer": "TransparentFX", "components": [
                {"type": "Korvel.Platform.Render.ParticleSystem", "fields": {
                    "duration": FLASHBANG_BLAST, "loop": False, "startLifetime": 0.4, "startSize": 0.5,
                    "startSpeed": 4.0, "rateOverTime": 80, "maxParticles": 60, "playOnAwake": False}}]},
        ],
    }


def smoke():
    return {
        "name": SMOKE,
        "layer": "TransparentFX",
        "components": [
            {"type": "Korvel.Platform.Render.ParticleSystem", "fields": {
                "duration": SMOKE_SECONDS, "loop": False, "startLifetime": 0.4, "startSize": [0.3, 0.6],
                "startSpeed": 1.0, "rateOverTime": 50, "maxParticles": 40, "playOnAwake": False}},
            {"type": "Korvel.Hushling.Effects.ParitclePoolObject", "fields": {
                "expireDuration": EFFECT_EXPIRE, "particle": ""}},
        ],
        "children": [mesh(SMOKE, (0.5, 0.5, 0.5), (0.0, 0.3, 0.0), "TransparentFX")],
    }


def simple(name, component, fields=None):
    entry = {"type": B + component}
    if fields:
        entry["fields"] = fields
    return {"name": name, "layer": "Default", "components": [entry]}


def objects():
    top, bottom = SECONDWIND_CORNERS
    return {
        "scanner": scanner(),
        "decoy": decoy(),
        "flashbang": flashbang(),
        "bloodlust": simple("booster_bloodlust", "BloodlustController"),
        "secondwind": simple("booster_secondwind", "SecondWindController", {
            "tryTeleportBufferRadius": 10.0, "TopCornerPos": list(top), "BottomCornerPos": list(bottom)}),
    }


def wanted():
    """address -> (relative path, JSON)"""
    gamedata = json.loads(GAMEDATA.read_text())
    made = objects()
    files = {AGENT: ("boosters/BoosterAgent.prefab.json", agent()),
             SMOKE: (f"boosters/effects/{SMOKE}.prefab.json", smoke())}
    for record in gamedata.get("booster_data", {}).values():
        kind = str(record.get("type", "")).lower()
        if kind not in made:
            continue
        name = f"booster_{kind}"
        files[name] = (f"boosters/{name}.prefab.json", made[kind])
    return files


def main():
    # wanted(): address -> (relative path, document)
    prefabs = {relative: (document, address) for address, (relative, document) in wanted().items()}
    return write_prefabs(DATA, prefabs, "--check" in sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
