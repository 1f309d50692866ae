"""The generator's own pseudo-random numbers: one stream per product, fixed by its name.

SplitMix64 seeded from an FNV-1a hash of the name, so adding a product never shifts the
values of another one and two runs give the same bytes.
"""

MASK64 = (1 << 64) - 1


def _fnv1a64(text):
    h = 0xCBF29CE484222325
    for byte in text.encode("utf-8"):
        h = ((h ^ byte) * 0x100000001B3) & MASK64
    return h


class Rng:
    def __init__(self, name, seed=0x0A5A1E5):
        self.state = _fnv1a64(name) ^ seed

    def next64(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & MASK64
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK64
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK64
        return z ^ (z >> 31)

    def below(self, n):
        """A number in 0..n-1 (n well below 2**64, so the bias is negligible)."""
        return self.next64() % n

    def between(self, low, high):
        """A number in low..high, both included."""
        return low + self.below(high - low + 1)

    def chance(self, numerator, denominator):
        return self.below(denominator) < numerator

    def choice(self, seq):
        return seq[self.below(len(seq))]

    def shuffle(self, items):
        for i in range(len(items) - 1, 0, -1):
            j = self.below(i + 1)
            items[i], items[j] = items[j], items[i]
        return items

    def sample(self, seq, count):
        """`count` distinct elements of seq, in the order of seq."""
        picked = self.shuffle(list(range(len(seq))))[:count]
        return [seq[i] for i in sorted(picked)]

    def float_between(self, low, high, steps=1000):
        """A value on a grid of `steps` between low and high (exact in binary where it matters)."""
        return low + (high - low) * self.below(steps + 1) / steps
