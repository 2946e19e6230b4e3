#!/usr/bin/env python3
"""Generates the built-in sound clips into data/sounds/, keeps their entries in data/catalog.json and writes the
sound configuration data/sound-config.json (mixer groups, sound groups and types with their limits, and one clip
per SoundID).

Every clip is a short synthesised tone (22050 Hz, mono, 16-bit PCM, under a second), made deterministically:
running the script again writes byte-identical files. Each clip is catalogued as "sounds/<name>" of type "audio",
with an asset-reference id derived from its address; other catalogue entries are left as they are.

Usage: scripts/make-sounds.py [--check]   (--check: fail when a file or entry is missing or out of date)
"""
import hashlib
import io
import json
import math
import struct
import sys
import wave
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent))
from catalogue import Catalogue  # noqa: E402

RATE = 22050
ROOT = Path(__file__).resolve().parent.parent
SOUNDS = ROOT / "data" / "sounds"
CATALOG = ROOT / "data" / "catalog.json"


def noise(seed):
    """A small linear congruential generator: the same noise on every machine."""
    state = seed
    while True:
        state = (1103515245 * state + 12345) & 0x7FFFFFFF
        yield state / 0x3FFFFFFF - 1.0


def envelope(i, n, attack=0.01, release=0.05):
    t = i / RATE
    total = n / RATE
    a = min(1.0, t / attack) if attack > 0 else 1.0
    r = min(1.0, (total - t) / release) if release > 0 else 1.0
    return max(0.0, min(a, r))


def click(n):
    return [math.sin(2 * math.pi * 1200 * i / RATE) * math.exp(-i / (RATE * 0.02)) * envelope(i, n, 0.001, 0.01)
            for i in range(n)]


def whoosh(n):
    rnd = noise(7)
    out, low = [], 0.0
    for i in range(n):
        k = 0.02 + 0.3 * math.sin(math.pi * i / n)  # a one-pole low-pass whose cut-off rises and falls
        low += k * (next(rnd) - low)
        out.append(low * 1.6 * math.sin(math.pi * i / n))
    return out


def chord(frequencies):
    def make(n):
        return [sum(math.sin(2 * math.pi * f * i / RATE) for f in frequencies) / len(frequencies)
                * envelope(i, n, 0.02, 0.08) for i in range(n)]
    return make


def blip(f0, f1):
    def make(n):
        phase, out = 0.0, []
        for i in range(n):
            f = f0 + (f1 - f0) * i / n
            phase += 2 * math.pi * f / RATE
            out.append(math.sin(phase) * envelope(i, n, 0.005, 0.04))
        return out
    return make


def rumble(seed, decay):
    """Low-passed noise that dies away: thunder, flashes, footsteps."""
    def make(n):
        rnd = noise(seed)
        out, low = [], 0.0
        for i in range(n):
            low += 0.08 * (next(rnd) - low)
            out.append(low * 3.0 * math.exp(-i / (RATE * decay)) * envelope(i, n, 0.002, 0.03))
        return out
    return make


def arpeggio(frequencies):
    """The notes one after another, each ringing for its share of the clip."""
    def make(n):
        step = n // len(frequencies)
        out = []
        for i in range(n):
            k = min(i // step, len(frequencies) - 1)
            local = i - k * step
            out.append(math.sin(2 * math.pi * frequencies[k] * i / RATE) * math.exp(-local / (RATE * 0.08))
                       * envelope(i, n, 0.005, 0.03))
        return out
    return make


def warble(f, rate, depth):
    """A tone whose pitch wavers: hoots, croaks, sonar pings."""
    def make(n):
        phase, out = 0.0, []
        for i in range(n):
            phase += 2 * math.pi * (f + depth * math.sin(2 * math.pi * rate * i / RATE)) / RATE
            out.append(math.sin(phase) * envelope(i, n, 0.02, 0.08))
        return out
    return make


# name -> (seconds, generator, peak gain)
CLIPS = {
    "click": (0.12, click, 0.8),
    "whoosh": (0.40, whoosh, 0.7),
    "music-menu": (0.50, chord([261.63, 329.63, 392.0]), 0.5),
    "phase-change": (0.30, blip(440.0, 880.0), 0.6),
    "player-join": (0.25, blip(523.25, 783.99), 0.6),
    "player-leave": (0.25, blip(783.99, 523.25), 0.6),
    "music-day": (0.80, chord([293.66, 369.99, 440.0]), 0.5),
    "music-night": (0.80, chord([220.0, 261.63, 329.63]), 0.5),
    "music-survival": (0.60, chord([196.0, 233.08, 293.66]), 0.5),
    "ambient-forest": (0.90, whoosh, 0.4),
    "ambient-frog": (0.30, warble(180.0, 30.0, 60.0), 0.6),
    "ambient-owl1": (0.50, warble(330.0, 2.0, 20.0), 0.5),
    "ambient-owl2": (0.60, warble(290.0, 3.0, 25.0), 0.5),
    "ambient-pond-bugs": (0.80, warble(3200.0, 45.0, 400.0), 0.2),
    "ambient-shack": (0.70, rumble(11, 0.3), 0.4),
    "ambient-wolf": (0.90, blip(520.0, 380.0), 0.5),
    "footstep": (0.15, rumble(3, 0.03), 0.7),
    "hit-short": (0.20, rumble(5, 0.05), 0.8),
    "hit-long": (0.25, blip(900.0, 300.0), 0.7),
    "catch-short": (0.35, arpeggio([392.0, 523.25]), 0.6),
    "catch-long": (0.40, arpeggio([440.0, 587.33]), 0.6),
    "catch-machine": (0.60, arpeggio([196.0, 261.63, 392.0]), 0.6),
    "thunder": (0.90, rumble(17, 0.35), 0.9),
    "jackpot": (0.70, arpeggio([523.25, 659.25, 783.99, 1046.5]), 0.6),
    "booster-use": (0.30, blip(300.0, 1200.0), 0.6),
    "radar-sonar": (0.60, warble(1400.0, 6.0, 30.0), 0.5),
    "bloodlust": (0.50, warble(110.0, 8.0, 15.0), 0.7),
    "flashbang": (0.40, rumble(23, 0.08), 0.9),
}

# The sound configuration. Mixer groups (dB volumes under "Master"), the sound groups (the volume channels the
# options drive) with their types (limits: max_clip plays at once, and what a further play does: 0 stops the
# oldest, 1 stops the latest, 2 refuses it; pitch ranges), and one clip per SoundID.
MIXER = {
    "name": "Main",
    "groups": [
        {"name": "Music", "parent": "Master"},
        {"name": "Ambient", "parent": "Master"},
        {"name": "SFX", "parent": "Master"},
        {"name": "UI", "parent": "SFX"},
    ],
    "exposed": {"MusicVolume": "Music", "AmbientVolume": "Ambient", "SFXVolume": "SFX"},
}
GROUPS = [
    {"group_id": "BGM", "mixer_group": "Music", "types": [
        {"type": "Music", "max_clip": 1, "max_clip_mode": 0, "min_pitch": 1, "max_pitch": 1},
    ]},
    {"group_id": "Ambient", "mixer_group": "Ambient", "types": [
        {"type": "Ambient", "max_clip": 6, "max_clip_mode": 0, "min_pitch": 0.95, "max_pitch": 1.05},
    ]},
    {"group_id": "SFX", "mixer_group": "SFX", "types": [
        {"type": "UI", "max_clip": 4, "max_clip_mode": 1, "min_pitch": 1, "max_pitch": 1, "mixer_group": "UI"},
        {"type": "Effect", "max_clip": 8, "max_clip_mode": 0, "min_pitch": 0.95, "max_pitch": 1.05},
        {"type": "CharacterAction", "max_clip": 6, "max_clip_mode": 0, "min_pitch": 0.9, "max_pitch": 1.1},
        {"type": "CharacterMovement", "max_clip": 4, "max_clip_mode": 2, "min_pitch": 0.9, "max_pitch": 1.1},
    ]},
]
# SoundID -> (clip, type, loops, volume multiplier), in the SoundID order.
SOUND_LIST = [
    ("BGM_MainGame_MainMenu", "music-menu", "Music", True, 0.8),
    ("BGM_GameplayDay", "music-day", "Music", True, 0.8),
    ("BGM_GameplayNight", "music-night", "Music", True, 0.8),
    ("BGM_GameplaySurvival", "music-survival", "Music", True, 0.8),
    ("SFX_AmbientStage_Forest", "ambient-forest", "Ambient", True, 0.6),
    ("SFX_AmbientStage_Frog", "ambient-frog", "Ambient", False, 0.7),
    ("SFX_AmbientStage_Owl1", "ambient-owl1", "Ambient", False, 0.7),
    ("SFX_AmbientStage_Owl2", "ambient-owl2", "Ambient", False, 0.7),
    ("SFX_AmbientStage_PondBugs", "ambient-pond-bugs", "Ambient", True, 0.5),
    ("SFX_AmbientStage_Shack", "ambient-shack", "Ambient", False, 0.7),
    ("SFX_AmbientStage_Wolf", "ambient-wolf", "Ambient", False, 0.7),
    ("SFX_UILobbyPlayerJoin", "player-join", "UI", False, 1.0),
    ("SFX_UILobbyPlayerLeave", "player-leave", "UI", False, 1.0),
    ("SFX_UIPhaseChange", "phase-change", "UI", False, 1.0),
    ("SFX_UIButtonClick", "click", "UI", False, 1.0),
    ("SFX_Walk", "footstep", "CharacterMovement", False, 0.8),
    ("SFX_WeaponShortRange_Hit", "hit-short", "CharacterAction", False, 1.0),
    ("SFX_WeaponLongRange_Hit", "hit-long", "CharacterAction", False, 1.0),
    ("SFX_WeaponShortRange_Catch", "catch-short", "CharacterAction", False, 1.0),
    ("SFX_WeaponLongRange_Catch", "catch-long", "CharacterAction", False, 1.0),
    ("SFX_WeaponSlaughterMachine_Catch", "catch-machine", "CharacterAction", False, 1.0),
    ("SFX_CatchingEffect_Thunder", "thunder", "Effect", False, 1.0),
    ("SFX_CatchingEffect_Jackpot", "jackpot", "Effect", False, 1.0),
    ("SFX_Mockup_BoosterUse", "booster-use", "Effect", False, 1.0),
    ("SFX_Mockup_RadarSonar", "radar-sonar", "Effect", False, 1.0),
    ("SFX_Mockup_Bloodlust", "bloodlust", "Effect", False, 1.0),
    ("SFX_Mockup_Flashbang", "flashbang", "Effect", False, 1.0),
]
SOUND_CONFIG = ROOT / "data" / "sound-config.json"


def sound_config_text():
    sounds = [{"id": sid, "clip": f"sounds/{clip}", "type": kind, "is_loop": loop, "volume_multiplier": volume}
              for sid, clip, kind, loop, volume in SOUND_LIST]
    return json.dumps({"mixer": MIXER, "groups": GROUPS, "sounds": sounds}, indent=2) + "\n"


def wav_bytes(samples, gain):
    frames = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(s * gain * 32767))))) for s in samples)
    buffer = io.BytesIO()
    with wave.open(buffer, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)
    return buffer.getvalue()


def guid_of(address):
    return hashlib.md5(address.encode()).hexdigest()


def main():
    check = "--check" in sys.argv[1:]
    stale = []
    SOUNDS.mkdir(parents=True, exist_ok=True)
    for name, (seconds, make, gain) in CLIPS.items():
        data = wav_bytes(make(int(round(seconds * RATE))), gain)
        path = SOUNDS / f"{name}.wav"
        if not path.exists() or path.read_bytes() != data:
            stale.append(str(path.relative_to(ROOT)))
            if not check:
                path.write_bytes(data)

    for sid, clip, _, _, _ in SOUND_LIST:
        if clip not in CLIPS:
            print(f"{sid} names the clip {clip}, which is not generated", file=sys.stderr)
            return 1
    config = sound_config_text()
    if not SOUND_CONFIG.exists() or SOUND_CONFIG.read_text() != config:
        stale.append(str(SOUND_CONFIG.relative_to(ROOT)))
        if not check:
            SOUND_CONFIG.write_text(config)

    catalogue = Catalogue(CATALOG)
    for name in CLIPS:
        address = f"sounds/{name}"
        catalogue.want({"address": address, "guid": guid_of(address), "type": "audio", "path": f"sounds/{name}.wav"},
                       stale)
    return catalogue.finish(stale, check)


if __name__ == "__main__":
    sys.exit(main())
