#!/usr/bin/env python3
"""Generates the pooled effect templates into data/effects/ and the pooled effects' animator controller into
data/animation/effects/, and keeps the templates' entries in data/catalog.json.

- One template per effect address the game plays: the character's defaults ("Character/Dead/Default/Dead",
  "Character/TransToObject/Default/TransToObject", "Character/TransToCharacter/Default/TransToCharacter"), the
  hit effect of every "vfx_hit" of the built-in weapons ("Character/Hit/<vfx_hit>"), the weapons' catching
  effects ("Character/CatchingEffect/<vfx_catching_effect>"), every catching effect of the catalogue under its
  own name, the dash effect "booster_dashshoe" and the reaper ghost "Character/ReaperGhost/Default/ReaperGhost".
  Each is a pooled effect of one kind: a particle system (ParitclePoolObject), an effect graph that spawns for a
  short while (VisualEffectPoolObject) or an animator playing "Play" (AnimationPoolObject, stopped by its owner).
  The templates do not play by themselves; the pooled component plays them.
- data/animation/effects/Play.controller.json: the animator of animated effects, one state "Play" (looping).

Names read from the game data are refused unless they are plain names (letters, digits, "_" and "-"), so no
address leaves its folder. Running the script again writes identical files; other catalogue entries stay.

Usage: scripts/make-effects.py [--check]   (--check: fail when a file or entry is missing or out of date)
"""
import hashlib
import json
import re
import sys
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent))
from catalogue import write_prefabs  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent
DATA = ROOT / "data"
GAMEDATA = DATA / "hushling-gamedata.json"
CONTROLLER = "animation/effects/Play.controller.json"
E = "Korvel.Hushling.Effects."
R = "Korvel.Platform.Render."
PLAIN_NAME = re.compile(r"^[A-Za-z0-9_-]+$")

# Seconds a returned copy waits in its pool before the sweep may destroy it.
EXPIRE = 20.0

DEFAULTS = {
    "Character/Dead/Default/Dead": ("particle", 0.6),
    "Character/TransToObject/Default/TransToObject": ("particle", 0.5),
    "Character/TransToCharacter/Default/TransToCharacter": ("visual_effect", 0.5),
    "booster_dashshoe": ("particle", 0.4),
    "Character/ReaperGhost/Default/ReaperGhost": ("animation", 1.0),
}



def colour_of(name):
    digest = hashlib.md5(name.encode()).digest()
    return [round(0.3 + 0.7 * digest[i] / 255, 3) for i in range(3)] + [1.0]


def plain(name, what):
    if not PLAIN_NAME.match(name or ""):
        raise SystemExit(f"make-effects: the {what} name {name!r} is not a plain name")
    return name


def template(address, kind, length):
    name = address.rsplit("/", 1)[-1]
    if kind == "particle":
        components = [
            {"type": R + "ParticleSystem", "fields": {
                "duration": length, "loop": False, "startLifetime": round(length * 0.6, 3), "startSize": [0.2, 0.4],
                "startSpeed": 1.5, "rateOverTime": 40, "maxParticles": 40, "playOnAwake": False}},
            {"type": E + "ParitclePoolObject", "fields": {"expireDuration": EXPIRE, "particle": ""}},
        ]
    elif kind == "visual_effect":
        components = [
            {"type": R + "VisualEffect", "fields": {
                "spawnRate": 30, "lifetime": round(length * 0.6, 3), "spawnDuration": length, "playOnAwake": False}},
            {"type": E + "VisualEffectPoolObject", "fields": {"expireDuration": EXPIRE, "visualEffect": ""}},
        ]
    else:
        components = [
            {"type": "Korvel.Platform.Animation.Animator", "fields": {"controller": CONTROLLER}},
            {"type": E + "AnimationPoolObject", "fields": {
                "expireDuration": EXPIRE, "anim": "", "defaultPlayState": "Play"}},
        ]
    return {
        "name": name,
        "layer": "TransparentFX",
        "components": components,
        "children": [
            {"name": name + "_Mesh", "layer": "TransparentFX", "scale": [0.3, 0.3, 0.3], "components": [
                {"type": R + "MeshFilter", "fields": {"mesh": "quad"}},
                {"type": R + "MeshRenderer", "fields": {"materials": [
                    {"name": name, "shader": "Universal Render Pipeline/Particles/Unlit",
                     "colors": {"_BaseColor": colour_of(name)}}]}}]},
        ],
    }


def controller():
    return {
        "name": "PooledEffect",
        "parameters": [],
        "clips": {"play": {"length": 1.0, "loop": True}},
        "layers": [
            {"name": "Base Layer", "default_state": "Play", "states": [{"name": "Play", "clip": "play"}]},
        ],
    }


def effects():
    """address -> (kind, length)"""
    gamedata = json.loads(GAMEDATA.read_text())
    out = dict(DEFAULTS)
    for record in gamedata.get("weapon_data", {}).values():
        hit = plain(record.get("vfx_hit"), "vfx_hit")
        out[f"Character/Hit/{hit}"] = ("particle" if record.get("type") == "melee" else "visual_effect", 0.4)
        catch = plain(record.get("vfx_catching_effect"), "vfx_catching_effect")
        out[f"Character/CatchingEffect/{catch}"] = ("particle", 0.8)
    for record in gamedata.get("catching_effect_data", {}).values():
        out[plain(record.get("vfx_catching_effect"), "vfx_catching_effect")] = ("particle", 1.0)
    return out


def wanted():
    """relative path -> (JSON, catalogue address or None)"""
    files = {CONTROLLER: (controller(), None)}
    for address, (kind, length) in effects().items():
        files[f"effects/{address}.prefab.json"] = (template(address, kind, length), address)
    return files


def main():
    return write_prefabs(DATA, wanted(), "--check" in sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
