#!/usr/bin/env python3
"""The text ids the program's code names, read from its sources, and a check that each is named in
named_ids.py (a text id the generator does not know as named may be secured: the client then shows
id 0's text in its place).

A text id is named where the code gives it a text id's type or place: a `TextId` variable, array or
field of a structure table, the id argument of a function taking a `TextId`, a `return` of a
function answering one. Numbers anywhere else (messages, sizes, rectangles) are not read. Tables
whose ids the code computes (a first id plus an offset) are listed in COMPUTED. The parameters a
call passes with a literal id need their tokens in the id's generated text (PARAMETER_SLOTS), or
they are not shown.

  code_ids.py [--source DIR] [--list]
"""
import argparse
import os
import re
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)

import named_ids  # noqa: E402

STRING_IDS = 100298
LOW_RESERVED = 100  # the program's own small texts, never secured
VARIADIC = 10 ** 6  # the most arguments of a function with (kind, value) pairs

NUMBER = r"(?:0[xX][0-9a-fA-F]+|\d+)[uUlL]*"
IDENT = r"[A-Za-z_]\w*"


def strip(source):
    """The source without comments, string and character literals (kept as empty quotes)."""
    out = []
    i, n = 0, len(source)
    while i < n:
        c = source[i]
        if source.startswith("//", i):
            j = source.find("\n", i)
            i = n if j < 0 else j
        elif source.startswith("/*", i):
            j = source.find("*/", i + 2)
            out.append(" " + "\n" * source.count("\n", i, n if j < 0 else j))
            i = n if j < 0 else j + 2
        elif c in "\"'":
            word = re.search(r"[\w']*$", source[max(0, i - 40):i]).group()
            if c == "'" and word[:1].isdigit():  # digit separator
                out.append(c)
                i += 1
                continue
            j = i + 1
            while j < n and source[j] != c:
                j += 2 if source[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def number(text):
    """The value of an integer literal, or None when the text is no plain literal."""
    text = text.strip()
    if not re.fullmatch(NUMBER, text):
        return None
    return int(text.rstrip("uUlL"), 0)


def closing(text, start):
    """The index just past the bracket group that opens at `start`."""
    pairs = {"(": ")", "[": "]", "{": "}"}
    stack = []
    for i in range(start, len(text)):
        c = text[i]
        if c in pairs:
            stack.append(pairs[c])
        elif stack and c == stack[-1]:
            stack.pop()
            if not stack:
                return i + 1
    return len(text)


def split_top(text):
    """The comma-separated items of a bracket group's inside, at its top level."""
    items, depth, start = [], 0, 0
    for i, c in enumerate(text):
        if c in "([{<" and not (c == "<" and depth == 0 and not re.search(IDENT + r"\s*$", text[:i])):
            depth += 1
        elif c in ")]}>" and depth:
            depth -= 1
        elif c == "," and depth == 0:
            items.append(text[start:i])
            start = i + 1
    items.append(text[start:])
    return [item.strip() for item in items if item.strip()]


def branches(text):
    """The literal values an argument can take: the literal, or the literal branches of a choice."""
    if "?" in text:
        parts = re.split(r"[?:]", text.split("?", 1)[1])
        return [v for part in parts for v in [number(part.strip("() "))] if v is not None]
    value = number(text)
    return [] if value is None else [value]


def constant_ids(text):
    """The file's `TextId` constants with a literal value: name -> the literal."""
    out = {}
    for m in re.finditer(r"\bconstexpr\s+TextId\s+([^;]*);", text):
        for item in split_top(m.group(1)):
            parts = re.fullmatch(r"(" + IDENT + r")\s*=\s*(" + NUMBER + r")", item)
            if parts:
                out[parts.group(1)] = parts.group(2)
    return out


def literals(text):
    """The literal numbers of an initializer, with the nested braces flattened."""
    return [int(m.group(1).rstrip("uUlL"), 0) for m in re.finditer(r"(?<![\w.])(" + NUMBER + r")(?![\w.])", text)]


KINDS = {"TEXT_PARAM_NUM1": 1, "TEXT_PARAM_STR1": 7, "TEXT_PARAM_TEXT1": 10, "TEXT_PARAM_PLAYER1": 13}
HELPERS = {"Num": 1, "Enc": 10}  # the item-name builder's parameters and their default kinds


def kind(text):
    """The value of a parameter kind expression (a kind name, a literal, plus a literal), or None."""
    total = 0
    for term in text.split("+"):
        term = term.strip()
        value = KINDS.get(term, number(term))
        if value is None:
            return None
        total += value
    return total


def slots(args, variadic, named_params):
    """The parameter kinds the arguments after an id pass: (kind, value) pairs, or an initializer
    list of the builder's helpers (or of parameters named before). Player numbers (13-15) take no
    token and are left out."""
    out = set()
    if variadic:
        kinds = [kind(a) for a in args[::2]]
    elif args and args[0].startswith("{"):
        kinds = []
        for item in split_top(args[0][1:-1]):
            item = named_params.get(item, item)
            helper = re.match(r"(" + IDENT + r")\s*\(", item)
            if not helper or helper.group(1) not in HELPERS:
                continue
            inner = split_top(item[helper.end():closing(item, helper.end() - 1) - 1])
            kinds.append(kind(inner[1]) if len(inner) > 1 else HELPERS[helper.group(1)])
    else:
        kinds = []
    for k in kinds:
        if k == 0:
            break
        if k is not None and 1 <= k <= 12:
            out.add(k)
    return out


class Structs:
    """The structures of the sources with their fields, in order: (is a text id, element count)."""

    def __init__(self):
        self.fields = {}

    def read(self, text):
        for m in re.finditer(r"\bstruct\s+(" + IDENT + r")\s*(?::[^{;]*)?\{", text):
            body = text[m.end():closing(text, m.end() - 1) - 1]
            fields = []
            for statement in self.statements(body):
                if "(" in statement or statement.startswith(("static ", "using ", "enum", "struct ", "friend ")):
                    continue
                decl = re.sub(r"\b(?:const|constexpr|mutable|volatile)\b", " ", statement)
                decl = re.sub(r"\s*=[^,]*", "", decl)  # default member initializers
                head = re.match(r"\s*((?:" + IDENT + r"::)*" + IDENT + r"(?:\s*<[^>]*>)?\s*[*&]*)", decl)
                if not head:
                    continue
                kind = head.group(1).replace(" ", "")
                for name in split_top(decl[head.end():]):
                    name = name.replace(":", " : ")
                    if ":" in name:  # bit field
                        name = name.split(":")[0]
                    count = 1
                    for dim in re.findall(r"\[([^\]]*)\]", name):
                        value = number(dim)
                        count *= value if value else 1
                    fields.append((kind == "TextId" and "*" not in name, count))
            if fields:
                self.fields[m.group(1)] = fields

    @staticmethod
    def statements(body):
        out, depth, start = [], 0, 0
        for i, c in enumerate(body):
            if c == "{":
                if depth == 0:
                    out.append(body[start:i] + "{")
                depth += 1
            elif c == "}":
                depth -= 1
                if depth == 0:
                    start = i + 1
            elif c == ";" and depth == 0:
                out.append(body[start:i])
                start = i + 1
        return [s.strip() for s in out if s.strip() and not s.strip().endswith("{")]

    def ids(self, name, initializer):
        """The text ids an initializer `{...}` of structure `name` gives."""
        fields = self.fields[name]
        values = split_top(initializer[1:-1])
        out, i = [], 0
        for is_text, count in fields:
            if i >= len(values):
                break
            if values[i].startswith("{"):
                taken, i = values[i], i + 1
            else:
                taken, i = ",".join(values[i:i + count]), i + count
            if is_text:
                out += literals(taken)
        return out


def functions(text):
    """Functions (and named lambdas) declared with `TextId` parameters: name -> set of (argument
    index, fewest, most args)."""
    out = {}
    declarations = r"(" + IDENT + r")\s*\(([^()]*)\)\s*(?:const\s*)?[;{]"
    lambdas = r"\bauto\s+(" + IDENT + r")\s*=\s*\[[^\]]*\]\s*\(([^()]*)\)\s*\{"
    for m in list(re.finditer(declarations, text)) + list(re.finditer(lambdas, text)):
        params = split_top(m.group(2))
        if not any(re.match(r"(?:const\s+)?TextId\s+\w", p) for p in params):
            continue
        fewest = sum(1 for p in params if "=" not in p and p != "...")
        most = VARIADIC if "..." in params else len(params)
        for index, param in enumerate(params):
            if re.match(r"(?:const\s+)?TextId\s+\w", param):
                out.setdefault(m.group(1), set()).add((index, fewest, most))
    return out


# Where the code computes ids from a table's first ids: file -> function of the source that answers
# the ids the computation reaches.
def _key_names(text):
    """The key names: each action's long name after its short one, the slots' names by offset."""
    table = re.search(r"kShortNames\[\]\s*=\s*(\{.*?\});", text, re.S)
    out = [n + 1 for n in literals(table.group(1))]
    for first, last, name, naming in re.findall(r"\{(\d+),\s*(\d+),\s*(\d+),\s*Naming::(\w+)", text):
        if naming == "Each":
            out += range(int(name), int(name) + int(last) - int(first) + 1)
    return out


def _rows(text, table):
    """The rows of a table of flat rows, as lists of their items."""
    body = re.search(r"\b" + table + r"\[[^\]]*\]\s*=\s*(\{.*?\});", text, re.S).group(1)
    return [split_top(row[1:-1]) for row in split_top(body[1:-1])]


def _error_runs(text):
    """Runs of codes whose texts rise with them: {first, last, text}."""
    out = []
    for table in ("SUB_CODE_RUNS", "PERMANENT_TEXTS", "TIMED_TEXTS"):
        for first, last, name in _rows(text, table):
            out += range(number(name), number(name) + number(last) - number(first) + 1)
    return out


def _item_lines(text):
    """The templated lines: a signed number takes the template 6 after its own when not negative."""
    out = []
    for row in _rows(text, "LINES"):
        out += [number(row[2]), number(row[3]), number(row[4])]
        if row[5] in ("NUM_SIGNED10", "NUM_SIGNED18"):
            out.append(number(row[4]) + 6)
    return out


def _rank_words(text):
    """The rank words of ranks 1 and up."""
    first = re.search(r"TextId RankWord\(uint32_t rank\) \{\s*return rank >= 1 && rank <= (\d+) \? (\d+) \+ rank", text)
    return range(int(first.group(2)) + 1, int(first.group(2)) + int(first.group(1)) + 1)


def _rule_sets(text):
    """The rule sets' names by set, as many as the sets' explanations."""
    first = int(constant_ids(text)["TEXT_FIRST_RULE_SET"])
    sets = len(split_top(re.search(r"EXPLANATIONS\[[^\]]*\]\s*=\s*\{([^}]*)\}", text).group(1)))
    return range(first, first + sets)


def _rule_texts(text):
    """A broken naming rule's text; the met one is the next id."""
    return [int(v) + 1 for v in constant_ids(text).values()] + [n + 1 for n in literals(
        re.search(r"CHARACTER_TEXTS\[[^\]]*\]\s*=\s*(\{[^}]*\})", text).group(1) +
        re.search(r"SCRIPT_TEXTS\[[^\]]*\]\s*=\s*(\{[^}]*\})", text).group(1)) if n]


COMPUTED = {
    os.path.join("Const", "ConstKey.cpp"): _key_names,
    os.path.join("Ui", "Shell", "Errors", "UiErrorTables.cpp"): _error_runs,
    os.path.join("Client", "Item", "ItemNameLines.cpp"): _item_lines,
    os.path.join("Client", "Item", "ItemNameWalk.cpp"): _rank_words,
    os.path.join("Ui", "Shell", "Names", "UiNameCreator.cpp"): _rule_sets,
    os.path.join("Ui", "Shell", "Names", "UiNameRuleLine.cpp"): _rule_texts,
}


def included(path, includes):
    """The file and every header it includes, directly or through others."""
    out, todo = set(), [path]
    while todo:
        current = todo.pop()
        if current in out or current not in includes:
            continue
        out.add(current)
        todo += includes[current]
    return out


def scan(source_root):
    """Every text id the sources name: id -> sorted list of 'file:line'."""
    texts, includes = {}, {}
    for root, _, names in os.walk(source_root):
        for name in sorted(names):
            if name.endswith((".cpp", ".h")):
                path = os.path.join(root, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    raw = f.read()
                name = os.path.relpath(path, source_root)
                texts[name] = strip(raw)
                includes[name] = [os.path.normpath(h) for h in re.findall(r'^\s*#\s*include\s+"([^"]+)"', raw, re.M)]
    structs = Structs()
    declared = {}
    for path, text in texts.items():
        structs.read(text)
        declared[path] = functions(text)
    found = {}
    params = {}

    def note(ids, path, text, at):
        line = text.count("\n", 0, at) + 1
        for n in ids:
            if LOW_RESERVED <= n < STRING_IDS:
                found.setdefault(n, set()).add(f"{path}:{line}")

    text_structs = [name for name, fields in structs.fields.items() if any(t for t, _ in fields)]
    for path, text in texts.items():
        # The functions a file sees: its own and those of the headers it includes.
        calls = {}
        for seen in included(path, includes):
            for name, places in declared[seen].items():
                calls.setdefault(name, set()).update(places)
        # Variables and arrays of ids, with any further declarators of the same statement.
        for m in re.finditer(r"\bTextId\s+(?=" + IDENT + r"\s*(?:\[[^\]]*\]\s*)*(?:=|\{))", text):
            end = text.find(";", m.end())
            for item in split_top(text[m.end():end]):
                value = re.split(r"=|(?=\{)", item, maxsplit=1)
                if len(value) == 2:
                    value = value[1].strip()
                    note(literals(value) if value.startswith("{") else branches(value), path, text, m.start())
        # Tables of structures with id fields.
        if text_structs:
            pattern = r"\b(" + "|".join(text_structs) + r")\s+" + IDENT + r"\s*(?:\[[^\]]*\]\s*)*=?\s*\{"
            for m in re.finditer(pattern, text):
                start = m.end() - 1
                group = text[start:closing(text, start)]
                rows = split_top(group[1:-1])
                if rows and rows[0].startswith("{") and not (len(rows) == 1 and len(structs.fields[m.group(1)]) == 1):
                    for row in rows:
                        note(structs.ids(m.group(1), row), path, text, start + group.find(row))
                else:
                    note(structs.ids(m.group(1), group), path, text, start)
        # Functions answering an id: the literals they return.
        for m in re.finditer(r"\bTextId\s+(?:" + IDENT + r"::)*" + IDENT + r"\s*\([^()]*\)\s*(?:const\s*)?\{", text):
            body = text[m.end() - 1:closing(text, m.end() - 1)]
            for ret in re.finditer(r"\breturn\s+([^;]*);", body):
                for part in re.split(r"[?:]", ret.group(1)):
                    note([v for v in [number(part)] if v is not None], path, text, m.end() + ret.start())
        # Calls with a literal id, and the parameters they pass.
        named_params = dict(re.findall(r"\bTextParam\s+(" + IDENT + r")\s*=\s*([^;]*);", text))
        constants = constant_ids(text)
        for m in re.finditer(r"(?<!\w)(" + IDENT + r")\s*\(", text):
            places = calls.get(m.group(1))
            if not places:
                continue
            args = split_top(text[m.end():closing(text, m.end() - 1) - 1])
            for index, fewest, most in places:
                if index < len(args) and fewest <= len(args) <= most:
                    ids = branches(re.sub(r"\b" + IDENT + r"\b", lambda w: constants.get(w.group(), w.group()),
                                          args[index]))
                    note(ids, path, text, m.start())
                    for n in ids:
                        params.setdefault(n, set()).update(slots(args[index + 1:], most == VARIADIC, named_params))
    for path, compute in COMPUTED.items():
        try:
            note(compute(texts[path]), path, texts[path], 0)
        except (KeyError, AttributeError, TypeError, ValueError) as e:
            raise SystemExit(f"{path}: its computed text ids are no longer where code_ids.py reads them ({e!r})")
    return ({n: sorted(places) for n, places in found.items()},
            {n: sorted(k) for n, k in params.items() if k and n in found})


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--source", default=os.path.join(here, "..", "..", "src"))
    parser.add_argument("--list", action="store_true", help="print every id found and where")
    args = parser.parse_args()
    found, passed = scan(args.source)
    named = set(named_ids.all_ids())
    if args.list:
        for n in sorted(found):
            print(n, "named" if n in named else "NOT NAMED", passed.get(n, ""), " ".join(found[n]))
        return 0
    missing = sorted(n for n in found if n not in named)
    for n in missing:
        print(f"text id {n} is not in named_ids.py: {' '.join(found[n])}")
    # A parameter without its token in the generated text is not shown.
    tokenless = sorted(n for n, kinds in passed.items()
                       if n in named and n not in named_ids.FIXED_TEXTS
                       and not {named_ids.token(k) for k in kinds} <= set(named_ids.tokens(n)))
    for n in tokenless:
        print(f"text id {n} takes parameters {passed[n]}, its slots are {named_ids.PARAMETER_SLOTS.get(n, [])}: "
              f"{' '.join(found[n])}")
    print(f"{len(found)} text ids in the sources, {len(missing)} not named, {len(tokenless)} without their tokens")
    return 1 if missing or tokenless else 0


if __name__ == "__main__":
    sys.exit(main())
