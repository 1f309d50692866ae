#!/usr/bin/env python3
"""The compass's mapping and curves, on their own: where the compass draws a world point (its map
markers, the agents' dots and the quest's icon or arrow) for a centre and an orientation, in its
frame and on the screen, and the markers' fade.

The compass square: the frame's width w and height h give the side s = min(w, h / 1.1), the square
at the frame's top (its lower edge T = h - s), its width h / 1.1 (w itself when h = 1.1 w). A world
point P with centre C is d = (P - C) * 0.40625 / 4500 compass units away; turned by the orientation
R (a unit vector, north up (0, 1)) it is q = (d.x R.y - d.y R.x, d.x R.x + d.y R.y). The ring has the
radius 0.40625 (4,500 world units).

Used by tools/game_view_check.py's "compass" run; `python3 compass_model.py` checks the curves'
fixed points."""
import math
import sys

RING = 0.40625
RANGE = 4500.0
K = RING / RANGE


def layout(width, height):
    """(square width, side, lower edge) of a compass frame of that size."""
    side = min(width, height * 0.9090909)
    square_width = width if abs(width * 1.1 - height) < 1e-6 else height * 0.9090909
    return square_width, side, height - side


def turned(world, centre, orientation):
    dx, dy = (world[0] - centre[0]) * K, (world[1] - centre[1]) * K
    rx, ry = orientation
    return dx * ry - dy * rx, dx * rx + dy * ry


def on_ring(q):
    """q kept within the ring, and whether it was beyond it."""
    length = math.hypot(*q)
    if length > RING:
        return (q[0] * RING / length, q[1] * RING / length), True
    return q, False


def marker(world, centre, orientation, size):
    """(frame point, alpha) of a map marker (not hovered) in a frame of `size` (w, h)."""
    _, side, bottom = layout(*size)
    q, beyond = on_ring(turned(world, centre, orientation))
    return ((q[0] + 0.5) * side, (q[1] + 0.5) * side + bottom), marker_alpha(math.hypot(*q), beyond)


def marker_alpha(length, beyond=False):
    if beyond:
        return 191
    if length > 0.328125:
        return math.floor((length - 0.328125) * 424.31992 + 158.1)
    if length < 0.1015625:
        return math.floor(length * 1556.677)
    return 158


def dot(world, centre, orientation, size):
    """The frame point of an agent's dot, None beyond the ring."""
    width, side, bottom = layout(*size)
    q = turned(world, centre, orientation)
    if q[0] ** 2 + q[1] ** 2 > RING * RING:
        return None
    return (q[0] + 0.5) * width, (q[1] + 0.5) * side + bottom


def quest(world, centre, orientation, size):
    """(frame point, inside the ring) of the quest's icon, or of its arrow on the ring."""
    _, side, bottom = layout(*size)
    q, beyond = on_ring(turned(world, centre, orientation))
    return ((q[0] + 0.5) * side, (q[1] + 0.5) * side + bottom), not beyond


def screen(place, point, width, height):
    """A frame point (UI units, y up) of a traced placement [x, y, w, h, screen w, screen h] as a
    pixel (column, row from the top) of a capture `width` x `height`."""
    x, y, _, _, sw, sh = place
    return (x + point[0]) / sw * width, height - (y + point[1]) / sh * height


def main():
    problems = []
    for length, alpha in ((0, 0), (0.05, 77), (0.1015625, 158), (0.2, 158), (0.33, 158), (0.40625, 191)):
        if marker_alpha(length) != alpha:
            problems.append(f"alpha at {length}: {marker_alpha(length)}, not {alpha}")
    if any(abs(a - b) > 1e-4 for a, b in zip(layout(200, 220), (200, 200, 20))):
        problems.append(f"layout of 200 x 220: {layout(200, 220)}")
    point, inside = quest((0, 9000), (0, 0), (1, 0), (200, 220))
    if inside or abs(point[0] - (0.5 - RING) * 200) > 1e-6 or abs(point[1] - 120) > 1e-6:
        problems.append(f"a northern quest facing east: {point}, inside {inside}")
    for p in problems:
        print(p)
    print("compass model:", "problems" if problems else "ok")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
