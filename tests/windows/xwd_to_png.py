#!/usr/bin/env python3
"""Turns an X window dump (xwd, 24 or 32 bits per pixel, ZPixmap) into a PNG, or prints the colour
of one pixel: enough to keep a screenshot and to look at a window from a test."""
import struct
import sys
import zlib


def read_xwd(path):
    data = open(path, "rb").read()
    header = struct.unpack(">25I", data[:100])
    header_size, _, pixmap_format, depth, width, height = header[:6]
    byte_order, bits_per_pixel, bytes_per_line = header[7], header[11], header[12]
    colours = header[19]
    if pixmap_format != 2 or bits_per_pixel not in (24, 32):
        sys.exit(f"{path}: only 24- and 32-bit ZPixmap dumps are read")
    start = header_size + colours * 12
    step = bits_per_pixel // 8
    rows = []
    for y in range(height):
        line = data[start + y * bytes_per_line: start + y * bytes_per_line + width * step]
        row = bytearray()
        for x in range(width):
            pixel = line[x * step: x * step + step]
            if byte_order == 0:  # least significant byte first: B, G, R
                row += bytes((pixel[2], pixel[1], pixel[0]))
            else:
                row += pixel[-3:]
        rows.append(bytes(row))
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    raw = b"".join(b"\x00" + row for row in rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def main():
    if len(sys.argv) == 3:
        write_png(sys.argv[2], *read_xwd(sys.argv[1]))
    elif len(sys.argv) == 5 and sys.argv[1] == "--crop":
        # --crop X,Y,W,H DUMP.xwd OUT.png: one window of a screen's dump.
        _, _, rows = read_xwd(sys.argv[3])
        x, y, w, h = (int(v) for v in sys.argv[2].split(","))
        write_png(sys.argv[4], w, h, [row[x * 3:(x + w) * 3] for row in rows[y:y + h]])
    elif len(sys.argv) == 4 and sys.argv[1] == "--region-hash":
        # --region-hash DUMP X,Y,W,H: a digest of a region's pixels, to see whether it changed.
        width, height, rows = read_xwd(sys.argv[2])
        x, y, w, h = (int(v) for v in sys.argv[3].split(","))
        region = b"".join(row[x * 3:(x + w) * 3] for row in rows[y:y + h])
        print(zlib.crc32(region), len(set(region[i:i + 3] for i in range(0, len(region), 3))))
    else:
        sys.exit("usage: xwd_to_png.py DUMP.xwd OUT.png | --crop X,Y,W,H DUMP.xwd OUT.png"
                 " | --region-hash DUMP.xwd X,Y,W,H")


main()
