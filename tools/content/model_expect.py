"""What the model loader must make of each catalogue model: the lines its record dump
(tests/Engine/Model/MdlLoadWriter.cpp) gives, derived from the catalogue's descriptions and the
loader's code tables, independently of the C++.

  F id sequences bone-tracks events record-flags anim-flags fade-distance sizes(9)
  G id textures materials stages lights light-anims cloth lightning meshes collision streaks
    streak-points vis-groups clouds emitters obstacles bone-count record-flags geometry-flags
  T id index flags aux stages sort-order        (texture entries, converted)
  S id index flags source op name slot          (texture stages, converted)
  M id index flags aux name refs constants vectors
  R id user-id parts                            (a built instance's render model)
  P id part g material colour                   (a geoset part)
  P id part d<slot> material colour             (an effect part on its first transform slot)
  L id index type range-end                     (its lights: 1 point, 0 directional)
  C id index flags emitters planes size life-min life-max force(3) acceleration(3) drag   (clouds)
  W id index flags tex-sets particles indices pinned colliders                         (cloth)
  N id index segments options life-min life-max flicker scroll texture-length half-width displacement
  K id point streak flags duration spacing texture-scale                               (trails)
"""
import struct

from formats import mdlpack as P
from formats import mdlread as R

# Stored stage-flag bit -> converted bit.
STAGE_BITS = {0x1: 0x1, 0x2: 0x2, 0x4: 0x8, 0x8: 0x20, 0x10: 0x200000, 0x20: 0x40000, 0x40: 0x800, 0x80: 0x80,
              0x100: 0x100, 0x200: 0x200, 0x400: 0x400, 0x800: 0x10, 0x1000: 0x40, 0x2000: 0x4000, 0x4000: 0x8000,
              0x8000: 0x20000, 0x10000: 0x80000}
SORT_ORDERS = [0, 1, 2, 3, 4, 5, 5, 5, 11, 11, 15]
TEXTURE_OPS = [0, 3, 4, 5, 7, 8, 13, 14, 1, 2, 9, 10, 6]
SLOTS = [6, 0, 1, 2, 3, 4, 5]
DEFAULT_SIZE = (36.0, 72.0, 0.0)


def stage_flags(stored):
    c = 0
    for bit, out in STAGE_BITS.items():
        if stored & bit:
            c |= out
    for a, b in ((0x1, 0x2), (0x8, 0x20), (0x10, 0x40)):
        if c & a and c & b:
            c &= ~(a | b)
    if not c & 0x3:
        c &= ~0x78
    if not c & 0x78:
        c &= ~0x3
    return c


def sort_order_fits(sort_code, stages):
    """Whether a texture entry's sort order suits the material its stages make: a translucent
    material takes none of 1-3, an opaque one only 1-3 or 12-14 (0 lets the material choose).
    `stages` are (stored stage flags, stored operation) pairs."""
    sort = SORT_ORDERS[sort_code] if sort_code < len(SORT_ORDERS) else 0
    ops = [TEXTURE_OPS[op] if op < len(TEXTURE_OPS) else 0 for _, op in stages]
    flags = [stage_flags(f) for f, _ in stages]
    # Stages before the last one of operation 0 (after the first) are dropped.
    start = max([i for i in range(1, len(ops)) if ops[i] == 0], default=0)
    ops, flags = ops[start:], flags[start:]
    lacks_opaque = any(not (f & 0x40000 and op in (1, 2, 4, 5, 7, 8)) for f, op in zip(flags, ops))
    translucent = ops[0] not in (0, 1, 2) and ops[-1] not in (1, 2) and lacks_opaque
    if sort == 0:
        return True
    return sort > 3 if translucent else sort <= 3 or 12 <= sort <= 14


def texture_flags(f):
    flags = (0x80 if f & 1 else 0) | (0x20000 if f & 2 else 0) | (0x80000 if f & 4 else 0) | (0x40 if f & 8 else 0)
    if f & 6 == 6:
        flags |= 0x40000
    aux = (2 if f & 2 else 0) | (4 if f & 0x10 else 0) | (8 if f & 0x20 else 0)
    return flags, aux


def slot(code, name_byte, slot_flag):
    if not slot_flag or (code == 5 and not name_byte & 0x80):
        return 6
    return SLOTS[code & 0x1F] | (code & 0x20) if code & 0x1F < len(SLOTS) else 6


def sizes(records):
    if not records:
        return [DEFAULT_SIZE] * 3
    out, nxt = [], 0
    for kind in range(3):
        if nxt < len(records) and records[nxt][0] == kind:
            out.append(tuple(records[nxt][1]))
            nxt += 1
        else:
            out.append(tuple(records[0][1]))
    return out


def f32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def file_line(file_id, anim, sequences, events):
    if anim is None:
        return f"F {file_id} 0 0 0 0 0 0.0000" + " 36 72 0" * 3
    bits = 0
    for flag in anim.get("sections", {}):
        bits |= flag
    bits |= (P.ANIM_BONES if anim["tracks"] else 0) | (P.ANIM_EVENTS if anim["events"] else 0)
    bits |= P.ANIM_SOUNDS if anim.get("sounds") else 0
    tracks = anim["tracks"]
    still = (len(sequences) == 1 and not bits & 0x80 and len(tracks) == 1 and anim["bone_value"] < 1 << 31
             and not bits & 0x60 and not (tracks[0]["pos_times"] or tracks[0]["rot_times"] or tracks[0]["scale_times"]))
    flags = (1 if bits & 6 else 0) | (4 if bits & 1 else 0) | (0 if still else 2)
    s = sizes(anim["sizes"])
    fade = anim["fade"]
    if not fade > 0:
        # Each product rounded to a float, as the loader multiplies.
        fade = min(max(f32(f32(max(2 * s[0][0], s[0][1]) * f32(5.2083335)) * f32(1.3032253)), 3000.0), 16000.0)
    values = " ".join(f"{v:g}" for record in s for v in record)
    return f"F {file_id} {len(sequences)} {len(tracks)} {len(events)} {flags} {anim['flags']} {fade:.4f} {values}"


def streak_bones(section):
    count, _ = struct.unpack_from("<II", section)
    return [struct.unpack_from("<i", section, 8 + 16 * i + 8)[0] for i in range(count)]


def lightning_bones(sections):
    if P.GEO_LIGHTNING not in sections:
        return []
    section = sections[P.GEO_LIGHTNING]
    return [struct.unpack_from("<i", section, 12 + 48 * i + 4)[0] for i in range(struct.unpack_from("<I", section)[0])]


def geometry_lines(file_id, geo, packed):
    """`geo` the catalogue's geometry, `packed` its 3000 chunk; None when the loader refuses it."""
    g = R.geometry(packed)
    header, counts = g["header"], g["counts"]
    textures, materials = geo["textures"], geo["materials"]
    entries = len(textures) + len(materials)
    if counts.get("odd") or any(m["value"] >= entries for m in geo["meshes"]):
        return [f"G {file_id}" + " 0" * 18]
    clouds = g.get("clouds", {"bones": [], "keys": [], "obstacles": []})
    cloud_bones = [b - (1 << 32) if b >= 1 << 31 else b for b in clouds["bones"]]
    streaks = streak_bones(geo["sections"][P.GEO_STREAKS]) if P.GEO_STREAKS in geo.get("sections", {}) else []
    bones = ([s for m in geo["meshes"] for s in m["slots"]] + [b for b in cloud_bones + streaks if b >= 0]
             + [b for b in lightning_bones(geo.get("sections", {})) if b >= 0])
    stages = [s for t in textures for s in t["stages"]]
    converted = [stage_flags(s["flags"]) for s in stages]
    flags = 0x20 if header[13] & 0x1000 else 0
    if header[13] & 0x10000 or any(s["source"] < 0 and not c & 0x800 for s, c in zip(stages, converted)):
        flags |= 0x8
    if header[13] & 0x8000 or any(v["second"] == 0 for m in materials for v in m["vectors"]):
        flags |= 0x4
    if clouds["bones"] or g.get("cloths") or counts.get("lightning"):
        flags |= 0x2
    if -1 in cloud_bones + streaks:
        flags |= 0x1
    # Every cloud here names entry 0 (its third word).
    named = {0} if clouds["bones"] else set()
    lines = [f"G {file_id} {len(textures)} {len(materials)} {len(stages)} {counts.get('lights', 0)} "
             f"{counts.get('light_anims', 0)} {len(g.get('cloths', []))} {counts.get('lightning', 0)} "
             f"{counts.get('meshes', 0)} {counts.get('collision', 0)} {counts.get('streaks', 0)} "
             f"{counts.get('points', 0)} {counts.get('vis', 0)} {len(clouds['bones'])} {len(clouds['keys'])} "
             f"{len(clouds['obstacles'])} {max(bones) + 1 if bones else 0} {flags} {header[13]}"]
    at = 0
    for i, t in enumerate(textures):
        tflags, aux = texture_flags(t["flags"])
        if any(c & 0x60 for c in converted[at:at + len(t["stages"])]):
            aux |= 1
        sort = SORT_ORDERS[t["sort"] & 0x7F]
        if i in named:
            aux |= 8
            sort = 15 if sort in (0, 11) else sort
        lines.append(f"T {file_id} {i} {tflags} {aux} {len(t['stages'])} {sort}")
        at += len(t["stages"])
    for i, (s, c) in enumerate(zip(stages, converted)):
        lines.append(f"S {file_id} {i} {c} {s['source']} {TEXTURE_OPS[s['op']]} {s['name'] & 0x7F} "
                     f"{slot(s['slot'], s['name'], geo['slot_flag'])}")
    for i, m in enumerate(materials):
        mflags, aux = texture_flags(m["flags"])
        aux |= 1 | (8 if len(textures) + i in named else 0)
        lines.append(f"M {file_id} {i} {mflags} {aux} {m['name']} {len(m['refs'])} {len(m['constants'])} "
                     f"{len(m['vectors'])}")
    return lines


# The creation tint (0.4, 0.4, 0.5) at full opacity.
PART_COLOUR = 0xFF66667F
# File light type -> renderer's; unknown types are points.
LIGHT_TYPES = {0: 1, 1: 0}


def signed(word):
    return word - (1 << 32) if word >= 1 << 31 else word


def cloth_parts(section):
    """(material, first slot) of every cloth record of a packed 0x20 section."""
    size, count = struct.unpack_from("<II", section)
    r = R.Reader(section[8:8 + size], "cloth")
    out = []
    for _ in range(count):
        words1, words2, material = struct.unpack_from("<III", r.data, r.pos)
        slots = struct.unpack_from(f"<{words2}I", r.data, r.pos + 31 + 4 * words1) if words2 else (0,)
        out.append((material, slots[0]))
        R.cloth(r)
    return out


def floats(values):
    return " ".join(f"{v:g}" for v in values)


def scalar_tracks(anim):
    """{key: values} of an animation description's float tracks (section 0x400)."""
    section = (anim or {}).get("sections", {}).get(0x400)
    tracks, at = {}, 4
    for _ in range(struct.unpack_from("<I", section)[0] if section else 0):
        key, n = struct.unpack_from("<II", section, at)
        tracks[key] = [struct.unpack_from("<If", section, at + 8 + 8 * k)[1] for k in range(n)]
        at += 8 + 8 * n
    return tracks


def effect_lines(file_id, sections, scales):
    """The effect parts' creation values as the renderer's objects hold them: clouds (flags, with
    quads for flat clouds and texture cells; emitters; planes; size, the largest of a scale track;
    life range, force, acceleration, drag), cloth, lightning and the streak points' trails."""
    lines = []
    if P.GEO_CLOUDS in sections:
        section = sections[P.GEO_CLOUDS]
        for i in range(struct.unpack_from("<4I", section)[1]):
            w = struct.unpack_from("<IiI3f3f3ffI4IfIII", section, 16 + 88 * i)
            flags = w[0] & 3
            if flags & 2 or w[14]:
                flags |= 1
            size = max(scales[w[13]]) if w[13] in scales else w[3]
            lines.append(f"C {file_id} {i} {flags} {w[20]} {w[21]} {floats((size,) + w[4:13])}")
    if P.GEO_CLOTH in sections:
        section = sections[P.GEO_CLOTH]
        size, count = struct.unpack_from("<II", section)
        r = R.Reader(section[8:8 + size], "cloth")
        for i in range(count):
            _, _, _, flags, _, _, _, sets, n, n_index, pinned, colliders, _ = struct.unpack_from(
                "<IIIBIBBBHIHBH", r.data, r.pos)
            mapped = (1 if flags & 0x1 else 0) | (4 if flags & 0x40 else 0)
            lines.append(f"W {file_id} {i} {mapped} {sets} {n} {n_index} {pinned} {colliders}")
            R.cloth(r)
    if P.GEO_LIGHTNING in sections:
        section = sections[P.GEO_LIGHTNING]
        for i in range(struct.unpack_from("<I", section)[0]):
            w = struct.unpack_from("<HHiI7f", section, 12 + 48 * i)
            lines.append(f"N {file_id} {i} {w[1]} {1 if w[0] & 0x4 else 0} {floats(w[4:])}")
    if P.GEO_STREAKS in sections:
        section = sections[P.GEO_STREAKS]
        streaks, points = struct.unpack_from("<II", section)
        for k in range(points):
            w = struct.unpack_from("<II3f", section, 8 + 16 * streaks + 84 * k)
            lines.append(f"K {file_id} {k} {w[0]} {w[1] & 7} {floats(w[2:])}")
    return lines


def render_lines(file_id, geo, packed, sequences, scales):
    """The render dump of a catalogue model that builds: parts in order (geosets, clouds, cloth,
    lightning, streaks), effects on their bone's slot or the root slot after the bones."""
    g = R.geometry(packed)
    entries = len(geo["textures"]) + len(geo["materials"])
    if not sequences or g["counts"].get("odd") or any(m["value"] >= entries for m in geo["meshes"]):
        return []
    sections = geo.get("sections", {})
    clouds = [signed(b) for b in g.get("clouds", {"bones": []})["bones"]]
    lightning = []
    if P.GEO_LIGHTNING in sections:
        n = struct.unpack_from("<I", sections[P.GEO_LIGHTNING])[0]
        lightning = [struct.unpack_from("<HHiI", sections[P.GEO_LIGHTNING], 12 + 48 * i)[2:] for i in range(n)]
    streaks = []
    if P.GEO_STREAKS in sections:
        n = struct.unpack_from("<I", sections[P.GEO_STREAKS])[0]
        streaks = [(struct.unpack_from("<I", sections[P.GEO_STREAKS], 8 + 16 * i)[0],
                    struct.unpack_from("<i", sections[P.GEO_STREAKS], 8 + 16 * i + 8)[0]) for i in range(n)]
    bones = ([s for m in geo["meshes"] for s in m["slots"]] + [b for b in clouds if b >= 0]
             + [b for _, b in lightning if b >= 0] + [b for _, b in streaks if b >= 0])
    root = max(bones) + 1 if bones else 0

    def slot(bone):
        return root if bone < 0 else bone

    parts = [("g", m["value"]) for m in geo["meshes"]]
    parts += [(f"d{slot(b)}", 0) for b in clouds]
    parts += [(f"d{s}", material) for material, s in cloth_parts(sections[P.GEO_CLOTH])] if P.GEO_CLOTH in sections else []
    parts += [(f"d{slot(b)}", material) for b, material in lightning]
    parts += [(f"d{slot(b)}", material) for material, b in streaks]
    if not parts:
        return []
    lines = [f"R {file_id} {0xF0000000 | file_id:#x} {len(parts)}"]
    lines += [f"P {file_id} {i} {kind} {material} {PART_COLOUR:#x}" for i, (kind, material) in enumerate(parts)]
    if P.GEO_LIGHTS in sections:
        section = sections[P.GEO_LIGHTS]
        for i in range(struct.unpack_from("<I", section)[0]):
            kind, _, _, _, _, _, end = struct.unpack_from("<B3B3f", section, 4 + 28 * i)
            light = LIGHT_TYPES.get(kind, 1)
            lines.append(f"L {file_id} {i} {light} {f'{end:g}' if end and light == 1 else 'inf'}")
    return lines + effect_lines(file_id, sections, scales)


def expect(file_id, raw, packed_geometry, sequences, events):
    """The dump lines of one catalogue model: `raw` its catalogue description, `sequences` and
    `events` its bloated (combined) tables."""
    lines = [file_line(file_id, raw.get("animation"), sequences, events)]
    if "geometry" in raw:
        lines += geometry_lines(file_id, raw["geometry"], packed_geometry)
        scales = scalar_tracks(raw.get("animation"))
        lines += render_lines(file_id, raw["geometry"], packed_geometry, sequences, scales)
    else:
        lines.append(f"G {file_id}" + " 0" * 18)
    return lines
