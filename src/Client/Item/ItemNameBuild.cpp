// The builder's frame: reset, header and closing lines, writing lines into blocks and composing
// the outputs.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Client/Item/ItemNameInternal.h"
#include "Const/ConstTypes.h"

#include <initializer_list>

namespace IItemName {

// Composes an item's name, its singular name and its description as encoded texts. ItemNameBuild
// resets the shared builder, then Headers, Walk and Closing fill it: lines collect in three
// blocks, name parts in prefix and suffix. One line at a time is pending in b->line; Line sets it,
// and WriteLine moves it into its block with the annotation gathered so far. The compose functions
// run last, because the steps before them can still change the parts, the replacement and the
// flags that decide the wording.
constexpr uint32_t BUFFER_UNITS = 128;
// Indexed by line kind. Kind 2 has no text of its own because WriteLine first turns it into one of
// the kinds 3 to 7 through ResolveRarity.
constexpr TextId LINE_WRAP[LINE_KINDS] = {2366, 2363, 0, 2364, 2370, 2368, 2371, 65820, 71727};

constexpr TextId VALUE_TEXTS[ITEM_NAME_VALUE_TEXTS] = {
    CONST_TEXT_NONE, 2444, 2445, 2446, 2448, 2449, 2450, 2447, 74690,
    74699, CONST_TEXT_NONE, 84431, 84432, 69416, 69417, 69418, 69419, 69420};

// Picks the real kind of a rarity line from the item flags: 0x10 alone gives 6 and so wrap text
// 2371, while 0x10 with 0x10000000 gives 7 and 65820. It also leaves FLAG_RARITY_LINE behind,
// which NameWrap reads when it colours an otherwise plain name.
uint32_t ResolveRarity(ItemNameBuilder * b) {
    const uint32_t f = b->itemFlags;
    b->flags |= FLAG_RARITY_LINE;
    if (f & 0x10)
        return (f & 0x10000000) ? 7 : 6;
    if (f & 0x400000)
        return 4;
    if (f & 0x20000)
        return 5;
    return 3;
}

// Hands back inside as given, so a caller can test and log in one condition. Later bad values in
// the same build still answer false, only silently.
bool Build::Check(bool inside, uint32_t id, const char * what, uint32_t value) {
    if (!inside && !logged) {
        LogPrintA(LOG_LEVEL_ERROR, "Item name: modifier %u ignored: %s %u out of range", id, what, value);
        logged = true;
    }
    return inside;
}

const uint32_t * Build::Later(uint32_t id) const {
    // Starts behind the current word, so a word never finds itself, and runs to the end of the
    // whole list, past the borders of the current group.
    for (uint32_t i = at + 1; i < count; ++i) {
        if (((modifiers[i] >> 20) & 0x3FF) == id)
            return &modifiers[i];
    }
    return nullptr;
}

bool Build::LaterHas(uint32_t id) const {
    return Later(id) != nullptr;
}

// Overwrites a pending line without writing it, so a caller that wants to keep the old one calls
// WriteLine first. The annotation is left alone, which lets phrases be added before or after this
// call.
void Build::Line(uint32_t block, uint32_t kind, TextId id, std::initializer_list<TextParam> params) {
    b->lineBlock = block;
    b->lineKind = kind;
    Set(&b->line, id, params);
}

void Build::Phrase(TextId id, std::initializer_list<TextParam> params) {
    // Text 2475 goes between two phrases, never in front of the first.
    if (!b->annotation.Empty())
        Add(&b->annotation, 2475);
    Add(&b->annotation, id, params);
}

void Build::WriteLine() {
    // Gathered phrases are kept when no line is pending; they attach to the next line that is
    // written.
    if (b->line.Empty())
        return;
    uint32_t kind = b->lineKind;
    if (kind == LINE_KIND_RARITY)
        kind = ResolveRarity(b);
    // Runs after the rarity step so that the final kind is tested before it indexes LINE_WRAP. A
    // refused line is dropped, but its annotation stays pending.
    if (!Check(b->lineBlock < ITEM_NAME_BLOCKS && kind < LINE_KINDS, 0, "line block or kind", kind)) {
        b->line.Truncate(0);
        return;
    }
    TextWords * block = &b->blocks[b->lineBlock];
    // The break separates lines inside a block; a block neither starts nor ends with one.
    if (!block->Empty())
        Add(block, TEXT_LINE_BREAK);
    if (b->flags & FLAG_COLOR)
        Add(block, LINE_WRAP[kind], {Enc(b->line.Data())});
    else
        TextStrAppend(block, b->line.Data());
    if (!b->annotation.Empty()) {
        const uint16_t * note = Tx(2472, {Enc(b->annotation.Data())});
        if (b->flags & FLAG_COLOR) {
            // The other wrap is used only when the caller passed option 9 and the annotation holds
            // an attribute requirement.
            const bool both = (b->flags & (FLAG_OPTION_9 | FLAG_REQUIREMENT)) == (FLAG_OPTION_9 | FLAG_REQUIREMENT);
            note = Tx(both ? 2369 : 2366, {Enc(note)});
        }
        TextStrAppend(block, note);
        // The flag and the phrases belong to this one line. Left set, they would colour and
        // annotate the next line as well.
        b->flags &= ~FLAG_REQUIREMENT;
        b->annotation.Truncate(0);
    }
    b->line.Truncate(0);
}

void Reset(ItemNameBuilder * b, const uint16_t * baseName, uint32_t itemType, uint32_t extra, uint32_t options,
           uint32_t itemFlags, uint32_t statusValue) {
    b->baseName = baseName;
    b->itemType = itemType;
    b->extra = extra;
    b->itemFlags = itemFlags;
    // The attribute, classValue 14 and the none text are markers for "not given"; the modifier
    // walk replaces them when a word supplies a value.
    b->attribute = CONST_ATTRIBUTE_NONE;
    b->rank = 0;
    b->lineKind = 1;
    b->classValue = 14;
    b->replacement = CONST_TEXT_NONE;
    b->remembered[0] = b->remembered[1] = 0;
    b->lineBlock = 2;
    // The builder is reused from item to item, so text of the previous build has to go from every
    // buffer.
    for (TextWords * words : {&b->annotation, &b->prefix, &b->line, &b->blocks[0], &b->blocks[1], &b->blocks[2],
                              &b->suffix})
        words->Truncate(0);
    // Option bits and builder flags are numbered differently, so they are translated one by one:
    // the colour option is 0x1, its flag 0x4.
    uint32_t flags = 0;
    if (options & ITEM_NAME_OPT_COLOR)
        flags |= FLAG_COLOR;
    // A status value of 0 counts as no status, even when the option is set.
    if ((options & ITEM_NAME_OPT_STATUS) && statusValue)
        flags |= FLAG_STATUS;
    if (options & ITEM_NAME_OPT_CLOSING)
        flags |= FLAG_CLOSING;
    if (options & ITEM_NAME_OPT_NO_PARTS)
        flags |= FLAG_NO_PARTS;
    if (options & ITEM_NAME_OPT_9)
        flags |= FLAG_OPTION_9;
    if (options & ITEM_NAME_OPT_PLURAL)
        flags |= FLAG_PLURAL;
    b->flags = flags;
}

TextId TypeHeader(ItemNameBuilder * b) {
    switch (b->itemType) {
    case 0:
    case 17:
        return 2461;
    case 8:
        return 2454;
    case 11:
        // Either of the two bits in 0x20100 is enough to suppress the header of this type.
        if (b->itemFlags & 0x20100)
            return 0;
        return (b->itemFlags & 0x20) ? 2458 : 2457;
    case 21:
        return 2460;
    default:
        return 0;
    }
}

void Headers(Build * w, uint32_t options) {
    ItemNameBuilder * b = w->b;
    const uint32_t f = b->itemFlags;
    // Each header is written at once, so none of them is pending when the modifier walk begins.
    const auto write = [w](uint32_t block, uint32_t kind, TextId id) {
        w->Line(block, kind, id);
        w->WriteLine();
    };
    if (f & 0x800000)
        write(1, 2, 2453);
    if ((f & 0x8000000) && !(f & 0x4000000))
        write(2, 2, 55327);
    if ((f & 0x2) && (f & 0x4000) && b->itemType != 0)
        write(2, 1, 70534);
    if (options & ITEM_NAME_OPT_TYPE_HEADER) {
        if (const TextId id = TypeHeader(b))
            write(0, 1, id);
    }
    // Makes ItemNameBuild leave out the walk. The scan for word 633 below still runs for this
    // type.
    if (b->itemType == 17)
        b->flags |= FLAG_NO_MODIFIERS;
    if ((f & 0x200000) && b->itemType != 5)
        write(2, 0, b->itemType == 32 ? 2451 : 2452);
    // Rank and attribute are read ahead of the walk, so lines that need them work wherever word
    // 633 stands; with several, the last one wins. The word 0x27901409 has id 633 and gives
    // attribute 20 and rank 9.
    for (uint32_t i = 0; i < w->count; ++i) {
        const uint32_t word = w->modifiers[i];
        if (((word >> 20) & 0x3FF) == 633) {
            b->rank = word & 0xFF;
            b->attribute = (word >> 8) & 0x3FF;
        }
    }
}

void Walk(Build * w) {
    uint32_t begin = 0;
    for (uint32_t i = 0; i < w->count; ++i) {
        // Bit 0x80000 marks the last word of a group. With it on words 1 and 3 of five, the groups
        // are 0 to 1, 2 to 3, and the unmarked rest, word 4, which the call after the loop
        // handles.
        if (w->modifiers[i] & 0x80000) {
            w->WalkGroup(begin, i + 1);
            begin = i + 1;
        }
    }
    if (begin < w->count)
        w->WalkGroup(begin, w->count);
}

TextId ClosingText(uint32_t itemType) {
    switch (itemType) {
    case 0:
    case 17:
        return 2462;
    case 8:
        return 2455;
    case 10:
        return 2456;
    case 14:
        return 2459;
    case 31:
        return 2463;
    case 33:
        return 771;
    case 34:
        return 770;
    default:
        return 0;
    }
}

void Closing(Build * w, uint32_t options, uint32_t quantity, uint32_t extraCount, uint32_t statusValue) {
    ItemNameBuilder * b = w->b;
    if ((options & ITEM_NAME_OPT_EXTRA_COUNT) && extraCount && (b->itemFlags & 0x1) && b->itemType != 20 &&
        b->itemType != 3) {
        // The line shows the total for the stack: a quantity of 3 with an extraCount of 25 gives
        // 75.
        w->Line(2, 0, 2393, {Num(quantity * extraCount)});
        w->WriteLine();
    }
    if (b->flags & FLAG_STATUS) {
        w->Line(2, 0, 71728, {Num(statusValue)});
        w->WriteLine();
    }
    if (b->flags & FLAG_CLOSING) {
        if (const TextId id = ClosingText(b->itemType)) {
            w->Line(2, 0, id);
            w->WriteLine();
        }
    }
    w->WriteLine();
}

TextId NameWrap(const ItemNameBuilder * b) {
    const uint32_t f = b->itemFlags;
    if (f & 0x10)
        return (f & 0x10000000) ? 65820 : 2371;
    if (f & 0x20000)
        return 2368;
    if (f & 0x400000)
        return 2370;
    // Depends on whether WriteLine has resolved a rarity line in this build, so the name must be
    // composed after the description lines.
    return (b->flags & FLAG_RARITY_LINE) ? 2367 : 2365;
}

const uint16_t * ComposeName(const ItemNameBuilder * b, uint32_t quantity) {
    const uint16_t * name;
    const bool prefix = !b->prefix.Empty();
    const bool suffix = !b->suffix.Empty();
    const bool alt = b->flags & FLAG_ALT_ORDER;
    const uint16_t * p = prefix ? b->prefix.Data() : nullptr;
    const uint16_t * s = suffix ? b->suffix.Data() : nullptr;
    const TextParam base = Enc(b->baseName);
    // A replaced name keeps its own colours.
    const bool replaced = b->itemType == 8 && b->replacement != CONST_TEXT_NONE;
    // Only type 8 swaps its name, and neither quantity, prefix nor suffix appears then. For other
    // types NamePart writes the replacement as a line instead.
    if (replaced) {
        name = Tx(56261, {Enc(Tx(b->replacement))});
    } else if (quantity > 1 || (b->flags & FLAG_PLURAL)) {
        const TextParam q = Num(quantity);
        // The base name fills the first text slot and the parts follow. A suffix sits in the third
        // slot beside a prefix, but in the second when it stands alone, hence the different
        // offsets.
        if (prefix && suffix)
            name = Tx(alt ? 2360 : 2359, {q, base, Enc(p, TEXT_PARAM_TEXT1 + 1), Enc(s, TEXT_PARAM_TEXT1 + 2)});
        else if (prefix)
            name = Tx(2358, {q, base, Enc(p, TEXT_PARAM_TEXT1 + 1)});
        else if (suffix)
            name = Tx(alt ? 2362 : 2361, {q, base, Enc(s, TEXT_PARAM_TEXT1 + 1)});
        else
            name = Tx(2357, {q, base});
    } else {
        if (prefix && suffix)
            name = Tx(alt ? 2354 : 2353, {base, Enc(p, TEXT_PARAM_TEXT1 + 1), Enc(s, TEXT_PARAM_TEXT1 + 2)});
        else if (prefix)
            name = Tx(2352, {base, Enc(p, TEXT_PARAM_TEXT1 + 1)});
        else if (suffix)
            name = Tx(alt ? 2356 : 2355, {base, Enc(s, TEXT_PARAM_TEXT1 + 1)});
        else
            name = TextCopy(b->baseName);
    }
    if ((b->flags & FLAG_COLOR) && !replaced)
        name = Tx(NameWrap(b), {Enc(name)});
    // Added after the colour wrap, so this text stands outside it.
    if (b->flags & FLAG_STATUS)
        name = TextConcatId(name, 71729);
    return name;
}

// Joins the blocks in the order 0, 1, 2, whatever order their lines were written in. Empty blocks
// add no line break.
const uint16_t * ComposeDescription(const ItemNameBuilder * b) {
    const uint16_t * text = nullptr;
    for (const TextWords & block : b->blocks) {
        if (block.Empty())
            continue;
        text = text ? TextConcat(TextConcatId(text, TEXT_LINE_BREAK), block.Data()) : TextCopy(block.Data());
    }
    return text;
}

} // namespace IItemName

using namespace IItemName;

void ItemNameBuilderInit(ItemNameBuilder * builder) {
    ASSERT(builder);
    for (TextWords * words : {&builder->annotation, &builder->prefix, &builder->line, &builder->blocks[0],
                              &builder->blocks[1], &builder->blocks[2], &builder->suffix}) {
        words->Reserve(BUFFER_UNITS);
        words->Truncate(0);
    }
    builder->rank = 0;
    builder->attribute = 0;
    builder->baseName = nullptr;
    // Kind and block start one past their valid ranges; Reset gives them usable values for each
    // build.
    builder->lineKind = LINE_KINDS;
    builder->classValue = 14;
    builder->flags = 0;
    builder->replacement = CONST_TEXT_NONE;
    builder->itemFlags = 0;
    builder->itemType = 46;
    builder->extra = 0;
    builder->remembered[0] = builder->remembered[1] = 0;
    builder->lineBlock = ITEM_NAME_BLOCKS;
}

const uint16_t * ItemNameBuild(ItemNameBuilder * builder, const uint16_t * baseName, uint32_t quantity,
                               uint32_t itemType, uint32_t extra, uint32_t options, uint32_t itemFlags,
                               uint32_t extraCount, uint32_t statusValue, uint32_t modifierCount,
                               const uint32_t * modifiers, const uint16_t ** name, const uint16_t ** singular,
                               const uint16_t ** description) {
    ASSERT(builder && baseName);
    ASSERT(modifiers || !modifierCount);
    // The base name comes from a server.
    if (!TextIsValidEncoded(baseName)) {
        LogPrintA(LOG_LEVEL_ERROR, "Item name: invalid base name refused");
        // A caller that asked for an output gets null there, not whatever its variable held
        // before. Outputs not asked for are passed as null and skipped.
        for (const uint16_t ** out : {name, singular, description}) {
            if (out)
                *out = nullptr;
        }
        return nullptr;
    }
    Reset(builder, baseName, itemType, extra, options, itemFlags, statusValue);
    Build w{builder, modifiers, modifierCount};
    Headers(&w, options);
    if (!(builder->flags & FLAG_NO_MODIFIERS))
        Walk(&w);
    Closing(&w, options, quantity, extraCount, statusValue);

    const uint16_t * last = nullptr;
    // Type 20 takes its number from extraCount, not from quantity.
    if (name)
        last = *name = ComposeName(builder, itemType == 20 ? extraCount : quantity);
    if (singular)
        last = *singular = ComposeName(builder, 1);
    // An empty description makes the return value null, even if a name was composed before it.
    if (description)
        last = *description = ComposeDescription(builder);
    return last;
}

// Splits the amount at 1000: 345 uses text 2498, 5000 becomes 5 in text 2499, and 12345 becomes 12
// and 345 in 2500 or 2501, depending on flag. An amount of 0 is shown as 0 through the first case.
const uint16_t * ItemNameFormatMoney(uint32_t amount, uint32_t flag) {
    const uint32_t thousands = amount / 1000;
    const uint32_t rest = amount % 1000;
    if (!thousands)
        return Tx(2498, {Num(rest)});
    if (!rest)
        return Tx(2499, {Num(thousands)});
    return Tx(flag ? 2500 : 2501, {Num(thousands), Num(rest, TEXT_PARAM_NUM1 + 1)});
}

uint32_t ItemNameValueText(uint32_t index) {
    return index < ITEM_NAME_VALUE_TEXTS ? VALUE_TEXTS[index] : CONST_TEXT_NONE;
}
