#!/usr/bin/env python3
"""Draws the program's icon and About picture.

Run by hand after changing the artwork; the build only installs the files this
writes. Plain Python, no imaging library: every shape is a convex polygon, so
one small rasteriser serves all sizes, and the SVG is written from the same
shapes at 256 px. Small sizes get their own pixel-snapped layout so the glyph
stays crisp: at 16 and 24 px the pencil is left out.

    python3 data/icons/render_icons.py
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.dirname(HERE)

SIZES = (16, 24, 32, 48, 64, 128, 256)

# The glyph: a bold 7 x 8 "K" in an 8 x 8 cell, the last column blank as in
# a real bitmap font where one byte holds one row.
GLYPH = (
    "XX...XX.",
    "XX..XX..",
    "XX.XX...",
    "XXXX....",
    "XXXX....",
    "XX.XX...",
    "XX..XX..",
    "XX...XX.",
)

FRAME_TOP = (0x34, 0x48, 0x5E)
FRAME_BOTTOM = (0x1E, 0x2A, 0x38)
PAPER = (0xFF, 0xFF, 0xFF)
SILVER = (0xC0, 0xC0, 0xC0)
INK = (0x10, 0x14, 0x1A)
OUTLINE = (0x1E, 0x2A, 0x38)
GRAPHITE = (0x3A, 0x3A, 0x3A)
WOOD = (0xF0, 0xD0, 0xA0)
BODY_DARK = (0xE0, 0x9E, 0x1C)
BODY_MID = (0xF6, 0xC1, 0x34)
BODY_LIGHT = (0xFC, 0xDC, 0x78)
METAL = (0xC4, 0xCA, 0xD2)
METAL_BAND = (0x8A, 0x93, 0x9E)
ERASER = (0xE8, 0x6E, 0x78)


class Shape:
    """A convex polygon with a flat colour or a vertical two-stop gradient."""

    def __init__(self, points, colour, svg, alpha=1.0):
        self.points = points
        self.colour = colour
        self.svg = svg
        self.alpha = alpha

    def colour_at(self, y):
        if len(self.colour) == 3:
            return self.colour
        (c0, c1, y0, y1) = self.colour
        t = min(1.0, max(0.0, (y - y0) / (y1 - y0)))
        return tuple(a + (b - a) * t for a, b in zip(c0, c1))


def hexc(c):
    return "#%02x%02x%02x" % tuple(int(round(v)) for v in c)


def fill_attr(colour, gradient_id=None):
    return 'fill="url(#%s)"' % gradient_id if gradient_id else 'fill="%s"' % hexc(colour)


def rect(x0, y0, x1, y1, colour, alpha=1.0):
    svg = '<rect x="%g" y="%g" width="%g" height="%g" %s/>' % (
        x0, y0, x1 - x0, y1 - y0, fill_attr(colour))
    return Shape([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], colour, svg, alpha)


def rounded_rect(x0, y0, x1, y1, r, colour, gradient_id=None):
    pts = []
    corners = ((x1 - r, y0 + r, -90), (x1 - r, y1 - r, 0), (x0 + r, y1 - r, 90), (x0 + r, y0 + r, 180))
    for cx, cy, start in corners:
        for i in range(17):
            a = math.radians(start + 90 * i / 16)
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    svg = '<rect x="%g" y="%g" width="%g" height="%g" rx="%g" %s/>' % (
        x0, y0, x1 - x0, y1 - y0, r, fill_attr(colour, gradient_id))
    return Shape(pts, colour, svg)


def circle(cx, cy, r, colour, gradient_id=None):
    pts = [(cx + r * math.cos(2 * math.pi * i / 128), cy + r * math.sin(2 * math.pi * i / 128))
           for i in range(128)]
    svg = '<circle cx="%g" cy="%g" r="%g" %s/>' % (cx, cy, r, fill_attr(colour, gradient_id))
    return Shape(pts, colour, svg)


def polygon(pts, colour):
    svg = '<polygon points="%s" %s/>' % (
        " ".join("%s,%s" % (fmt(x), fmt(y)) for x, y in pts), fill_attr(colour))
    return Shape(pts, colour, svg)


def fmt(v):
    s = "%.2f" % v
    return s.rstrip("0").rstrip(".") if "." in s else s


def glyph_cells(x0, y0, c, colour):
    shapes = []
    for row, bits in enumerate(GLYPH):
        for col, bit in enumerate(bits):
            if bit == "X":
                shapes.append(rect(x0 + col * c, y0 + row * c, x0 + (col + 1) * c, y0 + (row + 1) * c, colour))
    return shapes


def grid_lines(x0, y0, c, width, colour):
    shapes = []
    half = width / 2
    for i in range(9):
        x = x0 + i * c
        shapes.append(rect(x - half, y0 - half, x + half, y0 + 8 * c + half, colour))
        y = y0 + i * c
        shapes.append(rect(x0 - half, y - half, x0 + 8 * c + half, y + half, colour))
    return shapes


def pencil(tip, end, width, outline):
    """A pencil lying from its end down to its tip, which touches `tip`."""
    (tx, ty), (ex, ey) = tip, end
    length = math.hypot(ex - tx, ey - ty)
    ux, uy = (ex - tx) / length, (ey - ty) / length   # along the pencil, tip to end
    nx, ny = -uy, ux                                   # across it

    def at(u, v):
        return (tx + ux * u + nx * v, ty + uy * u + ny * v)

    h = width / 2
    cone = width * 1.25
    lead = cone * 0.38
    eraser = width * 0.55
    ferrule = width * 0.5
    body_end = length - eraser - ferrule
    round_r = width * 0.22

    def capped(u0, u1, v0, v1, r):
        # Rectangle in pencil space whose far end has rounded corners.
        pts = [at(u0, v0)]
        for i in range(9):
            a = -math.pi / 2 + (math.pi / 2) * i / 8
            pts.append(at(u1 - r + r * math.cos(a), v0 + r + r * math.sin(a)))
        for i in range(9):
            a = (math.pi / 2) * i / 8
            pts.append(at(u1 - r + r * math.cos(a), v1 - r + r * math.sin(a)))
        pts.append(at(u0, v1))
        return pts

    shapes = []
    if outline > 0:
        o = outline
        shapes.append(polygon([at(-o * 1.6, 0), at(cone, -h - o)] + capped(cone, length + o, -h - o, h + o, round_r + o)[1:-1]
                              + [at(cone, h + o)], OUTLINE))
    shapes.append(polygon([at(0, 0), at(cone, -h), at(cone, h)], WOOD))
    shapes.append(polygon([at(0, 0), at(lead, -h * lead / cone), at(lead, h * lead / cone)], GRAPHITE))
    third = width / 3
    shapes.append(polygon([at(cone, -h), at(body_end, -h), at(body_end, -h + third), at(cone * 0.93, -h + third)], BODY_LIGHT))
    shapes.append(polygon([at(cone * 0.93, -h + third), at(body_end, -h + third), at(body_end, h - third), at(cone * 0.93, h - third)], BODY_MID))
    shapes.append(polygon([at(cone * 0.93, h - third), at(body_end, h - third), at(body_end, h), at(cone, h)], BODY_DARK))
    shapes.append(polygon([at(body_end, -h), at(body_end + ferrule, -h), at(body_end + ferrule, h), at(body_end, h)], METAL))
    band = ferrule * 0.16
    for k in (0.3, 0.7):
        u = body_end + ferrule * k
        shapes.append(polygon([at(u - band / 2, -h), at(u + band / 2, -h), at(u + band / 2, h), at(u - band / 2, h)], METAL_BAND))
    shapes.append(polygon(capped(body_end + ferrule, length, -h, h, round_r), ERASER))
    return shapes


def icon_shapes(size):
    """The icon laid out for one pixel size; integer positions keep the glyph crisp."""
    s = size
    unit = s / 256
    margin = int(s / 16 + 0.5)
    frame = max(1, int(s * 12 / 256 + 0.5))
    inner = s - 2 * margin - 2 * frame
    cell = max(1, int(inner * 0.8 / 8 + 0.5))
    radius = s * 28 / 256
    shapes = [
        rounded_rect(margin, margin, s - margin, s - margin, radius,
                     (FRAME_TOP, FRAME_BOTTOM, margin, s - margin), "frame"),
        rounded_rect(margin + frame, margin + frame, s - margin - frame, s - margin - frame,
                     max(radius - frame, 0.5), PAPER),
    ]
    with_pencil = s >= 32
    inner0 = margin + frame
    if with_pencil:
        x0 = inner0 + int(inner * 0.08 + 0.5)
    else:
        x0 = inner0 + (inner - 8 * cell + 1) // 2 + (1 if s == 16 else 0)
    y0 = inner0 + (inner - 8 * cell) // 2
    if cell >= 5:
        shapes += grid_lines(x0, y0, cell, max(1, round(cell / 10)), SILVER)
    shapes += glyph_cells(x0, y0, cell, INK)
    if with_pencil:
        tip = (x0 + 7 * cell, y0 + 8 * cell)
        end = (s * 238 / 256, s * 66 / 256)
        shapes += pencil(tip, end, 30 * unit, 3 * unit)
    return shapes


def about_shapes(size):
    """The About picture: the same glyph and pencil on a round badge, glyph in white."""
    s = size
    shapes = [circle(s / 2, s / 2, s / 2 - 1, (FRAME_TOP, FRAME_BOTTOM, 0, s), "frame")]
    cell = 5
    x0, y0 = 12, 12
    shapes += glyph_cells(x0, y0, cell, PAPER)
    shapes += pencil((x0 + 7 * cell, y0 + 8 * cell), (s * 0.86, s * 0.2), 7.0, 0.75)
    return shapes


def rasterise(shapes, size, samples=8):
    """Composites each shape over a transparent canvas, source-over, with coverage from supersampling."""
    px = [[(0.0, 0.0, 0.0, 0.0)] * size for _ in range(size)]
    offsets = [(i + 0.5) / samples for i in range(samples)]
    for shape in shapes:
        pts = shape.points
        edges = []
        area = 0.0
        for i in range(len(pts)):
            (x0, y0), (x1, y1) = pts[i], pts[(i + 1) % len(pts)]
            area += x0 * y1 - x1 * y0
            edges.append((x0, y0, x1 - x0, y1 - y0))
        sign = 1.0 if area > 0 else -1.0
        # Half-planes a*x + b*y + c >= 0 inside, normalised to pixel distances.
        planes = []
        for x0, y0, dx, dy in edges:
            n = math.hypot(dx, dy)
            if n < 1e-9:
                continue
            a, b = -dy * sign / n, dx * sign / n
            planes.append((a, b, -(a * x0 + b * y0)))
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        bx0, bx1 = max(0, int(math.floor(min(xs)))), min(size, int(math.ceil(max(xs))))
        by0, by1 = max(0, int(math.floor(min(ys)))), min(size, int(math.ceil(max(ys))))
        for y in range(by0, by1):
            colour = shape.colour_at(y + 0.5)
            row = px[y]
            for x in range(bx0, bx1):
                cov = None
                cx, cy = x + 0.5, y + 0.5
                inside_all = True
                for a, b, c in planes:
                    d = a * cx + b * cy + c
                    if d < -0.7072:
                        cov = 0.0
                        break
                    if d < 0.7072:
                        inside_all = False
                if cov is None:
                    if inside_all:
                        cov = 1.0
                    else:
                        hits = 0
                        for oy in offsets:
                            sy = y + oy
                            for ox in offsets:
                                sx = x + ox
                                for a, b, c in planes:
                                    if a * sx + b * sy + c < 0:
                                        break
                                else:
                                    hits += 1
                        cov = hits / (samples * samples)
                if cov <= 0:
                    continue
                sa = cov * shape.alpha
                r, g, bl, da = row[x]
                oa = sa + da * (1 - sa)
                if oa <= 0:
                    continue
                row[x] = ((colour[0] * sa + r * da * (1 - sa)) / oa,
                          (colour[1] * sa + g * da * (1 - sa)) / oa,
                          (colour[2] * sa + bl * da * (1 - sa)) / oa, oa)
    return px


def write_png(path, px):
    size = len(px)
    raw = bytearray()
    for row in px:
        raw.append(0)
        for r, g, b, a in row:
            if a <= 0:
                raw += b"\0\0\0\0"
            else:
                raw += bytes((int(round(r)), int(round(g)), int(round(b)), int(round(a * 255))))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def write_svg(path, shapes, size):
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">' % (size, size, size, size),
        '  <title>Kavrel Font Editor</title>',
        '  <defs>',
        '    <linearGradient id="frame" x1="0" y1="%d" x2="0" y2="%d" gradientUnits="userSpaceOnUse">' % (16, size - 16),
        '      <stop offset="0" stop-color="%s"/>' % hexc(FRAME_TOP),
        '      <stop offset="1" stop-color="%s"/>' % hexc(FRAME_BOTTOM),
        '    </linearGradient>',
        '  </defs>',
    ]
    lines += ["  " + shape.svg for shape in shapes]
    lines.append("</svg>")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def main():
    for size in SIZES:
        png = os.path.join(HERE, "hicolor", "%dx%d" % (size, size), "apps", "kavrelfont.png")
        write_png(png, rasterise(icon_shapes(size), size, 16 if size <= 32 else 8))
    write_svg(os.path.join(HERE, "kavrelfont.svg"), icon_shapes(256), 256)
    write_png(os.path.join(DATA, "about.png"), rasterise(about_shapes(64), 64, 16))


if __name__ == "__main__":
    main()
