"""Reads model archive files back: the container framing and every section of the compressed
geometry (3000) and animation (3001) chunks, each chunk consumed exactly. Raises ValueError on
anything malformed. Written apart from mdlpack.py's packers so the two check each other.
"""
import struct

from formats import mdlpack as P


class Reader:
    def __init__(self, data, what):
        self.data, self.pos, self.what = data, 0, what

    def take(self, n):
        if n < 0 or self.pos + n > len(self.data):
            raise ValueError(f"{self.what}: {n} bytes past the end at {self.pos}")
        at = self.pos
        self.pos += n
        return self.data[at:at + n]

    def unpack(self, fmt):
        return struct.unpack("<" + fmt, self.take(struct.calcsize("<" + fmt)))

    def u8(self):
        return self.take(1)[0]

    def u32(self):
        return self.unpack("I")[0]

    def array(self, fmt, n):
        return list(struct.unpack(f"<{n}{fmt}", self.take(n * struct.calcsize(fmt)))) if n else []

    def end(self):
        if self.pos != len(self.data):
            raise ValueError(f"{self.what}: {len(self.data) - self.pos} bytes left over")


def chunks(data):
    if data[:4] != P.MAGIC or len(data) < 5:
        raise ValueError("no container header")
    r = Reader(data, "container")
    r.take(5)
    out = []
    while r.pos < len(data):
        cid, size = r.unpack("II")
        out.append((cid, r.take(size)))
    return data[4], out


def delta_delta(r, previous, before):
    first = r.u8()
    magnitude, shift, byte = first & 0x3F, 6, first
    for i in range(4):
        if not byte & 0x80:
            break
        byte = r.u8()
        if i == 3:
            if byte >= 32:
                raise ValueError("delta-delta fifth byte")
            magnitude |= byte << shift
            break
        magnitude |= (byte & 0x7F) << shift
        shift += 7
    value = (2 * previous - before + (magnitude if first & 0x40 else -magnitude)) % (1 << 32)
    if value < previous:
        raise ValueError("key times decrease")
    return value


def key_times(r, count):
    out, previous, before = [], 0, 0
    for _ in range(count):
        value = delta_delta(r, previous, before)
        out.append(value)
        before, previous = previous, value
    return out


def signed_delta(r, previous):
    first = r.u8()
    magnitude, byte = first & 0x3F, first
    if byte & 0x80:
        byte = r.u8()
        magnitude |= (byte & 0x7F) << 6
        if byte & 0x80:
            byte = r.u8()
            if byte >= 8:
                raise ValueError("signed delta third byte")
            magnitude |= byte << 13
    return (previous - magnitude if first & 0x40 else previous + magnitude) % 65536


def string_table(data, versioned, what):
    r = Reader(data, what)
    if versioned and r.u32() != 1:
        raise ValueError(f"{what}: version")
    names = []
    for _ in range(r.u32()):
        units = []
        while True:
            unit = r.unpack("H")[0]
            if unit == 0:
                break
            units.append(unit)
        names.append(struct.pack(f"<{len(units)}H", *units).decode("utf-16-le", "surrogatepass"))
    r.end()
    return names


def texture_table(r, count, slot_flag):
    """The texture entries: (sort-order code, [(stored stage flags, stored operation)] of its stages)."""
    textures = [r.unpack("BBIBB") for _ in range(count)]
    if any(t[3] == 8 for t in textures):
        raise ValueError("texture kind")
    stages = sum(t[4] for t in textures)
    flags = r.array("H", stages)
    r.take(stages * 5)  # coordinate sources and stage values
    ops = r.array("B", stages)
    r.take(stages + (stages if slot_flag else 0))  # name bytes and slot codes
    entries, at = [], 0
    for t in textures:
        entries.append((t[1] & 0x7F, list(zip(flags[at:at + t[4]], ops[at:at + t[4]]))))
        at += t[4]
    return entries


def material_table(r, header):
    count, constants, refs, vectors, slot_flag = header[7], header[8], header[10], header[11], header[12]
    materials = [r.unpack("BBIBBB") for _ in range(count)]
    if sum(m[3] for m in materials) != refs or sum(m[4] for m in materials) != constants:
        raise ValueError("material counts")
    r.take(refs * (4 if slot_flag else 3) + constants * 8)
    for _ in range(constants):
        while r.u8():
            pass
    r.take(vectors * 8)


def mesh(r):
    flags, value, _, n_index, n_vertex, sets, groups, extra, seams = r.unpack("IHHIIIIII")
    if not n_index or not n_vertex:
        raise ValueError("empty mesh")
    m = {"flags": flags, "value": value, "indices": r.array("H", n_index)}
    m["positions"] = [r.unpack("3f") for _ in range(n_vertex)]
    m["normals"] = r.array("I", n_vertex)
    m["tangents"] = r.array("I", n_vertex) if flags & P.MESH_TANGENTS else []
    m["binormals"] = r.array("I", n_vertex) if flags & P.MESH_BINORMALS else []
    a, b = r.unpack("HH")
    u_lengths, v_lengths = r.array("H", a), r.array("H", b)
    u_parts, v_parts = r.array("h", a), r.array("h", b)
    pairs = n_vertex * sets
    if 0 in u_lengths or 0 in v_lengths or sum(u_lengths) < pairs or sum(v_lengths) < pairs:
        raise ValueError("texture runs")
    fractions = r.array("H", 2 * pairs)
    us = [p for p, n in zip(u_parts, u_lengths) for _ in range(n)]
    vs = [p for p, n in zip(v_parts, v_lengths) for _ in range(n)]
    m["uvs"] = [[((us[s * n_vertex + i], fractions[2 * (s * n_vertex + i)]),
                  (vs[s * n_vertex + i], fractions[2 * (s * n_vertex + i) + 1])) for i in range(n_vertex)]
                for s in range(sets)]
    m["group_sizes"] = r.array("H", groups)
    m["bone_counts"] = list(r.take(groups))
    m["slots"] = list(r.take(extra))
    m["seams"] = [r.unpack("HHII") for _ in range(seams)]
    if max(m["indices"]) >= n_vertex or any(seam[0] >= n_vertex for seam in m["seams"]):
        raise ValueError("mesh vertex number out of range")
    return m


def cloth(r):
    words1, words2, _, flags, _, _, bend, sets, n, n_index, pinned, colliders, weights = r.unpack("IIIBIBBBHIHBH")
    if pinned > n or n_index % 3:
        raise ValueError("cloth counts")
    r.take(4 * (words1 + words2))
    c = {"flags": flags, "bend": bend, "pinned": pinned, "bindings": r.array("I", n if flags & 0x40 else pinned)}
    c["positions"] = []
    c["uvs"] = []
    for _ in range(n):
        c["positions"].append(r.unpack("3f"))
        c["uvs"].append([r.unpack("2f") for _ in range(sets)])
    c["indices"] = r.array("H", n_index)
    if any(i >= n for i in c["indices"]):
        raise ValueError("cloth index")
    r.take(36 * colliders)
    c["weights"] = [r.unpack("HB") for _ in range(weights)]
    return c


def geometry(data):
    r = Reader(data, "3000")
    header = r.unpack("IIIIIIBBHBBHIIff")
    version, sections = header[0], header[2]
    if version != P.FORMAT_VERSION or header[6] == 255 or header[7] == 255 or header[9] >= 128 or header[12] > 7:
        raise ValueError("3000 header")
    # The counts the bloated header holds: lights, streaks, streak points, cloud bytes, clouds,
    # emitters, obstacles, meshes, visibility groups, collision meshes, 0x400, light animations, lightning.
    g = {"header": header, "meshes": [], "counts": {}}
    counts = g["counts"]
    if sections & P.GEO_LIGHTS:
        count = r.u32()
        if count > 4:
            raise ValueError("lights")
        g["lights"] = [r.take(28)[0] for _ in range(count)]
        counts["lights"] = count
    if sections & P.GEO_LIGHT_ANIMS:
        g["light_anims"] = []
        for _ in range(r.u32()):
            _, light, a, b, c, d = r.unpack("6I")
            times = r.array("f", a)
            r.take(a * 3)
            for n in (b, c, d):
                times += r.array("f", n)
                r.take(n * 4)
            g["light_anims"].append((light, times))
        counts["light_anims"] = len(g["light_anims"])
    g["textures"] = texture_table(r, header[6], header[12])
    if sum(len(stages) for _, stages in g["textures"]) != header[9]:
        raise ValueError("stage count")
    material_table(r, header)
    if sections & P.GEO_CLOTH:
        size, count = r.unpack("II")
        if not count:
            raise ValueError("cloth count")
        records = Reader(r.take(size), "cloth")
        g["cloths"] = [cloth(records) for _ in range(count)]
        records.end()
    if sections & P.GEO_LIGHTNING:
        a, b, c = r.unpack("III")
        if not (a and b and c):
            raise ValueError("lightning counts")
        records = [r.unpack("12I") for _ in range(a)]
        if sum(x[10] for x in records) != b or sum(x[11] for x in records) != c:
            raise ValueError("lightning point sums")
        r.take(b * 24 + c * 16)
        counts["lightning"] = a
    if sections & P.GEO_MESHES:
        count = r.u32()
        if count > 254:
            raise ValueError("mesh count")
        g["meshes"] = [mesh(r) for _ in range(count)]
        counts["meshes"] = count
    if sections & P.GEO_COLLISION:
        counts["collision"] = r.u32()
        for _ in range(counts["collision"]):
            n_index, n_vertex = r.unpack("II")
            if not n_index or not n_vertex:
                raise ValueError("collision mesh")
            r.take(n_index * 2 + n_vertex * 12)
    if sections & P.GEO_0X400:
        counts["odd"] = r.u32()
        for _ in range(counts["odd"]):
            _, a, b = r.unpack("III")
            if not a or not b:
                raise ValueError("0x400 record")
            r.take(b * 12 + a * 2)
    if sections & P.GEO_STREAKS:
        a, b = r.unpack("II")
        if not 1 <= a <= 32 or not 1 <= b <= 255:
            raise ValueError("streak counts")
        r.take(a * 16 + b * 84)
        counts["streaks"], counts["points"] = a, b
    if sections & P.GEO_VIS_GROUPS:
        g["vis_groups"] = [[r.unpack("II") for _ in range(r.u32())] for _ in range(r.u32())]
        counts["vis"] = len(g["vis_groups"])
    if sections & P.GEO_CLOUDS:
        size, clouds, emitters, obstacles = r.unpack("4I")
        if not clouds or not emitters or clouds * 88 + emitters * 80 + obstacles * 24 != size:
            raise ValueError("cloud area")
        area = Reader(r.take(size), "clouds")
        counts.update(cloud_bytes=size, clouds=clouds, emitters=emitters, obstacles=obstacles)
        cloud_words = [area.unpack("22I") for _ in range(clouds)]
        if sum(w[20] for w in cloud_words) != emitters:
            raise ValueError("emitters of the clouds")
        keys = [area.unpack("16xI60x")[0] for _ in range(emitters)]
        area.take(obstacles * 20)
        kinds = area.array("I", obstacles)
        if any(k > 3 for k in kinds):
            raise ValueError("obstacle kind")
        area.end()
        g["clouds"] = {"bones": [w[1] for w in cloud_words], "keys": keys, "obstacles": kinds}
    r.end()
    return g


def records(r, key_size):
    for _ in range(r.u32()):
        r.u32()
        r.take(r.u32() * key_size)


def animation(data):
    r = Reader(data, "3001")
    header = r.unpack("IIIIIIIIfII")
    if header[0] != P.FORMAT_VERSION:
        raise ValueError("3001 version")
    sections = header[2]
    a = {"header": header, "sizes": [r.unpack("I3f") for _ in range(header[5])], "tracks": [], "events": []}
    if any(size[0] > 2 for size in a["sizes"]):
        raise ValueError("size record kind")
    if sections & P.ANIM_LINKS:
        r.take(r.u32() * 24)
    if sections & P.ANIM_BONES:
        count, _ = r.unpack("II")
        for _ in range(count):
            head = r.unpack("4IHHH")
            t = {"head": list(head[:4]), "pos_times": key_times(r, head[4])}
            t["positions"] = [r.unpack("3f") for _ in range(head[4])]
            t["rot_times"] = key_times(r, head[5])
            angles, previous = [], (0, 0, 0)
            for _ in range(head[5]):
                previous = tuple(signed_delta(r, previous[c]) for c in range(3))
                angles.append(previous)
            t["angles"] = angles
            t["scale_times"] = key_times(r, head[6])
            t["scales"] = [r.unpack("3f") for _ in range(head[6])]
            a["tracks"].append(t)
    if sections & P.ANIM_EVENTS:
        n = r.u32()
        a["events"] = list(zip(r.array("I", n), r.take(n)))
    a["sequences"] = [r.unpack("IIIBBII") for _ in range(header[6])]
    if sections & 0x4000:
        count = r.u32()
        if not count:
            raise ValueError("0x4000 count")
        for _ in range(count):
            r.take(12)
            r.take(r.u32() * 4)
    if sections & P.ANIM_SOUNDS:
        word, extras = r.unpack("II")
        wide_form = bool(word & 0x10000)
        a["sounds"] = [r.unpack("IIHBIHHH" if wide_form else "IIBBIHHH") for _ in range(word & 0xFFFF)]
        a["sound_extras"] = [r.take(12) for _ in range(extras)]
    if sections & 0x40:
        records(r, 8)
    if sections & 0x20:
        a["tex_anim_offset"] = r.pos
        count, _ = r.unpack("II")
        a["tex_anims"] = []
        for _ in range(count):
            r.take(20)
            ka, kb = r.unpack("HH")
            times_a = key_times(r, ka)
            r.take(ka * 12)
            times_b = key_times(r, kb)
            r.take(kb * 12)
            a["tex_anims"].append((times_a, times_b))
    for flag, size in ((0x800, 8), (0x2000, 5), (0x1000, 20)):
        if sections & flag:
            records(r, size)
    if sections & 0x8000:
        n = r.u32()
        r.take(n * 6)
    if sections & 0x80:
        for _ in range(r.u32()):
            r.u32()
            k = r.u32()
            r.u32()
            r.take(k * 4)
    if sections & 0x400:
        records(r, 8)
    r.end()
    return a
