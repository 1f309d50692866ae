"""Packing of model archive files: the chunk container, the delta codes and the compressed
geometry (3000) and animation (3001) chunks, from plain Python values.

(Section meanings: the table at the top of models.py.)
"""
import math
import struct

from formats.chunks import MAGIC, container  # noqa: F401  (the models' writers use them from here)

FORMAT_VERSION = 38

GEO_LIGHTS, GEO_LIGHT_ANIMS, GEO_CLOTH, GEO_LIGHTNING = 0x2, 0x40, 0x20, 0x80
GEO_MESHES, GEO_COLLISION, GEO_0X400, GEO_STREAKS, GEO_VIS_GROUPS, GEO_CLOUDS = 0x8, 0x10, 0x400, 0x200, 0x100, 0x4
ANIM_LINKS, ANIM_BONES, ANIM_EVENTS, ANIM_SOUNDS = 0x8, 0x10, 0x100, 0x200

MESH_NO_LOD1, MESH_NO_LOD2, MESH_TANGENTS, MESH_BINORMALS, MESH_MARK = 0x2, 0x4, 0x8, 0x10, 0x20


def wide(text):
    return text.encode("utf-16-le") + b"\0\0"


def string_table(names, versioned=True):
    body = struct.pack("<I", len(names)) + b"".join(wide(n) for n in names)
    return (struct.pack("<I", 1) if versioned else b"") + body


# ---- delta codes -----------------------------------------------------------------------------

def _code(magnitude, sign, widths):
    """First byte: continuation, sign, six bits; then 7 bits per byte; the last byte the rest."""
    out = [(magnitude & 0x3F) | (0x40 if sign else 0)]
    rest, shift = magnitude >> 6, 6
    for i, width in enumerate(widths):
        if not rest:
            break
        out[-1] |= 0x80
        last = i == len(widths) - 1
        out.append(rest if last else rest & 0x7F)
        assert not last or rest < (1 << width)
        rest >>= 7
    assert not rest
    return bytes(out)


def delta_delta(value, previous, before):
    """The code that turns (previous, before) into value; set sign adds."""
    diff = (value - (2 * previous - before)) % (1 << 32)
    if diff < (1 << 31):
        return _code(diff, True, (7, 7, 7, 5))
    return _code((1 << 32) - diff, False, (7, 7, 7, 5))


def key_times(times):
    out, previous, before = bytearray(), 0, 0
    for t in times:
        assert t >= previous
        out += delta_delta(t, previous, before)
        before, previous = previous, t
    return bytes(out)


def signed_delta(value, previous):
    """Set sign subtracts; 16-bit wrap."""
    diff = (value - previous) % 65536
    if diff <= 0x7FFF:
        return _code(diff, False, (7, 3))
    return _code(65536 - diff, True, (7, 3))


def angle_codes(keys):
    """keys: (x, y, z) 16-bit angle words; each component from the same one of the key before."""
    out, previous = bytearray(), (0, 0, 0)
    for key in keys:
        for c in range(3):
            out += signed_delta(key[c], previous[c])
        previous = key
    return bytes(out)


# ---- directions and texture coordinates ------------------------------------------------------

def pack_direction(v):
    x, y, z = v
    p = max(0, min(65535, round((x + 1) * 65535 / 2)))
    q = max(0, min(32767, round((y + 1) * 32767 / 2)))
    return p | (q | (0x8000 if z < 0 else 0)) << 16


def unpack_direction(word):
    p, q = word & 0xFFFF, word >> 16
    x = p * 2 / 65535 - 1
    y = (q & 0x7FFF) * 2 / 32767 - 1
    z = math.sqrt(1 - min(1.0, x * x + y * y))
    return (x, y, -z if q & 0x8000 else z)


def runs(values):
    """Run lengths and integer parts of consecutive equal integer parts (runs of 1-65535)."""
    lengths, parts = [], []
    for v in values:
        if parts and parts[-1] == v and lengths[-1] < 65535:
            lengths[-1] += 1
        else:
            parts.append(v)
            lengths.append(1)
    return lengths, parts


def texture_block(uvs, damage=None):
    """uvs: per set, per vertex (u, v) as (integer part, fraction 0-65535) pairs. Damage "short"
    takes one from the last U run, "zero" adds a V run of length 0."""
    pairs = [pair for s in uvs for pair in s]
    u_lengths, u_parts = runs([u[0] for u, _ in pairs])
    v_lengths, v_parts = runs([v[0] for _, v in pairs])
    if damage == "short":
        u_lengths[-1] -= 1
    elif damage == "zero":
        v_lengths.append(0)
        v_parts.append(0)
    out = struct.pack("<HH", len(u_lengths), len(v_lengths))
    out += struct.pack(f"<{len(u_lengths)}H", *u_lengths) + struct.pack(f"<{len(v_lengths)}H", *v_lengths)
    out += struct.pack(f"<{len(u_parts)}h", *u_parts) + struct.pack(f"<{len(v_parts)}h", *v_parts)
    for u, v in pairs:
        out += struct.pack("<HH", u[1], v[1])
    return out


# ---- geometry chunk 3000 ---------------------------------------------------------------------

def texture_table(textures, slot_flag):
    """textures: dicts with flags, sort, reference, kind and stages (dicts of flags, source,
    value, op, name, slot)."""
    stages = [s for t in textures for s in t["stages"]]
    out = b"".join(struct.pack("<BBIBB", t["flags"], t["sort"], t["reference"], t["kind"], len(t["stages"]))
                   for t in textures)
    out += b"".join(struct.pack("<H", s["flags"]) for s in stages)
    out += b"".join(struct.pack("<b", s["source"]) for s in stages)
    out += b"".join(struct.pack("<I", s["value"]) for s in stages)
    out += bytes(s["op"] for s in stages) + bytes(s["name"] for s in stages)
    if slot_flag:
        out += bytes(s["slot"] for s in stages)
    return out, len(stages)


def material_table(materials, slot_flag):
    """materials: dicts with flags, name, value, refs (flags, texture, slot), constants
    (first, second, name) and vectors (first, second)."""
    refs = [r for m in materials for r in m["refs"]]
    consts = [c for m in materials for c in m["constants"]]
    vectors = [v for m in materials for v in m["vectors"]]
    out = b"".join(struct.pack("<BBIBBB", m["flags"], m["name"], m["value"], len(m["refs"]),
                               len(m["constants"]), len(m["vectors"])) for m in materials)
    out += b"".join(struct.pack("<H", r["flags"]) for r in refs) + bytes(r["texture"] for r in refs)
    if slot_flag:
        out += bytes(r["slot"] for r in refs)
    out += b"".join(struct.pack("<I", c["first"]) for c in consts)
    out += b"".join(struct.pack("<I", c["second"]) for c in consts)
    out += b"".join(c["name"].encode("ascii") + b"\0" for c in consts)
    out += b"".join(struct.pack("<I", v["first"]) for v in vectors)
    out += b"".join(struct.pack("<I", v["second"]) for v in vectors)
    return out, len(refs), len(consts), len(vectors)


def mesh(m):
    """m: flags, value, indices, positions, normals, tangents, binormals (packed words), uvs
    (per set, per vertex ((int, frac), (int, frac))), group_sizes, bone_counts, slots, seams."""
    n = len(m["positions"])
    flags = m["flags"] | (MESH_TANGENTS if m.get("tangents") else 0) | (MESH_BINORMALS if m.get("binormals") else 0)
    out = struct.pack("<IHHIIIIII", flags, m["value"], 0, len(m["indices"]), n, len(m["uvs"]),
                      len(m["group_sizes"]), len(m["slots"]), len(m["seams"]))
    out += struct.pack(f"<{len(m['indices'])}H", *m["indices"])
    out += b"".join(struct.pack("<3f", *p) for p in m["positions"])
    for key in ("normals", "tangents", "binormals"):
        out += b"".join(struct.pack("<I", w) for w in m.get(key) or ())
    out += texture_block(m["uvs"], m.get("uv_damage"))
    out += struct.pack(f"<{len(m['group_sizes'])}H", *m["group_sizes"]) + bytes(m["bone_counts"])
    out += bytes(m["slots"])
    out += b"".join(struct.pack("<HHII", *s) for s in m["seams"])
    return out


def counted(records):
    return struct.pack("<I", len(records)) + b"".join(records)


def lights(records):
    """records: (type, (blue, green, red), intensity, range start, range end)."""
    return counted([struct.pack("<B3B3f", t, *colour, intensity, start, end) + bytes(range(16, 28))
                    for t, colour, intensity, start, end in records])


def light_anims(anims):
    """anims: (light, a keys [(seconds, rgb bytes)], b, c, d keys [(seconds, word)])."""
    out = []
    for light, a, b, c, d in anims:
        rec = struct.pack("<6I", 0, light, len(a), len(b), len(c), len(d))
        rec += b"".join(struct.pack("<f", t) for t, _ in a) + b"".join(bytes(v) for _, v in a)
        for keys in (b, c, d):
            rec += b"".join(struct.pack("<f", t) for t, _ in keys) + b"".join(struct.pack("<I", v) for _, v in keys)
        out.append(rec)
    return counted(out)


def cloth(c):
    """c: flags, bend, positions, uvs (per vertex, T pairs of floats), indices, pinned, bindings,
    colliders (36-byte records), weights ((vertex, weight))."""
    n, sets = len(c["positions"]), len(c["uvs"][0]) if c["uvs"] else 0
    bindings = c["bindings"]
    assert len(bindings) == (n if c["flags"] & 0x40 else c["pinned"])
    out = struct.pack("<IIIBIBBBHIHBH", len(c["words1"]), len(c["words2"]), c.get("material", 0), c["flags"], 0x3F800000, 3, c["bend"],
                      sets, n, len(c["indices"]), c["pinned"], len(c["colliders"]), len(c["weights"]))
    out += struct.pack(f"<{len(c['words1'])}I", *c["words1"]) + struct.pack(f"<{len(c['words2'])}I", *c["words2"])
    out += struct.pack(f"<{len(bindings)}I", *bindings)
    for p, uv in zip(c["positions"], c["uvs"]):
        out += struct.pack("<3f", *p) + b"".join(struct.pack("<2f", *pair) for pair in uv)
    out += struct.pack(f"<{len(c['indices'])}H", *c["indices"]) + b"".join(c["colliders"])
    out += b"".join(struct.pack("<HB", v, w) for v, w in c["weights"])
    return out


def cloth_list(cloths):
    records = b"".join(cloth(c) for c in cloths)
    return struct.pack("<II", len(records), len(cloths)) + records


def lightning(effects):
    """effects: (start point count, end point count) per effect. Effect i: flags 4 * i, i + 2
    segments, bone i - 1, material 0, life (0.1, 0.2 + i), flicker, scroll, texture length, half
    width, displacement; start point k of shape k from link location key k + 1, end point k of
    shape 2 - k at link location key k + 3."""
    heads = b"".join(struct.pack("<HHiI7fII", 4 * i, i + 2, i - 1, 0, 0.1, 0.2 + i, 8.0, 1.5, 32.0, 2.0, 0.25, b, c)
                     for i, (b, c) in enumerate(effects))
    b, c = sum(e[0] for e in effects), sum(e[1] for e in effects)
    starts = b"".join(struct.pack("<II3fI", k + 1, k, 0.5, 0.0, 1.0 + k, 0xFFFFFFFF) for e in effects for k in range(e[0]))
    ends = b"".join(struct.pack("<II2f", k + 3, 2 - k, 0.0, 2.0) for e in effects for k in range(e[1]))
    return struct.pack("<III", len(effects), b, c) + heads + starts + ends


def collision_meshes(meshes):
    """meshes: (indices, positions)."""
    return counted([struct.pack("<II", len(i), len(p)) + struct.pack(f"<{len(i)}H", *i)
                    + b"".join(struct.pack("<3f", *v) for v in p) for i, p in meshes])


def geo_0x400(records):
    """records: (a, b) counts."""
    return counted([struct.pack("<III", 0, a, b) + bytes(b * 12 + a * 2) for a, b in records])


def streaks(bones, points):
    """Point k on streak k % len(bones): flags k, duration 0.5 + k, spacing 0.125, texture scale 2,
    link keys k and k + 1, colour key 1 for the first point, directions (k, 1, 0) and (0, 0, -1)."""
    heads = b"".join(struct.pack("<IIiI", 0, 1, bone, 0) for bone in bones)
    body = b"".join(struct.pack("<II3f3I6f", k % len(bones), k, 0.5 + k, 0.125, 2.0, k, k + 1, 1 if k == 0 else 0,
                                float(k), 1.0, 0.0, 0.0, 0.0, -1.0) + bytes(28) for k in range(points))
    return struct.pack("<II", len(bones), points) + heads + body


def vis_groups(groups):
    """groups: lists of (kind, index) items."""
    return counted([struct.pack("<I", len(g)) + b"".join(struct.pack("<II", *item) for item in g) for g in groups])


def clouds(cloud_bones, emitters_per_cloud, obstacle_types, emitter_heads=None):
    """Cloud records (bone, texture-or-material index 0), emitters with their link keys, obstacles.
    `emitter_heads`: per cloud, each emitter's (bone, offset); bone 0 at the origin without."""
    area = b""
    # Cloud i: flags i, size 4, life (1, 2), force, acceleration, drag; the first with scale track
    # 5, texture cells (4 x 2, from cell 1, 6 cells, 12 per second) and all obstacles, the
    # others a missing scale track 9.
    for i, (bone, emitters) in enumerate(zip(cloud_bones, emitters_per_cloud)):
        cells = (4, 2, 1, 6, 12.0) if i == 0 else (0, 0, 0, 0, 0.0)
        area += struct.pack("<IiI3f3f3ffI4IfIII", i, bone, 0, 4.0, 1.0, 2.0, 0.0, 0.0, -1.0, 0.0, 0.5, 0.0, 0.125,
                            5 if i == 0 else 9, *cells, 0, len(emitters), len(obstacle_types) if i == 0 else 0)
    # Emitter words 6-19: interval, radius range, velocity, inherit, radial and random speed
    # ranges, mass range.
    emitter_values = struct.pack("<I14f", 0, 0.25, 0, 1, 0, 0, 1, 0, 0.5, 0, 2, 0, 1, 1, 2)
    for c, emitters in enumerate(emitters_per_cloud):
        for e, key in enumerate(emitters):
            bone, offset = emitter_heads[c][e] if emitter_heads else (0, (0.0, 0.0, 0.0))
            area += struct.pack("<I3fI", bone, *offset, key) + emitter_values
    area += b"".join(struct.pack("<4f", 0.0, 0.0, -1.0, 2.0) for _ in obstacle_types)
    area += b"".join(struct.pack("<f", 0.5) for _ in obstacle_types)
    area += b"".join(struct.pack("<I", t) for t in obstacle_types)
    n_emitters = sum(len(e) for e in emitters_per_cloud)
    return struct.pack("<4I", len(area), len(cloud_bones), n_emitters, len(obstacle_types)) + area


def geometry(g):
    """g: word4, value1, value2, word20, slot_flag, flags, reduce (two errors), textures,
    materials, meshes, and optional raw sections by flag: {flag: (count or None, bytes)}."""
    sections = g.get("sections", {})
    flag_bits = (GEO_MESHES if g["meshes"] else 0) | g.get("matrix_index", 0)
    for flag in sections:
        flag_bits |= flag
    tex, stage_count = texture_table(g["textures"], g["slot_flag"])
    mat, ref_count, const_count, vector_count = material_table(g["materials"], g["slot_flag"])
    out = struct.pack("<IIIIIIBBHBBHIIff", FORMAT_VERSION, g["word4"], flag_bits, g["value1"], g["value2"],
                      g["word20"], len(g["textures"]), len(g["materials"]), const_count, stage_count, ref_count,
                      vector_count, g["slot_flag"], g["flags"], *g["reduce"])

    def section(flag):
        return sections[flag] if flag in sections else b""
    out += section(GEO_LIGHTS) + section(GEO_LIGHT_ANIMS) + tex + mat + section(GEO_CLOTH) + section(GEO_LIGHTNING)
    if g["meshes"] or GEO_MESHES in sections:
        out += struct.pack("<I", len(g["meshes"])) + b"".join(mesh(m) for m in g["meshes"])
    for flag in (GEO_COLLISION, GEO_0X400, GEO_STREAKS, GEO_VIS_GROUPS, GEO_CLOUDS):
        out += section(flag)
    return out


# ---- animation chunk 3001 --------------------------------------------------------------------

def bone_track(t):
    """t: head (four words), pos_times, positions, rot_times, angles (x, y, z words), scale_times, scales."""
    out = struct.pack("<4IHHH", *t["head"], len(t["pos_times"]), len(t["rot_times"]), len(t["scale_times"]))
    out += key_times(t["pos_times"]) + b"".join(struct.pack("<3f", *p) for p in t["positions"])
    out += key_times(t["rot_times"]) + angle_codes(t["angles"])
    out += key_times(t["scale_times"]) + b"".join(struct.pack("<3f", *s) for s in t["scales"])
    return out


def sound_record(s, wide_form):
    if wide_form:
        return struct.pack("<IIHBIHHH", s["a"], s["sequence"], s["occurrence"], s["b"], s["c"], s["d"], s["e"], s["f"])
    return struct.pack("<IIBBIHHH", s["a"], s["sequence"], s["occurrence"], s["b"], s["c"], s["d"], s["e"], s["f"])


def animation(a):
    """a: word4, model_sig, vis_sig, flags, fade, value36, value40, sizes, bone_value, tracks,
    events (time, kind), sequences, sounds (records, extras, wide)."""
    extra = a.get("sections", {})
    flag_bits = 0
    for flag in extra:
        flag_bits |= flag
    flag_bits |= (ANIM_BONES if a["tracks"] else 0) | (ANIM_EVENTS if a["events"] else 0)
    flag_bits |= ANIM_SOUNDS if a.get("sounds") else 0
    out = struct.pack("<IIIIIIIIfII", FORMAT_VERSION, a["word4"], flag_bits, a["model_sig"], a["vis_sig"],
                      len(a["sizes"]), len(a["sequences"]), a["flags"], a["fade"], a["value36"], a["value40"])
    out += b"".join(struct.pack("<I3f", kind, *v) for kind, v in a["sizes"])
    out += extra.get(ANIM_LINKS, b"")
    if a["tracks"]:
        out += struct.pack("<II", len(a["tracks"]), a["bone_value"]) + b"".join(bone_track(t) for t in a["tracks"])
    if a["events"]:
        out += struct.pack("<I", len(a["events"]))
        out += b"".join(struct.pack("<I", t) for t, _ in a["events"]) + bytes(k for _, k in a["events"])
    for s in a["sequences"]:
        out += struct.pack("<IIIBBII", s["id"], s["start"], s["end"], s["first"], s["end_event"], s["c"], s["d"])
    out += extra.get(0x4000, b"")
    if a.get("sounds"):
        snd = a["sounds"]
        out += struct.pack("<II", len(snd["records"]) | (0x10000 if snd["wide"] else 0), len(snd["extras"]))
        out += b"".join(sound_record(s, snd["wide"]) for s in snd["records"]) + b"".join(snd["extras"])
    for flag in (0x40, 0x20, 0x800, 0x2000, 0x1000, 0x8000, 0x80, 0x400):
        out += extra.get(flag, b"")
    return out


def links(keys):
    return counted([struct.pack("<I", k) + bytes(20) for k in keys])


def deformers(records):
    """records: (sequence id, key, bone numbers counted from 1), sorted by (sequence id, key)."""
    return counted([struct.pack("<4I", 0, seq, key, len(bones)) + struct.pack(f"<{len(bones)}I", *bones)
                    for seq, key, bones in records])


def track_records(tracks, key_bytes):
    """0x40, 0x400, 0x800, 0x1000, 0x2000: (key, [key bytes])."""
    out = []
    for key, keys in tracks:
        assert all(len(k) == key_bytes for k in keys)
        out.append(struct.pack("<II", key, len(keys)) + b"".join(keys))
    return counted(out)


def tex_anims(tracks, value=0):
    """tracks: (a times, b times); the times as delta-delta codes, keys of 12 bytes."""
    return tex_anim_records([(bytes([i]) * 20, [(t, (0.0, 0.0, 0.0)) for t in a], [(t, (0.0, 0.0, 0.0)) for t in b])
                             for i, (a, b) in enumerate(tracks)], value)


def tex_anim_records(records, value=0):
    """records: (20-byte head, offset keys, scale keys), keys as (time, three floats)."""
    out = struct.pack("<II", len(records), value)
    for head, a, b in records:
        out += head + struct.pack("<HH", len(a), len(b))
        for keys in (a, b):
            out += key_times([t for t, _ in keys]) + b"".join(struct.pack("<3f", *v) for _, v in keys)
    return out


def triggers(entries):
    """entries: (value, byte, byte)."""
    out = struct.pack("<I", len(entries)) + b"".join(struct.pack("<I", v) for v, _, _ in entries)
    return out + bytes(e[1] for e in entries) + bytes(e[2] for e in entries)


def vis_tracks(tracks):
    """tracks: (group, key times)."""
    return counted([struct.pack("<II", g, len(t)) + struct.pack("<I", 0) + struct.pack(f"<{len(t)}I", *t)
                    for g, t in tracks])
