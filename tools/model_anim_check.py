#!/usr/bin/python3
"""Animation evaluation of the catalogue's animated rig, recomputed here from the generator's
tracks: the test program loads the rig from a packed archive, sets sequence times, the
cross-fade weight, a layered sequence, opacity and the model clock for 20 cases (the last five
advancing across the loop seam), and writes what the render model holds. Here each case is
evaluated again with numpy (scipy for the stored rotations) and compared within 1e-4: the
transform-slot matrices of the bones composed down the hierarchy, the texture transforms
(keyed, and looping on the clock in projected form), part 0's colour under the opacity, its
keyed shader constants of the four track kinds and its visibility. The billboard rig, a chain
whose bones face the camera or turn about the vertical axis, is posed under four cameras and its
slots are compared the same way.
Then children linked to the linked rig at five sequence times: its link records and key points,
a plain child's slot, one that takes the parent's placement, one placed by position and axes.

  model_anim_check.py --run LAUNCHER TEST_EXE
"""
import os
import struct
import sys
import tempfile

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "content"))

from check_util import check, run_arguments, run_writer, summary  # noqa: E402
import ids  # noqa: E402
import model_catalogue as C  # noqa: E402
import models as M  # noqa: E402

TOLERANCE = 1e-4
F = np.float32


def lookup(times, t):
    """(segment, next, fraction) of the key lookup, the fraction in single precision."""
    n = len(times)
    if n < 2 or t <= times[0]:
        return 0, (1 if n >= 2 else 0), F(0)
    if t >= times[-1]:
        return n - 2, n - 1, F(1)
    lo, hi = 0, n - 1
    while hi - lo >= 2:
        mid = lo + (hi - lo) // 2
        if t < times[mid]:
            hi = mid
        else:
            lo = mid
    return lo, lo + 1, F((t - times[lo]) / (times[lo + 1] - times[lo]))


def lerp(times, values, t):
    a, b, f = lookup(times, t)
    va, vb = np.asarray(values[a], F), np.asarray(values[b], F)
    return va + f * (vb - va)


def lerp_bytes(times, values, t):
    a, b, f = lookup(times, t)
    va, vb = np.asarray(values[a], F), np.asarray(values[b], F)
    return np.clip(va + f * (vb - va), 0, 255).astype(np.int64)


def normalise(q):
    s = float(np.dot(q, q))
    k = (3 - s) * (12 - s * (3 - s) ** 2) / 16 if 0.9 <= s <= 1.1 else 1 / np.sqrt(s)
    return q * k


def nlerp(a, b, f):
    a, b = np.asarray(a, float), np.asarray(b, float)
    wb = -f if np.dot(a, b) < 0 else f
    return normalise((1 - f) * a + wb * b)


def quat_matrix(q, p):
    x, y, z, w = q
    m = np.identity(4)
    m[0, :3] = (1 - 2 * y * y - 2 * z * z, 2 * x * y + 2 * z * w, 2 * x * z - 2 * y * w)
    m[1, :3] = (2 * x * y - 2 * z * w, 1 - 2 * x * x - 2 * z * z, 2 * y * z + 2 * x * w)
    m[2, :3] = (2 * x * z + 2 * y * w, 2 * y * z - 2 * x * w, 1 - 2 * x * x - 2 * y * y)
    m[:3, 3] = p
    return m


def translate(v):
    m = np.identity(4)
    m[:3, 3] = v
    return m


def scale(s):
    return np.diag([s[0], s[1], s[2], 1.0])


class Bone:
    def __init__(self, track):
        self.pivot = np.array(struct.unpack("<3f", struct.pack("<3I", *track["head"][:3])), float)
        self.flags = track["head"][3]
        self.pos = (track["pos_times"], track["positions"])
        self.rot = (track["rot_times"], M.rotation_keys(track["angles"]))
        self.scale = (track["scale_times"], track["scales"])

    def sample(self, kind, t):
        times, values = getattr(self, kind)
        if not times:
            return None
        if kind == "rot":
            a, b, f = lookup(times, t)
            return nlerp(values[a], values[b], float(f))
        return lerp(times, values, t)

    def single(self, t):
        position = self.pivot + (self.sample("pos", t) if self.pos[0] else 0)
        rotation = self.sample("rot", t)
        m = quat_matrix(rotation, position) if rotation is not None else translate(position)
        s = self.sample("scale", t)
        if s is not None and min(s) > 0:
            m = m @ scale(s)
        return m

    def blended(self, ta, other, tb, w):
        position = self.pivot.copy()
        if self.pos[0]:
            position += (1 - w) * self.sample("pos", ta)
        if other.pos[0]:
            position += w * other.sample("pos", tb)
        if self.rot[0] or other.rot[0]:
            qa = self.sample("rot", ta) if self.rot[0] else (0, 0, 0, 1)
            qb = other.sample("rot", tb) if other.rot[0] else (0, 0, 0, 1)
            m = quat_matrix(nlerp(qa, qb, w), position)
        else:
            m = translate(position)
        if self.scale[0] or other.scale[0]:
            sa = self.sample("scale", ta) if self.scale[0] else np.ones(3)
            sb = other.sample("scale", tb) if other.scale[0] else np.ones(3)
            s = (1 - w) * np.asarray(sa, float) + w * np.asarray(sb, float)
            if min(s) > 0:
                m = m @ scale(s)
        return m


def bone_slots(bones, case, frames=None):
    """The world stack as the bone pass drives it: a push and the bone's pops, the pose, the
    pivot undone, the matrix into the next slot. `frames` gathers each bone's matrix before its
    pivot is undone (where its link locations are placed)."""
    stack = [np.identity(4)]
    slots = []
    for j, bone in enumerate(bones):
        pops = bone.flags & 0xFF
        stack.append(stack[-1].copy())
        del stack[len(stack) - pops:]
        if case["layer_time"] >= 0 and j == case["layer_bone"]:
            pose = bone.blended(case["ta"], bone, case["layer_time"], case["layer_weight"])
        elif case["w"] != 0:
            pose = bone.blended(case["ta"], bone, case["tb"], case["w"])
        else:
            pose = bone.single(case["ta"])
        if frames is not None:
            frames.append(stack[-1] @ pose)
        stack[-1] = stack[-1] @ pose @ translate(-bone.pivot)
        slots.append(stack[-1][:3])
    return slots


def loop_time(clock, length):
    return clock % length if length > 0 else 0


def tex_transforms(records, case):
    out = []
    for head, offsets, scales in records:
        _, bx, by, bz, flags = struct.unpack("<I3fI", head)
        projected = len(out) == 1  # the rig's second animation is the one its projected stage names

        def at(t):
            o = lerp([k for k, _ in offsets], [v for _, v in offsets], t) if offsets else np.zeros(3)
            s = lerp([k for k, _ in scales], [v for _, v in scales], t) if scales else np.ones(3)
            return np.asarray(o, float), np.asarray(s, float)
        if flags & 0x8000000:
            last = max(offsets[-1][0] if offsets else 0, scales[-1][0] if scales else 0)
            o, s = at(loop_time(case["clock"], last))
        elif case["w"] != 0:
            oa, sa = at(case["ta"])
            ob, sb = at(case["tb"])
            o, s = (1 - case["w"]) * oa + case["w"] * ob, (1 - case["w"]) * sa + case["w"] * sb
        else:
            o, s = at(case["ta"])
        m = translate(np.array([bx, by, bz]) + o) @ scale(s) @ translate((-0.5, -0.5, 0))
        if projected:
            m = m @ translate((0.5, 0.5, 0)) @ scale((0.5, -0.5, 1))
        out.append(m[:3])
    return out


def track_keys(section, key_bytes, unpack):
    """{key: (times, values)} of a track-record section."""
    count = struct.unpack_from("<I", section)[0]
    at, out = 4, {}
    for _ in range(count):
        key, n = struct.unpack_from("<II", section, at)
        at += 8
        keys = [struct.unpack_from(unpack, section, at + i * key_bytes) for i in range(n)]
        at += n * key_bytes
        out[key] = ([k[0] for k in keys], [k[1:] for k in keys])
    return out


def constants(desc, sections, case):
    """{constant name: four floats} of the material's named constants."""
    tracks = {0x2: track_keys(sections[0x400], 8, "<If"), 0x4: track_keys(sections[0x40], 8, "<II"),
              0x0: track_keys(sections[0x1000], 20, "<I4f"), 0x6: track_keys(sections[0x2000], 5, "<IB")}
    out = {}
    for c in desc["geometry"]["materials"][0]["constants"]:
        kind = c["first"] & 0x6
        times, values = tracks[kind][c["second"]]
        t = case["ta"] if c["first"] & 0x1 else loop_time(case["clock"], times[-1] - times[0])
        if kind == 0x6:
            out[c["name"]] = [lerp_bytes(times, values, t)[0] / 255.0] * 4
        elif kind == 0x2:
            out[c["name"]] = [float(lerp(times, values, t)[0])] * 4
        elif kind == 0x4:
            bgra = lerp_bytes(times, [list(struct.pack("<I", v[0])) for v in values], t)
            out[c["name"]] = [bgra[2] / 255.0, bgra[1] / 255.0, bgra[0] / 255.0, bgra[3] / 255.0]
        else:
            out[c["name"]] = [float(v) for v in lerp(times, values, t)]
    return out


def part_colour(desc, sections, case):
    """Part 0's colour: the colour track its material's value word names, looping on the clock,
    its alpha under the opacity."""
    times, values = track_keys(sections[0x40], 8, "<II")[desc["geometry"]["materials"][0]["value"]]
    t = loop_time(case["clock"], times[-1] - times[0])
    b, g, r, a = lerp_bytes(times, [list(struct.pack("<I", v[0])) for v in values], t)
    return int(a) * case["opacity"] // 255 << 24 | int(r) << 16 | int(g) << 8 | int(b)


def visible(times, state0, t):
    state = state0
    if times:
        state = (len(times) - 1) & 1 if t >= times[-1] else lookup(times, t)[0] & 1
    return state != state0


def parse(lines):
    cases, registers = [], {}
    for line in lines:
        f = line.split()
        if f[0] == "case":
            cases.append({"ta": int(f[1]), "tb": int(f[2]), "w": float(f[3]), "layer_time": int(f[4]),
                          "layer_weight": float(f[5]), "opacity": int(f[6]), "clock": int(f[7]),
                          "layer_bone": int(f[8]), "slots": [], "tex": [], "const": {}})
        elif f[0] in ("slot", "tex"):
            cases[-1]["slots" if f[0] == "slot" else "tex"].append(np.array([float(v) for v in f[2:]]).reshape(3, 4))
        elif f[0] == "color":
            cases[-1]["color"] = int(f[1], 16)
        elif f[0] == "const":
            cases[-1]["const"][int(f[1])] = [float(v) for v in f[2:]]
        elif f[0] == "visible":
            cases[-1]["visible"], cases[-1]["group"] = int(f[1]), int(f[2])
        elif f[0] == "register":
            registers[f[1]] = int(f[2])
    return cases, registers


def compare(cases, registers, desc):
    anim = desc["animation"]
    sections = anim["sections"]
    bones = [Bone(t) for t in anim["tracks"]]
    tex_records = C.RIG_TEX_ANIMS
    vis_times = C.RIG_VISIBLE_TIMES
    shown, group_on, previous = 1, False, {}
    for n, case in enumerate(cases):
        what = f"case {n} (ta {case['ta']}, tb {case['tb']}, w {case['w']:.3f}, layer {case['layer_time']})"
        for j, (got, want) in enumerate(zip(case["slots"], bone_slots(bones, case))):
            check(np.allclose(got, want, atol=TOLERANCE), f"{what}: slot {j}\n{got}\n{want}")
        check(len(case["slots"]) == len(bones), f"{what}: {len(case['slots'])} slots")
        for k, (got, want) in enumerate(zip(case["tex"], tex_transforms(tex_records, case))):
            check(np.allclose(got, want, atol=TOLERANCE), f"{what}: texture transform {k}\n{got}\n{want}")
        check(len(case["tex"]) == len(tex_records), f"{what}: {len(case['tex'])} texture transforms")
        want_color = part_colour(desc, sections, case)
        check(case.get("color") == want_color, f"{what}: colour {case.get('color', 0):#x}, expected {want_color:#x}")
        # The translucent set (opacity below 255) animates no named constants: they keep their values.
        want = constants(desc, sections, case) if case["opacity"] == 255 else previous
        for name, values in want.items():
            got = case["const"].get(registers.get(name, -1))
            ok = got is not None and np.allclose(got, values, atol=TOLERANCE + (1.01 / 255 if name == "Fade" else 0))
            check(ok, f"{what}: constant {name} {got}, expected {values}")
        previous = want
        # The group shows its part when it turns on and hides it when it turns off.
        on = visible(vis_times, 0, case["ta"])
        if on != group_on:
            group_on, shown = on, int(on)
        check(case.get("group") == int(on), f"{what}: visibility group {case.get('group')}, expected {int(on)}")
        check(case.get("visible") == shown, f"{what}: part visible {case.get('visible')}, expected {shown}")
    check(len(cases) == 20, f"{len(cases)} cases")
    check(any(c["w"] != 0 and c["layer_time"] < 0 for c in cases), "a cross-fade case")
    check(any(c["layer_time"] >= 0 for c in cases), "a layered case")
    check(any(a["ta"] > b["ta"] for a, b in zip(cases[15:], cases[16:])), "the loop seam crossed")


# ---- billboard bones --------------------------------------------------------------------------

FACE_CAMERA, VERTICAL_AXIS = C.BONE_FACE_CAMERA, C.BONE_VERTICAL_AXIS


def view_matrices(forward):
    """The facing and vertical-axis matrices of a camera looking along `forward` (the view
    entry's words 3-26), as 4x4 matrices without translation."""
    f = np.asarray(forward, float)
    n = -f / np.linalg.norm(f)
    h = np.array([-f[1], f[0]]) / np.linalg.norm(f[:2])
    facing, vertical = np.identity(4), np.identity(4)
    facing[:3, :3] = [[h[0], n[0], n[2] * h[1]], [h[1], n[1], -n[2] * h[0]], [0, n[2], h[0] * n[1] - h[1] * n[0]]]
    vertical[:3, :3] = [[h[0], -h[1], 0], [h[1], h[0], 0], [0, 0, 1]]
    return facing, vertical


def table_sqrt(value):
    """The base library's table square root: the root of the upper end of the argument's
    interval, intervals cut by the lowest exponent bit and the top seven mantissa bits."""
    bits = int(np.float32(value).view(np.uint32))
    upper = np.uint32((bits & 0xFFFF0000) + 0x10000).view(np.float32)
    return float(np.float32(np.sqrt(float(upper))))


def billboard_slots(bones, t, forward):
    """The bone pass of single poses with the billboard step: after the rotation, the top's
    axes become their lengths alone (rotation removed, scale kept; the lengths by the table
    square root) and the view's matrix
    follows, the vertical-axis one when that bit is set; then the scale track."""
    facing, vertical = view_matrices(forward)
    stack, slots = [np.identity(4)], []
    for bone in bones:
        stack.append(stack[-1].copy())
        del stack[len(stack) - (bone.flags & 0xFF):]
        position = bone.pivot + (bone.sample("pos", t) if bone.pos[0] else 0)
        rotation = bone.sample("rot", t)
        top = stack[-1] @ (quat_matrix(rotation, position) if rotation is not None else translate(position))
        if bone.flags & (FACE_CAMERA | VERTICAL_AXIS):
            top[:3, :3] = np.diag([table_sqrt(np.dot(row, row)) for row in top[:3, :3]])
            top = top @ (vertical if bone.flags & VERTICAL_AXIS else facing)
        s = bone.sample("scale", t)
        if s is not None and min(s) > 0:
            top = top @ scale(s)
        stack[-1] = top @ translate(-bone.pivot)
        slots.append(stack[-1][:3])
    return slots


def compare_billboards(lines, desc):
    bones = [Bone(t) for t in desc["animation"]["tracks"]]
    check([b.flags & (FACE_CAMERA | VERTICAL_AXIS) for b in bones] == C.BILLBOARD_BITS, "the rig's billboard bits")
    cases = []
    for line in lines:
        f = line.split()
        if f[0] == "case":
            cases.append((int(f[1]), [float(v) for v in f[2:8]], []))
        elif f[0] == "slot":
            cases[-1][2].append(np.array([float(v) for v in f[2:]]).reshape(3, 4))
    for t, camera, got in cases:
        what = f"billboards at {t}, camera {camera}"
        want = billboard_slots(bones, t, camera[3:])
        check(len(got) == len(want), f"{what}: {len(got)} slots")
        for j, (g, w) in enumerate(zip(got, want)):
            check(np.allclose(g, w, atol=TOLERANCE), f"{what}: slot {j}\n{g}\n{w}")
    check(len(cases) == 12, f"{len(cases)} billboard cases")
    return len(cases)


def billboard_run(launcher, exe, tmp):
    """The billboard rig's dump from the test program, compared; the archive is packed in tmp."""
    rig = [(file_id, desc) for name, file_id, _, desc in C.catalogue(ids.Registry()) if name == "billboard_rig"]
    file_id, desc = rig[0]
    with open(os.path.join(tmp, "billboard.txt"), "w") as f:
        f.write(f"{file_id}\n")
    if not check(run_writer(launcher, exe, "CMdlLoadForCheck.DISABLED_BillboardDump", "OV_MODEL_DIR", tmp),
                 "the billboard dump failed"):
        return
    with open(os.path.join(tmp, "billboard_out.txt")) as f:
        n = compare_billboards([line for line in f if line.strip()], desc)
    print(f"{n} billboard cases compared")


def placement(p, f, u):
    """The placement matrix of an instance with its own axes."""
    p, f, u = (np.asarray(v, float) for v in (p, f, u))
    c = np.cross(f, u)
    m = np.identity(4)
    m[0] = (-c[0], c[1], -c[2], p[0])
    m[1] = (-f[0], f[1], -f[2], p[1])
    m[2] = (-u[0], u[1], -u[2], p[2])
    return m


def parse_links(lines):
    head, cases = None, []
    for line in lines:
        f = line.split()
        values = [float(v) for v in f[2:]]
        if f[0] == "placement":
            head = [float(v) for v in f[1:]]
        elif f[0] == "case":
            cases.append({"time": int(f[1]), "link": {}, "direction": {}, "point": [], "pointdir": [], "child": {},
                          "placed": {}})
        elif f[0] in ("point", "pointdir"):
            cases[-1][f[0]].append((int(f[1]), np.array(values)))
        else:
            cases[-1][f[0]][int(f[1])] = np.array(values).reshape(3, 4) if f[0] == "child" else np.array(values)
    return head, cases


def compare_links(head, cases, desc):
    """Children at the rig's link locations: a plain one (slot 0 = the bone's matrix translated by
    the offset, then its scale 1.5), one taking the parent's placement, one placed by position
    and axes; the records and the key points beside them."""
    bones = [Bone(t) for t in desc["animation"]["tracks"]]
    links = C.LINKED_RIG_LINKS
    p, f, u, parent_scale = head[0:3], head[3:6], head[6:9], head[9]
    root = placement(p, f, u) @ scale([parent_scale] * 3)
    for case in cases:
        what = f"link case at {case['time']}"
        frames = []
        bone_slots(bones, {"ta": case["time"], "tb": 0, "w": 0, "layer_time": -1, "layer_bone": -1}, frames)
        at = []
        for n, (bone, _, offset) in enumerate(links):
            m = root @ frames[bone]
            at.append(m)
            want = m @ np.array([*offset, 1.0])
            direction = m[:3, :3] @ np.array([0.0, 1.0, 0.0])
            check(np.allclose(case["link"].get(n), want[:3], atol=TOLERANCE), f"{what}: link {n} {case['link'].get(n)} {want[:3]}")
            check(np.allclose(case["direction"].get(n), direction, atol=TOLERANCE), f"{what}: direction {n}")
            points = [v for k, v in case["point"] if k == n]
            dirs = [v for k, v in case["pointdir"] if k == n]
            check(len(points) == 1 and np.allclose(points[0], want[:3], atol=TOLERANCE), f"{what}: key point {n}")
            check(len(dirs) == 1 and np.allclose(dirs[0], direction, atol=TOLERANCE), f"{what}: key point direction {n}")
        plain = at[0] @ translate(links[0][2]) @ scale([1.5] * 3)
        check(np.allclose(case["child"].get(0), plain[:3], atol=TOLERANCE),
              f"{what}: plain child\n{case['child'].get(0)}\n{plain[:3]}")
        check(np.allclose(case["child"].get(1), placement(p, f, u)[:3], atol=TOLERANCE),
              f"{what}: child at the parent's placement\n{case['child'].get(1)}")
        m = at[1]
        for n, want in enumerate((m @ np.array([*links[1][2], 1.0]), m[:3, :3] @ np.array([0.0, 1.0, 0.0]),
                                  m[:3, :3] @ np.array([0.0, 0.0, -1.0]))):
            check(np.allclose(case["placed"].get(n), want[:3], atol=TOLERANCE),
                  f"{what}: position-only child value {n} {case['placed'].get(n)} {want[:3]}")
    check(len(cases) == 5, f"{len(cases)} link cases")


def main():
    args = run_arguments(sys.argv, __doc__)
    if not args:
        return 2
    launcher, exe = args
    with tempfile.TemporaryDirectory() as tmp:
        M.pack_archive(tmp, "load")
        models = {name: (file_id, desc) for name, file_id, _, desc in C.catalogue(ids.Registry())}
        check("animated_rig" in models, "the catalogue holds the animated rig")
        file_id, desc = models["animated_rig"]
        with open(os.path.join(tmp, "rig.txt"), "w") as f:
            f.write(f"{file_id}\n")
        # The linked rig, then three models without sequences as its children.
        with open(os.path.join(tmp, "link.txt"), "w") as f:
            for name in ("linked_rig", "cluster_tuft_0", "cluster_tuft_1", "flat_panel"):
                f.write(f"{models[name][0]}\n")
        if not check(run_writer(launcher, exe, "CMdlLoadForCheck.DISABLED_AnimDump:CMdlLoadForCheck.DISABLED_LinkDump",
                                "OV_MODEL_DIR", tmp), "the test program failed"):
            return summary("animation")
        with open(os.path.join(tmp, "link_out.txt")) as f:
            head, link_cases = parse_links([line for line in f if line.strip()])
        compare_links(head, link_cases, models["linked_rig"][1])
        print(f"{len(link_cases)} link cases compared")
        with open(os.path.join(tmp, "anim_out.txt")) as f:
            cases, registers = parse([line for line in f if line.strip()])
        compare(cases, registers, desc)
        print(f"{len(cases)} cases of {len(desc['animation']['tracks'])} bones compared")
        billboard_run(launcher, exe, tmp)
    return summary("animation")


if __name__ == "__main__":
    sys.exit(main())
