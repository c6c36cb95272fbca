#!/usr/bin/env python3
"""Writes the seed corpora under fuzz/corpus/: the sample files of the suite
and small hand-made files of every kind the readers take. Run it again after
changing it; the files are kept in the repository."""
import os
import shutil
import struct
import zlib

ROOT = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(ROOT)
CORPUS = os.path.join(ROOT, "corpus")


def put(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def sample(target, *path):
    with open(os.path.join(TOP, "samples", *path), "rb") as f:
        put(target, path[-1], f.read())


# ---------------------------------------------------------------- bitmaps
def bmp(width, height, bits, rows, palette=(), compression=0, top_down=False, info=40):
    stride = (width * bits + 31) // 32 * 4
    pixels = b"".join(r.ljust(stride, b"\0") for r in rows) if compression == 0 else b"".join(rows)
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    offset = 14 + info + len(pal)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    h = -height if top_down else height
    infohdr = struct.pack("<IiiHHIIiiII", info, width, h, 1, bits, compression, len(pixels), 2835, 2835,
                          len(palette), 0)
    infohdr = infohdr.ljust(info, b"\0")
    return header + infohdr + pal + pixels


def bitmaps():
    out = {}
    out["24bit_3x2.bmp"] = bmp(3, 2, 24, [bytes([10, 20, 30] * 3), bytes([200, 100, 0] * 3)])
    out["32bit_2x2_topdown.bmp"] = bmp(2, 2, 32, [bytes([1, 2, 3, 0] * 2), bytes([9, 8, 7, 0] * 2)],
                                      top_down=True)
    grey = [(i, i, i) for i in range(0, 256, 64)]
    out["8bit_4x2.bmp"] = bmp(4, 2, 8, [bytes([0, 1, 2, 3]), bytes([3, 2, 1, 0])], grey)
    out["4bit_5x1.bmp"] = bmp(5, 1, 4, [bytes([0x01, 0x23, 0x30])], grey)
    out["1bit_9x2.bmp"] = bmp(9, 2, 1, [bytes([0xAA, 0x80]), bytes([0x55, 0x00])], [(0, 0, 0), (255, 255, 255)])
    # Run-length coded 8-bit: a run, an absolute run, end of line, end of picture.
    out["rle8_4x2.bmp"] = bmp(4, 2, 8, [bytes([4, 1, 0, 0]), bytes([0, 4, 0, 1, 2, 3, 0, 1])], grey,
                              compression=1)
    out["16bit_2x1.bmp"] = bmp(2, 1, 16, [bytes([0x1F, 0x7C, 0xE0, 0x03])])
    out["core_header_1x1.bmp"] = (struct.pack("<2sIHHI", b"BM", 14 + 12 + 4, 0, 0, 26) +
                                  struct.pack("<IHHHH", 12, 1, 1, 1, 24) + bytes([1, 2, 3, 0]))
    return out


# ---------------------------------------------------------------- terrains
def ter_chunk(name, payload):
    return name + payload


def terrain(xpts, ypts, elevations, scale=64, base=0, with_scal=False, with_curve=False, size_only=False):
    body = b"TERRAGENTERRAIN "
    body += b"SIZE" + struct.pack("<hh", min(xpts, ypts) - 1, 0)
    if not size_only:
        body += b"XPTS" + struct.pack("<hh", xpts, 0)
        body += b"YPTS" + struct.pack("<hh", ypts, 0)
    if with_scal:
        body += b"SCAL" + struct.pack("<fff", 30, 30, 30)
    if with_curve:
        body += b"CRAD" + struct.pack("<f", 6370) + b"CRVM" + struct.pack("<I", 0)
    body += b"ALTW" + struct.pack("<hh", scale, base)
    body += struct.pack("<%dh" % len(elevations), *elevations)
    if len(elevations) % 2:
        body += b"\0\0"
    return body + b"EOF "


def terrains():
    return {
        "flat_2x2.ter": terrain(2, 2, [0, 0, 0, 0]),
        "ramp_3x3_scal_curve.ter": terrain(3, 3, list(range(-400, 500, 100)), 64, 10, True, True),
        "odd_3x2.ter": terrain(3, 2, [1, -1, 32767, -32768, 5, 6], 100, -3),
        "size_only_4.ter": terrain(4, 4, [i * 50 for i in range(16)], size_only=True),
        "no_eof.ter": terrain(2, 2, [1, 2, 3, 4])[:-4],
    }


# ---------------------------------------------------------------- tag files
def tag(name, data):
    t = name + struct.pack("<i", len(data)) + data
    return t + b"\0" * (-len(t) % 4)


def plug(name, code, data):
    return name + code + struct.pack(">I", len(data)) + data


def f32(*v):
    return struct.pack("<%df" % len(v), *v)


def tagfiles():
    layer = tag(b"SRFL", tag(b"NAME", b"Grass\0") + tag(b"TERM", tag(b"DIFC", struct.pack("<hhh", 100, 150, 50))) +
                tag(b"DENS", tag(b"COVR", f32(1)) + tag(b"ALTE", f32(0, 1)) + tag(b"SLPL", f32(0, 90))))
    nested = tag(b"SRFL", tag(b"NAME", b"Rock\0") + layer)
    bina = b"BINA" + plug(b"Strn", b"floa", struct.pack(">d", 2.5)) + plug(b"Cnt ", b"inte", struct.pack(">i", 7)) + \
        plug(b"Col ", b"colr", b"\0\x10\0\x20\0\x30") + plug(b"Txt ", b"cstr", b"ab") + plug(b"Flag", b"bool", b"\1\0")
    bina += plug(b"Pad ", b"cstr", b"x" * (-len(bina) % 4 or 4)) if len(bina) % 4 else b""
    settings = tag(b"SETT", b"STNG\1Scale;F;2.5;Tint;C;1;2;3;Mode;I;4;")
    world = (b"TERRAGENWORLD2  " + tag(b"WLDG", tag(b"IMWI", struct.pack("<i", 640)) + tag(b"IMHI", struct.pack("<i", 480)) +
                                       tag(b"CAMX", f32(100)) + tag(b"CAMY", f32(200)) + tag(b"CAMZ", f32(30))) +
             tag(b"ANIM", tag(b"_FRM", struct.pack("<i", 1)) + tag(b"_TER", b"valley.ter\0")) +
             tag(b"WATR", tag(b"LEVL", f32(0))) + layer)
    return {
        "world_small.tgw": world,
        "surface_nested.srf": b"TERRAGENSURFMAP2" + nested,
        "surface_36_bytes.srf": b"TERRAGENSURFMAP2" + tag(b"SRFL", tag(b"NAME", b"A\0")),
        "atmosphere.tga": b"TERRAGENATMOSPH2" + tag(b"ATLI", tag(b"LIGT", tag(b"LCST", f32(1))) +
                                                    tag(b"GHAZ", tag(b"HCOL", struct.pack("<hhh", 180, 200, 240)))),
        "plugin_block.tgw": b"TERRAGENWORLD2  " + tag(b"MPFX", tag(b"PHOT", tag(b"EFID", bina))),
        "settings_list.srf": b"TERRAGENSURFMAP2" + tag(b"SRFL", tag(b"VART", settings)),
        "terrain.ter": terrain(3, 3, list(range(9)), 64, 0, True, True),
        "zero_first_byte.tgw": b"TERRAGENWORLD2  " + tag(b"WLDG", tag(b"\0ABC", f32(1))),
    }


# ------------------------------------------------------------ heightmaps
def png(width, height, bits, colour_type, rows, extra=b"", interlace=0):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    ihdr = struct.pack(">IIBBBBB", width, height, bits, colour_type, 0, 0, interlace)
    raw = b"".join(b"\0" + r for r in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra + chunk(b"IDAT", zlib.compress(raw)) +
            chunk(b"IEND", b""))


def tiff(width, height, bits, fmt, samples, compression=1, tile=None, nodata=None, georef=False):
    """A little-endian TIFF of one band: strips of 4 rows, or tiles of tile x tile."""
    kind = {(16, 1): "H", (16, 2): "h", (32, 3): "f", (8, 1): "B"}[(bits, fmt)]
    value = lambda x, y: samples(x, y)
    def pack(x0, y0, w, h):
        data = b"".join(struct.pack("<" + kind, value(x, y) if x < width and y < height else 0)
                        for y in range(y0, y0 + h) for x in range(x0, x0 + w))
        return zlib.compress(data) if compression == 8 else data
    if tile:
        blocks = [pack(x, y, tile, tile) for y in range(0, height, tile) for x in range(0, width, tile)]
    else:
        blocks = [pack(0, y, width, min(4, height - y)) for y in range(0, height, 4)]
    out = bytearray(b"II*\0\0\0\0\0")
    offsets = []
    for b in blocks:
        offsets.append(len(out))
        out += b + (b"\0" if len(b) % 2 else b"")
    extra = bytearray()
    entries = []
    def entry(tag, typ, values):
        size = {2: 1, 3: 2, 4: 4, 12: 8}[typ]
        fmtc = {2: "s", 3: "H", 4: "I", 12: "d"}[typ]
        data = values if typ == 2 else struct.pack("<%d%s" % (len(values), fmtc), *values)
        count = len(values)
        entries.append((tag, typ, count, data))
    entry(256, 4, [width]); entry(257, 4, [height]); entry(258, 3, [bits]); entry(259, 3, [compression])
    entry(262, 3, [1]); entry(277, 3, [1]); entry(284, 3, [1]); entry(339, 3, [fmt])
    if tile:
        entry(322, 3, [tile]); entry(323, 3, [tile])
        entry(324, 4, offsets); entry(325, 4, [len(b) for b in blocks])
    else:
        entry(273, 4, offsets); entry(278, 3, [4]); entry(279, 4, [len(b) for b in blocks])
    if georef:
        entry(33550, 12, [30.0, 30.0, 0.0]); entry(33922, 12, [0.0, 0.0, 0.0, 500000.0, 4000000.0, 0.0])
    if nodata is not None:
        entry(42113, 2, nodata.encode() + b"\0")
    entries.sort()
    ifd_at = len(out) + (len(out) % 2)
    out += b"\0" * (ifd_at - len(out))
    data_at = ifd_at + 2 + 12 * len(entries) + 4
    table = struct.pack("<H", len(entries))
    for tag, typ, count, data in entries:
        if len(data) <= 4:
            table += struct.pack("<HHI", tag, typ, count) + data.ljust(4, b"\0")
        else:
            table += struct.pack("<HHII", tag, typ, count, data_at + len(extra))
            extra += data + (b"\0" if len(data) % 2 else b"")
    out += table + struct.pack("<I", 0) + extra
    out[4:8] = struct.pack("<I", ifd_at)
    return bytes(out)


def interlaced_flat(width, height, point):
    """An interlaced 16-bit grey PNG of one level: the rows of the seven passes."""
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
    rows = []
    for x0, y0, dx, dy in passes:
        cols, lines = len(range(x0, width, dx)), len(range(y0, height, dy))
        if cols and lines:
            rows += [point * cols] * lines
    return png(width, height, 16, 0, rows, interlace=1)


def heightmaps():
    grey16 = [b"".join(struct.pack(">H", (x * 7919 + y * 104729) & 0xFFFF) for x in range(9)) for y in range(7)]
    palette = b"".join(bytes((i * 40 % 256, i * 90 % 256, 255 - i * 30 % 256)) for i in range(8))
    ramp = lambda x, y: (x * 7919 + y * 3) & 0xFFFF
    return {
        "grey16.png": png(9, 7, 16, 0, grey16),
        "grey8.png": png(9, 7, 8, 0, [bytes((x * 37 + y) & 255 for x in range(9)) for y in range(7)]),
        "colour.png": png(6, 5, 8, 2, [bytes((x * 11 + y * 3 + c) & 255 for x in range(6) for c in range(3))
                                       for y in range(5)]),
        "palette.png": png(5, 4, 8, 3, [bytes((x + y) % 8 for x in range(5)) for y in range(4)],
                           extra=struct.pack(">I", len(palette)) + b"PLTE" + palette +
                           struct.pack(">I", zlib.crc32(b"PLTE" + palette) & 0xFFFFFFFF)),
        "interlaced16.png": interlaced_flat(6, 5, b"\x12\x34"),
        "strips16.tif": tiff(9, 7, 16, 1, ramp),
        "deflate16.tif": tiff(9, 7, 16, 1, ramp, compression=8, georef=True),
        "tiled16.tif": tiff(20, 18, 16, 1, ramp, tile=16),
        "signed16.tif": tiff(8, 6, 16, 2, lambda x, y: x * 300 - y * 700),
        "float.tif": tiff(8, 6, 32, 3, lambda x, y: x * 1.25 - y * 20, nodata="-20"),
        "grey8.tif": tiff(5, 5, 8, 1, lambda x, y: (x * 50 + y) & 255),
        "square.r16": b"".join(struct.pack("<H", (i * 4099) & 0xFFFF) for i in range(36)),
    }


def main():
    if os.path.isdir(CORPUS):
        shutil.rmtree(CORPUS)
    bm = bitmaps()
    for target in ("bmp", "bitrelief_bitmap", "reliefbench_bitmap"):
        for name, data in bm.items():
            put(target, name, data)
    ters = terrains()
    for target in ("reliefbench_terrain", "vistaglide_terrain", "routely_terrain"):
        for name, data in ters.items():
            put(target, name, data)
    for name, data in heightmaps().items():
        put("heightmap", name, data)
    for name, data in tagfiles().items():
        put("worldtuner_tagfile", name, data)
    sample("worldtuner_tagfile", "worldtuner", "valley.tgw")
    sample("worldtuner_tagfile", "worldtuner", "valley.srf")

    # Raw files: only 257 x 257 bytes are taken; one good, one short.
    put("reliefbench_raw", "ramp.raw", bytes((r + c) & 255 for r in range(257) for c in range(257)))
    put("reliefbench_raw", "short.raw", bytes(100))

    sample("worldtuner_script", "worldtuner", "tune-world.txt")
    sample("worldtuner_script", "worldtuner", "tune-surface.txt")
    put("worldtuner_script", "every_kind.txt",
        "WLDG.CAMX 5\r\nWLDG.IMWI 800\nANIM._TER other.ter\nSRFL.TERM.DIFC 1 2 3\nSRFL.DENS.ALTE 0 2\n"
        "; comment\n\nWATR.LEVL -1.5e3\n")

    sample("vistaglide_project", "vistaglide", "demo.tap")
    put("vistaglide_project", "two_points.tap",
        "[Globals]\r\nZoom=1.414\r\nFrameRate=0.04\r\nMapWidth=3\r\nMapHeight=3\r\n[Main]\r\nCommandNum=0\r\n"
        "CNumber0=2\r\nCJoined0=0\r\nCNumber1=1\r\n[CPoint0-0]\r\nParam0=0\r\nParam1=0\r\nParam2=10\r\nParam3=5\r\n"
        "[CPoint0-1]\r\nParam0=100\r\nParam1=50\r\nParam2=20\r\nParam3=5\r\n[CPoint1-0]\r\nParam0=50\r\n")
    sample("vistaglide_commands", "vistaglide", "Vistaglide.ini")
    sample("vistaglide_commands", "vistaglide", "demo.tap")

    sample("routely_path", "routely", "flight.cpf")
    opts = (b"ROUTELY3CFG" + struct.pack("<fhfhfh", 3.23, 50, 5, 24, 3.2, -1) +
            struct.pack("<h", 5) + b"/data" + struct.pack("<h", 0) + bytes([10]))
    put("routely_options", "defaults.cfg", opts)
    put("routely_options", "old_version.cfg", b"ROUTELY3CFG" + struct.pack("<f", 3.1))

    sample("bandloom_bl2", "bandloom", "glacier.bl2")
    sample("bandloom_bl2", "bandloom", "sandstone.bl2")
    put("bandloom_state", "settings.dat",
        "[settings]\r\nlanguage=english.bll\r\nleft=300\r\ntop=40\r\nhue=3\r\nsaturation=0\r\nlightness=0\r\n"
        "coloption=1\r\ncolors=3\r\ncol1=#010203\r\ncol2=#FFFFFF\r\ncol3=#000000\r\n")
    for name in ("english.bll", "deutsch.bll"):
        with open(os.path.join(TOP, "bandloom", "language", name), "rb") as f:
            put("bandloom_language", name, f.read())

    put("ini", "sections.ini", "; comment\r\n[Main]\r\nKey=value\r\nNumber=0x7F\r\n\r\n[main]\r\nkey=second\r\n"
                               "[Other]\r\nReal=1.5e3\r\nNeg=-$10\r\n")
    put("ini", "utf16.ini", "\ufeff[Globals]\r\nName=h\u00f6he\r\n".encode("utf-16-le"))
    sample("ini", "vistaglide", "Vistaglide.ini")
    sample("ini", "bandloom", "glacier.bl2")


if __name__ == "__main__":
    main()
