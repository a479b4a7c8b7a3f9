#!/usr/bin/env python3
"""Turns an X window dump (xwd, 24 or 32 bits per pixel, ZPixmap) into a PNG, or tells what a region
or a window holds: enough to keep a screenshot and to look at a window from a test."""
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
    # Where red, green and blue sit in a pixel: B, G, R with the least significant byte first,
    # else the last three bytes.
    red, green, blue = (2, 1, 0) if byte_order == 0 else (step - 3, step - 2, step - 1)
    rows = []
    for y in range(height):
        line = data[start + y * bytes_per_line: start + y * bytes_per_line + width * step]
        row = bytearray(width * 3)
        row[0::3] = line[red::step]
        row[1::3] = line[green::step]
        row[2::3] = line[blue::step]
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
    elif len(sys.argv) >= 5 and sys.argv[1] == "--colours":
        # --colours DUMP.xwd X,Y,W,H RRGGBB...: how many pixels of a region have each colour,
        # exactly.
        _, _, rows = read_xwd(sys.argv[2])
        x, y, w, h = (int(v) for v in sys.argv[3].split(","))
        counts = {bytes.fromhex(colour): 0 for colour in sys.argv[4:]}
        for row in rows[y:y + h]:
            region = row[x * 3:(x + w) * 3]
            for i in range(0, len(region), 3):
                pixel = region[i:i + 3]
                if pixel in counts:
                    counts[pixel] += 1
        print(" ".join(str(count) for count in counts.values()))
    else:
        sys.exit("usage: xwd_to_png.py DUMP.xwd OUT.png | --crop X,Y,W,H DUMP.xwd OUT.png"
                 " | --region-hash DUMP.xwd X,Y,W,H | --colours DUMP.xwd X,Y,W,H RRGGBB...")


main()
