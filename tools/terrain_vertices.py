"""A float32 model of the chunk vertices of both forms, against the bytes the test program dumps
(TrnQueryForPython.DISABLED_ChunkVertices); run from tools/terrain_query.py over the generated map.

Normal form: 33 x 33 vertices of 32 bytes (position, unnormalised normal, u, v) in the order in
which the bintree's hypotenuse midpoints create them, level by level. Near form: four vertices of
56 bytes a cell (north-west, north-east, south-west, south-east), cells row by row; the six
blending words are the cell layers' atlas places, which the blending tests check (TrnTexBlend),
so they are taken as dumped. Every other value must be equal to the bit.
"""
import numpy as np

from check_util import check

F = np.float32
CELL = F(96)
CHUNK_CELLS = 32
CHUNK = F(CHUNK_CELLS * 96)

NORMAL = np.dtype([("position", "<f4", 3), ("normal", "<f4", 3), ("uv", "<f4", 2)])
NEAR = np.dtype([("position", "<f4", 3), ("normal", "<f4", 3), ("blend", "<u4", 6), ("uv", "<f4", 2)])
assert NORMAL.itemsize == 32 and NEAR.itemsize == 56


def vertex_order():
    """The chunk's vertices (x, y) in order of creation: corners, centre, then each bintree level's
    hypotenuse midpoints node by node, skipping those made already."""
    order = [(0, 32), (0, 0), (32, 0), (32, 32)]
    seen = set(order)
    level = [(1, 2, 0), (3, 0, 2)]  # (apex, left, right) as vertex numbers
    depth = 1
    while True:
        children, made = [], False
        for apex, left, right in level:
            (lx, ly), (rx, ry) = order[left], order[right]
            if (lx + rx) % 2 or (ly + ry) % 2:
                continue
            mid = ((lx + rx) // 2, (ly + ry) // 2)
            if mid not in seen:
                seen.add(mid)
                order.append(mid)
            made = True
            m = order.index(mid)
            pair = [(m, right, apex), (m, apex, left)]
            children += pair if (depth + 1) % 2 == 0 else pair[::-1]
        if not made:
            return order
        level, depth = children, depth + 1


def texture_coordinates():
    first, last = F(1) / F(2048), F(2047) / F(2048)
    t = np.array([first + F(k) / F(32) * (last - first) for k in range(33)], dtype=F)
    t[32] = last
    return t


def normals(z):
    """Every vertex's ((east - west) / 96, (north - south) / 96, -2) over the (rows, cols) grid,
    a missing neighbour being the vertex itself."""
    p = np.pad(z, 1, mode="edge")
    n = np.empty(z.shape + (3,), dtype=F)
    n[..., 0] = (p[1:-1, 2:] - p[1:-1, :-2]) / CELL
    n[..., 1] = (p[:-2, 1:-1] - p[2:, 1:-1]) / CELL
    n[..., 2] = F(-2)
    return n


def chunk_grid(z, n, west, north, x, y):
    """Positions and normals of chunk (x, y)'s 33 x 33 vertices, indexed [row, col]."""
    rows = slice(32 * y, 32 * y + 33)
    cols = slice(32 * x, 32 * x + 33)
    k = np.arange(33, dtype=F)
    pos = np.empty((33, 33, 3), dtype=F)
    cx, cy = F(x) * CHUNK + west, north - F(y) * CHUNK
    pos[..., 0] = cx + CELL * k[None, :]
    pos[..., 1] = cy - CELL * k[:, None]
    pos[..., 2] = z[rows, cols]
    return pos, n[rows, cols]


def byte_rows(records):
    return records.view(np.uint8).reshape(len(records), -1)


def compare(z, extent, data):
    """z: the terrain's (height + 1, width + 1) float32 heights, rows from the north edge; extent
    (west, south, east, north); data: the dump."""
    z = np.asarray(z, dtype=F)
    chunks_x, chunks_y = np.frombuffer(data, dtype="<u4", count=2)
    check((chunks_x * 32 + 1, chunks_y * 32 + 1) == (z.shape[1], z.shape[0]),
          f"vertices: {chunks_x} x {chunks_y} chunks over a {z.shape} grid")
    order = np.array(vertex_order())
    check(len(order) == 33 * 33 and len(set(map(tuple, order))) == 33 * 33, f"{len(order)} vertices in the model")
    t = texture_coordinates()
    n = normals(z)
    west, north = F(extent[0]), F(extent[3])
    corner_x, corner_y = np.array([0, 1, 0, 1]), np.array([0, 0, 1, 1])
    cols, rows = np.meshgrid(np.arange(32), np.arange(32))
    cell_x = (cols[..., None] + corner_x).reshape(-1)  # cells row by row, four corners each
    cell_y = (rows[..., None] + corner_y).reshape(-1)
    step = F(1) / F(32)
    near_uv = np.stack([cols[..., None].astype(F) / F(32) + np.where(corner_x, step, F(0)),
                        rows[..., None].astype(F) / F(32) + np.where(corner_y, step, F(0))], axis=-1).reshape(-1, 2)
    at, bad = 8, 0
    for y in range(chunks_y):
        for x in range(chunks_x):
            pos, nrm = chunk_grid(z, n, west, north, x, y)
            got = np.frombuffer(data, dtype=NORMAL, count=1089, offset=at)
            at += 1089 * NORMAL.itemsize
            want = np.zeros(1089, dtype=NORMAL)
            want["position"] = pos[order[:, 1], order[:, 0]]
            want["normal"] = nrm[order[:, 1], order[:, 0]]
            want["uv"] = np.stack([t[order[:, 0]], t[order[:, 1]]], axis=-1)
            near = np.frombuffer(data, dtype=NEAR, count=4096, offset=at)
            at += 4096 * NEAR.itemsize
            want_near = np.zeros(4096, dtype=NEAR)
            want_near["position"] = pos[cell_y, cell_x]
            want_near["normal"] = nrm[cell_y, cell_x]
            want_near["uv"] = near_uv
            want_near["blend"] = near["blend"]
            for form, g, w in (("normal", got, want), ("near", near, want_near)):
                differ = np.nonzero((byte_rows(g) != byte_rows(w)).any(axis=1))[0]
                if len(differ):
                    bad += 1
                    i = differ[0]
                    check(bad > 5, f"chunk ({x}, {y}) {form} form: {len(differ)} vertices differ, first {i}: "
                                   f"{g[i]}, the model's {w[i]}")
    check(at == len(data), f"vertices: {len(data) - at} bytes beyond the chunks")
    print(f"terrain_vertices: {chunks_x * chunks_y} chunks of both forms, {bad} differing")
    check(bad == 0, f"{bad} chunk forms differ from the float32 model")
