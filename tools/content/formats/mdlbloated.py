"""Reads the bloated and collision streams of a model (chunks 4000-4014) back, from an archive
through tools/archive.py, for the checks of the model expansion: each chunk is walked through its
whole layout and must be consumed exactly. Raises ValueError on anything malformed.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

import archive  # noqa: E402
from archive_file_check import expand  # noqa: E402
from formats import mdlread as R  # noqa: E402

STREAM_BLOATED, STREAM_COLLISION = 2, 11
STRING_TABLES = (4005, 4006, 4008, 4013, 4014)
BLOATED_CHUNKS = {4000, 4001, 4005, 4006, 4008, 4009, 4013, 4014}
COLLISION_CHUNKS = {4004, 4007, 4011, 4012}


def vertex_size(model_code):
    """The size of a vertex of the model vertex code, through the renderer's element sizes."""
    size = 12 * bool(model_code & 1) + 4 * bool(model_code & 2) + 12 * bool(model_code & 4)
    size += 4 * bool(model_code & 8) + 12 * bool(model_code & 0x1000) + 12 * bool(model_code & 0x2000)
    return size + 8 * bin(model_code & 0xFF0).count("1")


def vertex_layout(model_code):
    """{component: byte offset} of a vertex of the model vertex code, in the renderer's order:
    position, matrix index, normal, colour, tangent, binormal, then the texture sets."""
    parts = [("position", 0x1, 12), ("matrix", 0x2, 4), ("normal", 0x4, 12), ("colour", 0x8, 4),
             ("tangent", 0x1000, 12), ("binormal", 0x2000, 12)]
    parts += [(f"uv{n}", 0x10 << n, 8) for n in range(8)]
    offsets, at = {}, 0
    for name, bit, size in parts:
        if model_code & bit:
            offsets[name] = at
            at += size
    return offsets


def decode_vertices(data, model_code, count):
    """The vertices as lists per component: positions, normals, ... (three floats), matrix
    indices, and uvs per set."""
    size, layout = vertex_size(model_code), vertex_layout(model_code)
    out = {"uvs": []}
    for name, offset in layout.items():
        if name.startswith("uv"):
            out["uvs"].append([struct.unpack_from("<2f", data, i * size + offset) for i in range(count)])
        elif name in ("matrix", "colour"):
            out[name] = [struct.unpack_from("<I", data, i * size + offset)[0] for i in range(count)]
        else:
            out[name + "s"] = [struct.unpack_from("<3f", data, i * size + offset) for i in range(count)]
    return out


def cloth(r):
    """One bloated cloth record."""
    head = r.unpack("IIIBIBBBHIIIHHHHI")
    words1, words2, flags, sets, n, n_index, pinned, colliders, weights, full_c, sim_c, sim_v, sim_i = (
        head[0], head[1], head[3], head[7], head[8], head[9], head[10], head[11], head[12], head[13], head[14],
        head[15], head[16])
    c = {"flags": flags, "bend": head[6], "pinned": pinned, "sim_vertices": sim_v}
    c["words"] = r.array("I", words1 + words2)
    c["bindings"] = r.array("I", n if flags & 0x40 else pinned)
    c["positions"], c["uvs"] = [], []
    for _ in range(n):
        c["positions"].append(r.unpack("3f"))
        c["uvs"].append([r.unpack("2f") for _ in range(sets)])
    c["indices"] = r.array("H", n_index)
    c["colliders"] = [r.take(36) for _ in range(colliders)]
    c["weights"] = r.array("f", weights)
    for key, count in (("full", full_c), ("sim", sim_c)):
        pairs = r.array("H", 2 * count)
        c[key + "_constraints"] = list(zip(pairs[0::2], pairs[1::2], r.array("f", count)))
    c["sim_indices"] = r.array("H", sim_i)
    attached = n - sim_v if sim_v else 0
    weights3 = r.array("f", 3 * attached)
    triangles = r.array("H", 3 * attached)
    c["attached"] = [(tuple(weights3[3 * i:3 * i + 3]), tuple(triangles[3 * i:3 * i + 3])) for i in range(attached)]
    bad = [i for i in c["indices"] + c["sim_indices"] if i >= n] + [i for i in triangles if i >= sim_v]
    if bad or pinned > n:
        raise ValueError("cloth vertex number out of range")
    return c


def mesh(r):
    value, mark, n_index, lod1, lod2, n_vertex, code, groups, slots, seams = r.unpack("HHIIIIIIII")
    m = {"value": value, "mark": mark, "lods": (n_index, lod1, lod2), "code": code,
         "indices": r.array("H", n_index)}
    m["lod1"] = r.array("H", lod1) if lod1 != n_index else m["indices"]
    m["lod2"] = r.array("H", lod2) if lod2 != lod1 else m["lod1"]
    m["vertices"] = r.take(n_vertex * vertex_size(code))
    m.update(decode_vertices(m["vertices"], code, n_vertex))
    m["bone_counts"], m["slots"] = r.array("I", groups), r.array("I", slots)
    m["seams"] = [r.unpack("HHII") for _ in range(seams)]
    if any(i >= n_vertex for i in m["indices"] + m["lod1"] + m["lod2"]):
        raise ValueError("mesh vertex number out of range")
    return m


def geometry(data):
    r = R.Reader(data, "4000")
    header = r.unpack("IIIIIIBBHBBHIIff") + r.unpack("BBBBIIIIIIHHHH")
    sections = header[2]
    (lights, streaks, points, _, cloud_bytes, _, _, _, meshes, vis, collision, odd, light_anims,
     lightning) = header[16:]
    g = {"header": header, "lights": [r.take(28)[0] for _ in range(lights)]}
    for _ in range(light_anims):
        _, _, a, b, c, d = r.unpack("6I")
        r.take(a * 7 + (b + c + d) * 8)
    R.texture_table(r, header[6], header[12])
    R.material_table(r, header)
    if sections & 0x20:
        size, count = r.unpack("II")
        records = R.Reader(r.take(size), "cloth")
        g["cloths"] = [cloth(records) for _ in range(count)]
        records.end()
    records = [r.unpack("12I") for _ in range(lightning)]
    r.take(sum(x[10] for x in records) * 24 + sum(x[11] for x in records) * 16)
    g["meshes"] = [mesh(r) for _ in range(meshes)]
    for _ in range(collision):
        n_index, n_vertex = r.unpack("II")
        r.take(n_index * 2 + n_vertex * 12)
    for _ in range(odd):
        _, a, b = r.unpack("III")
        r.take(b * 12 + a * 2)
    r.take(streaks * 16 + points * 84)
    for _ in range(vis):
        r.take(r.u32() * 8)
    r.take(cloud_bytes)
    r.end()
    return g


def animation(data):
    r = R.Reader(data, "4001")
    header = r.unpack("IIIIIIIIfII") + r.unpack("IIIIHHIIIIHHBBBB")
    (bones, _, links, vis, events, triggers, sounds, extras, tex, _, colours, deformers, scalars, framed,
     byte_tracks, float4) = header[11:]
    a = {"header": header, "sizes": [r.unpack("I3f") for _ in range(header[5])], "tracks": []}
    r.take(links * 24)
    heads = [r.unpack("4I") for _ in range(bones)]
    for head in heads:
        p, q, s = r.unpack("HHH")
        a["tracks"].append({"head": list(head), "pos_times": r.array("I", p), "positions": r.array("f", 3 * p),
                            "rot_times": r.array("I", q), "rotations": r.array("f", 4 * q),
                            "scale_times": r.array("I", s), "scales": r.array("f", 3 * s)})
    for _ in range(vis):
        r.u32()
        k = r.u32()
        r.u32()
        r.take(k * 4)
    a["events"] = list(zip(r.array("I", events), r.take(events)))
    a["sequences"] = [r.unpack("BIIIBBII") for _ in range(header[6])]
    for _ in range(deformers):
        r.take(12)
        r.take(r.u32() * 4)
    a["sound_sequences"] = r.array("I", sounds)
    a["sounds"] = [r.unpack("IIIHHH") for _ in range(sounds)]
    r.take(extras * 12)
    tex_heads = [r.take(20) for _ in range(tex)]
    for _ in tex_heads:
        ka, kb = r.unpack("HH")
        r.take((ka + kb) * 16)
    for count, key_bytes in ((colours, 8), (scalars, 8), (framed, 8), (byte_tracks, 5), (float4, 20)):
        for _ in range(count):
            r.u32()
            r.take(r.u32() * key_bytes)
    r.take(triggers * 12)
    r.end()
    return a


def counted(data, version, record, what):
    r = R.Reader(data, what)
    if r.u32() != version:
        raise ValueError(f"{what}: version")
    out = [record(r) for _ in range(r.u32())]
    r.end()
    return out


def read_stream(data, expected):
    """{chunk id: parsed} of one bloated or collision container."""
    file_type, chunk_list = R.chunks(data)
    out = {"type": file_type}
    for cid, chunk in chunk_list:
        if cid not in expected or cid in out:
            raise ValueError(f"chunk {cid} in the wrong stream or twice")
        if cid == 4000:
            out[cid] = geometry(chunk)
        elif cid == 4001:
            out[cid] = animation(chunk)
        elif cid in STRING_TABLES:
            out[cid] = R.string_table(chunk, False, str(cid))
        elif cid == 4012:
            out[cid] = struct.unpack("<III", chunk) if len(chunk) == 12 else None
            if not out[cid] or out[cid][0] != 1:
                raise ValueError("4012")
        elif cid == 4007:
            out[cid] = counted(chunk, 1, lambda r: r.unpack("I3f"), "4007")
        elif cid == 4004:
            out[cid] = counted(chunk, 2, lambda r: r.take(16), "4004") if chunk else []
        elif cid == 4011:
            out[cid] = counted(chunk, 1, lambda r: (r.u32(), r.take(16 * r.u32())), "4011")
        elif cid == 4009:
            if chunk[:4] != struct.pack("<I", 1):
                raise ValueError("4009 version")
            out[cid] = chunk[4:]
    return out


def read_model_streams(archive_data, file_id):
    """The bloated (2) and collision (11) streams of a file id in an archive, parsed; raw streams
    1 and 12 as they are."""
    a, faults = archive.verify(archive_data, closed=False)
    if faults:
        raise ValueError(f"archive: {faults[0]}")
    entries = {}
    for at in archive.chain(a.entries, a.directory[file_id]):
        e = a.entries[at]
        entries[e[4]] = expand(bytes(archive_data[e[0]:e[0] + e[1]]), e[2])
    out = {}
    if STREAM_BLOATED in entries:
        out[STREAM_BLOATED] = read_stream(entries[STREAM_BLOATED], BLOATED_CHUNKS)
    if STREAM_COLLISION in entries:
        out[STREAM_COLLISION] = read_stream(entries[STREAM_COLLISION], COLLISION_CHUNKS)
    for stream in (1, 12):
        if stream in entries:
            out[stream] = entries[stream]
    return out
