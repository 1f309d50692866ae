#!/usr/bin/env python3
"""The generator's "Environment" section for the generated map, and a reader of the same body.

build(width, height) -> body: a body of version 0x00010010 (16-byte sky entries) with a base
whose fog has a marked colour, two overlapping circle regions in the north-west, a polygon
region in the south-east, a preset region under the loading camera's target, and tags (1 the
preset, 2 the polygon, 3 the base). The entries name the first four names of the section's
dependency list by index.

read(body, names) -> {region index (-1 the base): {"group.field": value}}: every settings group
as the client's reader decodes it, done here with `struct` alone for the layout check.

The names after those four are the sky's pictures (pictures.py): SKY_NAME the dome's sky,
CLOUD_NAME its cloud layer and SUN_NAME the sun billboard, which the base's sky entry names.

The base's light is the terrain section's own (white, ambient 70 / 127.5, diffuse 160 / 127.5 at
elevation 25 pi / 508) in the section's units: white at 141 / 256 and 253 / 256 at 8 pi / 128,
which gives the terrain programs the same light constants within a step of 1 / 255.
"""
import math
import struct

SIGNATURE = 0x92991030
VERSION = 0x00010010
NONE = 0xFFFF
FOG_COLOUR = (200, 140, 60)        # blue, green, red: the marked base fog
FOG_START, FOG_END = 12000, 20000
PRESET_TAG, POLYGON_TAG, BASE_TAG = 1, 2, 3
SKY_SIZE = 16
SKY_NAME, CLOUD_NAME, SUN_NAME = 4, 5, 6  # indices into the names
PI = math.pi


def cloud(opacity, fade, altitude, tiling, scroll, name):
    return struct.pack("<BBIBBH", opacity, fade, altitude, tiling, scroll, name)


def postproc(scalar, p1, p2, colour):
    return struct.pack("<BBB3B", scalar, p1, p2, *colour)


def fog(colour, start, end, range_start, range_end):
    return struct.pack("<3BIIii", *colour, start, end, range_start, range_end)


def lighting(second, second_intensity, sun, sun_intensity):
    return struct.pack("<3BB3BB", *second, second_intensity, *sun, sun_intensity)


def sky(scale, layers, sun, haze, scroll1, scroll2, sun_size, haze_offset):
    return struct.pack("<B3HHBHHBB", scale, *layers, sun, haze, scroll1, scroll2, sun_size, haze_offset)


def water(mode, flags, level, parameters, colour1, colour2, base, bump):
    return struct.pack("<BIf9f4B4BHH", mode, flags, level, *parameters, *colour1, *colour2, base, bump)


def wind(azimuth, elevation, turbulence, speed):
    return struct.pack("<4B", azimuth, elevation, turbulence, speed)


POOLS = [
    [cloud(255, 0, 1600, 51, 128, NONE), cloud(160, 64, 2400, 100, 40, 0)],
    # The base grade is neutral (no tint, full saturation): the world is drawn through the post-processing.
    [postproc(0, 0, 255, (255, 255, 255)), postproc(96, 200, 32, (255, 200, 160))],
    [fog(FOG_COLOUR, FOG_START, FOG_END, -1000, -1000), fog((90, 90, 200), 3000, 9000, -200, -400),
     fog((30, 200, 30), 4000, 11000, -300, -300), fog((10, 20, 250), 1500, 5000, 0, 0)],
    [lighting((255, 255, 255), 141, (255, 255, 255), 253), lighting((160, 200, 255), 100, (120, 220, 255), 230)],
    [struct.pack("<H", NONE), struct.pack("<H", 3)],
    [sky(255, (SKY_NAME, CLOUD_NAME, NONE), SUN_NAME, 0, 36000, 32768, 40, 0),
     sky(128, (1, 2, NONE), 1, 200, 40000, 20000, 96, 64)],
    [water(1, 7, 0.0, (1, 1, 1, 1, 1, 1, 0.5, 0, 0.5), (208, 176, 128, 192), (128, 128, 128, 96), NONE, NONE),
     water(2, 3, -30.0, (2, 0.5, 0.25, 0.1, 3, 0.2, 0.6, 0.3, 0.75), (40, 90, 30, 200), (20, 60, 20, 90), 2, 1)],
    [wind(0, 0, 0, 0), wind(32, 16, 128, 6)],
]

# (index record, x, y, inner radius, outer radius); the polygon's inner radius is its fade width.
BASE_INDICES = (0, 0, 0, 0, 0, 0, 0, 0)
SUN_BYTE = 8


def regions(width, height):
    return [
        ((1, 0, 1, 1, 0, 0, 0, 0), int(width * 0.2), int(height * 0.65), 1500, 4000),
        ((0, 0, 2, 0, 1, 0, 0, 1), int(width * 0.2) + 3000, int(height * 0.65), 1000, 4000),
        ((0, 1, 0, 0, 0, 0, 1, 0), 0, 0, 500, 0),
        ((0, 0, 3, 1, 0, 1, 0, 0), int(width / 2), int(height * 0.4), 2000, 3000),
    ]


def polygon(width, height):
    x0, x1, y0, y1 = width * 0.7, width * 0.9, height * 0.1, height * 0.35
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


TAGS = [(PRESET_TAG, 3, 1), (POLYGON_TAG, 2, 0), (BASE_TAG, NONE, 0)]


def build(width, height):
    body = struct.pack("<II", SIGNATURE, VERSION)
    for tag, pool in enumerate(POOLS):
        body += struct.pack("<BH", tag, len(pool)) + b"".join(pool)
    body += struct.pack("<B8HB", 8, *BASE_INDICES, SUN_BYTE)
    rows = regions(width, height)
    body += struct.pack("<BH", 9, len(rows))
    for indices, x, y, inner, outer in rows:
        body += struct.pack("<8HiiII", *indices, x, y, inner, outer)
    body += struct.pack("<BH", 11, len(TAGS)) + b"".join(struct.pack("<HHB", *t) for t in TAGS)
    points = polygon(width, height)
    body += struct.pack("<BHBH", 12, 1, len(points), 2) + b"".join(struct.pack("<ff", *p) for p in points)
    return body + b"\xff"


def _f32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def _name(names, index):
    return None if index == NONE else names[index]


def _decode(pool, entry, names, out):
    """The group fields of one entry into `out` (floats as the client's f32)."""
    b = entry
    if pool == 0:
        o, f, alt, til, scr, n = struct.unpack("<BBIBBH", b)
        out.update({"cloud.opacity": o / 256, "cloud.fadeFraction": f / 256, "cloud.altitude": float(alt),
                    "cloud.tiling": 1 + til * 0.05859375, "cloud.scrollSpeed": scr / 256,
                    "cloud.texture": _name(names, n)})
    elif pool == 1:
        s, p1, p2, c0, c1, c2 = struct.unpack("<6B", b)
        out.update({"postProc.scalar": s / 256, "postProc.passValue1": p1 / 256, "postProc.passValue2": p2 / 256,
                    "postProc.color0": c0, "postProc.color1": c1, "postProc.color2": c2})
    elif pool == 2:
        c0, c1, c2, start, end, rs, re = struct.unpack("<3BIIii", b)
        out.update({"fog.color0": c0, "fog.color1": c1, "fog.color2": c2, "fog.start": float(start),
                    "fog.end": float(end), "fog.rangeStart": float(rs), "fog.rangeEnd": float(re)})
    elif pool == 3:
        s0, s1, s2, si, u0, u1, u2, ui = struct.unpack("<8B", b)
        out.update({"lighting.secondColor0": s0, "lighting.secondColor1": s1, "lighting.secondColor2": s2,
                    "lighting.secondIntensity": si / 256, "lighting.sunColor0": u0, "lighting.sunColor1": u1,
                    "lighting.sunColor2": u2, "lighting.sunIntensity": ui / 256})
    elif pool == 4:
        out["extraName"] = _name(names, struct.unpack("<H", b)[0])
    elif pool == 5:
        scale, l0, l1, l2, sun, haze, s1, s2, size, offset = struct.unpack("<B3HHBHHBB", b)
        out.update({"sky.cloudScale": scale / 256, "sky.layer0": _name(names, l0), "sky.layer1": _name(names, l1),
                    "sky.layer2": _name(names, l2), "sky.sunTexture": _name(names, sun), "sky.hazeDensity": haze / 256,
                    "sky.cloudScroll1": s1 / 32768 - 1, "sky.cloudScroll2": s2 / 32768 - 1, "sky.sunSize": size / 256,
                    "sky.hazeOffset": offset / 256})
    elif pool == 6:
        fields = struct.unpack("<BIf9f4B4BHH", b)
        keys = ["waveHeight", "bumpScale", "bumpScale2", "bumpScroll", "baseScale", "baseScroll", "fresnel",
                "specular", "projectionSize"]
        out.update({"water.mode": fields[0], "water.reflectFlags": fields[1] & 7, "water.level": fields[2]})
        out.update({"water." + k: v for k, v in zip(keys, fields[3:12])})
        out.update({f"water.color1{i}": v for i, v in enumerate(fields[12:16])})
        out.update({f"water.color2{i}": v for i, v in enumerate(fields[16:20])})
        out.update({"water.baseTexture": _name(names, fields[20]), "water.bumpTexture": _name(names, fields[21])})
    else:
        a, e, t, s = struct.unpack("<4B", b)
        elevation = e * PI / 128
        out.update({"wind.azimuth": a * PI / 128, "wind.elevation": elevation - 2 * PI if elevation > PI / 2 else elevation,
                    "wind.turbulence": t / 256, "wind.speed": s * 3.90625})


def read(body, names):
    """Every region's groups (-1 the base), each from the entries its index record names."""
    signature, version = struct.unpack_from("<II", body, 0)
    assert signature == SIGNATURE and version & 0xFFFF == 16
    sky_size = 16 if version >> 16 else 15
    sizes = [10, 6, 19, 8, 2, sky_size, 57, 4]
    at, pools = 8, []
    for tag, size in enumerate(sizes):
        assert body[at] == tag
        count, = struct.unpack_from("<H", body, at + 1)
        at += 3
        pools.append([body[at + i * size:at + (i + 1) * size] for i in range(count)])
        at += count * size
    assert body[at] == 8
    base_indices = struct.unpack_from("<8H", body, at + 1)
    sun = body[at + 17] * PI / 128
    at += 18
    assert body[at] == 9
    count, = struct.unpack_from("<H", body, at + 1)
    at += 3
    records = [struct.unpack_from("<8H", body, at + i * 32) for i in range(count)]

    def groups(indices):
        out = {"sunElevation": sun}
        for pool, index in enumerate(indices):
            entry = pools[pool][index]
            if pool == 5 and sky_size == 15:
                entry += b"\x00"
            _decode(pool, entry, names, out)
        return out

    result = {-1: groups(base_indices)}
    for i, indices in enumerate(records):
        result[i] = groups(indices)
    return result


def expected_lines(body, names):
    """The reading as lines "region key value", names by their index in `names` (-1 none)."""
    lines = []
    for region, fields in sorted(read(body, names).items()):
        for key, value in sorted(fields.items()):
            if key.endswith(("texture", "Texture", "extraName")) or key.startswith("sky.layer"):
                value = -1 if value is None else names.index(value)
            lines.append(f"{region} {key} {float(value):.9g}")
    return "\n".join(lines) + "\n"
