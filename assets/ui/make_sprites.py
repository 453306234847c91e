#!/usr/bin/env python3
"""Makes the interface's sprites: white rounded shapes that the widgets tint and stretch as nine-slices.

Run from this folder; writes the PNG files beside it. Only the standard library is used.
"""
import math
import struct
import zlib


def write_png(path, size, alpha_at):
    rows = bytearray()
    for y in range(size):
        rows.append(0)
        for x in range(size):
            a = max(0.0, min(1.0, alpha_at(x + 0.5, y + 0.5)))
            rows += bytes((255, 255, 255, int(round(a * 255))))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def rounded_distance(x, y, size, radius):
    """Signed distance to the edge of a rounded square (negative inside)."""
    half = size / 2.0
    qx = abs(x - half) - (half - radius)
    qy = abs(y - half) - (half - radius)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    inside = min(max(qx, qy), 0.0)
    return outside + inside - radius


SIZE = 48
RADIUS = 16
# Filled panel: buttons, backgrounds.
write_png("rounded_rect.png", SIZE, lambda x, y: 0.5 - rounded_distance(x, y, SIZE, RADIUS))
# Outline of the same shape, 3 px wide: frames.
write_png("rounded_frame.png", SIZE,
          lambda x, y: min(0.5 - rounded_distance(x, y, SIZE, RADIUS),
                           0.5 + rounded_distance(x, y, SIZE, RADIUS) + 3.0))
# A soft round dot: the gaze reticle and the fill indicator.
write_png("circle.png", SIZE, lambda x, y: 0.5 - (math.hypot(x - SIZE / 2.0, y - SIZE / 2.0) - SIZE / 2.0 + 1.0))
