#!/usr/bin/python3
"""Writes examples/windparks-bilder/: an emblem for eight of the ten wind parks of windparks.csv,
drawn here (nothing downloaded), as PNG and SVG files whose names spell the parks in the ways
users do ("kuestenwind_ost.png" for "Küstenwind Ost", "ALTMARKFELD.svg", "eifel-kamm.png").
Sandtal and Weserbogen have none, so the status line says "Bilder: 8 von 10 Kategorien."

    /usr/bin/python3 scripts/make-example-pictures.py [FOLDER]
"""
import math
import struct
import sys
import zlib
from pathlib import Path

OUT = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "examples" / "windparks-bilder"

# (file name, sky colour, ground colour, format)
EMBLEMS = [
    ("kuestenwind_ost.png", (37, 99, 235), (14, 116, 144), "png"),
    ("Mühlenberg.svg", (124, 58, 237), (101, 163, 13), "svg"),
    ("nordheide.png", (14, 165, 233), (132, 204, 22), "png"),
    ("ALTMARKFELD.svg", (234, 88, 12), (202, 138, 4), "svg"),
    ("eifel-kamm.png", (79, 70, 229), (22, 101, 52), "png"),
    ("hochmoor.svg", (71, 85, 105), (120, 113, 108), "svg"),
    ("Ostsee Blick.png", (2, 132, 199), (8, 145, 178), "png"),
    ("rhoenhoehe.svg", (190, 18, 60), (77, 124, 15), "svg"),
]


def blades(cx, cy, r, angle):
    """The three blade tips of a turbine."""
    return [(cx + r * math.cos(angle + k * 2 * math.pi / 3), cy + r * math.sin(angle + k * 2 * math.pi / 3))
            for k in range(3)]


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def png_emblem(size, sky, ground, angle):
    """A turbine on a hill against the sky, as RGB rows (a little supersampling for smooth edges)."""
    hub = (0.5 * size, 0.38 * size)
    tips = blades(hub[0], hub[1], 0.3 * size, angle)
    rows = []
    for y in range(size):
        row = bytearray()
        for x in range(size):
            colour = [0.0, 0.0, 0.0]
            for sy in (0.25, 0.75):
                for sx in (0.25, 0.75):
                    px, py = x + sx, y + sy
                    shade = 1.0 - 0.35 * py / size
                    c = tuple(v * shade for v in sky)
                    if py > 0.72 * size + 0.06 * size * math.cos(px / size * math.pi * 2):
                        c = ground
                    if abs(px - hub[0]) < 0.025 * size and hub[1] < py < 0.9 * size:
                        c = (245, 245, 245)
                    for tip in tips:
                        if segment_distance(px, py, hub[0], hub[1], tip[0], tip[1]) < 0.03 * size:
                            c = (255, 255, 255)
                    if math.hypot(px - hub[0], py - hub[1]) < 0.045 * size:
                        c = (226, 232, 240)
                    for i in range(3):
                        colour[i] += c[i] / 4
            row += bytes(int(round(v)) for v in colour)
        rows.append(bytes(row))
    return rows


def write_png(path, rows):
    width, height = len(rows[0]) // 3, len(rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rows)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                     chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def svg_emblem(sky, ground, angle):
    hub = (50, 38)
    tips = blades(hub[0], hub[1], 30, angle)
    hex_sky = "#%02x%02x%02x" % sky
    hex_ground = "#%02x%02x%02x" % ground
    lines = "".join(f'<line x1="{hub[0]}" y1="{hub[1]}" x2="{x:.1f}" y2="{y:.1f}" stroke="#fff" stroke-width="6" '
                    f'stroke-linecap="round"/>' for x, y in tips)
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100" viewBox="0 0 100 100">'
            f'<rect width="100" height="100" fill="{hex_sky}"/>'
            f'<path d="M0 74 Q25 64 50 72 T100 70 V100 H0 Z" fill="{hex_ground}"/>'
            f'<rect x="47.5" y="38" width="5" height="52" fill="#f5f5f5"/>{lines}'
            f'<circle cx="{hub[0]}" cy="{hub[1]}" r="4.5" fill="#e2e8f0"/></svg>\n')


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    for index, (name, sky, ground, kind) in enumerate(EMBLEMS):
        angle = -math.pi / 2 + index * 0.4
        if kind == "png":
            write_png(OUT / name, png_emblem(96, sky, ground, angle))
        else:
            (OUT / name).write_text(svg_emblem(sky, ground, angle), encoding="utf-8")


if __name__ == "__main__":
    main()
