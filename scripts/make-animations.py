#!/usr/bin/env python3
"""Generates the characters' animator controllers and clips into data/animation/ and keeps the clips' entries in
data/catalog.json.

- data/animation/Character.controller.json: the match character's animator (the locomotion float "move-speed",
  the action triggers and the states "Idle", "Jogging", "Attack", "ItemCasting", "Dead", "TransToObject",
  "TransToCharacter", "Respawn" and "Revive"), with its own clips.
- data/animation/Showcase.controller.json: the showcase figure's animator (the trigger "showcase-idle" and the
  states "Idle", "ShowcaseIdle" and "Mvp").
- One clip file per clip address under "Animation/Character/": the default clips and every clip that the
  built-in game data's weapons and skin sets name. A clip carries the name of the controller clip it replaces
  (its folder says which), that clip's length and the animation events the character's handlers receive; the
  address only locates it.

Everything is deterministic: running the script again writes identical files. Each clip is catalogued under its
address as type "animation", with an asset-reference id derived from the address; other entries stay.

Usage: scripts/make-animations.py [--check]   (--check: fail when a file or entry is missing or out of date)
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
ANIMATION = DATA / "animation"
CATALOG = DATA / "catalog.json"
GAMEDATA = DATA / "hushling-gamedata.json"


def event(time, function, string=""):
    out = {"time": time, "function": function}
    if string:
        out["string"] = string
    return out


# Controller clip name -> (length in seconds, loops, events). The events drive the character's model and
# effects at the frame where the motion shows them.
CHARACTER_CLIPS = {
    "Idle": (2.0, True, []),
    "Jogging": (0.8, True, []),
    "Attack": (1.0, False, [event(0.35, "PlayVfx", "Attack")]),
    "ItemCasting": (0.9, False, []),
    "Dead": (1.5, False, [event(0.0, "PlayVfx", "Hit"), event(0.25, "PlayVfx", "CatchingEffect"),
                          event(1.0, "PlayVfx", "Dead"), event(1.2, "Hide")]),
    "TransToObject": (0.8, False, [event(0.0, "PlayVfx", "TransToObject"), event(0.3, "ToObject")]),
    "TransToCharacter": (0.8, False, [event(0.0, "PlayVfx", "TransToCharacter"), event(0.3, "ToCharacter")]),
    "Respawn": (2.0, False, [event(0.0, "Transparent"), event(0.1, "Show"), event(1.8, "Opaque")]),
    "Revive": (1.4, False, [event(0.0, "Show"), event(0.2, "PlayVfx", "Revive")]),
}

SHOWCASE_CLIPS = {
    "Idle": (2.0, True, []),
    "ShowcaseIdle": (2.5, False, []),
    "Mvp": (3.0, True, []),
}

# Clip folder under "Character/" -> the controller clip its clips replace.
FOLDERS = {
    "Idle": ("character", "Idle"),
    "Jogging": ("character", "Jogging"),
    "Attack": ("character", "Attack"),
    "ItemCasting": ("character", "ItemCasting"),
    "HitAndDead": ("character", "Dead"),
    "ShowcaseIdle": ("showcase", "ShowcaseIdle"),
    "Mvp": ("showcase", "Mvp"),
}

# The default clip set of a hider, and the default catch clip.
DEFAULT_CLIPS = ["Idle/Default/Idle", "Jogging/Default/Jogging", "Attack/Default/Attack",
                 "ItemCasting/Default/ItemCasting"]

WEAPON_FIELDS = {"animation_idle": "Idle", "animation_walk": "Jogging", "animation_catch": "Attack",
                 "animation_item_casting": "ItemCasting", "animation_dead": "HitAndDead"}
SKIN_SET_FIELDS = {"animation_idle": "ShowcaseIdle", "animation_mvp": "Mvp"}

FADE = 0.05  # seconds of every transition's cross-fade


def trigger_to(state, trigger, to_self=True):
    out = {"to": state, "conditions": [{"parameter": trigger, "mode": "if"}], "fixed_duration": True,
           "duration": FADE}
    if not to_self:
        out["can_transition_to_self"] = False
    return out


def back_to_idle():
    return {"to": "Idle", "has_exit_time": True, "exit_time": 1.0, "fixed_duration": True, "duration": FADE}


def clip_data(length, loop, events, name=None):
    out = {}
    if name is not None:
        out["name"] = name
    out["length"] = length
    if loop:
        out["loop"] = True
    if events:
        out["events"] = events
    return out


def character_controller():
    clips = {name: clip_data(*spec) for name, spec in CHARACTER_CLIPS.items()}
    states = [
        {"name": "Idle", "clip": "Idle", "loop": True, "transitions": [
            {"to": "Jogging", "conditions": [{"parameter": "move-speed", "mode": "greater", "threshold": 0.1}],
             "fixed_duration": True, "duration": 0.1}]},
        {"name": "Jogging", "clip": "Jogging", "loop": True, "transitions": [
            {"to": "Idle", "conditions": [{"parameter": "move-speed", "mode": "less", "threshold": 0.1}],
             "fixed_duration": True, "duration": 0.1}]},
        {"name": "Attack", "clip": "Attack", "transitions": [back_to_idle()]},
        {"name": "ItemCasting", "clip": "ItemCasting", "transitions": [back_to_idle()]},
        {"name": "Dead", "clip": "Dead"},
        {"name": "TransToObject", "clip": "TransToObject", "transitions": [back_to_idle()]},
        {"name": "TransToCharacter", "clip": "TransToCharacter", "transitions": [back_to_idle()]},
        {"name": "Respawn", "clip": "Respawn", "transitions": [back_to_idle()]},
        {"name": "Revive", "clip": "Revive", "transitions": [back_to_idle()]},
    ]
    any_state = [
        trigger_to("TransToObject", "toobj-trigger"),
        trigger_to("TransToCharacter", "tocha-trigger"),
        trigger_to("ItemCasting", "itemcasting-trigger"),
        trigger_to("Attack", "attack-trigger"),
        trigger_to("Dead", "hitdead-trigger", to_self=False),
        trigger_to("Respawn", "respawn-trigger"),
        trigger_to("Revive", "revive-trigger"),
    ]
    parameters = [{"name": "move-speed", "type": "float", "default": 0.0}]
    for trigger in ["hitdead-trigger", "respawn-trigger", "toobj-trigger", "tocha-trigger", "attack-trigger",
                    "revive-trigger", "itemcasting-trigger"]:
        parameters.append({"name": trigger, "type": "trigger"})
    return {"name": "Character", "parameters": parameters, "clips": clips,
            "layers": [{"name": "Base Layer", "default_state": "Idle", "states": states,
                        "any_state_transitions": any_state}]}


def showcase_controller():
    clips = {name: clip_data(*spec) for name, spec in SHOWCASE_CLIPS.items()}
    states = [
        {"name": "Idle", "clip": "Idle", "loop": True, "transitions": [trigger_to("ShowcaseIdle", "showcase-idle")]},
        {"name": "ShowcaseIdle", "clip": "ShowcaseIdle", "transitions": [back_to_idle()]},
        {"name": "Mvp", "clip": "Mvp", "loop": True},
    ]
    return {"name": "Showcase", "parameters": [{"name": "showcase-idle", "type": "trigger"}], "clips": clips,
            "layers": [{"name": "Base Layer", "default_state": "Idle", "states": states}]}


def clip_paths():
    """Every clip path under "Character/" that the defaults and the built-in game data name, sorted."""
    gamedata = json.loads(GAMEDATA.read_text())
    paths = set(DEFAULT_CLIPS)
    for weapon in gamedata.get("weapon_data", {}).values():
        for field, folder in WEAPON_FIELDS.items():
            if weapon.get(field):
                paths.add(f"{folder}/{weapon[field]}")
    for skin_set in gamedata.get("skin_set_data", {}).values():
        for field, folder in SKIN_SET_FIELDS.items():
            if skin_set.get(field):
                paths.add(f"{folder}/{skin_set[field]}")
    return sorted(paths)


def clip_file(path):
    folder = path.split("/", 1)[0]
    controller, name = FOLDERS[folder]
    length, loop, events = (CHARACTER_CLIPS if controller == "character" else SHOWCASE_CLIPS)[name]
    return clip_data(length, loop, events, name=name)


def text_of(document):
    return json.dumps(document, indent=2) + "\n"


def guid_of(address):
    return hashlib.md5(address.encode()).hexdigest()


def main():
    check = "--check" in sys.argv[1:]
    stale = []

    def want_file(path, text):
        if not path.exists() or path.read_text() != text:
            stale.append(str(path.relative_to(ROOT)))
            if not check:
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_text(text)

    want_file(ANIMATION / "Character.controller.json", text_of(character_controller()))
    want_file(ANIMATION / "Showcase.controller.json", text_of(showcase_controller()))

    catalogue = Catalogue(CATALOG)
    for path in clip_paths():
        if path.split("/", 1)[0] not in FOLDERS:
            print(f"the clip {path} is in no known folder", file=sys.stderr)
            return 1
        relative = f"animation/Character/{path}.clip.json"
        want_file(DATA / relative, text_of(clip_file(path)))
        address = f"Animation/Character/{path}"
        catalogue.want({"address": address, "guid": guid_of(address), "type": "animation", "path": relative}, stale)
    return catalogue.finish(stale, check)


if __name__ == "__main__":
    sys.exit(main())
