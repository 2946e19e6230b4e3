#!/usr/bin/env python3
"""Generates the built-in sound clips into data/sounds/ and keeps their entries in data/catalog.json.

Every clip is a short synthesised tone (22050 Hz, mono, 16-bit PCM), made deterministically: running the script
again writes byte-identical files. Each clip is catalogued as "sounds/<name>" of type "audio", with an
asset-reference id derived from its address; other catalogue entries are left as they are.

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


# name -> (seconds, generator, peak gain)
CLIPS = {
    "click": (0.12, click, 0.8),
    "whoosh": (0.40, whoosh, 0.7),
    "music-menu": (0.50, chord([261.63, 329.63, 392.0]), 0.5),
    "phase-change": (0.30, blip(440.0, 880.0), 0.6),
    "player-join": (0.25, blip(523.25, 783.99), 0.6),
}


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

    catalog = json.loads(CATALOG.read_text()) if CATALOG.exists() else {"entries": []}
    entries = catalog.setdefault("entries", [])
    by_address = {e.get("address"): e for e in entries}
    for name in CLIPS:
        address = f"sounds/{name}"
        wanted = {"address": address, "guid": guid_of(address), "type": "audio", "path": f"sounds/{name}.wav"}
        if by_address.get(address) != wanted:
            stale.append(f"catalogue entry {address}")
            if address in by_address:
                by_address[address].clear()
                by_address[address].update(wanted)
            else:
                entries.append(wanted)
    if check:
        for item in stale:
            print(f"out of date: {item}", file=sys.stderr)
        return 1 if stale else 0
    CATALOG.write_text(json.dumps(catalog, indent=2) + "\n")
    for item in stale:
        print(f"wrote {item}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
