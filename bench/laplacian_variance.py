#!/usr/bin/env python3
"""Sharpness of a screenshot: the variance of the 4-neighbour Laplacian of its luminance over the centre
SIZE x SIZE pixels (default 512). Reads 8-bit RGB or RGBA PNGs with the standard library alone.

    bench/laplacian_variance.py SHOT.png [SIZE]
"""
import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG")
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, color = struct.unpack(">IIBB", body[:10])
            if depth != 8 or color not in (2, 6):
                sys.exit(f"{path}: only 8-bit RGB or RGBA")
            channels = 3 if color == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + ((a + b) >> 1)) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, channels, rows


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    size = int(sys.argv[2]) if len(sys.argv) > 2 else 512
    width, height, channels, rows = read_png(sys.argv[1])
    x0, y0 = (width - size) // 2, (height - size) // 2
    if x0 < 1 or y0 < 1:
        sys.exit("the picture is smaller than the measured square")

    def luma(x, y):
        r = rows[y]
        i = x * channels
        return 0.299 * r[i] + 0.587 * r[i + 1] + 0.114 * r[i + 2]

    lum = [[luma(x, y) for x in range(x0 - 1, x0 + size + 1)] for y in range(y0 - 1, y0 + size + 1)]
    values = []
    for j in range(1, size + 1):
        above, row, below = lum[j - 1], lum[j], lum[j + 1]
        for i in range(1, size + 1):
            values.append(4 * row[i] - row[i - 1] - row[i + 1] - above[i] - below[i])
    mean = sum(values) / len(values)
    print(f"{sum((v - mean) ** 2 for v in values) / len(values):.2f}")


main()
