#!/usr/bin/env python3
"""Writes the PNG test sets under tests/data/png/ (Python standard library only).

valid/NAME.png   files every reader of the standard must take, with
valid/NAME.rgb   the pixels our loader shows for them: 8 bytes (width and
                 height, big-endian) then R, G, B per pixel, rows top down.
                 Gray and palette samples are expanded into colours (gray
                 ramps i * 255 / (entries - 1)), 16-bit samples keep their
                 high byte, alpha is dropped, and a gAMA chunk maps every
                 sample through round((s / 255) ** (1 / (gamma / 100000 * 2.2)) * 255),
                 halves to even.
broken/NAME.png  damaged or hostile files, and
broken/cases.txt one line per file: its name and the message id it gives.

Every valid file is checked with pngcheck when it is installed.

Usage: tools/make_png_suite.py [output dir]   (default tests/data/png)
"""
import os
import shutil
import struct
import subprocess
import sys
import zlib

SIG = b"\x89PNG\r\n\x1a\n"
PAIRS = [(0, 1), (0, 2), (0, 4), (0, 8), (0, 16), (3, 1), (3, 2), (3, 4), (3, 8),
         (2, 8), (2, 16), (4, 8), (4, 16), (6, 8), (6, 16)]
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def ihdr(w, h, depth, ctype, interlace=0, comp=0, filt=0):
    return chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, ctype, comp, filt, interlace))


class Rand:
    """A small deterministic generator, so that the files never change."""

    def __init__(self, seed):
        self.s = seed & 0xFFFFFFFF

    def next(self, n):
        self.s = (self.s * 1103515245 + 12345) & 0x7FFFFFFF
        return (self.s >> 8) % n


def make_samples(w, h, ctype, depth, seed, palette_size=None):
    """samples[y][x] is a tuple of channel values: gradients, noise and an edge."""
    r = Rand(seed)
    top = (1 << depth) - 1
    if ctype == 3:
        top = (palette_size or (1 << depth)) - 1
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            px = []
            for c in range(CHANNELS[ctype]):
                kind = (x + 2 * y + c) % 3
                if kind == 0:
                    v = (x * (top + 1) // max(1, w) + y * 7 + c * 5) % (top + 1)
                elif kind == 1:
                    v = r.next(top + 1)
                else:
                    v = top if x < w // 2 else 0
                px.append(v)
            row.append(tuple(px))
        rows.append(row)
    return rows


def pack_row(row, depth):
    if depth == 16:
        return b"".join(struct.pack(">H", v) for px in row for v in px)
    if depth == 8:
        return bytes(v for px in row for v in px)
    out, acc, bits = bytearray(), 0, 0
    for px in row:
        for v in px:
            acc = (acc << depth) | v
            bits += depth
            if bits == 8:
                out.append(acc)
                acc, bits = 0, 0
    if bits:
        out.append(acc << (8 - bits))
    return bytes(out)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filter_row(ft, row, prev, bpp):
    out = bytearray(len(row))
    for i, v in enumerate(row):
        a = row[i - bpp] if i >= bpp else 0
        b = prev[i]
        c = prev[i - bpp] if i >= bpp else 0
        pred = [0, a, b, (a + b) >> 1, paeth(a, b, c)][ft]
        out[i] = (v - pred) & 0xFF
    return bytes([ft]) + bytes(out)


def image_data(samples, ctype, depth, interlace, filter_of_row):
    """The uncompressed image data: filter byte and row, pass by pass."""
    bpp = max(1, CHANNELS[ctype] * depth // 8)
    h, w = len(samples), len(samples[0])
    passes = [(0, 0, 1, 1)] if not interlace else ADAM7
    out = bytearray()
    n = 0
    for x0, y0, dx, dy in passes:
        sub = [[samples[y][x] for x in range(x0, w, dx)] for y in range(y0, h, dy)]
        if not sub or not sub[0]:
            continue  # an empty pass has no bytes at all
        prev = bytes(len(pack_row(sub[0], depth)))
        for row in sub:
            raw = pack_row(row, depth)
            out += filter_row(filter_of_row(n), raw, prev, bpp)
            prev = raw
            n += 1
    return bytes(out)


def gamma_table(g):
    if g is None:
        return list(range(256))
    e = 1 / (g / 100000 * 2.2)
    return [min(255, max(0, round(((i / 255) ** e) * 255))) for i in range(256)]


def expected(samples, ctype, depth, palette=None, gamma=None):
    fwd = gamma_table(gamma)
    out = bytearray()
    for row in samples:
        for px in row:
            if ctype in (0, 4):
                s = px[0]
                if depth == 16:
                    v = s >> 8
                else:
                    entries = 1 << depth
                    v = (s * 255 * 2 + (entries - 1)) // (2 * (entries - 1))  # MulDiv, exact here
                out += bytes([fwd[v]] * 3)
            elif ctype == 3:
                if px[0] < len(palette):
                    out += bytes(fwd[c] for c in palette[px[0]])
                else:
                    out += b"\0\0\0"
            else:
                vals = [v >> 8 if depth == 16 else v for v in px[:3]]
                out += bytes(fwd[v] for v in vals)
    return out


def make_palette(n, seed):
    r = Rand(seed)
    return [(r.next(256), r.next(256), r.next(256)) for _ in range(n)]


def split_idat(z, pieces):
    return b"".join(chunk(b"IDAT", z[i:i + pieces]) for i in range(0, len(z), pieces))


class Suite:
    def __init__(self, root):
        self.root = root
        self.valid = os.path.join(root, "valid")
        self.broken = os.path.join(root, "broken")
        for d in (self.valid, self.broken):
            if os.path.isdir(d):
                shutil.rmtree(d)
            os.makedirs(d)
        self.cases = []
        self.pngcheck = shutil.which("pngcheck")

    def add_valid(self, name, data, rgb, w, h, strict=True):
        path = os.path.join(self.valid, name + ".png")
        with open(path, "wb") as f:
            f.write(data)
        with open(os.path.join(self.valid, name + ".rgb"), "wb") as f:
            f.write(struct.pack(">II", w, h) + rgb)
        if strict and self.pngcheck:
            r = subprocess.run([self.pngcheck, "-q", path], capture_output=True, text=True)
            if r.returncode != 0:
                sys.exit("pngcheck refuses %s: %s" % (name, r.stdout + r.stderr))

    def add_broken(self, name, data, message):
        with open(os.path.join(self.broken, name + ".png"), "wb") as f:
            f.write(data)
        self.cases.append((name, message))

    def finish(self):
        with open(os.path.join(self.broken, "cases.txt"), "w") as f:
            f.write("# file  message id\n")
            for name, msg in self.cases:
                f.write("%s %d\n" % (name, msg))


def build_image(w, h, ctype, depth, interlace=0, seed=1, level=6, gamma=None, extra_before=(),
                extra_after=(), palette=None, palette_size=None, idat_piece=None, after_zlib=b"",
                after_iend=b"", zero_idat=False, filter_of_row=None):
    if ctype == 3 and palette is None:
        palette = make_palette(palette_size or (1 << depth), seed + 7)
    samples = make_samples(w, h, ctype, depth, seed, palette_size=None if ctype != 3 else (1 << depth))
    if ctype == 3 and palette_size is None:
        samples = [[(v[0] % len(palette),) for v in row] for row in samples]
    fr = filter_of_row or (lambda n: (n + seed) % 5)
    raw = image_data(samples, ctype, depth, interlace, fr)
    z = zlib.compress(raw, level) + after_zlib
    parts = [ihdr(w, h, depth, ctype, interlace)]
    if gamma is not None:
        parts.append(chunk(b"gAMA", struct.pack(">I", gamma)))
    if ctype == 3:
        parts.append(chunk(b"PLTE", b"".join(bytes(c) for c in palette)))
    parts += list(extra_before)
    if zero_idat:
        parts.append(chunk(b"IDAT", b""))
    parts.append(split_idat(z, idat_piece) if idat_piece else chunk(b"IDAT", z))
    parts += list(extra_after)
    parts.append(chunk(b"IEND", b""))
    data = SIG + b"".join(parts) + after_iend
    return data, expected(samples, ctype, depth, palette, gamma), samples


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "tests", "data", "png")
    s = Suite(os.path.abspath(root))

    # Every colour type and depth, plain and interlaced, at three sizes; the
    # filter type changes from row to row, so that each filter meets each
    # pixel size (Paeth at 1, 2, 3, 4, 6 and 8 bytes per pixel).
    seed = 1
    for ctype, depth in PAIRS:
        for interlace in (0, 1):
            for w, h in ((1, 1), (3, 7), (33, 17)):
                seed += 1
                data, rgb, _ = build_image(w, h, ctype, depth, interlace, seed=seed)
                s.add_valid("t%dd%di%d_%dx%d" % (ctype, depth, interlace, w, h), data, rgb, w, h)

    # Image data cut into 1-byte chunks, with an empty one in front.
    data, rgb, _ = build_image(9, 5, 2, 8, seed=50, idat_piece=1, zero_idat=True)
    s.add_valid("idat_bytes", data, rgb, 9, 5)
    for level in (0, 9):
        data, rgb, _ = build_image(33, 17, 6, 8, seed=51 + level, level=level)
        s.add_valid("zlib_level%d" % level, data, rgb, 33, 17)
    for g in (45455, 100000):
        data, rgb, _ = build_image(33, 17, 2, 8, seed=60, gamma=g)
        s.add_valid("gamma%d_rgb" % g, data, rgb, 33, 17)
    data, rgb, _ = build_image(16, 4, 3, 4, seed=61, gamma=100000)
    s.add_valid("gamma100000_palette", data, rgb, 16, 4)
    data, rgb, _ = build_image(16, 4, 0, 2, seed=62, gamma=100000)
    s.add_valid("gamma100000_gray2", data, rgb, 16, 4)

    # Transparency of each colour type: the pixels stay as they are.
    trns = {0: struct.pack(">H", 1), 2: struct.pack(">HHH", 10, 20, 30), 3: bytes([0, 128, 255])}
    for ctype, depth in ((0, 4), (2, 8), (3, 2)):
        data, rgb, _ = build_image(12, 6, ctype, depth, seed=70 + ctype,
                                   extra_before=[chunk(b"tRNS", trns[ctype])])
        s.add_valid("trns_t%d" % ctype, data, rgb, 12, 6)
    data, rgb, _ = build_image(12, 6, 2, 16, seed=74, extra_before=[chunk(b"tRNS", struct.pack(">HHH", 0x1234, 0x5678, 0x9ABC))])
    s.add_valid("trns_t2d16", data, rgb, 12, 6)

    # Text, time and private chunks beside the image.
    text = chunk(b"tEXt", b"Title\0QUORVA")
    ztxt = chunk(b"zTXt", b"Comment\0\0" + zlib.compress(b"compressed words"))
    time = chunk(b"tIME", struct.pack(">HBBBBB", 2024, 5, 17, 12, 30, 0))
    priv_lower = chunk(b"quVr", b"private, safe to copy")
    priv_upper = chunk(b"quVR", b"private, unsafe to copy")
    data, rgb, _ = build_image(8, 8, 2, 8, seed=80, extra_before=[priv_upper],
                               extra_after=[text, ztxt, time, priv_lower])
    s.add_valid("chunks_text_time_private", data, rgb, 8, 8)

    # A palette shorter than the indices used: the others show black.
    pal = make_palette(4, 90)
    data, rgb, _ = build_image(16, 4, 3, 8, seed=91, palette=pal, palette_size=256)
    s.add_valid("palette_short", data, rgb, 16, 4)

    # Bytes after the zlib stream and after IEND are not image data.
    data, rgb, _ = build_image(7, 3, 0, 8, seed=92, after_zlib=b"trailing")
    s.add_valid("after_zlib_stream", data, rgb, 7, 3)
    data, rgb, _ = build_image(7, 3, 0, 8, seed=93, after_iend=b"junk after the end")
    s.add_valid("after_iend", data, rgb, 7, 3, strict=False)
    # A file that ends after its image data, without IEND.
    data, rgb, _ = build_image(7, 3, 2, 8, seed=94)
    s.add_valid("no_iend", data[:-12], rgb, 7, 3, strict=False)

    # ------------------------------------------------------------------
    # Broken files.
    base, _, _ = build_image(5, 4, 2, 8, seed=100, extra_after=[chunk(b"tEXt", b"Key\0value")])
    for i in range(8):
        b = bytearray(base)
        b[i] ^= 0x20
        s.add_broken("signature_byte%d" % i, bytes(b), 65520)

    def corrupt_crc(data, kind):
        i = data.index(kind)
        length = struct.unpack(">I", data[i - 4:i])[0]
        at = i + 4 + length
        b = bytearray(data)
        b[at] ^= 0xFF
        return bytes(b)

    s.add_broken("crc_ihdr", corrupt_crc(base, b"IHDR"), 65523)
    s.add_broken("crc_idat", corrupt_crc(base, b"IDAT"), 65523)
    s.add_broken("crc_ancillary", corrupt_crc(base, b"tEXt"), 65523)

    def replace_length(data, kind, length):
        i = data.index(kind)
        return data[:i - 4] + struct.pack(">I", length) + data[i:]

    s.add_broken("length_ffffffff", replace_length(base, b"tEXt", 0xFFFFFFFF), 65523)
    i = base.index(b"IEND")
    s.add_broken("length_beyond_end", replace_length(base, b"IEND", len(base) - i - 8 + 1), 65523)
    for kind in (b"IHDR", b"IDAT", b"tEXt", b"IEND"):
        i = base.index(kind)
        s.add_broken("cut_in_" + kind.decode(), base[:i + 6], 65523)

    def with_ihdr(payload, rest=None):
        z = zlib.compress(b"\0" * 4)
        return SIG + chunk(b"IHDR", payload) + (rest if rest is not None else chunk(b"IDAT", z)) + chunk(b"IEND", b"")

    s.add_broken("ihdr_12_bytes", with_ihdr(struct.pack(">IIBBBB", 1, 1, 8, 0, 0, 0)), 65523)
    s.add_broken("ihdr_14_bytes", with_ihdr(struct.pack(">IIBBBBBB", 1, 1, 8, 0, 0, 0, 0, 0)), 65523)
    s.add_broken("width_0", with_ihdr(struct.pack(">IIBBBBB", 0, 1, 8, 0, 0, 0, 0)), 65523)
    s.add_broken("width_2pow31", with_ihdr(struct.pack(">IIBBBBB", 1 << 31, 1, 8, 0, 0, 0, 0)), 65523)
    s.add_broken("size_100000x100000", with_ihdr(struct.pack(">IIBBBBB", 100000, 100000, 8, 2, 0, 0, 0)), 65523)
    # 10000 x 10000 declared, a couple of hundred bytes given: refused before
    # the bitmap exists.
    bomb = zlib.compress(b"\0" * 30001 * 3, 9)[:150]
    s.add_broken("ratio_10000x10000", with_ihdr(struct.pack(">IIBBBBB", 10000, 10000, 8, 2, 0, 0, 0),
                                                chunk(b"IDAT", bomb)), 65523)
    s.add_broken("ratio_5000x5000", with_ihdr(struct.pack(">IIBBBBB", 5000, 5000, 8, 2, 0, 0, 0),
                                              chunk(b"IDAT", bomb)), 65523)
    for ctype, depth in ((2, 1), (3, 16), (6, 4), (5, 8)):
        s.add_broken("pair_t%dd%d" % (ctype, depth), with_ihdr(struct.pack(">IIBBBBB", 1, 1, depth, ctype, 0, 0, 0)),
                     65527)
    s.add_broken("compression_method_1", with_ihdr(struct.pack(">IIBBBBB", 1, 1, 8, 0, 1, 0, 0)), 65523)
    s.add_broken("filter_method_1", with_ihdr(struct.pack(">IIBBBBB", 1, 1, 8, 0, 0, 1, 0)), 65528)
    s.add_broken("interlace_2", with_ihdr(struct.pack(">IIBBBBB", 1, 1, 8, 0, 0, 0, 2)), 65529)
    s.add_broken("filter_byte_5", with_ihdr(struct.pack(">IIBBBBB", 2, 1, 8, 0, 0, 0, 0),
                                            chunk(b"IDAT", zlib.compress(b"\x05\x10\x20"))), 65528)
    s.add_broken("ihdr_not_first", SIG + chunk(b"gAMA", struct.pack(">I", 45455)) + base[8:], 65524)
    s.add_broken("no_idat", SIG + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 0, 0, 0, 0)) + chunk(b"IEND", b""),
                 65525)
    h3 = struct.pack(">IIBBBBB", 1, 1, 8, 3, 0, 0, 0)
    idat3 = chunk(b"IDAT", zlib.compress(b"\0\0"))
    s.add_broken("plte_0_entries", with_ihdr(h3, chunk(b"PLTE", b"") + idat3), 65526)
    s.add_broken("plte_257_entries", with_ihdr(h3, chunk(b"PLTE", bytes(771)) + idat3), 65526)
    s.add_broken("plte_10_bytes", with_ihdr(h3, chunk(b"PLTE", bytes(10)) + idat3), 65526)
    s.add_broken("plte_beyond_depth", with_ihdr(struct.pack(">IIBBBBB", 1, 1, 1, 3, 0, 0, 0),
                                                chunk(b"PLTE", bytes(9)) + idat3), 65526)
    s.add_broken("palette_missing", with_ihdr(h3, idat3), 65531)
    # The palette after the image data that use it (IHDR, IDAT, PLTE, IEND).
    red = chunk(b"PLTE", bytes([255, 0, 0]))
    s.add_broken("plte_after_idat", with_ihdr(h3, idat3 + red), 65526)
    # A second header, here one that would make the image larger.
    s.add_broken("ihdr_twice", with_ihdr(h3, chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 2, 8, 3, 0, 0, 0)) + red + idat3),
                 65520)
    s.add_broken("critical_ABCD", with_ihdr(struct.pack(">IIBBBBB", 1, 1, 8, 0, 0, 0, 0),
                                            chunk(b"ABCD", b"x") + chunk(b"IDAT", zlib.compress(b"\0\0"))), 65530)
    s.add_broken("type_with_digit", with_ihdr(struct.pack(">IIBBBBB", 1, 1, 8, 0, 0, 0, 0),
                                              chunk(b"tE5t", b"x") + chunk(b"IDAT", zlib.compress(b"\0\0"))), 65523)
    gray1 = struct.pack(">IIBBBBB", 1, 1, 8, 0, 0, 0, 0)
    # FDICT: the stream asks for a preset dictionary.
    zd = zlib.compressobj(zdict=b"dictionary")
    fdict = zd.compress(b"\0\0") + zd.flush()
    s.add_broken("zlib_fdict", with_ihdr(gray1, chunk(b"IDAT", fdict)), 65523)
    s.add_broken("zlib_bad_header", with_ihdr(gray1, chunk(b"IDAT", b"\x78\x00" + zlib.compress(b"\0\0")[2:])), 65523)
    good = zlib.compress(b"\0\x11" * 1, 0)
    bad = bytearray(good)
    bad[2] = 0x07  # a reserved block type
    s.add_broken("zlib_data_error", with_ihdr(gray1, chunk(b"IDAT", bytes(bad))), 65523)
    s.add_broken("short_image_data", with_ihdr(struct.pack(">IIBBBBB", 4, 4, 8, 0, 0, 0, 0),
                                               chunk(b"IDAT", zlib.compress(b"\0" * 15))), 65523)
    s.finish()
    print("written to", s.root)


if __name__ == "__main__":
    main()
