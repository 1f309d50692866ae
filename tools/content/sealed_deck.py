"""The sealed-deck dealer, for the test game server and the client's cross-check.

    pools = SealedPools(ContentData(out_dir).tables["sealed_decks"])
    deal(pools, seed, deck_code, selector, no_elites)   # the deck's skill ids, in dealing order

The random numbers come from the minimal-standard generator (multiplier 48271) in 32-bit
arithmetic, as the client computes them.
"""
MASK32 = 0xFFFFFFFF
NONE = 3422
DEAL_ORDER = (7, 5, 4, 6, 3, 1, 2, 10, 8, 9)
ALL = 11
STANDARD = 20
STANDARD_NORMAL = (0, 17, 19, 16, 20, 20, 20, 17, 16, 17, 17)
STANDARD_ELITE = (0, 3, 4, 4, 5, 5, 5, 3, 4, 3, 3)
COMMON = (0, 2)
ZERO_STATE = 0x075BD924


class MinStd:
    def __init__(self, seed):
        assert seed, "seed 0 deals nothing"
        self.state = seed

    def next(self):
        s = self.state
        t = (48271 * s - (s // 44488) * 0x7FFFFFFF) & MASK32
        if t & 0x80000000:
            t = (t + 0x80000000) & MASK32
        self.state = t or ZERO_STATE
        return self.state


class SealedPools:
    """The generator's "sealed_decks" table: fixed skills, extra pools, main and elite pools."""

    def __init__(self, table):
        self.fixed = {int(p): v for p, v in table["fixed"].items()}
        self.extras = {int(p): v for p, v in table["extras"].items()}
        self.main = table["main"]
        self.elite = table["elite"]


def sizes(deck_code, profession):
    if deck_code == STANDARD:
        return STANDARD_NORMAL[profession], STANDARD_ELITE[profession]
    return deck_code - deck_code // 4, deck_code // 4


def pick(deck, pool, extras, seed, k):
    gen = MinStd(seed)
    candidates = []
    for extra in extras:
        r = gen.next() % len(extra)
        deck.append(extra[r])
        k -= 1
        candidates += extra[:r] + extra[r + 1:]
    candidates += pool
    while k > 0 and candidates:
        deck.append(candidates.pop(gen.next() % len(candidates)))
        k -= 1


def seeds(seed):
    gen = MinStd(seed)
    numbers = [gen.next() for _ in range(20)]
    return dict(zip(DEAL_ORDER, numbers[:10])), dict(zip(DEAL_ORDER, numbers[10:]))


def deal(pools, seed, deck_code, selector, no_elites):
    deck = []
    if seed == 0:
        return deck
    normal_seeds, elite_seeds = seeds(seed)
    professions = DEAL_ORDER if selector == ALL else (selector,) if selector else ()
    for p in professions:
        normal, elite = sizes(deck_code, p)
        fixed = [s for s in pools.fixed[p] if s != NONE]
        deck += fixed
        pick(deck, pools.main[p], pools.extras.get(p, []), normal_seeds[p], normal - len(fixed))
        if not no_elites:
            pick(deck, pools.elite[p], [], elite_seeds[p], elite)
    if selector in (ALL, 0):
        deck += COMMON
    return deck
