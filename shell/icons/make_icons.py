#!/usr/bin/env python3
"""Draws Brindlemoor's icon and writes every icon file of this folder.

The mark: three instance buttons on a rail beside the active instance's page, in the rail page's
accent colour on a dark rounded square. Everything is drawn from signed distances, so each size is
rendered on its own grid with anti-aliased edges instead of being scaled from a large image.

Usage: python3 make_icons.py [FOLDER]   (default: the folder of this script)

Writes 32x32.png, 128x128.png, 128x128@2x.png (256 x 256), icon.icns and icon.ico (16, 24, 32, 48
and 64 pixels as 32-bit bitmaps with an AND mask, 256 as PNG). Python 3 standard library only.
"""

import math
import os
import struct
import sys
import zlib

BACKGROUND = (0x17, 0x19, 0x1C)
ACCENT = (0x57, 0x9D, 0xFF)

# The mark in unit coordinates (0..1, y downwards).
TILE_INSET = 1 / 32
TILE_RADIUS = 0.2
RAIL_X = 0.30
RAIL_DOTS_Y = (0.30, 0.50, 0.70)
DOT_RADIUS = 0.075
PAGE = (0.45, 0.22, 0.76, 0.78)  # left, top, right, bottom
PAGE_RADIUS = 0.07

ICO_BITMAP_SIZES = (16, 24, 32, 48, 64)
ICO_PNG_SIZES = (256,)
# icns element types by pixel size (PNG data); the @2x types share the data of the larger size.
ICNS_TYPES = (
    (b"icp4", 16),
    (b"icp5", 32),
    (b"icp6", 64),
    (b"ic07", 128),
    (b"ic08", 256),
    (b"ic09", 512),
    (b"ic11", 32),
    (b"ic12", 64),
    (b"ic13", 256),
    (b"ic14", 512),
)


def rounded_box_distance(x, y, box, radius):
    """Signed distance from (x, y) to a rounded rectangle; negative inside."""
    left, top, right, bottom = box
    cx, cy = (left + right) / 2, (top + bottom) / 2
    qx = abs(x - cx) - ((right - left) / 2 - radius)
    qy = abs(y - cy) - ((bottom - top) / 2 - radius)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def mark_distance(x, y):
    dots = min(math.hypot(x - RAIL_X, y - dy) for dy in RAIL_DOTS_Y) - DOT_RADIUS
    return min(dots, rounded_box_distance(x, y, PAGE, PAGE_RADIUS))


def coverage(distance, size):
    """The share of a pixel inside a shape, from the distance to its edge in unit coordinates."""
    return min(max(0.5 - distance * size, 0.0), 1.0)


def render(size):
    """The icon at size x size as straight (not premultiplied) RGBA rows, top to bottom."""
    tile = (TILE_INSET, TILE_INSET, 1 - TILE_INSET, 1 - TILE_INSET)
    rows = []
    for py in range(size):
        y = (py + 0.5) / size
        row = bytearray()
        for px in range(size):
            x = (px + 0.5) / size
            alpha = coverage(rounded_box_distance(x, y, tile, TILE_RADIUS), size)
            if alpha == 0.0:
                row += b"\0\0\0\0"
                continue
            ink = coverage(mark_distance(x, y), size)
            for back, fore in zip(BACKGROUND, ACCENT):
                row.append(round(back + (fore - back) * ink))
            row.append(round(alpha * 255))
        rows.append(bytes(row))
    return rows


def png(rows):
    size = len(rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA, not interlaced
    raw = b"".join(b"\0" + row for row in rows)  # filter type 0 on every row
    return (
        b"\x89PNG\r\n\x1a\n"
        + chunk(b"IHDR", header)
        + chunk(b"IDAT", zlib.compress(raw, 9))
        + chunk(b"IEND", b"")
    )


def ico_bitmap(rows):
    """A 32-bit ICO image: BITMAPINFOHEADER, BGRA rows bottom-up, then the 1-bit AND mask."""
    size = len(rows)
    mask_stride = (size + 31) // 32 * 4
    pixels = bytearray()
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for px in range(size):
            r, g, b, a = row[4 * px : 4 * px + 4]
            pixels += bytes((b, g, r, a))
            if a < 128:  # transparent where the mask is all an old renderer sees
                bits[px // 8] |= 0x80 >> (px % 8)
        mask += bits
    header = struct.pack(
        "<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0
    )
    return header + bytes(pixels) + bytes(mask)


def ico(images):
    """An ICO file from (size, image bytes) pairs, in the given order."""
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    data = b""
    for size, image in images:
        side = 0 if size >= 256 else size
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
        data += image
    return directory + data


def icns(pngs):
    elements = b"".join(
        kind + struct.pack(">I", 8 + len(pngs[size])) + pngs[size] for kind, size in ICNS_TYPES
    )
    return b"icns" + struct.pack(">I", 8 + len(elements)) + elements


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    sizes = sorted(set(ICO_BITMAP_SIZES) | set(ICO_PNG_SIZES) | {s for _, s in ICNS_TYPES} | {128})
    rendered = {size: render(size) for size in sizes}
    pngs = {size: png(rows) for size, rows in rendered.items()}

    outputs = {
        "32x32.png": pngs[32],
        "128x128.png": pngs[128],
        "128x128@2x.png": pngs[256],
        "icon.icns": icns(pngs),
        "icon.ico": ico(
            [(s, ico_bitmap(rendered[s])) for s in ICO_BITMAP_SIZES]
            + [(s, pngs[s]) for s in ICO_PNG_SIZES]
        ),
    }
    for name, data in outputs.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)
        print(f"{name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
