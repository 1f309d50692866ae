#!/usr/bin/env python3
"""The play profile's UI art: the same files, sizes and cells as uiart.py's test pattern, drawn as a
user interface. One palette (dark slate panels, bronze borders, light text over them) and one
light from the upper left: raised pieces are lit along their upper and left edges and shaded along
the others, sunk ones the other way round. A nine-part piece's bevel and border lie within a few
texels of its outer edge, and the rest varies only with the height (the light's gradient), so that
its pieces meet without a seam however the frames stretch them. No digits or marks of a cell's
index; the hotkey and quantity sheets hold the digits their controls show.

Written by uiart.build into OUT/play/uiart/<id>.tga.
"""
import math
import os
import struct

import numpy as np

import uiart
from files import write_if_changed

# The palette, (r, g, b).
INK = (12, 14, 20)
PANEL_TOP, PANEL_BOTTOM = (44, 52, 66), (24, 29, 39)
DEEP_TOP, DEEP_BOTTOM = (30, 36, 48), (16, 19, 27)
BRONZE, BRONZE_LIGHT, BRONZE_SHADE = (150, 116, 66), (214, 178, 116), (84, 62, 34)
STEEL_LIGHT, STEEL_SHADE = (104, 118, 140), (10, 12, 18)
BUTTON_TOP, BUTTON_BOTTOM = (72, 84, 104), (40, 48, 62)
LIT_TOP, LIT_BOTTOM = (108, 86, 48), (62, 48, 26)
GREY_TOP, GREY_BOTTOM = (60, 62, 66), (44, 46, 50)
FIELD_TOP, FIELD_BOTTOM = (10, 12, 17), (20, 24, 32)
GOLD = (226, 190, 120)
PALE = (226, 230, 236)
SKY_TOP, SKY_BOTTOM = (58, 84, 120), (150, 170, 186)
HUES = ((196, 96, 72), (86, 150, 96), (80, 120, 190), (196, 160, 72), (140, 96, 170), (70, 160, 160),
        (180, 110, 140), (120, 140, 70), (170, 130, 100), (100, 110, 150))

# Nine-part pieces' looks: (top, bottom, edge light, edge shade, bronze border, sunk).
STEEL, BRONZE_EDGE, GREY_EDGE = (STEEL_LIGHT, STEEL_SHADE), (BRONZE_LIGHT, BRONZE_SHADE), ((78, 80, 84), (30, 31, 34))
RAISED = (PANEL_TOP, PANEL_BOTTOM) + STEEL + (True, False)
PANEL = (PANEL_TOP, PANEL_BOTTOM) + STEEL + (False, False)
INSET = (DEEP_TOP, DEEP_BOTTOM) + STEEL + (False, True)
BUTTON = (BUTTON_TOP, BUTTON_BOTTOM) + STEEL + (False, False)
PRESSED = (BUTTON_BOTTOM, BUTTON_TOP) + STEEL + (False, True)
LIT = (LIT_TOP, LIT_BOTTOM) + BRONZE_EDGE + (True, False)
LIT_PRESSED = (LIT_BOTTOM, LIT_TOP) + BRONZE_EDGE + (True, True)
DISABLED = (GREY_TOP, GREY_BOTTOM) + GREY_EDGE + (False, False)
DISABLED_SUNK = (GREY_BOTTOM, GREY_TOP) + GREY_EDGE + (False, True)
FIELD = (FIELD_TOP, FIELD_BOTTOM) + STEEL + (False, True)
FOCUSED = (FIELD_TOP, FIELD_BOTTOM) + BRONZE_EDGE + (True, True)
LOOKS = {f: RAISED for f in (134710, 134711, 134712, 158484, 293020, 293021, 164437, 192406, 164465)}
LOOKS.update({f: PANEL for f in (134696, 134697, 134698, 144524, 191395, 134720, 164307, 142998, 134714, 143005,
                                 284000, 151817, 151819, 344369, 134731, 134732)})
LOOKS.update({f: INSET for f in (156340, 164469)})
LOOKS.update({f: BUTTON for f in (134709, 134722, 134727, 134728)})
LOOKS.update({f: FIELD for f in (134716, 134713, 134729)})
LOOKS.update({f: FOCUSED for f in (134717, 134715)})
LOOKS.update({f: DISABLED for f in (134703, 134707)})
LOOKS.update({f: DISABLED_SUNK for f in (300838, 205451)})
LOOKS.update({134705: BUTTON[:4] + (True, False), 134702: LIT, 134704: PRESSED[:4] + (True, True), 134708: PRESSED,
              195338: LIT_PRESSED, 134721: (LIT_TOP, PANEL_TOP) + BRONZE_EDGE + (False, False),
              164493: LIT[:4] + (False, False),
              # The list bands: hovered, selected, selected and hovered.
              122679: ((58, 70, 90), (46, 56, 74), (84, 98, 122), (30, 36, 48), False, False),
              122681: ((88, 70, 38), (64, 50, 26)) + BRONZE_EDGE + (False, False),
              122683: ((106, 84, 46), (78, 60, 32)) + BRONZE_EDGE + (False, False)})
CURSORS = {134682: GOLD, 134684: (222, 96, 80), 134686: (120, 200, 120)}
SIZING = {134688: 0, 134690: 90, 134692: 45, 134694: 135}


def gradient(height, width, top, bottom):
    t = np.linspace(0, 1, height).reshape(height, 1, 1) if height > 1 else np.zeros((1, 1, 1))
    out = np.full((height, width, 4), 255.0)
    out[:, :, :3] = np.array(top, float) * (1 - t) + np.array(bottom, float) * t
    return out


def blend(image, mask, colour, alpha=1.0):
    """Paints `colour` through the coverage mask (0..1)."""
    a = (np.clip(mask, 0, 1) * alpha)[..., None]
    image[..., :3] = image[..., :3] * (1 - a) + np.array(colour[:3], float) * a
    if len(colour) == 4:
        image[..., 3:] = image[..., 3:] * (1 - a) + colour[3] * a


def grid(height, width, box=None):
    x0, y0, x1, y1 = box or (0, 0, width, height)
    ys, xs = np.mgrid[0:height, 0:width].astype(float)
    return xs + 0.5 - (x0 + x1) / 2, ys + 0.5 - (y0 + y1) / 2


def disc(xs, ys, radius):
    return np.clip(radius - np.hypot(xs, ys) + 0.5, 0, 1)


def segment(xs, ys, a, b, width):
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    t = np.clip(((xs - ax) * dx + (ys - ay) * dy) / max(dx * dx + dy * dy, 1e-9), 0, 1)
    return np.clip(width / 2 - np.hypot(xs - ax - t * dx, ys - ay - t * dy) + 0.5, 0, 1)


def triangle(xs, ys, points):
    """Coverage of a filled triangle (points in order), softened by one texel."""
    inside = np.ones_like(xs)
    for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
        length = math.hypot(bx - ax, by - ay)
        side = ((bx - ax) * (ys - ay) - (by - ay) * (xs - ax)) / length
        inside = np.minimum(inside, np.clip(side + 0.5, 0, 1))
    area = (points[1][0] - points[0][0]) * (points[2][1] - points[0][1]) - \
        (points[1][1] - points[0][1]) * (points[2][0] - points[0][0])
    return inside if area > 0 else triangle(xs, ys, points[::-1])


def frame(width, height, look):
    """A nine-part piece: outline, bevel and (for windows and main buttons) a bronze band inside it,
    all within the outer texels; the middle varies only with the height."""
    top, bottom, light, shade, bronze, sunk = look
    # The light's gradient lies in the outer quarters; the middle half is one colour, so that a frame
    # squeezed below its insets meets itself without a step.
    r = (np.arange(height) + 0.5) / height
    t = (2 * (np.clip(r, 0, 0.25) + np.clip(r - 0.75, 0, 0.25))).reshape(height, 1, 1)
    image = np.ones((height, width, 4)) * 255
    image[..., :3] = np.array(top, float) * (1 - t) + np.array(bottom, float) * t
    if sunk:
        light, shade = shade, light
    side = min(width, height)
    band = 0 if not bronze else 1 if side <= 32 else 3
    for n, colour in enumerate([INK] + [BRONZE] * band + [None]):
        if colour is not None:
            image[n, n:width - n, :3] = colour
            image[height - 1 - n, n:width - n, :3] = colour
            image[n:height - n, n, :3] = colour
            image[n:height - n, width - 1 - n, :3] = colour
        else:
            image[n, n:width - n, :3] = light
            image[n:height - n, n, :3] = light
            image[height - 1 - n, n:width - n, :3] = shade
            image[n:height - n, width - 1 - n, :3] = shade
    if bronze and band > 1:
        image[1, 1:width - 1, :3] = BRONZE_LIGHT
        image[1:height - 1, 1, :3] = BRONZE_LIGHT
    if side >= 64:
        # Rivets in the corners, which the frames never stretch.
        xs, ys = np.mgrid[0:height, 0:width].astype(float)[::-1]
        for cx in (9.5, width - 9.5):
            for cy in (9.5, height - 9.5):
                blend(image, disc(xs - cx, ys - cy, 3.2), BRONZE_SHADE)
                blend(image, disc(xs - cx + 0.8, ys - cy + 0.8, 2.0), BRONZE_LIGHT)
    return image


def plate(width, height, top=BUTTON_TOP, bottom=BUTTON_BOTTOM, light=STEEL_LIGHT, shade=STEEL_SHADE):
    return frame(width, height, (top, bottom, light, shade, False, False))


def icon(kind, size, state):
    """One sheet cell: a plate and its sign. `state` 0 plain, 1 lit or held, 2 disabled."""
    w, h = size
    top, bottom = ((BUTTON_TOP, BUTTON_BOTTOM), (LIT_TOP, LIT_BOTTOM), (GREY_TOP, GREY_BOTTOM))[state]
    sign = (PALE, GOLD, (120, 122, 126))[state]
    image = plate(w, h, top, bottom)
    xs, ys = grid(h, w)
    r = min(w, h) / 2
    if kind in ("up", "down", "left", "right"):
        a, b = r * 0.45, r * 0.4
        points = {"up": [(0, -b), (a, b), (-a, b)], "down": [(0, b), (-a, -b), (a, -b)],
                  "left": [(-b, 0), (b, -a), (b, a)], "right": [(b, 0), (-b, a), (-b, -a)]}[kind]
        blend(image, triangle(xs, ys, points), sign)
    elif kind == "close":
        d = r * 0.4
        blend(image, np.maximum(segment(xs, ys, (-d, -d), (d, d), 2), segment(xs, ys, (-d, d), (d, -d), 2)), sign)
    elif kind == "restore":
        d = r * 0.42
        box = (np.abs(xs) <= d) & (np.abs(ys) <= d) & ((np.abs(xs) >= d - 1.5) | (ys <= -d + 2.5))
        blend(image, box.astype(float), sign)
    elif kind == "minimise":
        blend(image, segment(xs, ys, (-r * 0.4, r * 0.35), (r * 0.4, r * 0.35), 2), sign)
    elif kind in ("plus", "minus"):
        d = r * 0.45
        mask = segment(xs, ys, (-d, 0), (d, 0), 2)
        if kind == "plus":
            mask = np.maximum(mask, segment(xs, ys, (0, -d), (0, d), 2))
        blend(image, mask, sign)
    elif kind == "check":
        d = r * 0.5
        blend(image, np.maximum(segment(xs, ys, (-d, 0), (-d * 0.2, d * 0.7), 2.2),
                                segment(xs, ys, (-d * 0.2, d * 0.7), (d, -d * 0.8), 2.2)), sign)
    elif kind == "disc":
        blend(image, disc(xs, ys, r * 0.45), sign)
    elif kind == "diamond":
        d = r * 0.5
        blend(image, np.clip(d - np.abs(xs) - np.abs(ys) + 0.5, 0, 1), sign)
    return image


def check_box(size, cell):
    """Off, off pressed, on, on pressed, disabled on, disabled off."""
    w, h = size
    on = cell in (2, 3, 4)
    image = frame(w, h, ((FIELD_TOP, FIELD_BOTTOM) if cell not in (1, 3) else ((34, 40, 52), (24, 28, 38)))
                  + ((BRONZE_LIGHT, BRONZE_SHADE) if cell < 4 else ((80, 82, 86), (30, 31, 34))) + (False, True))
    if on:
        xs, ys = grid(h, w)
        d = min(w, h) * 0.28
        blend(image, np.maximum(segment(xs, ys, (-d, 0), (-d * 0.2, d * 0.75), 2.4),
                                segment(xs, ys, (-d * 0.2, d * 0.75), (d, -d * 0.9), 2.4)),
              GOLD if cell < 4 else (120, 122, 126))
    return image


def bullet(size, on):
    w, h = size
    image = transparent(w, h)
    xs, ys = grid(h, w)
    r = min(w, h) / 2 - 0.5
    blend(image, disc(xs, ys, r), BRONZE + (255,))
    blend(image, disc(xs, ys, r - 1.2), FIELD_BOTTOM + (255,))
    if on:
        blend(image, disc(xs, ys, r * 0.5), GOLD + (255,))
    return image


def digits_cell(size, digit_text, lit=False):
    """A key plate with its digit or key name in the frames' 3 x 5 digits, scaled up."""
    w, h = size
    image = plate(w, h, *((LIT_TOP, LIT_BOTTOM) if lit else (BUTTON_TOP, BUTTON_BOTTOM)))
    scale = max(1, min(w, h) // 10)
    width = (4 * len(digit_text) - 1) * scale
    left, top = (w - width) // 2, (h - 5 * scale) // 2
    for n, ch in enumerate(digit_text):
        rows = uiart.DIGITS[int(ch)]
        for row in range(5):
            for column in range(3):
                if rows[row * 3 + column] == "1":
                    x, y = left + (4 * n + column) * scale, top + row * scale
                    image[y:y + scale, x:x + scale, :3] = PALE
    return image


def cursor(colour):
    """An arrow pointer in the colour, outlined in ink."""
    image = transparent(32, 32)
    xs, ys = np.meshgrid(np.arange(32) + 0.5, np.arange(32) + 0.5)
    points = [(1, 1), (1, 20), (12, 13)]
    blend(image, triangle(xs, ys, points), INK + (255,))
    blend(image, segment(xs, ys, (5, 14), (10, 24), 4.5), INK + (255,))
    inner = [(2.6, 4.5), (2.6, 16.8), (10.2, 12.2)]
    blend(image, triangle(xs, ys, inner), colour + (255,))
    blend(image, segment(xs, ys, (5.5, 14.5), (9.5, 22.5), 2), colour + (255,))
    return image


def sizing(angle):
    image = transparent(32, 32)
    xs, ys = grid(32, 32)
    c, s = math.cos(math.radians(angle)), math.sin(math.radians(angle))
    u, v = xs * c + ys * s, -xs * s + ys * c
    for width, colour in ((5, INK), (2, PALE)):
        mask = segment(u, v, (-9, 0), (9, 0), width)
        for sign in (-1, 1):
            grow = 1.5 if colour == INK else 0
            mask = np.maximum(mask, triangle(u, v, [(sign * (13 + grow), 0), (sign * (7 - grow), -5 - grow),
                                                   (sign * (7 - grow), 5 + grow)]))
        blend(image, mask, colour + (255,))
    return image


def landscape(width, height, seed, hue):
    """A picture of a place in rows of one colour each where the sky is (so that it codes short):
    a sky fading to the horizon, two lines of hills and the ground."""
    rows = np.arange(height)
    image = gradient(height, width, SKY_TOP, SKY_BOTTOM)
    xs = np.arange(width)
    horizon = height * 0.58
    for layer, (amplitude, tone) in enumerate(((0.14, 0.55), (0.08, 0.35))):
        phase = seed * 1.7 + layer * 2.3
        ridge = horizon - height * amplitude * (0.6 + 0.4 * np.sin(xs / width * 2 * math.pi * (1.5 + layer) + phase)
                                                * np.cos(xs / width * math.pi * 3.1 + phase * 0.7))
        ridge = np.round(ridge + layer * height * 0.06)
        colour = np.array(hue, float) * tone + np.array((40, 50, 60)) * (1 - tone)
        below = rows[:, None] >= ridge[None, :]
        image[below, :3] = np.round(colour * (0.9 + 0.1 * (layer == 0)))
    ground = rows >= round(horizon + height * 0.1)
    image[ground, :, :3] = gradient(height, 1, (70, 80, 52), (40, 44, 30))[ground, :, :3]
    return np.round(image)


def emblem(width, height, hue, shape):
    """A framed picture: a dark field lit from above and the hue's sign in its middle."""
    image = frame(width, height, (tuple(int(c * 0.35) for c in hue), DEEP_BOTTOM, BRONZE_LIGHT, BRONZE_SHADE,
                                  True, False))
    xs, ys = grid(height, width)
    r = min(width, height) * 0.3
    light = tuple(min(255, int(c * 1.15 + 20)) for c in hue)
    if shape == 0:
        mask = disc(xs, ys, r)
    elif shape == 1:
        mask = np.clip(r - np.abs(xs) - np.abs(ys) + 0.5, 0, 1)
    elif shape == 2:
        mask = triangle(xs, ys, [(0, -r), (r * 0.9, r * 0.7), (-r * 0.9, r * 0.7)])
    else:
        mask = np.maximum(segment(xs, ys, (0, -r), (0, r), r * 0.35), segment(xs, ys, (-r * 0.7, -r * 0.2),
                                                                             (r * 0.7, -r * 0.2), r * 0.35))
    blend(image, mask, BRONZE_SHADE)
    # Lit from the upper left.
    blend(image, mask * np.clip(1 - (xs + ys) / (4 * r), 0.4, 1), light)
    return image


def bar(width, height, hue):
    """A progress bar's fill: the hue lit along its upper half."""
    image = gradient(height, width, tuple(min(255, int(c * 1.2 + 25)) for c in hue), tuple(int(c * 0.55) for c in hue))
    image[0, :, :3] = tuple(min(255, int(c * 1.3 + 40)) for c in hue)
    return image


def clear(width, height):
    return np.zeros((height, width, 4))


def transparent(width, height):
    """Clear, in the ink's colour, so that a sign's soft edge blends towards ink, not black."""
    image = np.zeros((height, width, 4))
    image[..., :3] = INK
    return image


def keep_cells(image, cells):
    """Clears what lies outside the cells, as the test pattern does."""
    inside = np.zeros(image.shape[:2], bool)
    for x0, y0, x1, y1 in cells:
        inside[y0:y1, x0:x1] = True
    image[~inside] = 0
    return image


def sheet_image(file_id, width, height, cells):
    image = transparent(width, height)
    for index, (x0, y0, x1, y1) in enumerate(cells):
        size = (x1 - x0, y1 - y0)
        image[y0:y1, x0:x1] = cell_image(file_id, index, size)
    return image


SHEET_SIGNS = {
    134723: ("up", "down", "up", "down"), 134724: ("left", "right", "left", "right"), 31522: ("left", "right"),
    134733: ("close",) * 3, 143762: ("close", "close", "restore", "restore", "minimise", "minimise"),
    193142: ("plus", "plus", "minus", "minus"), 151818: ("close",) * 2, 151820: ("close",) * 2,
    144535: ("disc", "diamond", "close"), 144533: ("disc", "check", "disc", "disc"),
    164462: (None, "check", None, "close"), 157942: (None, "check", None, None),
    293019: ("close",) * 3,
}
SHEET_STATES = {134723: (0, 0, 1, 1), 134724: (0, 0, 1, 1), 134733: (0, 1, 1), 143762: (0, 1) * 3,
                193142: (0, 1, 0, 1), 151818: (0, 1), 151820: (0, 1), 151338: (0, 1, 2), 144533: (2, 0, 1, 1),
                293019: (0, 1, 1)}


def cell_image(file_id, index, size):
    if file_id == 134699:
        return check_box(size, index)
    if file_id == 108147:
        return bullet(size, index == 1)
    if file_id == 143031:
        return digits_cell(size, str((index + 1) % 10) if index < 10 else str(index - 9))
    if file_id == 107278:
        return digits_cell(size, str(index))
    signs = SHEET_SIGNS.get(file_id)
    state = SHEET_STATES.get(file_id, (0,) * 64)[index] if index < len(SHEET_STATES.get(file_id, (0,) * 64)) else 0
    sign = signs[index] if signs and index < len(signs) else None
    if file_id in (104946,):
        # Icon overlays: a bronze ring, clear inside, so that the icon shows.
        image = frame(*size, (BRONZE_LIGHT, BRONZE_SHADE, BRONZE_LIGHT, BRONZE_SHADE, False, False))
        image[4:-4, 4:-4] = 0
        return image
    if file_id == 164462 and sign is None:
        return clear(*size)
    return icon(sign, size, state)


def flat_picture(file_id, width, height):
    """The pictures and backdrops of one cell."""
    order = sorted(uiart.ART).index(file_id)
    hue = HUES[order % len(HUES)]
    if file_id in uiart.LOADING_PICTURES or file_id in (164471, 164473) or file_id in uiart.SELECTOR_PICTURES[1:]:
        return landscape(width, height, order, hue)
    if file_id in uiart.CREATION_PICTURES or file_id in (122685, 197730, 337391, 257172, 192403, 192404):
        return emblem(width, height, hue, order % 4)
    if file_id in CURSORS:
        return cursor(CURSORS[file_id])
    if file_id in SIZING:
        return sizing(SIZING[file_id])
    if file_id == 134700:
        # The hover glow, added to the button under it: a faint warm light, strongest in the middle,
        # so that the caption keeps its contrast.
        image = np.ones((height, width, 4)) * 255
        xs, ys = grid(height, width)
        light = 0.45 + 0.55 * np.clip(1 - np.hypot(xs / width, ys / height) * 2, 0, 1)
        image[..., :3] = np.array((64, 52, 30), float) * light[..., None]
        return image
    if file_id in (134730,):
        image = transparent(width, height)
        xs, ys = grid(height, width)
        blend(image, disc(xs, ys, 9), INK + (255,))
        blend(image, disc(xs, ys, 8), BRONZE + (255,))
        blend(image, disc(xs + 2, ys + 2, 4.5), BRONZE_LIGHT + (255,))
        return image
    if file_id in (205452,):
        return clear(width, height)
    if file_id in (134725, 134726):
        return frame(width, height, (FIELD_TOP, FIELD_BOTTOM, STEEL_LIGHT, STEEL_SHADE, False, True))
    if file_id in (192402, uiart.LABEL_MARKER, uiart.LABEL_PARTY):
        image = transparent(width, height)
        xs, ys = grid(height, width)
        d = min(width, height) * 0.35
        blend(image, np.clip(d + 1 - np.abs(xs) - np.abs(ys), 0, 1), INK + (255,))
        blend(image, np.clip(d - np.abs(xs) - np.abs(ys), 0, 1), GOLD + (255,))
        return image
    if file_id == uiart.PROGRESS_TEAM:
        return bar(width, height, (200, 200, 200))
    if 205419 <= file_id <= 205436 or file_id in (198581, 198582):
        return bar(width, height, HUES[order % len(HUES)])
    if file_id in uiart.LOGIN_LOGOS:
        return logo(width, height)
    if file_id == 107270:
        return gradient(height, width, (120, 40, 40), (60, 20, 24))
    # Bands, strips and backdrops: the panels' gradient with a bronze line along the upper edge.
    image = gradient(height, width, PANEL_TOP, DEEP_BOTTOM)
    image[0, :, :3] = BRONZE
    if height > 2:
        image[1, :, :3] = BRONZE_SHADE
    return image


def logo(width, height):
    """The title plaque: a bronze-edged band with a crest in its middle and wings of lines."""
    image = transparent(width, height)
    xs, ys = grid(height, width)
    plaque = np.clip(np.minimum(width * 0.42 - np.abs(xs), height * 0.22 - np.abs(ys)) + 0.5, 0, 1)
    blend(image, plaque, BRONZE_SHADE + (255,))
    inner = np.clip(np.minimum(width * 0.42 - 2 - np.abs(xs), height * 0.22 - 2 - np.abs(ys)) + 0.5, 0, 1)
    body = gradient(height, width, PANEL_TOP, DEEP_BOTTOM)
    image[..., :3] = image[..., :3] * (1 - inner[..., None]) + body[..., :3] * inner[..., None]
    r = height * 0.4
    blend(image, np.clip(r - np.abs(xs) - np.abs(ys) + 0.5, 0, 1), BRONZE + (255,))
    blend(image, np.clip(r * 0.7 - np.abs(xs) - np.abs(ys) + 0.5, 0, 1), DEEP_TOP + (255,))
    blend(image, np.clip(r * 0.4 - np.abs(xs) - np.abs(ys) + 0.5, 0, 1), GOLD + (255,))
    for k in range(3):
        y = (k - 1) * height * 0.08
        for sign in (-1, 1):
            blend(image, segment(xs, ys, (sign * r * 1.2, y), (sign * width * 0.38, y), 2), BRONZE_LIGHT + (255,))
    return image


def image(file_id):
    """Rows top down of (r, g, b, a) as a uint8 array of height x width x 4."""
    width, height, cells = uiart.ART[file_id]
    if file_id == uiart.ARROW_FILE:
        return np.array(uiart.arrow_image(), np.uint8)
    if not cells:
        picture = clear(width, height)
    elif cells == uiart.nine((width, height)):
        picture = frame(width, height, LOOKS.get(file_id, RAISED))
    elif file_id == uiart.APPEARANCE_FRAME:
        picture = keep_cells(frame(width, height, (BRONZE, BRONZE_SHADE, BRONZE_LIGHT, BRONZE_SHADE, False, False)),
                             cells)
    elif file_id == 175123:
        # Colour picker: frames along their upper edge, the plate, and a light shape the colour tints.
        picture = keep_cells(np.concatenate([frame(32, 32, (BRONZE_LIGHT, BRONZE, BRONZE_LIGHT, BRONZE_SHADE,
                                                            False, False)),
                                             plate(32, 32),
                                             frame(32, 32, (GOLD, BRONZE_LIGHT, GOLD, BRONZE, False, False)),
                                             gradient(32, 32, (236, 236, 236), (196, 196, 196))], axis=1), cells)
    elif file_id in (143760, 329728, 294789):
        picture = keep_cells(gradient(height, width, BRONZE_LIGHT, BRONZE_SHADE), cells)
    elif file_id == 164397:
        picture = gradient(height, width, GOLD, BRONZE_SHADE)
    elif file_id == 164424:
        picture = gradient(height, width, LIT_TOP, LIT_BOTTOM)
        picture[0, :, :3] = BRONZE_LIGHT
        picture[-1, :, :3] = BRONZE_SHADE
    elif len(cells) == 1 and cells[0] == (0, 0, width, height):
        picture = flat_picture(file_id, width, height)
    elif all(c[2] - c[0] <= 64 and c[3] - c[1] <= 64 for c in cells) and file_id not in (205426, uiart.PROGRESS_TEAM):
        picture = sheet_image(file_id, width, height, cells)
    else:
        # Pictures split into parts for the checks (rating, loading band, progress strips): one picture.
        picture = keep_cells(flat_picture(file_id, width, height), cells)
    return np.clip(np.round(picture), 0, 255).astype(np.uint8)


def tga(pixels, coded):
    """uiart.tga's file from an array: the same header, raw or run-length coded rows."""
    height, width = pixels.shape[:2]
    head = struct.pack("<BBBHHBHHHHBB", 0, 0, 10 if coded else 2, 0, 0, 0, 0, 0, width, height, 32, 0x28)
    bgra = np.ascontiguousarray(pixels[..., [2, 1, 0, 3]])
    if not coded:
        return head + bgra.tobytes()
    out = [head]
    for row in bgra:
        texels = row.view(np.uint32).ravel()
        starts = np.concatenate(([0], np.flatnonzero(texels[1:] != texels[:-1]) + 1, [width]))
        raw = []
        for begin, end in zip(starts[:-1], starts[1:]):
            if end - begin == 1:
                raw.append(row[begin].tobytes())
                continue
            raw_packets(out, raw)
            raw = []
            count, texel = int(end - begin), row[begin].tobytes()
            while count:
                n = min(count, 128)
                out.append(bytes((0x80 | (n - 1),)) + texel)
                count -= n
        raw_packets(out, raw)
    return b"".join(out)


def raw_packets(out, texels):
    for at in range(0, len(texels), 128):
        part = texels[at:at + 128]
        out.append(bytes((len(part) - 1,)) + b"".join(part))


def write(out):
    os.makedirs(out, exist_ok=True)
    for file_id in sorted(uiart.ART):
        pixels = image(file_id)
        write_if_changed(os.path.join(out, f"{file_id}.tga"), tga(pixels, pixels.shape[0] * pixels.shape[1] >= 16384))
