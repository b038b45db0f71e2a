#!/usr/bin/env python3
"""Draws the library's pictures and writes them beside this script:

  tv.bmp       bitmap resource 108: a TV set, 64 x 50, 24 bits per pixel,
               on the grey of a dialog's face
  sendora.ico  icon resource 105: the same TV set at 16, 32 and 48 pixels,
               32 bits per pixel with transparency

Both files are committed, so a build does not run this script; run it again
(python3 resources/make_resources.py) after changing the drawing.
"""

import math
import os
import struct

# The drawing is made in the bitmap's own coordinates, 64 x 50, as shapes
# painted in order; every pixel averages SAMPLES x SAMPLES points, which
# smooths the edges and gives the icon's transparency.
WIDTH, HEIGHT = 64, 50
SAMPLES = 4
FACE_GREY = (240, 240, 240)

WOOD = (139, 84, 44)
WOOD_EDGE = (92, 52, 24)
PANEL = (176, 150, 112)
METAL = (70, 70, 74)
KNOB = (210, 210, 205)


def round_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r and x0 <= x <= x1 and y0 <= y <= y1
    return inside


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def segment(x0, y0, x1, y1, half_width):
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        px, py = x0 + t * dx, y0 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= half_width ** 2
    return inside


def screen_colour(x, y):
    # A blue glass, lighter towards the top left, with a soft reflection.
    t = max(0.0, min(1.0, ((x - 8) / 38 + (y - 15) / 26) / 2))
    top, bottom = (150, 205, 240), (25, 60, 130)
    colour = [round(a + (b - a) * t) for a, b in zip(top, bottom)]
    if (x - 17) ** 2 / 60 + (y - 20) ** 2 / 12 <= 1:
        colour = [min(255, c + 45) for c in colour]
    return tuple(colour)


def flat(colour):
    return lambda x, y: colour


SHAPES = [
    (segment(31, 11, 19, 2, 0.8), flat(METAL)),
    (segment(33, 11, 45, 1.5, 0.8), flat(METAL)),
    (circle(19, 2, 1.6), flat(METAL)),
    (circle(45, 1.5, 1.6), flat(METAL)),
    (round_rect(26, 8.5, 38, 12, 1.5), flat(METAL)),
    (round_rect(9, 43, 17, 49, 1), flat(WOOD_EDGE)),
    (round_rect(47, 43, 55, 49, 1), flat(WOOD_EDGE)),
    (round_rect(3, 11, 61, 46, 4), flat(WOOD_EDGE)),
    (round_rect(4.5, 12.5, 59.5, 44.5, 3), flat(WOOD)),
    (round_rect(7, 14.5, 47, 42.5, 4), flat((30, 30, 30))),
    (round_rect(8.5, 16, 45.5, 41, 3), screen_colour),
    (round_rect(48.5, 15, 57.5, 42, 1.5), flat(PANEL)),
    (circle(53, 21, 3), flat(METAL)),
    (circle(53, 21, 2.2), flat(KNOB)),
    (circle(53, 29, 3), flat(METAL)),
    (circle(53, 29, 2.2), flat(KNOB)),
] + [(round_rect(50, y, 56, y + 0.9, 0.3), flat(WOOD_EDGE)) for y in (34, 36, 38, 40)]


def paint(x, y):
    """The colour at a point of the drawing, or None outside every shape."""
    colour = None
    for inside, fill in SHAPES:
        if inside(x, y):
            colour = fill(x, y)
    return colour


def render(width, height, scale, offset_x, offset_y):
    """Rows of (r, g, b, alpha) pixels, top row first; the drawing is scaled
    by `scale` and moved by the offsets, in pixels."""
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            total = [0.0, 0.0, 0.0]
            covered = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES - offset_x) / scale
                    y = (py + (sy + 0.5) / SAMPLES - offset_y) / scale
                    colour = paint(x, y)
                    if colour:
                        covered += 1
                        for i in range(3):
                            total[i] += colour[i]
            if covered:
                rgb = tuple(round(t / covered) for t in total)
            else:
                rgb = (0, 0, 0)
            row.append(rgb + (round(255 * covered / SAMPLES ** 2),))
        rows.append(row)
    return rows


def over_face(pixel):
    r, g, b, a = pixel
    return tuple(round((c * a + f * (255 - a)) / 255) for c, f in zip((r, g, b), FACE_GREY))


def bmp_24(rows):
    height, width = len(rows), len(rows[0])
    stride = (width * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):  # bottom-up
        line = bytearray()
        for pixel in row:
            r, g, b = over_face(pixel)
            line += bytes((b, g, r))
        pixels += line + bytes(stride - len(line))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return header + info + pixels


def icon_image(rows):
    size = len(rows)
    colour = bytearray()
    for row in reversed(rows):
        for r, g, b, a in row:
            colour += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, pixel in enumerate(row):
            if pixel[3] == 0:  # transparent where nothing is drawn
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    return info + colour + mask


def ico(sizes):
    images = []
    for size in sizes:
        scale = size / WIDTH
        offset_y = (size - HEIGHT * scale) / 2
        images.append((size, icon_image(render(size, size, scale, 0, offset_y))))
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in images:
        data += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return data + b"".join(image for _, image in images)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "tv.bmp"), "wb") as out:
        out.write(bmp_24(render(WIDTH, HEIGHT, 1.0, 0, 0)))
    with open(os.path.join(here, "sendora.ico"), "wb") as out:
        out.write(ico([16, 32, 48]))


if __name__ == "__main__":
    main()
