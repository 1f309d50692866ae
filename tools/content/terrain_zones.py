#!/usr/bin/env python3
"""The generator's ground cover: the raw "Zones" section of the terrain module's map, its
dependency list (the model names of the catalogue it names) and a description of both.

Definitions place on every level with every model flag, each distribution type and several scale
variations; one takes its id from the free ids, one has no models. Most models may stand on the
terrain's ground types with bit 0x2, which most of the generated textures have. The cluster table names the
catalogue's cluster models (an odd count: the last code byte's high nibble is left over). The
zones are clockwise (their inside on the right of each edge, y up): a triangle, concave
polygons, a zero-model zone and one that crosses the map's left and top edges.
"""
import math
import struct

SIGNATURE, VERSION = 0x59220320, 10
ALTITUDE_STEP, ALTITUDE_LOW = 0.762939453125, -25000.0
END = 255

# Model flags, in the order of their bits.
SKIP_HEIGHT, NO_EXPORT, UP_NORMAL, STEEP, FLAT, UP_TILTED = 0x1, 0x2, 0x4, 0x8, 0x10, 0x20
ZONE_HEIGHT, AT_OR_BELOW, WELL_BELOW, TYPE_0X2, TYPE_0X40, SHRINK_ONLY = 0x40, 0x80, 0x100, 0x200, 0x400, 0x800

# id (0: the next free one), name, entries: (fade class, radius, exclusion, density, scale
# variation, distribution, [(model, threshold, flags)]).
DEFINITIONS = [
    (3, "Meadow", [
        (0, 5.0, 0.0, 0.9, 0.0, 0, [("cluster_tuft_0", 0.5, SKIP_HEIGHT | NO_EXPORT | TYPE_0X2),
                                    ("cluster_tuft_1", 1.0, UP_NORMAL | TYPE_0X2)]),
        (1, 9.6, 12.0, 0.4, 0.25, 1, [("zone_fern", 0.7, STEEP | TYPE_0X2), ("zone_rock", 1.0, FLAT | TYPE_0X2)]),
        (2, 20.0, 30.0, 0.2, 0.5, 2, [("zone_boulder", 1.0, UP_TILTED | TYPE_0X2)]),
    ]),
    (0, "Forest", [
        (7, 40.0, 60.0, 0.3, 0.1, 3, [("zone_pine", 0.6, ZONE_HEIGHT | SHRINK_ONLY | TYPE_0X2), ("zone_fern", 1.0, AT_OR_BELOW)]),
        (0, 200.0, 250.0, 0.05, 0.4, 4, [("zone_pine", 0.5, WELL_BELOW), ("zone_boulder", 1.0, TYPE_0X2 | TYPE_0X40)]),
        (1, 9.59, 0.0, 1.0, 0.05, 0, [("cluster_pair", 1.0, AT_OR_BELOW | TYPE_0X2)]),
    ]),
    (9, "Bare", [(1, 50.0, 0.0, 1.0, 0.0, 2, [])]),
]
# (model, texture size code) of the cluster table.
CLUSTERS = [("cluster_tuft_0", 2), ("cluster_tuft_1", 15), ("cluster_pair", 5)]
LEFT_OVER_NIBBLE = 0xA


def clockwise(points):
    """The points in clockwise order (negative shoelace area with y up)."""
    area = sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]))
    return points if area < 0 else points[::-1]


def star(cx, cy, spikes, outer, inner, turn=0.0):
    pts = []
    for i in range(2 * spikes):
        r = outer if i % 2 == 0 else inner
        a = turn + math.pi * i / spikes
        pts.append((round(cx + r * math.cos(a), 3), round(cy + r * math.sin(a), 3)))
    return clockwise(pts)


def comb(x0, y0, teeth, width, depth, height):
    """A comb open toward +y: a base strip with teeth, concave between them."""
    pts = [(x0, y0)]
    for t in range(teeth):
        left = x0 + 2 * t * width
        pts += [(left, y0 + height + depth), (left + width, y0 + height + depth), (left + width, y0 + height)]
    pts += [(x0 + (2 * teeth - 1) * width, y0)]
    return clockwise([(float(x), float(y)) for x, y in pts])


# definition id, seed, altitude code, vertices.
def zones(map_width, map_height):
    return [
        (3, 7, 40000, clockwise([(2011.5, 2007.25), (2650.0, 3411.0), (3333.0, 2105.5)])),
        (4, 21, 0, star(9013.0, 9021.0, 7, 2300.0, 900.0, 0.13)),
        (3, 200, 65535, comb(14011.0, 3013.0, 5, 333.0, 1500.0, 410.0)),
        (9, 3, 32768, clockwise([(6101.0, 12103.0), (6101.0, 12899.0), (6899.0, 12899.0), (6899.0, 12103.0)])),
        # Over the left and top edges: the grid is clipped to the map.
        (4, 99, 12000, clockwise([(-1517.0, map_height - 2203.0), (-611.0, map_height + 1709.0),
                                  (2203.0, map_height + 907.0), (1405.0, map_height - 611.0),
                                  (797.0, map_height - 1493.0), (2611.0, map_height - 3001.0)])),
        # A meadow the terrain view's flight reaches after its first frames.
        (3, 11, 32768, clockwise([(10203.0, 11903.0), (10203.0, 12611.0), (11011.0, 12611.0), (11011.0, 11903.0)])),
    ]


def utf16z(text):
    return text.encode("utf-16-le") + b"\0\0"


def sub_chunk(tag, body):
    return struct.pack("<BI", tag, len(body)) + body


def definition(def_id, name, entries):
    n = len(entries)
    models = [m for e in entries for m in e[6]]
    out = struct.pack("<I", def_id) + utf16z(name) + struct.pack("<II", n, len(models))
    out += struct.pack(f"<{n}I", *[e[0] for e in entries])
    for k in (1, 2, 3, 4):
        out += struct.pack(f"<{n}f", *[e[k] for e in entries])
    out += bytes(e[5] for e in entries)
    out += struct.pack(f"<{n}I", *[len(e[6]) for e in entries])
    out += struct.pack(f"<{len(models)}f", *[m[1] for m in models])
    out += struct.pack(f"<{len(models)}I", *[m[2] for m in models])
    return out


def build(model_ids, map_width, map_height):
    """(raw body, dependency names as file ids in order, description)."""
    names = [m[0] for d in DEFINITIONS for e in d[2] for m in e[6]]
    body = struct.pack("<II", SIGNATURE, VERSION)
    body += sub_chunk(1, struct.pack("<I", len(DEFINITIONS)) + b"".join(definition(*d) for d in DEFINITIONS))
    codes = [c for _, c in CLUSTERS] + [LEFT_OVER_NIBBLE]
    table = struct.pack("<B", len(CLUSTERS)) + struct.pack(f"<{len(CLUSTERS)}I", *[names.index(m) for m, _ in CLUSTERS])
    table += bytes(codes[i] | codes[i + 1] << 4 for i in range(0, len(CLUSTERS), 2))
    body += sub_chunk(2, table)
    zone_list = zones(map_width, map_height)
    records = struct.pack("<I", len(zone_list))
    for def_id, seed, code, vertices in zone_list:
        records += struct.pack("<IBHI", def_id, seed, code, len(vertices))
        records += b"".join(struct.pack("<ff", x, y) for x, y in vertices)
    body += sub_chunk(3, records) + sub_chunk(END, b"")
    description = {
        "definitions": [{"id": d[0], "name": d[1], "entries": [
            {"fade_class": e[0], "radius": e[1], "exclusion": e[2], "density": e[3], "scale_variation": e[4],
             "distribution": e[5], "models": [{"name": m[0], "file": model_ids[m[0]], "threshold": m[1], "flags": m[2]}
                                              for m in e[6]]} for e in d[2]]} for d in DEFINITIONS],
        "clusters": [{"name": m, "file": model_ids[m], "code": c} for m, c in CLUSTERS],
        "zones": [{"definition": d, "seed": s, "altitude_code": c, "vertices": [list(v) for v in vs]}
                  for d, s, c, vs in zone_list],
    }
    return body, [model_ids[n] for n in names], description
