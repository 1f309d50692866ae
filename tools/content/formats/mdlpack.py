"""Packing of model archive files: the chunk container, the delta codes and the compressed
geometry (3000) and animation (3001) chunks, from plain Python values.

Section meanings beyond their framing (the same table stands in the C++ format header):
  geometry 0x40   light animations {word, light number, a, b, c, d} and their keys
  geometry 0x100  visibility groups: records of k (kind, index) items
  anim 0x20 texture animations, 0x40 colour-with-alpha tracks, 0x400 scalar tracks, 0x800 framed
  tracks (kept, no reader), 0x1000 four-float tracks, 0x2000 byte tracks, 0x8000 triggers;
  a track record's first word is its key
  string tables   4005 texture names, 4006 sound names, 4013 compiled-material names,
                  4014 names of spawned models
"""
import math
import struct

MAGIC = b"zkvw"
FORMAT_VERSION = 38

GEO_LIGHTS, GEO_LIGHT_ANIMS, GEO_CLOTH, GEO_LIGHTNING = 0x2, 0x40, 0x20, 0x80
GEO_MESHES, GEO_COLLISION, GEO_0X400, GEO_STREAKS, GEO_VIS_GROUPS, GEO_CLOUDS = 0x8, 0x10, 0x400, 0x200, 0x100, 0x4
ANIM_LINKS, ANIM_BONES, ANIM_EVENTS, ANIM_SOUNDS = 0x8, 0x10, 0x100, 0x200

MESH_NO_LOD1, MESH_NO_LOD2, MESH_TANGENTS, MESH_BINORMALS, MESH_MARK = 0x2, 0x4, 0x8, 0x10, 0x20


def container(file_type, chunks):
    """chunks: (id, bytes) pairs in file order."""
    out = bytearray(MAGIC + bytes([file_type]))
    for chunk_id, data in chunks:
        out += struct.pack("<II", chunk_id, len(data)) + data
    return bytes(out)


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


def texture_block(uvs):
    """uvs: per set, per vertex (u, v) as (integer part, fraction 0-65535) pairs."""
    pairs = [pair for s in uvs for pair in s]
    u_lengths, u_parts = runs([u[0] for u, _ in pairs])
    v_lengths, v_parts = runs([v[0] for _, v in pairs])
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
    out += texture_block(m["uvs"])
    out += struct.pack(f"<{len(m['group_sizes'])}H", *m["group_sizes"]) + bytes(m["bone_counts"])
    out += bytes(m["slots"])
    out += b"".join(struct.pack("<HHII", *s) for s in m["seams"])
    return out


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
    if g["meshes"]:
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
    flag_bits = a.get("section_bits", 0)
    flag_bits |= (ANIM_BONES if a["tracks"] else 0) | (ANIM_EVENTS if a["events"] else 0)
    flag_bits |= ANIM_SOUNDS if a.get("sounds") else 0
    out = struct.pack("<IIIIIIIIfII", FORMAT_VERSION, a["word4"], flag_bits, a["model_sig"], a["vis_sig"],
                      len(a["sizes"]), len(a["sequences"]), a["flags"], a["fade"], a["value36"], a["value40"])
    out += b"".join(struct.pack("<I3f", kind, *v) for kind, v in a["sizes"])
    if a["tracks"]:
        out += struct.pack("<II", len(a["tracks"]), a["bone_value"]) + b"".join(bone_track(t) for t in a["tracks"])
    if a["events"]:
        out += struct.pack("<I", len(a["events"]))
        out += b"".join(struct.pack("<I", t) for t, _ in a["events"]) + bytes(k for _, k in a["events"])
    for s in a["sequences"]:
        out += struct.pack("<IIIBBII", s["id"], s["start"], s["end"], s["first"], s["end_event"], s["c"], s["d"])
    if a.get("sounds"):
        snd = a["sounds"]
        out += struct.pack("<II", len(snd["records"]) | (0x10000 if snd["wide"] else 0), len(snd["extras"]))
        out += b"".join(sound_record(s, snd["wide"]) for s in snd["records"]) + b"".join(snd["extras"])
    return out
