#!/usr/bin/python3
"""The graphics core's 4x3 matrices against numpy: 1,000 seeded random affine matrices
(rotations, uniform and non-uniform scales, mirrors, near-singular ones) go to the test
program, which writes its flags, products, inverses, fast inverses, normalisations and scales;
each is compared with numpy's own in double precision.

  matrix_check.py --run LAUNCHER TEST_EXE

With --stacks, 500 seeded random operation sequences go through the transform stacks instead;
every top and the inverse projection's top are recomputed here from the operations' formulas,
and the inverse projection times the projection must be the identity; each sequence ends with
view-to-world points and a pick ray.

  matrix_check.py --stacks LAUNCHER TEST_EXE

With --models, 200 seeded random cameras (a frustum and a look-at) and slot, texture and bump
matrices go to a skinned render model; what the back end fetches for it (view, converted
projection with depth 0 at w = 1/1024, camera position, depth planes, bone matrices, stage and
bump matrices) is recomputed here.

  matrix_check.py --models LAUNCHER TEST_EXE
"""
import os
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_util import check, run_writer, summary, windows_path  # noqa: E402

SEED = 4301
COUNT = 1000
KINDS = ("rotation", "uniform", "nonuniform", "mirror", "nearsingular", "singular")
# Relative error of the table-driven square roots, with room for float rounding.
FAST_SQRT_ERROR = 6e-3


def rotation(rng):
    q, r = np.linalg.qr(rng.normal(size=(3, 3)))
    q = q * np.sign(np.diag(r))
    if np.linalg.det(q) < 0:
        q[:, 0] = -q[:, 0]
    return q


def make(rng, kind):
    q = rotation(rng)
    if kind == "rotation":
        part = q
    elif kind == "uniform":
        part = q * rng.uniform(0.2, 5.0)
    elif kind == "nonuniform":
        part = np.diag(rng.uniform(0.2, 5.0, size=3)) @ q
    elif kind == "mirror":
        part = q * rng.uniform(0.5, 3.0)
        part[rng.integers(3)] *= -1
    elif kind == "nearsingular":
        # Determinant well above the inversion's limit, condition number near 1e3.
        part = np.diag([1.0, 1.0, 1e-3]) @ q
    else:
        # Determinant well below the limit: the inverse is all zeros.
        part = np.diag([1.0, 1e-3, 1e-7]) @ q
    m = np.zeros((3, 4))
    m[:, :3] = part
    m[:, 3] = rng.uniform(-100, 100, size=3)
    return m.astype(np.float32)


def full(m):
    out = np.eye(4)
    out[:3] = m
    return out


def flags_of(m):
    part = m[:, :3].astype(np.float64)
    flags = 1 if np.any(part[~np.eye(3, dtype=bool)] != 0) else 0
    lengths = (part * part).sum(axis=1)
    if np.all(np.abs(lengths - 1) <= 0.01):
        return flags
    flags |= 2
    if abs(lengths[0] - lengths[1]) > 0.01 or abs(lengths[0] - lengths[2]) > 0.01:
        flags |= 4
    return flags


def close(ours, expected, rtol, what, case):
    ours = np.asarray(ours, dtype=np.float64)
    expected = np.asarray(expected, dtype=np.float64)
    scale = max(1.0, float(np.abs(expected).max()))
    return check(np.allclose(ours, expected, rtol=rtol, atol=rtol * scale),
                 f"case {case}: {what}\n  ours {ours.ravel()}\n  numpy {expected.ravel()}")


def compare(case, kind, a, b, values):
    flags = int(values[0])
    product, inverse, fast, no_scale, no_rotation = (values[1 + 12 * i:13 + 12 * i].reshape(3, 4) for i in range(5))
    scale = values[61]
    check(flags == flags_of(a), f"case {case} ({kind}): flags {flags:#x}, numpy {flags_of(a):#x}")
    close(product, (full(a) @ full(b))[:3], 1e-5, "product", case)
    if kind == "singular":
        check(not inverse.any(), f"case {case}: a singular matrix's inverse is not zero")
    elif kind == "mirror":
        check(not inverse.any(), f"case {case}: a mirror's inverse is not zero")
    else:
        cond = np.linalg.cond(a[:, :3].astype(np.float64))
        close(inverse, np.linalg.inv(full(a))[:3], 1e-6 * cond * 10, f"inverse ({kind})", case)
    if kind in ("rotation", "uniform", "mirror"):
        close(fast, np.linalg.inv(full(a))[:3], 1e-5, f"fast inverse ({kind})", case)
    lengths = np.sqrt((a[:, :3].astype(np.float64) ** 2).sum(axis=1))
    expected = a.astype(np.float64).copy()
    expected[:, :3] /= lengths[:, None]
    close(no_scale, expected, FAST_SQRT_ERROR, "normalisation without scale", case)
    expected = a.astype(np.float64).copy()
    expected[:, :3] = np.diag(lengths)
    close(no_rotation, expected, FAST_SQRT_ERROR, "normalisation without rotation", case)
    want = 1.0 if not flags & 2 else (lengths.max() if flags & 4 else lengths[0])
    check(abs(scale - want) <= FAST_SQRT_ERROR * want, f"case {case}: scale {scale}, numpy {want}")


STACK_SEED = 4302
SEQUENCES = 500
NEAR = 1.0 / 1024


def rows(m):
    return m[:3].ravel()


def scaled(diag, t=(0, 0, 0)):
    m = np.eye(4)
    m[0, 0], m[1, 1], m[2, 2] = diag
    m[:3, 3] = t
    return m


def rotate(axis, a):
    x, y, z = axis
    c, s, u = np.cos(a), np.sin(a), 1 - np.cos(a)
    m = np.eye(4)
    m[:3, :3] = [[c + x * x * u, x * y * u + z * s, x * z * u - y * s],
                 [x * y * u - z * s, c + y * y * u, y * z * u + x * s],
                 [x * z * u + y * s, y * z * u - x * s, c + z * z * u]]
    return m


def look_at(eye, target, up):
    f = target - eye
    f /= np.linalg.norm(f)
    s = np.cross(up, f)
    s /= np.linalg.norm(s)
    u = np.cross(f, s)
    m = np.eye(4)
    m[:3, :3] = [s, u, f]
    m[:3, 3] = -m[:3, :3] @ eye
    return m


def frustum(l, b, r, t, d):
    m = np.zeros((4, 4))
    m[0] = [2 / (r - l), 0, -(r + l) / ((r - l) * d), 0]
    m[1] = [0, 2 / (t - b), -(t + b) / ((t - b) * d), 0]
    m[2] = [0, 0, 1 / d, 0]
    m[3, 3] = 1
    return m


def ortho(l, b, r, t, d):
    return scaled((2 / (r - l), 2 / (t - b), 1 / d), (-(r + l) / (r - l), -(t + b) / (t - b), 0))


def perspective(kind, angle, d, aspect):
    t = np.tan(angle / 2)
    if kind == 0:
        g = t * d / np.sqrt(min(aspect, 1.777778) ** 2 + 1)
        w = g * aspect
    elif kind == 1:
        w = t * d
        g = w / aspect
    else:
        g = t * d
        w = g * aspect
    return frustum(-w, -g, w, g, d)


class Model:
    """One stack's values: the current matrix and the matrices saved by the pushes."""

    def __init__(self):
        self.cur = np.eye(4)
        self.saved = []

    def push(self):
        self.saved.append(self.cur.copy())

    def pop(self, n):
        depth = len(self.saved) - n
        self.cur = self.saved[depth].copy()
        del self.saved[depth:]

    def push_pop(self, n):
        self.push()
        depth = len(self.saved) - n
        self.cur = self.saved[depth - 1].copy()
        del self.saved[depth:]


def unit(rng):
    v = rng.normal(size=3)
    return v / np.linalg.norm(v)


def rigid(rng):
    m = rotate(unit(rng), rng.uniform(-np.pi, np.pi))
    m[:3, 3] = rng.uniform(-20, 20, size=3)
    return m


def text(values):
    return " ".join(repr(float(np.float32(x))) for x in values)


def make_sequence(rng, stacks):
    """Operations as (line, stack, matrix applied or None) with the model updated alongside."""
    ops = []
    inv = stacks[5]

    class Recorder(list):
        # The model changes after an operation is listed: its values are kept at the next one.
        def append(self, item):
            self.finish()
            super().append(list(item) + [None, None])

        def finish(self):
            if self:
                self[-1][2:] = [stacks[self[-1][1]].cur[:3].copy(), inv.cur[:3].copy()]

    ops = Recorder()

    def emit(name, stack, args, r=None, r_inverse=None):
        ops.append((f"{name} {stack} {text(args)}", stack))
        if r is not None:
            stacks[stack].cur = stacks[stack].cur @ r
            if stack == 0:
                inv.cur = r_inverse @ inv.cur

    for stack in (0, 1, 2, 3, 4):
        ops.append((f"push {stack}", stack))
        stacks[stack].push()
        if stack == 0:
            inv.push()
        ops.append((f"identity {stack}", stack))
        stacks[stack].cur = np.eye(4)
        if stack == 0:
            inv.cur = np.eye(4)
    kind = int(rng.integers(4))
    args = [float(np.float32(x)) for x in rng.uniform(0.5, 3, size=4)]
    d = float(np.float32(rng.uniform(10, 1000)))
    if kind < 3:
        angle = float(np.float32(rng.uniform(0.3, 2.0)))
        aspect = float(np.float32(rng.uniform(0.5, 2.5)))
        r = perspective(kind, angle, d, aspect)
        emit("perspective", 0, [kind, angle, d, aspect], r, np.linalg.inv(r))
    else:
        rect = [-args[0], -args[1], args[2], args[3]]
        r = ortho(*rect, d)
        emit("ortho", 0, rect + [d], r, np.linalg.inv(r))
    for _ in range(int(rng.integers(4, 14))):
        stack = int(rng.integers(5))
        model = stacks[stack]
        op = rng.choice(["translate", "rotate", "mult", "lookat", "uniform", "scale", "scaletranslate",
                         "push_translate", "pushpop", "invert", "multinverseview"])
        if stack == 1 and op in ("uniform", "scale", "scaletranslate"):
            op = "rotate"
        if stack == 0 and op in ("invert", "pushpop", "multinverseview"):
            op = "translate"
        if op in ("translate", "push_translate"):
            if op == "push_translate" and len(model.saved) < 8:
                ops.append((f"push {stack}", stack))
                model.push()
                if stack == 0:
                    inv.push()
            v = rng.uniform(-10, 10, size=3)
            emit("translate", stack, v, scaled((1, 1, 1), v), scaled((1, 1, 1), -v))
        elif op == "rotate":
            axis, a = unit(rng), rng.uniform(-np.pi, np.pi)
            r = rotate(np.float32(axis), np.float32(a))
            emit("rotate", stack, list(axis) + [a], r, r.T)
        elif op == "mult":
            r = rigid(rng).astype(np.float32).astype(np.float64)
            emit("mult", stack, rows(r), r, np.linalg.inv(r))
        elif op == "lookat":
            eye, target, up = rng.uniform(-50, 50, size=3), rng.uniform(-50, 50, size=3), unit(rng)
            r = look_at(*(np.float32(x).astype(np.float64) for x in (eye, target, up)))
            emit("lookat", stack, np.concatenate([eye, target, up]), r, np.linalg.inv(r))
        elif op == "uniform":
            s = rng.uniform(0.5, 2)
            emit("uniform", stack, [s], scaled((s, s, s)), scaled((1 / s, 1 / s, 1 / s)))
        elif op in ("scale", "scaletranslate"):
            s = rng.uniform(0.5, 2, size=3)
            t = rng.uniform(-5, 5, size=3) if op == "scaletranslate" else np.zeros(3)
            r = scaled(np.float32(s), np.float32(t))
            emit(op, stack, list(s) + (list(t) if op == "scaletranslate" else []), r, np.linalg.inv(r))
        if op == "pushpop":
            n = int(rng.integers(0, min(2, len(model.saved)) + 1))
            ops.append((f"pushpop {stack} {n}", stack))
            model.push_pop(n)
        elif op == "invert":
            # Keeps the sequence's own first level, so that its final pop restores the stack.
            if len(model.saved) < 2:
                ops.append((f"push {stack}", stack))
                model.push()
            c = model.cur
            ops.append((f"invert {stack}", stack))
            model.pop(1)
            model.cur = np.linalg.inv(c) @ model.cur
        elif op == "multinverseview":
            ops.append((f"multinverseview {stack}", stack))
            model.cur = model.cur @ np.linalg.inv(stacks[1].cur)
    ops.finish()
    return ops


def exchange(launcher, exe, test_filter, name, lines):
    """Writes NAME.txt for a writer test and returns the lines of its NAME_out.txt, or None."""
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, f"{name}.txt"), "w") as f:
            f.write("\n".join(lines) + "\n")
        if not check(run_writer(launcher, exe, test_filter, "OV_MATRIX_DIR", folder), "the test program failed"):
            return None
        with open(os.path.join(folder, f"{name}_out.txt")) as f:
            return f.read().splitlines()


def check_stacks(launcher, exe):
    print(f"seed {STACK_SEED}, {SEQUENCES} operation sequences")
    rng = np.random.default_rng(STACK_SEED)
    lines, expected = [], []
    for sequence in range(SEQUENCES):
        stacks = {i: Model() for i in range(6)}
        for line, stack, top, inverse in make_sequence(rng, stacks):
            lines.append(line)
            expected.append((sequence, line, top, inverse, None))
        x, y = rng.uniform(-1, 1, size=2)
        view, inverse_projection = stacks[1].cur, stacks[5].cur
        points = []
        for e in (NEAR, 1.0):
            p = inverse_projection @ np.array([e * x, e * y, e, 1])
            points.append((np.linalg.inv(view) @ np.append(p[:3], 1))[:3])
        ray = np.linalg.inv(view)[:3, :3] @ (inverse_projection[:3, :3] @ np.array([x, y, 1]))
        points.append(ray / np.linalg.norm(ray))
        lines.append(f"end {text([x, y])}")
        expected.append((sequence, "end", None, None, np.concatenate(points)))
        for stack in (4, 3, 2, 1, 0):
            depth = len(stacks[stack].saved)
            lines.append(f"pop {stack} {depth}")
            expected.append(None)
    results = exchange(launcher, exe, "GrTransForNumpy.*", "stacks", lines)
    if results is None:
        return summary("stacks")
    check(len(results) == len(lines), f"{len(results)} result lines for {len(lines)} operations")
    for want, line in zip(expected, results):
        if want is None:
            continue
        sequence, op, top, inverse, points = want
        values = np.array([float(x) for x in line.split()])
        if points is not None:
            close(values, points, 1e-3, "view to world and pick ray", sequence)
            continue
        close(values[:12], top.ravel(), 1e-4, f"top after {op}", sequence)
        close(values[12:], inverse.ravel(), 1e-4, f"inverse projection after {op}", sequence)
        product = full(values[12:].reshape(3, 4)) @ full(values[:12].reshape(3, 4)) if op.split()[1] == "0" else None
        if product is not None:
            close(product[:3], np.eye(4)[:3], 1e-4, f"inverse x projection after {op}", sequence)
    return summary("stacks")


MODEL_SEED = 7303
MODEL_CASES = 200
# The back end's depth mapping: depth 0 at w = 1/1024, depth 1 at w = 1.
DEPTH_K = 1024.0 / 1023.0


def row_vector(m):
    """The 16-float row-vector form of a 3x4 matrix: its transpose with (0, 0, 0, 1) as the last column."""
    return full(m).T.ravel()


def converted_projection(p):
    out = np.zeros((4, 4))
    out[:, 0] = p[0]
    out[:, 1] = p[1]
    out[:, 2] = DEPTH_K * (p[2] - np.array([0, 0, 0, NEAR]))
    out[:, 3] = p[2]
    return (out / p[2][2]).ravel()


def model_case(rng):
    l, b = rng.uniform(-3, -0.5, size=2)
    r, t = rng.uniform(0.5, 3, size=2)
    d = rng.uniform(10, 500)
    eye = rng.uniform(-50, 50, size=3)
    target = eye + rng.uniform(-20, 20, size=3) + np.array([25.0, 0, 0])
    slots = []
    for _ in range(3):
        m = np.zeros((3, 4))
        m[:, :3] = rotation(rng) * rng.uniform(0.5, 2)
        m[:, 3] = rng.uniform(-100, 100, size=3)
        slots.append(m)
    texture, bump = (np.hstack([rotation(rng), rng.uniform(-2, 2, size=(3, 1))]) for _ in range(2))
    return (l, b, r, t, d), eye, target, slots, texture, bump


def model_expected(case):
    (l, b, r, t, d), eye, target, slots, texture, bump = case
    view = look_at(eye, target, np.array([0.0, 0, 1]))[:3]
    projection = frustum(l, b, r, t, d)[:3]
    camera = -view[:, :3].T @ view[:, 3]
    groups = [slots[1], (slots[1] + slots[2]) / 2]
    depth = projection[2] @ full(view)
    planes = np.concatenate([depth @ full(g) for g in groups])
    bones = np.concatenate([g.ravel() for g in groups])
    m = texture.ravel()
    planar = np.array([[m[0], m[4], 0, 0], [m[1], m[5], 0, 0], [m[3], m[7], 1, 0], [0, 0, 0, 1]]).ravel()
    twobytwo = bump.ravel()[[0, 4, 1, 5]]
    return np.concatenate([row_vector(view), converted_projection(projection), camera, planes, bones, planar,
                           row_vector(texture), twobytwo])


def check_models(launcher, exe):
    print(f"seed {MODEL_SEED}, {MODEL_CASES} cameras and skinned models")
    rng = np.random.default_rng(MODEL_SEED)
    cases = [model_case(rng) for _ in range(MODEL_CASES)]
    lines = []
    for frustum_args, eye, target, slots, texture, bump in cases:
        values = list(frustum_args) + list(eye) + list(target)
        for m in slots + [texture, bump]:
            values += list(m.ravel())
        lines.append(text(values))
    results = exchange(launcher, exe, "GrModelQueues.DISABLED_WriteForNumpy", "models", lines)
    if results is None:
        return summary("models")
    check(len(results) == len(cases), f"{len(results)} result lines for {len(cases)} cases")
    names = (("view", 16), ("projection", 16), ("camera", 3), ("depth planes", 8), ("bone matrices", 24),
             ("2-D stage matrix", 16), ("3-D stage matrix", 16), ("bump matrix", 4))
    for index, (case, line) in enumerate(zip(cases, results)):
        ours, expected = np.array([float(x) for x in line.split()]), model_expected(case)
        if not check(len(ours) == len(expected), f"case {index}: {len(ours)} values"):
            continue
        at = 0
        for name, count in names:
            close(ours[at:at + count], expected[at:at + count], 1e-4, name, index)
            at += count
    return summary("models")


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "--models":
        return check_models(*((sys.argv[2], sys.argv[3]) if len(sys.argv) == 4 else ("", sys.argv[2])))
    if len(sys.argv) >= 3 and sys.argv[1] == "--stacks":
        return check_stacks(*((sys.argv[2], sys.argv[3]) if len(sys.argv) == 4 else ("", sys.argv[2])))
    if len(sys.argv) < 3 or sys.argv[1] != "--run":
        print(__doc__)
        return 2
    launcher, exe = (sys.argv[2], sys.argv[3]) if len(sys.argv) == 4 else ("", sys.argv[2])
    print(f"seed {SEED}, {COUNT} matrices")
    rng = np.random.default_rng(SEED)
    cases = []
    for i in range(COUNT):
        kind = KINDS[i % len(KINDS)]
        cases.append((kind, make(rng, kind), make(rng, "nonuniform")))
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "in.txt"), "w") as f:
            for kind, a, b in cases:
                f.write(" ".join(repr(float(x)) for x in np.concatenate([a.ravel(), b.ravel()])) + "\n")
        env = dict(os.environ)
        env["OV_MATRIX_DIR"] = windows_path(folder)
        command = ([launcher] if launcher else []) + [exe, "--gtest_also_run_disabled_tests", "--gtest_brief=1",
                                                      "--gtest_filter=GrMatrixForNumpy.*"]
        if not check(subprocess.run(command, env=env).returncode == 0, "the test program failed"):
            return summary("matrices")
        with open(os.path.join(folder, "out.txt")) as f:
            lines = f.read().splitlines()
    check(len(lines) == COUNT, f"{len(lines)} result lines for {COUNT} matrices")
    for case, ((kind, a, b), line) in enumerate(zip(cases, lines)):
        compare(case, kind, a, b, np.array([float(x) for x in line.split()]))
    return summary("matrices")


if __name__ == "__main__":
    sys.exit(main())
