"""The built-in chat word filter: a synthetic word list (no real words) and its character trie.

Words are spelled in the filter's normalised form: Latin words (a-z, after a digit, a letter
or a Latin-1 letter) and hiragana words. The JSON copy lists every word with its actions and the
spellings that must match it (upper case, full-width, katakana, half-width katakana).
"""
import unicodedata

from rng import Rng

NODES = 2139
ROOTS = 172
LEVEL1_WORDS = 598
LEVEL23_WORDS = 681
LONG_WORD = 18  # one letter more than the filter's cursors can follow

LATIN = "abcdefghijklmnopqrstuvwxyz"
ROOT_CHARS = (list(LATIN) + list("0123456789") + [chr(c) for c in range(0xC0, 0xC0 + 50)]
              + [chr(c) for c in range(0x3041, 0x3097)])
assert len(ROOT_CHARS) == ROOTS


def half_width_table():
    """Hiragana -> half-width katakana, for the hiragana that one half-width character spells."""
    table = {}
    for code in range(0xFF66, 0xFF9E):
        kana = unicodedata.normalize("NFKC", chr(code))
        if 0x30A1 <= ord(kana) <= 0x30F6:
            table[chr(ord(kana) - 0x60)] = chr(code)
    return table


HALF_WIDTH = half_width_table()
KANA_BODY = sorted(HALF_WIDTH)


def is_kana(ch):
    return 0x3041 <= ord(ch) <= 0x3096


def spellings(word):
    if is_kana(word[0]):
        out = [word, "".join(chr(ord(c) + 0x60) for c in word)]
        if all(c in HALF_WIDTH for c in word):
            out.append("".join(HALF_WIDTH[c] for c in word))
        return out
    upper = word.upper() if word.isascii() else word[0] + word[1:].upper()
    full = "".join(chr(ord(c) + 0xFEE0) if "!" <= c <= "~" else c for c in upper)
    return [word, upper, full]


class Trie:
    def __init__(self):
        self.children = {(): {}}  # path -> {char: path}
        self.count = 0

    def new_nodes(self, word):
        path, new = (), 0
        for ch in word:
            path += (ch,)
            if path not in self.children:
                new += 1
        return new

    def add(self, word):
        path = ()
        for ch in word:
            parent, path = path, path + (ch,)
            if path not in self.children:
                self.children[parent][ch] = path
                self.children[path] = {}
                self.count += 1
        return path


def random_word(rng, first):
    body = KANA_BODY if is_kana(first) else LATIN
    return first + "".join(rng.choice(body) for _ in range(rng.between(2, 7)))


def build_words(rng):
    trie = Trie()
    long_word = "q" + "".join(rng.choice(LATIN) for _ in range(LONG_WORD - 1))
    protected = {tuple(long_word[:n]) for n in range(1, LONG_WORD)}
    ends = [trie.add(long_word)]
    for ch in ROOT_CHARS:
        ends.append(trie.add(random_word(rng, ch)))
    while trie.count < NODES:
        left = NODES - trie.count
        if left < 3:
            # Close the count exactly: lengthen a word that ends in a leaf.
            base = next(e for e in ends if not trie.children[e] and e != tuple(long_word))
            body = KANA_BODY if is_kana(base[0]) else LATIN
            ends.append(trie.add("".join(base) + "".join(rng.choice(body) for _ in range(left))))
            continue
        if rng.chance(1, 4) and len(ends) > 1:
            base = "".join(rng.choice(ends[1:]))  # a listed word becomes the prefix of a longer one
            body = KANA_BODY if is_kana(base[0]) else LATIN
            word = base + "".join(rng.choice(body) for _ in range(rng.between(2, 4)))
        else:
            word = random_word(rng, rng.choice(ROOT_CHARS))
        if tuple(word) in protected or trie.new_nodes(word) == 0 or trie.new_nodes(word) > left:
            continue
        if long_word.startswith(word) or tuple(word) in trie.children and tuple(word) in ends:
            continue
        ends.append(trie.add(word))
    # Every leaf ends a word; then inner nodes of depth 3 and more until the count is reached.
    end_set = set(ends)
    end_set.update(p for p, c in trie.children.items() if p and not c)
    inner = sorted(p for p, c in trie.children.items() if len(p) >= 3 and c and p not in end_set
                   and p not in protected)
    missing = LEVEL23_WORDS - len(end_set)
    if missing < 0:
        raise SystemExit(f"chat filter: {len(end_set)} words, more than {LEVEL23_WORDS}")
    end_set.update(rng.sample(inner, missing))
    return trie, sorted(end_set), tuple(long_word)


def assign_actions(rng, ends, long_word):
    actions = {}
    for path in ends:
        level3 = 2 if path == long_word else rng.choice([1, 1, 2, 3, 4])
        level2 = 1 if level3 == 2 and rng.chance(1, 3) and path != long_word else level3
        actions[path] = [level2, level2, level3]
    unmarked = rng.sample([p for p in ends if p != long_word], LEVEL23_WORDS - LEVEL1_WORDS)
    for path in unmarked:
        actions[path][0] = 0
    return actions


def layout(trie, actions):
    """Nodes in breadth-first order, so that every node's children are consecutive and sorted."""
    order, index = [], {}
    queue = [()]
    first_child = {}
    while queue:
        path = queue.pop(0)
        kids = [trie.children[path][c] for c in sorted(trie.children[path])]
        first_child[path] = len(order) if kids else 0
        for kid in kids:
            index[kid] = len(order)
            order.append(kid)
        queue.extend(kids)
    nodes = []
    for path in order:
        acts = actions.get(path, [0, 0, 0])
        nodes.append([ord(path[-1]), first_child[path], len(trie.children[path])] + acts)
    return nodes


def build(ctx):
    rng = Rng("chat filter")
    trie, ends, long_word = build_words(rng)
    actions = assign_actions(rng, ends, long_word)
    nodes = layout(trie, actions)
    assert len(nodes) == NODES and len(trie.children[()]) == ROOTS
    assert [sum(1 for n in nodes if n[3 + lv]) for lv in range(3)] == [LEVEL1_WORDS, LEVEL23_WORDS, LEVEL23_WORDS]
    assert {a for n in nodes for a in n[3:]} == {0, 1, 2, 3, 4}
    ctx.data["chat_filter"] = {
        "nodes": nodes,
        "long_word": "".join(long_word),
        "words": [{"word": "".join(p), "actions": actions[p], "spellings": spellings("".join(p))} for p in ends],
    }
    from formats.cpp import CppFile
    cpp = CppFile("The chat filter's word trie.")
    cpp.lines.insert(2, '#include "Const/ConstFilterChat.h"')
    cpp.table("ConstFilterNode", "FILTER_NODES", [n[:3] + [n[3:], 0] for n in nodes], "CONST_FILTER_NODES")
    return {"ConstDataFilter.cpp": cpp}
