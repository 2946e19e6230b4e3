#!/usr/bin/env python3
"""Generates the placeholder UI art: one PNG atlas page and its JSON index under data/ui/atlases/, and keeps their
entries in data/catalog.json.

The art is flat shapes (panels, buttons in three looks, circles for the joystick, a check mark, a fill bar) and
icons with letters, drawn pixel by pixel and shelf-packed into a 512x256 RGBA page. Running the script again gives
the same pixels and index; the PNG is written with zlib at level 9. The index is
    {"page": "<catalogue address of the PNG>", "sprites": {"<name>": [x, y, width, height], ...}}
with rectangles in pixels from the page's top left. Images name a sprite as "ui/atlases/common/<name>".

Usage: scripts/make-ui-atlas.py [--check]   (--check: fail when a file or entry is missing or out of date; the
PNG is compared by its pixels, so another zlib build does not count as a change)
"""
import hashlib
import json
import struct
import sys
import zlib
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent))
from catalogue import Catalogue  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent
ATLASES = ROOT / "data" / "ui" / "atlases"
CATALOG = ROOT / "data" / "catalog.json"
PAGE_WIDTH = 512
PAGE_HEIGHT = 256
ATLAS = "common"

# A 5x7 pixel font for the icon letters.
GLYPHS = {
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "G": ["01110", "10001", "10000", "10111", "10001", "10001", "01111"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "X": ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
    "$": ["00100", "01111", "10100", "01110", "00101", "11110", "00100"],
}

WHITE = (255, 255, 255, 255)
CLEAR = (0, 0, 0, 0)


def rounded_rect(w, h, radius, fill, border=None, border_width=0):
    def pixel(x, y):
        cx = min(max(x + 0.5, radius), w - radius)
        cy = min(max(y + 0.5, radius), h - radius)
        d = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
        if d > radius:
            return CLEAR
        if border and (d > radius - border_width or x < border_width or y < border_width or
                       x >= w - border_width or y >= h - border_width):
            return border
        return fill
    return w, h, pixel


def disc(size, fill, inner=0.0, inner_fill=CLEAR):
    r = size / 2

    def pixel(x, y):
        d = ((x + 0.5 - r) ** 2 + (y + 0.5 - r) ** 2) ** 0.5
        if d > r:
            return CLEAR
        return inner_fill if d < r * inner else fill
    return size, size, pixel


def check_mark(size):
    def pixel(x, y):
        u, v = x / size, y / size
        on_short = abs(v - (0.5 + (u - 0.2))) < 0.09 and 0.15 <= u <= 0.42
        on_long = abs(v - (0.72 - (u - 0.42) * 1.25)) < 0.09 and 0.38 <= u <= 0.85
        return WHITE if on_short or on_long else CLEAR
    return size, size, pixel


def icon(letter, size, fill):
    glyph = GLYPHS[letter]
    scale = size // 10
    ox = (size - 5 * scale) // 2
    oy = (size - 7 * scale) // 2
    base = disc(size, fill)[2]

    def pixel(x, y):
        gx, gy = (x - ox) // scale, (y - oy) // scale
        if 0 <= gx < 5 and 0 <= gy < 7 and x >= ox and y >= oy and glyph[gy][gx] == "1":
            return WHITE if base(x, y) != CLEAR else CLEAR
        return base(x, y)
    return size, size, pixel


SPRITES = {
    "white": (4, 4, lambda x, y: WHITE),
    "panel": rounded_rect(64, 64, 12, (32, 36, 52, 235), (90, 100, 140, 255), 2),
    "button": rounded_rect(96, 40, 10, (62, 132, 222, 255)),
    "button-pressed": rounded_rect(96, 40, 10, (40, 96, 170, 255)),
    "button-disabled": rounded_rect(96, 40, 10, (110, 110, 120, 255)),
    "toggle-box": rounded_rect(32, 32, 6, (240, 240, 240, 255), (60, 60, 70, 255), 2),
    "check": check_mark(32),
    "bar": rounded_rect(96, 16, 8, WHITE),
    "joystick-background": disc(96, (255, 255, 255, 90), 0.9, (255, 255, 255, 40)),
    "joystick-thumb": disc(48, (255, 255, 255, 200)),
    "ring": disc(64, WHITE, 0.8),
    "icon-booster": icon("B", 40, (230, 150, 40, 255)),
    "icon-catch": icon("C", 40, (220, 60, 60, 255)),
    "icon-ghost": icon("G", 40, (150, 110, 220, 255)),
    "icon-hide": icon("H", 40, (60, 170, 90, 255)),
    "icon-settings": icon("S", 40, (120, 130, 150, 255)),
    "icon-transform": icon("T", 40, (40, 160, 190, 255)),
    "icon-close": icon("X", 40, (90, 90, 100, 255)),
    "icon-coin": icon("$", 40, (235, 190, 40, 255)),
}


def pack():
    """Shelf packing in name order, tallest first within the order given: the same layout every run."""
    order = sorted(SPRITES, key=lambda n: (-SPRITES[n][1], n))
    rects = {}
    x = y = shelf = 0
    pad = 2
    for name in order:
        w, h, _ = SPRITES[name]
        if x + w > PAGE_WIDTH:
            x, y, shelf = 0, y + shelf + pad, 0
        if y + h > PAGE_HEIGHT:
            raise SystemExit("the atlas page is full")
        rects[name] = [x, y, w, h]
        x += w + pad
        shelf = max(shelf, h)
    return rects


def raw_scanlines(rects):
    page = [[CLEAR] * PAGE_WIDTH for _ in range(PAGE_HEIGHT)]
    for name, (x0, y0, w, h) in rects.items():
        pixel = SPRITES[name][2]
        for y in range(h):
            for x in range(w):
                page[y0 + y][x0 + x] = pixel(x, y)
    return b"".join(b"\x00" + bytes(c for p in row for c in p) for row in page)


def png_bytes(raw):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", PAGE_WIDTH, PAGE_HEIGHT, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def png_raw(data):
    """The decompressed image data of a PNG this script wrote, or None."""
    if not data.startswith(b"\x89PNG\r\n\x1a\n"):
        return None
    pos, idat = 8, b""
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        if kind == b"IDAT":
            idat += data[pos + 8:pos + 8 + length]
        pos += 12 + length
    try:
        return zlib.decompress(idat)
    except zlib.error:
        return None


def guid_of(address):
    return hashlib.md5(address.encode()).hexdigest()


def main():
    check = "--check" in sys.argv[1:]
    stale = []
    rects = pack()
    raw = raw_scanlines(rects)
    page_address = f"ui/atlases/{ATLAS}.png"
    index_address = f"ui/atlases/{ATLAS}"
    png_path = ATLASES / f"{ATLAS}.png"
    index_path = ATLASES / f"{ATLAS}.atlas.json"
    index_text = json.dumps({"page": page_address, "sprites": dict(sorted(rects.items()))}, indent=2) + "\n"

    if not check:
        ATLASES.mkdir(parents=True, exist_ok=True)
    if not png_path.exists() or png_raw(png_path.read_bytes()) != raw:
        stale.append(str(png_path.relative_to(ROOT)))
        if not check:
            png_path.write_bytes(png_bytes(raw))
    if not index_path.exists() or index_path.read_text() != index_text:
        stale.append(str(index_path.relative_to(ROOT)))
        if not check:
            index_path.write_text(index_text)

    catalogue = Catalogue(CATALOG)
    for address, kind, path in [(index_address, "json", f"ui/atlases/{ATLAS}.atlas.json"),
                                (page_address, "sprite", f"ui/atlases/{ATLAS}.png")]:
        catalogue.want({"address": address, "guid": guid_of(address), "type": kind, "path": path}, stale)
    return catalogue.finish(stale, check)


if __name__ == "__main__":
    sys.exit(main())
