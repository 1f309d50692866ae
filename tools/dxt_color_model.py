#!/usr/bin/env python3
"""Model of the DXT colour-block encoder's endpoint search, written from the codec's rules
independently of the C++ code: initial endpoints fitted along the main axis of the masked
pixels in fixed-point Y'CbCr, then one-step nudges of each 565 field kept while the block
error falls.

Prints a C++ table of test blocks and their expected endpoints and index word:
    python3 tools/dxt_color_model.py > table.inc
"""
import random


def reduce8(v, bits):
    return (v - v // (1 << bits) + (1 << (7 - bits))) >> (8 - bits)


def expand(v, bits):
    return (v << (8 - bits)) | (v >> (2 * bits - 8))


def to_ycc(r, g, b):
    return (13992 * r + 47053 * g + 4748 * b,
            32897 * b - 7540 * r - 25356 * g + 8388480,
            32897 * r - 29881 * g - 3015 * b + 8388480)


def to_rgb(y, cb, cr):
    def high(v):
        return min(255, max(0, v >> 32))
    return (high((y - 13209184) * 65536 + cr * 103197),
            high((y + 5498944) * 65536 - cb * 12272 - cr * 30688),
            high((y - 15566416) * 65536 + cb * 121613))


def rgb565(c):
    return expand(c >> 11 & 31, 5), expand(c >> 5 & 63, 6), expand(c & 31, 5)


def palette(c0, c1):
    e0, e1 = rgb565(c0), rgb565(c1)
    if c0 > c1:
        e2 = tuple((2 * a + b + 1) // 3 for a, b in zip(e0, e1))
        e3 = tuple((a + 2 * b + 1) // 3 for a, b in zip(e0, e1))
    else:
        e2 = e3 = tuple((a + b + 1) // 2 for a, b in zip(e0, e1))
    return [e0, e1, e2, e3]


def order(pair, n):
    if (pair[0] < pair[1]) != (n < 16):
        pair.reverse()
    return pair


def fit(ycc, n):
    lo = [min(p[c] for p in ycc) for c in range(3)]
    hi = [max(p[c] for p in ycc) for c in range(3)]
    extent = [2 * (hi[0] - lo[0]), hi[1] - lo[1], hi[2] - lo[2]]
    main = 0
    for c in (1, 2):
        if extent[c] > extent[main]:
            main = c
    a, b = [0, 0, 0], [0, 0, 0]
    a[main], b[main] = lo[main], hi[main]
    for c in range(3):
        if c == main:
            continue
        ps = [float(p[main]) for p in ycc]
        qs = [float(p[c]) for p in ycc]
        mean = sum(ps) / n
        spp = sum((p - mean) ** 2 for p in ps)
        spq = sum(q * (p - mean) for p, q in zip(ps, qs))
        slope = spq / spp if spp >= 1 else 0.0
        if spp >= 1 and -100 <= slope <= 100:
            intercept = (sum(qs) - slope * sum(ps)) / n
        else:
            slope, intercept = 0.0, sum(qs) / n
        for end, x in ((a, lo[main]), (b, hi[main])):
            end[c] = int(min(4294967295.0, max(0.0, slope * x + intercept)))
    ra, rb = to_rgb(*a), to_rgb(*b)
    qa = (31 * ra[0] // 255) << 11 | (63 * ra[1] // 255) << 5 | (31 * ra[2] // 255)
    qb = ((31 * rb[0] + 254) // 255) << 11 | ((63 * rb[1] + 254) // 255) << 5 | ((31 * rb[2] + 254) // 255)
    if qa == qb:
        if qb & 31 == 31:
            qa = (qa - 1) & 0xFFFF
        else:
            qb = (qb + 1) & 0xFFFF
    return order([qa, qb], n)


def nudge(pair, s, residual, n):
    channel, end = s // 2, s % 2
    shift, width = ((0, 5), (5, 6), (11, 5))[channel]
    mask = (1 << width) - 1
    field = pair[end] >> shift & mask
    field = (field + (1 if residual[channel] > 0 else -1)) & mask
    out = list(pair)
    out[end] = (pair[end] & ~(mask << shift) & 0xFFFF) | field << shift
    return order(out, n)


def encode(pixels, threshold):
    """pixels: 16 (a, r, g, b); returns (colour0, colour1, index word)."""
    inside = [p[0] >= threshold for p in pixels]
    n = sum(inside)
    if n == 0:
        r, g, b = pixels[0][1:]
        c = reduce8(r, 5) << 11 | reduce8(g, 6) << 5 | reduce8(b, 5)
        return (c - 1, c, 0xFFFFFFFF) if c else (0, 1, 0xFFFFFFFF)
    ycc_all = [to_ycc(*p[1:]) for p in pixels]
    ycc = [ycc_all[i] for i in range(16) if inside[i]]
    pair = fit(ycc, n)
    best_error, best, best_indices, best_residual, s = 2 ** 32 - 1, pair, 0, (0, 0, 0), 0
    while True:
        entries = palette(*pair)
        if pair[0] != pair[1]:
            assert (pair[0] > pair[1]) == (n == 16)
        entries_ycc = [to_ycc(*e) for e in entries]
        candidates = 4 if n == 16 else 3
        error, indices, residual = 0, 0, [0, 0, 0]
        for i in range(16):
            if not inside[i]:
                indices |= 3 << (2 * i)
                continue
            y, cb, cr = ycc_all[i]
            dist = [2 * abs(y - e[0]) + abs(cb - e[1]) + abs(cr - e[2]) for e in entries_ycc[:candidates]]
            k = dist.index(min(dist))
            error += dist[k]
            indices |= k << (2 * i)
            r, g, b = pixels[i][1:]
            er, eg, eb = entries[k]
            residual[0] += b - eb
            residual[1] += g - eg
            residual[2] += r - er
        if error < best_error:
            best, best_indices, best_residual, best_error = list(pair), indices, tuple(residual), error
            if best_error < n * 524288:
                break
            if s:
                s -= 1
        if s // 2 == 3:
            break
        pair = nudge(best, s, best_residual, n)
        s += 1
    return best[0], best[1], best_indices


def blocks():
    rnd = random.Random(8126)
    out = []
    # Noise, gradients along one channel and across all, two clusters, a few near-greys.
    for _ in range(6):
        out.append(("noise", [(255, rnd.randrange(256), rnd.randrange(256), rnd.randrange(256))
                              for _ in range(16)], 0))
    for i in range(3):
        out.append(("gradient", [(255, 16 * j + i, 100 + 5 * j, 200 - 9 * j) for j in range(16)], 0))
    for _ in range(3):
        a = [rnd.randrange(256) for _ in range(3)]
        b = [rnd.randrange(256) for _ in range(3)]
        out.append(("two clusters", [(255, *[max(0, min(255, v + rnd.randrange(-6, 7)))
                                             for v in (a if rnd.random() < 0.5 else b)]) for _ in range(16)], 0))
    for _ in range(2):
        out.append(("near grey", [(255, *[max(0, min(255, g + rnd.randrange(-3, 4))) for _ in range(3)])
                                  for g in [rnd.randrange(40, 220)] * 16], 0))
    # Transparent pixels left out at threshold 128 (three-colour blocks).
    for _ in range(4):
        out.append(("some transparent", [(rnd.choice((0, 90, 200, 255)), rnd.randrange(256), rnd.randrange(256),
                                           rnd.randrange(256)) for _ in range(16)], 128))
    out.append(("all transparent", [(0, 200, 100, 50)] * 16, 128))
    return out


def main():
    print("// Generated by tools/dxt_color_model.py: pixels (ARGB), threshold, colour0, colour1, indices.")
    for what, pixels, threshold in blocks():
        c0, c1, indices = encode(pixels, threshold)
        words = ", ".join("0x%08X" % (a << 24 | r << 16 | g << 8 | b) for a, r, g, b in pixels)
        print('{"%s", {%s}, %u, 0x%04X, 0x%04X, 0x%08X},' % (what, words, threshold, c0, c1, indices))


if __name__ == "__main__":
    main()
