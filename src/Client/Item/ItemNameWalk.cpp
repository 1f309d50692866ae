// The modifier walk: each word of a group adds annotation phrases, lines or name parts. Words come
// from servers, so every value used as an index is checked first.
#include "Base/rtl/EdError.h"
#include "Client/Item/ItemNameInternal.h"
#include "Client/Item/ItemNameLines.h"
#include "Client/Item/ItemType.h"
#include "Const/ConstAttrib.h"
#include "Const/ConstChar.h"
#include "Const/ConstItem.h"
#include "Const/ConstSkill.h"

#include <iterator>

namespace IItemName {
namespace {

// Turns modifier words into description lines, annotation phrases and name parts. WalkGroup
// filters the words of one group and passes them to Describe, which uses the note table, then the
// line rules, then its switch. A line normally stays pending so that following phrase words can
// still annotate it; the next word that makes a line, or the end of the group, writes it. The
// order of words therefore matters, also because some only store values for later ones in the
// builder or in Build.
constexpr uint32_t MOD_END_MASK = 0xC0000000;
constexpr uint32_t MOD_HIDDEN = 0x40000;
constexpr uint32_t PART_REPLACE = 0x20000;
constexpr uint32_t PART_SUFFIX = 0x1;
constexpr uint32_t PART_STATE_PREFIX = 0x2;
constexpr uint32_t TEXT_NONE = CONST_TEXT_NONE;

// Overlapping readings of one word: value covers the low 18 bits and so includes second and the
// low bits of first. Which reading applies depends on the id.
struct Word {
    uint32_t id, first, second, value;
};

// The word 0x24800503 splits into id 584, first 5, second 3 and value 1283.
Word Split(uint32_t word) {
    return {(word >> 20) & 0x3FF, (word >> 8) & 0x3FF, word & 0xFF, word & 0x3FFFF};
}

// Widens a two's complement number of the given width. With 10 bits, 1023 becomes -1 and 5 stays
// 5.
int32_t Signed(uint32_t value, uint32_t bits) {
    const uint32_t sign = 1u << (bits - 1);
    return int32_t((value ^ sign) - sign);
}

// Ranks 1 to 3 map to texts 2394 to 2396. Any other rank gives 0, which callers take as no word.
TextId RankWord(uint32_t rank) {
    return rank >= 1 && rank <= 3 ? 2393 + rank : 0;
}

// The annotation-only modifiers: id and phrase.
struct Note {
    uint16_t id;
    TextId   text;
};
constexpr Note NOTES[] = {{3, 2477},  {4, 2480},  {9, 2484},  {10, 2496},  {12, 2489},
                          {13, 2495}, {17, 2490}, {18, 52062}, {19, 52064}};

// One row for each attribute from 45 up to the none value. A row of four texts leaves its fifth
// entry 0, and ClassLines reads that as the shorter length.
constexpr TextId REQUIREMENT_GROUPS[6][5] = {
    {2104, 2078, 2092, 2098, 2146}, {2078, 2080, 2082, 2084}, {2092, 2086, 2090, 2088},
    {2098, 2094, 2096, 2100, 2102}, {2104, 2106, 2110, 2108}, {2144, 2148, 2150, 2146},
};
constexpr uint32_t FIRST_GROUP_ATTRIBUTE = 45;

// The ids that add something; any other word is passed over without touching the pending line.
struct IdRange {
    uint16_t first, last;
};
// Both ends are inclusive. Id 633 is left out because Headers has already read it.
constexpr IdRange DESCRIBED[] = {
    {1, 20},    {513, 575}, {577, 585}, {587, 587}, {589, 589}, {593, 596}, {600, 603}, {606, 611},
    {613, 613}, {615, 615}, {619, 629}, {631, 632}, {634, 646}, {649, 649},
};

bool Described(uint32_t id) {
    for (const IdRange & range : DESCRIBED) {
        if (id >= range.first && id <= range.last)
            return true;
    }
    return false;
}

} // namespace

// Checked lookups: each answers false (after the log line) for a value outside its table.
struct Lookups {
    Build * w;
    // Only used to name the modifier in the log line.
    uint32_t id;

    // The text of row i of a table of `rows` rows read by `get`.
    bool Row(uint32_t i, uint32_t rows, TextId (*get)(uint32_t), const char * what, const uint16_t ** text) {
        // The check comes first, so get never sees an index outside its table.
        if (!w->Check(i < rows, id, what, i))
            return false;
        *text = Tx(get(i));
        return true;
    }
    bool Attribute(uint32_t a, const uint16_t ** text) {
        return Row(a, CONST_ATTRIBUTE_NONE, ConstGetAttributeNameText, "attribute", text);
    }
    bool A(uint32_t i, const uint16_t ** text) {
        return Row(i, CONST_MODIFIER_TEXTS_A, ConstGetModifierTextA, "phrase A", text);
    }
    bool B(uint32_t i, const uint16_t ** text) {
        return Row(i, CONST_MODIFIER_TEXTS_BC, ConstGetModifierTextB, "phrase B", text);
    }
    bool C(uint32_t i, const uint16_t ** text) {
        return Row(i, CONST_MODIFIER_TEXTS_BC, ConstGetModifierTextC, "phrase C", text);
    }
    bool D(uint32_t i, const uint16_t ** text) {
        return Row(i, CONST_MODIFIER_TEXTS_DE, ConstGetModifierTextD, "phrase D", text);
    }
    bool TypeWord(uint32_t type, const uint16_t ** text) {
        return Row(type, ITEM_TYPES, ItemTypeWord, "item type", text);
    }
    bool Value(uint32_t i, TextId * text) {
        if (!w->Check(i < ITEM_NAME_VALUE_TEXTS, id, "value", i))
            return false;
        *text = ItemNameValueText(i);
        return true;
    }
    const ConstSkill * Skill(uint32_t s) {
        return w->Check(s < CONST_SKILL_NONE, id, "skill", s) ? ConstGetSkill(s) : nullptr;
    }
};

namespace {

// A templated line from the table.
void TableLine(Build * w, const LineRule & rule, const Word & m) {
    Lookups look{w, m.id};
    ItemNameBuilder * b = w->b;
    // Describe has already written the line before this one, so leaving here loses nothing that
    // was pending.
    if (rule.extra == EXTRA_LAST_ONLY && w->LaterHas(m.id))
        return;
    const uint16_t * text = nullptr;
    switch (rule.note) {
    case NOTE_NONE:
        break;
    case NOTE_PLAIN:
        w->Phrase(rule.noteText);
        break;
    case NOTE_C_FIRST:
        // A bad index drops the whole line, not just its phrase.
        if (!look.C(m.first, &text))
            return;
        w->Phrase(rule.noteText, {Enc(text)});
        break;
    case NOTE_D_FIRST:
        if (!look.D(m.first, &text))
            return;
        w->Phrase(rule.noteText, {Enc(text)});
        break;
    case NOTE_2386_FIRST:
        w->Phrase(rule.noteText, {Enc(Tx(2386)), Num(m.first)});
        break;
    case NOTE_2376_FIRST:
        w->Phrase(rule.noteText, {Enc(Tx(2376)), Num(m.first)});
        break;
    case NOTE_2376_SECOND:
        w->Phrase(rule.noteText, {Enc(Tx(2376)), Num(m.second)});
        break;
    case NOTE_E_REMEMBERED:
        // The value comes from an earlier word. It is checked again because words 579 and 600
        // store into the same field without a check against this table.
        if (!w->Check(b->remembered[0] < CONST_MODIFIER_TEXTS_DE, m.id, "phrase E", b->remembered[0]))
            return;
        w->Phrase(ConstGetModifierTextE(b->remembered[0]));
        break;
    }
    TextId templ = rule.templ;
    uint32_t number = 0;
    switch (rule.number) {
    case NUM_SECOND:
        number = m.second;
        break;
    case NUM_FIRST:
        number = m.first;
        break;
    case NUM_100_MINUS_FIRST:
        // A first of 20 shows 80.
        number = 100 - m.first;
        break;
    case NUM_RANK:
        number = b->rank;
        break;
    case NUM_SIGNED10:
    case NUM_SIGNED18: {
        // The sign picks the template and the number shown is the magnitude. With 10 bits, a first
        // of 1021 means -3 and gives templ with 3, while a first of 3 gives templ + 6 with 3.
        const int32_t v = rule.number == NUM_SIGNED10 ? Signed(m.first, 10) : Signed(m.value, 18);
        if (v >= 0)
            templ += 6;
        number = v < 0 ? uint32_t(-v) : uint32_t(v);
        break;
    }
    }
    w->Line(rule.block, rule.kind, templ, {Enc(Tx(rule.label)), Num(number)});
    if (rule.extra == EXTRA_REQUIREMENT) {
        const uint16_t * name;
        // With no valid attribute the line still stands, only without the requirement phrase. The
        // flag tells WriteLine that the annotation holds a requirement.
        if (look.Attribute(b->attribute, &name)) {
            w->Phrase(2473, {Enc(name), Num(b->rank)});
            b->flags |= FLAG_REQUIREMENT;
        }
    }
}

// Modifiers 620, 621, 629 and 646: lines by item type.
void MultiplierLines(Build * w, TextId label, uint32_t n, const uint16_t * note) {
    const auto line = [&](uint32_t number, TextId extraNote) {
        // Repeated for each line, since WriteLine empties the annotation.
        if (note)
            w->Phrase(53729, {Enc(note)});
        if (extraNote)
            w->Phrase(extraNote);
        w->Line(1, 2, 2436, {Enc(Tx(label)), Num(number)});
        w->WriteLine();
    };
    switch (w->b->itemType) {
    case 4:
    case 13:
    case 16:
        line(n, 0);
        break;
    // The factor follows the item type. With n = 5, type 7 shows 15 and type 19 shows 10; a type
    // without its own case gets three lines with 15, 10 and 5, each marked by its own phrase.
    case 7:
        line(3 * n, 0);
        break;
    case 19:
        line(2 * n, 0);
        break;
    default:
        line(3 * n, 51815);
        line(2 * n, 51816);
        line(n, 51817);
        break;
    }
}

// One line per element, each with its own annotation.
void ListLines(Build * w, const Word & m, const uint32_t * elements, size_t count, TextId note,
               const uint16_t * noteText) {
    // The lines all show the same number, m.first; only the element in the annotation differs.
    for (size_t i = 0; i < count; ++i) {
        if (note == 2491)
            w->Phrase(note, {Enc(Tx(2386)), Num(elements[i])});
        else if (noteText)
            w->Phrase(note, {Num(elements[i]), Enc(noteText)});
        else
            w->Phrase(note, {Num(elements[i])});
        w->Line(1, 2, 2436, {Enc(Tx(2372)), Num(m.first)});
        w->WriteLine();
    }
}

// The line of an attribute with an optional rank word.
void AttributeLine(Build * w, Lookups & look, uint32_t attribute, uint32_t rank) {
    const uint16_t * name;
    if (!look.Attribute(attribute, &name))
        return;
    w->Line(1, 2, 2436, {Enc(name)});
    // The rank word is appended to the pending line itself, not to the annotation. A rank of 0 or
    // above 3 adds none.
    if (const TextId word = RankWord(rank))
        Add(&w->b->line, 2443, {Enc(Tx(word))});
}

void SkillLine(Build * w, Lookups & look, uint32_t skill, uint32_t r) {
    const ConstSkill * s = look.Skill(skill);
    if (!s)
        return;
    ItemNameBuilder * b = w->b;
    // The first skill also names the item, but only with colours on, for an item that is not
    // unique and while no suffix has been set.
    if ((b->flags & FLAG_COLOR) && !IsUnique(b->itemFlags) && b->suffix.Empty()) {
        Set(&b->suffix, s->name);
        if (const TextId word = RankWord(r))
            Add(&b->suffix, 2443, {Enc(Tx(word))});
    }
    if (s->flags & 0x10000)
        w->Phrase(2481);
    else if (s->flags & 0x20000)
        w->Phrase(2482);
    // Spreads the word's ranks over the skill's scale: 1 gives 0, 2 gives 8 and 3 gives 15. Rank 0
    // also gives 0.
    const uint32_t rank = r ? ((r - 1) * 15 + 1) / 2 : 0;
    const int32_t value = ConstSkillValueAtRank(rank, int32_t(s->scaled[0]), int32_t(s->scaled[1]));
    w->Line(1, 2, TEXT_PLAIN, {Enc(Tx(s->descriptions[0], {Num(uint32_t(value))}))});
}

// Modifier 634: a line per attribute of the requirement.
void ClassLines(Build * w, Lookups & look, const Word & m) {
    ItemNameBuilder * b = w->b;
    TextId own[1];
    const TextId * texts = own;
    size_t count = 1;
    // Attributes from 45 up stand for a group and produce one line per member; a lower one
    // produces a single line through own.
    if (b->attribute >= FIRST_GROUP_ATTRIBUTE && b->attribute < CONST_ATTRIBUTE_NONE) {
        const TextId * group = REQUIREMENT_GROUPS[b->attribute - FIRST_GROUP_ATTRIBUTE];
        texts = group;
        count = group[4] ? 5 : 4;
    } else {
        if (!w->Check(b->attribute < CONST_ATTRIBUTE_NONE, m.id, "attribute", b->attribute))
            return;
        own[0] = ConstGetAttributeNameText(b->attribute);
    }
    const uint16_t * classText = nullptr;
    // classValue comes from an earlier word 587. If its text cannot be found, none of the lines is
    // written.
    if (b->classValue != 14 && !look.C(b->classValue, &classText))
        return;
    // After a word 587 the line takes the rarity colour.
    const uint32_t kind = (b->flags & FLAG_CLASS_PREFIX) ? 2 : 1;
    for (size_t i = 0; i < count; ++i) {
        if (classText)
            w->Line(0, kind, 2441, {Enc(Tx(2382)), Enc(classText, TEXT_PARAM_TEXT1 + 1), Num(m.second),
                                    Num(m.first, TEXT_PARAM_NUM1 + 1)});
        else
            w->Line(0, kind, 2440, {Enc(Tx(2382)), Num(m.second), Num(m.first, TEXT_PARAM_NUM1 + 1)});
        w->Phrase(2473, {Enc(Tx(texts[i])), Num(b->rank)});
        // Set again on each pass because WriteLine clears it with every line.
        b->flags |= FLAG_REQUIREMENT;
        w->WriteLine();
    }
    // Used up here: a later word 634 gets the rarity kind only after another 587.
    b->flags &= ~FLAG_CLASS_PREFIX;
}

} // namespace

void Build::WalkGroup(uint32_t begin, uint32_t end) {
    // Uses the member at, not a local index, because Later searches from it.
    for (at = begin; at < end; ++at) {
        const uint32_t word = modifiers[at];
        // A word is passed over when the previous one asked for it, when both top bits are set, or
        // when it is marked hidden. One top bit alone does not skip it.
        const bool skip = skipNext || (word & MOD_END_MASK) == MOD_END_MASK || (word & MOD_HIDDEN);
        // Cleared before Describe, which may set it again for the word after this one.
        skipNext = false;
        const bool part = !skip && Split(word).id == 595;
        if (!skip)
            Describe(word);
        // Counts down after the word has been described, so the state from a 595 word is visible
        // to exactly the next two words. Skipped words count too.
        if (!part && partWords && !--partWords)
            partState = 0;
    }
    // No line stays pending across a group border, so phrases of the next group cannot attach to
    // it.
    WriteLine();
}

namespace {

// The name part of a 595 word.
void NamePart(Build * w, uint32_t word) {
    ItemNameBuilder * b = w->b;
    // Bits 1 to 16 hold the part index, bit 0 marks a suffix and bit 17 a replacement. Low bits of
    // 11 therefore mean part 5 as a suffix.
    const uint32_t part = (word >> 1) & 0xFFFF;
    if (!w->Check(part < CONST_ITEM_NAME_PARTS, 595, "name part", part))
        return;
    const TextId text = ConstGetItemNameText(part);
    const bool usable = text != TEXT_NONE && !IsUnique(b->itemFlags);
    // Set for all three sorts of part; WalkGroup counts it down.
    w->partWords = 2;
    if (word & PART_REPLACE) {
        w->partState = 0x1;
        // The first replacement wins, even when its text is the none text, because the flag is set
        // either way.
        if (!(b->flags & FLAG_REPLACED)) {
            b->replacement = text;
            if (b->itemType != 8 && text != TEXT_NONE) {
                // Describe does not flush for word 595, so the pending line must be written before
                // Line overwrites it.
                w->WriteLine();
                w->Line(1, 2, 56261, {Enc(Tx(text))});
                w->WriteLine();
            }
            b->flags |= FLAG_REPLACED;
        }
    } else if (word & PART_SUFFIX) {
        w->partState = 0x4;
        // The first suffix part claims the place through the flag below, even if its text was not
        // usable; later ones are ignored.
        if (!(b->flags & FLAG_SUFFIX_PART) && usable && b->suffix.Empty())
            Set(&b->suffix, text);
        b->flags |= FLAG_SUFFIX_PART;
    } else {
        // Lets a word 587 close behind supply the prefix if this part left it empty.
        w->partState = PART_STATE_PREFIX;
        if (!(b->flags & FLAG_PREFIX_PART) && usable && b->prefix.Empty())
            Set(&b->prefix, text);
        b->flags |= FLAG_PREFIX_PART;
    }
}

} // namespace

void Build::Describe(uint32_t raw) {
    const Word m = Split(raw);
    Lookups look{this, m.id};
    const uint16_t * text = nullptr;
    const uint16_t * text2 = nullptr;
    TextId id = 0;

    if (!Described(m.id))
        return;
    for (const Note & note : NOTES) {
        if (note.id == m.id) {
            Phrase(note.text);
            return;
        }
    }
    // Every other modifier that adds a line starts it after the pending one.
    const bool annotates = m.id <= 20 || m.id == 579 || m.id == 595;
    if (!annotates)
        WriteLine();
    // A rule in the table takes precedence; the switch below only sees ids without one.
    if (const LineRule * rule = FindLineRule(m.id)) {
        TableLine(this, *rule, m);
        return;
    }
    switch (m.id) {
    case 1:
    case 14:
        if (look.Attribute(m.first, &text))
            Phrase(m.id == 1 ? 2473 : 2483, {Enc(text), Num(m.second)});
        break;
    // Ends the pending line early, so phrases that follow belong to the next one.
    case 2:
        WriteLine();
        break;
    case 5:
        if (look.C(m.first, &text))
            Phrase(2476, {Enc(text)});
        break;
    case 6:
        Phrase(2473, {Enc(Tx(2390)), Num(m.first)});
        break;
    case 7:
        skipNext = true;
        break;
    case 8:
        if (look.D(m.first, &text)) {
            Phrase(2479, {Enc(text)});
            // Kept for table rules that show modifier text E, and only after the index has passed
            // the check.
            b->remembered[0] = m.first;
        }
        break;
    case 11:
    case 20:
        if (look.TypeWord(m.first, &text))
            Phrase(m.id == 11 ? 52124 : 52125, {Enc(text)});
        break;
    case 15:
        Phrase(27726, {Num(m.first)});
        break;
    case 16:
        Phrase(31874, {Num(m.first)});
        break;
    case 542:
    case 543:
        Phrase(m.id == 542 ? 2482 : 2481);
        AttributeLine(this, look, m.first, m.second);
        break;
    case 644:
        Phrase(2481);
        // Takes attribute and rank from a later word 542 if there is one, and shows its own second
        // value otherwise.
        if (const uint32_t * later = Later(542)) {
            const Word other = Split(*later);
            AttributeLine(this, look, other.first, other.second);
        } else {
            Line(1, 2, 2436, {Enc(Tx(56454, {Num(m.second)}))});
        }
        break;
    case 577:
        Phrase(2497);
        AttributeLine(this, look, m.first, 0);
        break;
    case 578:
        if (const ConstSkill * skill = look.Skill(m.value)) {
            Phrase(2494, {Enc(Tx(skill->name))});
            // Relies on a word 579 earlier in the list, which stores the attribute in
            // remembered[1] and the rank in remembered[0].
            AttributeLine(this, look, b->remembered[1], b->remembered[0]);
        }
        break;
    case 579:
        b->remembered[0] = m.second;
        b->remembered[1] = m.first;
        break;
    case 582:
    case 583:
        if (const ConstSkill * skill = look.Skill(m.value)) {
            Phrase(2481);
            Line(1, 2, m.id == 582 ? 2468 : 2471, {Enc(Tx(skill->name))});
        }
        break;
    case 631:
        // A 9 in either half suppresses both lines. Both texts are looked up before the first line
        // is written, so a bad index cannot leave half the pair.
        if (m.first != 9 && m.second != 9 && look.A(m.second, &text) && look.A(m.first, &text2)) {
            for (const uint16_t * phrase : {text, text2}) {
                Phrase(2482);
                Line(1, 2, 2471, {Enc(phrase)});
                WriteLine();
            }
        }
        break;
    case 645:
        if (look.A(m.first, &text)) {
            Phrase(2481);
            Line(1, 2, 2471, {Enc(text)});
        }
        break;
    case 555:
        Line(1, 2, 2466, {Num(m.second)});
        break;
    case 571:
    case 602:
        Phrase(2439, {Enc(Tx(2376)), Num(m.second)});
        Line(1, 2, m.id == 571 ? 2465 : 2467);
        break;
    case 580:
        Line(0, 1, 2464, {Num(m.first)});
        break;
    case 607:
        Line(1, 2, 2470);
        break;
    case 608:
        Line(1, 2, 2469);
        break;
    case 610:
        Line(1, 1, 2505);
        break;
    case 606:
        // Shown only when the caller asked for closing lines. The offset selects the row: a first
        // of 0 reads row 3 of the value texts.
        if ((b->flags & FLAG_CLOSING) && look.Value(m.first + 3, &id))
            Line(2, 0, id);
        break;
    case 611:
        if (look.Value(m.first, &id))
            Line(2, 0, id);
        break;
    case 615:
        // Rows are offset by 2, so a second of 0 reads row 2.
        if (look.Value(m.second + 2, &id))
            Line(2, 1, id, {Num(m.first)});
        break;
    case 609:
        // Limited to type 5. The offset leaves rows 13 to 17, so a first from 0 to 4 passes the
        // check.
        if (b->itemType == 5 && look.Value(m.first + 13, &id))
            Line(2, 0, 69415, {Enc(Tx(id))});
        break;
    case 632:
        if (Check(m.value < CONST_ITEM_NAME_PARTS2, m.id, "name part", m.value))
            Line(2, 0, ConstGetItemNameText2(m.value));
        break;
    case 603:
        if (Check(m.first < ITEM_TYPES, m.id, "item type", m.first))
            Line(2, 0, 37404, {Enc(Tx(56363, {Enc(Tx(ItemTypeGetNameText(m.first)))}))});
        break;
    case 620:
        MultiplierLines(this, 2383, m.second, nullptr);
        break;
    case 621:
        MultiplierLines(this, 2386, m.first, nullptr);
        break;
    case 629:
    case 646:
        if (look.C(m.second, &text))
            MultiplierLines(this, 2372, m.first, text);
        break;
    case 622:
    case 623:
    case 626: {
        static constexpr uint32_t ODD[] = {1, 3, 5};
        static constexpr uint32_t COUNT[] = {1, 2, 3};
        ListLines(this, m, m.id == 623 ? COUNT : ODD, 3, m.id == 622 ? 27726 : m.id == 623 ? 31874 : 52063,
                  nullptr);
        break;
    }
    case 624: {
        static constexpr TextId ATTRIBUTES[] = {2094, 2096, 2100, 2102};
        for (TextId attribute : ATTRIBUTES) {
            Phrase(2473, {Enc(Tx(attribute)), Num(m.second)});
            Line(1, 2, 2436, {Enc(Tx(2372)), Num(m.first)});
            WriteLine();
        }
        break;
    }
    case 625: {
        static constexpr uint32_t ELEMENTS[] = {1, 2, 3, 4};
        if (look.TypeWord(m.second, &text))
            ListLines(this, m, ELEMENTS, 4, 52126, text);
        break;
    }
    case 627: {
        static constexpr uint32_t ELEMENTS[] = {80, 60, 40, 20};
        ListLines(this, m, ELEMENTS, 4, 2491, nullptr);
        break;
    }
    case 634:
        ClassLines(this, look, m);
        break;
    case 584:
        // With several of these words only the last one makes a line.
        if (!LaterHas(584) && look.C(m.second, &text))
            Line(0, 1, 2441, {Enc(Tx(2382)), Enc(text, TEXT_PARAM_TEXT1 + 1)});
        break;
    case 600:
        // When a 601 follows, this word only stores its value, and the skill line comes from that
        // later word.
        if (LaterHas(601))
            b->remembered[0] = m.value;
        else
            SkillLine(this, look, m.value, b->rank);
        break;
    case 601:
    case 638:
        SkillLine(this, look, m.value, b->rank);
        break;
    case 587:
        // Both texts are fetched before anything is stored, so a bad class changes neither
        // classValue nor the prefix.
        if (!look.C(m.first, &text) || !look.B(m.first, &text2))
            break;
        b->classValue = m.first;
        // The class names the item only within two words of a prefix part and while the prefix is
        // still empty.
        if ((partState & PART_STATE_PREFIX) && !IsUnique(b->itemFlags) && b->prefix.Empty())
            TextStrAppend(&b->prefix, text2);
        b->flags |= FLAG_CLASS_PREFIX;
        if (b->itemType == 8)
            Line(1, 2, 2443, {Enc(Tx(2380)), Enc(text, TEXT_PARAM_TEXT1 + 1)});
        break;
    case 589:
        if (Check(m.first < CONST_DYES, m.id, "dye", m.first)) {
            Line(0, 1, 2442, {Enc(Tx(2378)), Enc(Tx(ConstGetDyeColorText(m.first)), TEXT_PARAM_TEXT1 + 1)});
            // A dyed item switches ComposeName to its other set of templates for names with a
            // suffix.
            b->flags |= FLAG_ALT_ORDER;
        }
        break;
    case 595:
        // Without name parts, the word after this one is skipped as well.
        if (b->flags & FLAG_NO_PARTS)
            skipNext = true;
        else
            NamePart(this, raw);
        break;
    default:
        break;
    }
}

} // namespace IItemName
