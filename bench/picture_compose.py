#!/usr/bin/env python3
"""Side-by-side composites of the picture set, with the standard library only (no imaging package here).

    bench/picture_compose.py OUT_DIR SET_DIR... [--scale 2]
        for every view PNG found in the first set, writes OUT_DIR/<view>.png: the sets' pictures left to right,
        each reduced by the scale (a box filter).
    bench/picture_compose.py --crop IN.png X Y W H OUT.png [--zoom 4]
        a piece of one picture (origin top left), enlarged by pixel repetition, to look at single pixels.
"""
import os
import struct
import sys
import zlib


def read_png(path):
    """(width, height, rows of RGB bytes) of an 8-bit, non-interlaced RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + ": not a PNG file")
    pos = 8
    idat = []
    width = height = channels = 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace != 0:
                raise ValueError(path + ": only 8-bit RGB or RGBA PNG files without interlacing")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    raw = zlib.decompress(b"".join(idat))
    stride = width * channels
    rows = []
    previous = bytearray(stride)
    at = 0
    for _ in range(height):
        kind = raw[at]
        line = bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        if kind == 1:
            for i in range(channels, stride):
                line[i] = (line[i] + line[i - channels]) & 255
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + previous[i]) & 255
        elif kind == 3:
            for i in range(stride):
                left = line[i - channels] if i >= channels else 0
                line[i] = (line[i] + ((left + previous[i]) >> 1)) & 255
        elif kind == 4:
            for i in range(stride):
                a = line[i - channels] if i >= channels else 0
                b = previous[i]
                c = previous[i - channels] if i >= channels else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        previous = line
        if channels == 4:
            line = bytearray(b for i, b in enumerate(line) if i % 4 != 3)
        rows.append(line)
    return width, height, rows


def write_png(path, width, height, rows):
    raw = b"".join(b"\x00" + bytes(r) for r in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        f.write(chunk(b"IEND", b""))


def reduce(width, height, rows, scale):
    w, h = width // scale, height // scale
    out = []
    n = scale * scale
    for y in range(h):
        line = bytearray(3 * w)
        block = rows[y * scale:(y + 1) * scale]
        for x in range(w):
            for k in range(3):
                s = 0
                for r in block:
                    s += sum(r[3 * (x * scale + i) + k] for i in range(scale))
                line[3 * x + k] = (s + n // 2) // n
        out.append(line)
    return w, h, out


def compose(out_dir, sets, scale):
    os.makedirs(out_dir, exist_ok=True)
    gap = 8
    for name in sorted(os.listdir(sets[0])):
        if not name.endswith(".png"):
            continue
        pictures = []
        for s in sets:
            path = os.path.join(s, name)
            if os.path.exists(path):
                pictures.append(reduce(*read_png(path), scale))
        if not pictures:
            continue
        height = max(p[1] for p in pictures)
        width = sum(p[0] for p in pictures) + gap * (len(pictures) - 1)
        rows = []
        for y in range(height):
            line = bytearray()
            for i, (w, h, r) in enumerate(pictures):
                if i:
                    line += b"\xff\xff\xff" * gap
                line += r[y] if y < h else bytearray(3 * w)
            rows.append(line)
        write_png(os.path.join(out_dir, name), width, height, rows)
        print(os.path.join(out_dir, name))


def crop(src, x, y, w, h, dst, zoom):
    _, _, rows = read_png(src)
    out = []
    for r in rows[y:y + h]:
        line = bytearray()
        for i in range(x, x + w):
            line += bytes(r[3 * i:3 * i + 3]) * zoom
        out.extend([line] * zoom)
    write_png(dst, w * zoom, h * zoom, out)


def main(argv):
    if len(argv) >= 7 and argv[1] == "--crop":
        zoom = int(argv[argv.index("--zoom") + 1]) if "--zoom" in argv else 4
        crop(argv[2], int(argv[3]), int(argv[4]), int(argv[5]), int(argv[6]), argv[7], zoom)
        return 0
    args = [a for a in argv[1:]]
    scale = 2
    if "--scale" in args:
        i = args.index("--scale")
        scale = int(args[i + 1])
        del args[i:i + 2]
    if len(args) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    compose(args[0], args[1:], scale)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
