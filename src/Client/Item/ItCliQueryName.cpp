// Names and descriptions of items, item types and PvP records, composed by the item-name builder.
#include "Client/Item/ItCliApi.h"
#include "Client/Item/ItCliQueryInternal.h"
#include "Base/rtl/EdError.h"
#include "Const/ConstItem.h"

#include <string>

namespace IItCliQueryName {

// Hands out item texts either from the copies cached in the record or freshly built by
// ItemNameBuild. A cached text is used only when the options hold all bits of its mask and no
// other quantity is asked for; otherwise ComposeItem collects the record's fields and Compose
// calls the builder. Decorate then adds extra lines to a description, and these are never part of
// the cache. PvP names take their base name from constant tables and go straight to Compose.
constexpr uint32_t CACHED_NAME = 0x3;
// The name, singular and description may be taken from the cache when these bits are all set.
// ItCliOnMsg316 rebuilds cached texts with options 255, which includes them; bit 0x2 is not
// required here.
constexpr uint32_t CACHED_PARTS = 0xfd;
constexpr uint32_t CACHED_DESCRIPTION = 0xe5;
constexpr uint32_t FLAG_MARKED = 0x40000000;
constexpr uint32_t TYPE_UPGRADE = 8;
constexpr uint32_t MOD_ATTRIBUTE = 1;
constexpr uint32_t MOD_UPGRADE = 633;
constexpr TextId TEXT_LINE_BREAK = 2;
constexpr TextId TEXT_CUSTOM_NAME = 2503;
constexpr TextId TEXT_MARKED = 77462;

struct Texts {
    const uint16_t * name = nullptr;
    const uint16_t * singular = nullptr;
    const uint16_t * description = nullptr;
};

Texts Compose(const uint16_t * baseName, uint32_t quantity, uint32_t type, uint32_t extra, uint32_t options,
              uint32_t itemFlags, uint32_t extraCount, uint32_t status, uint32_t count, const uint32_t modifiers[]) {
    Texts texts;
    // Without a base name the builder is not called and all three texts stay null.
    if (baseName)
        ItemNameBuild(&ItCliGetContext()->nameBuilder, baseName, quantity, type, extra, options, itemFlags, extraCount,
                      status, count, modifiers, &texts.name, &texts.singular, &texts.description);
    return texts;
}

Texts ComposeItem(const ItCliItem * item, uint32_t options, uint32_t quantity, uint32_t extra) {
    // The stored list ends with its terminator, which the builder is not given.
    const uint32_t count = item->modifiers.empty() ? 0 : uint32_t(item->modifiers.size() - 1);
    // A quantity of 0 means the item's own; any other value replaces it for this text only.
    return Compose(item->name.Get(), quantity ? quantity : item->quantity, item->info.type, extra, options,
                   item->info.itemFlags, item->info.extraCount, item->statusValue, count,
                   count ? item->modifiers.data() : nullptr);
}

// The line break goes only between two texts. If either is null, the other comes back alone, so a
// description never starts or ends with an added break.
const uint16_t * AddLine(const uint16_t * description, const uint16_t * line) {
    if (!line)
        return description;
    if (!description)
        return line;
    return TextConcat(TextConcatId(description, TEXT_LINE_BREAK), line);
}

const uint16_t * Decorate(const ItCliItem * item, uint32_t options, const uint16_t * description) {
    if ((options & ITCLI_NAME_CUSTOM_LINE) && ItCliItemHasCustomName(item)) {
        // The custom name is turned into a literal text before it becomes a parameter. The string
        // needs a name of its own because its c_str pointer must last through the encoding call.
        // The cast relies on wchar_t being 16 bits wide, as on Windows.
        const std::wstring literal = TextLiteralFrom(reinterpret_cast<const wchar_t *>(item->customName.Get()));
        description = AddLine(description, TextEncodeIdParams(TEXT_CUSTOM_NAME, TEXT_PARAM_STR1, literal.c_str(),
                                                              TEXT_PARAM_END));
    }
    // Comes second, so the marked line stands below the custom name when both are added.
    if ((options & ITCLI_NAME_FLAG_LINE) && (item->info.itemFlags & FLAG_MARKED))
        description = AddLine(description, TextEncodeId(TEXT_MARKED));
    return description;
}

bool HasAll(uint32_t options, uint32_t bits) {
    // Comparing with the whole mask matters: options 0x1 share a bit with 0x3 but do not hold all
    // of it, so the answer is false.
    return (options & bits) == bits;
}

} // namespace IItCliQueryName

using namespace IItCliQueryName;

const uint16_t * ItCliItemGetName(uint32_t id, uint32_t options, uint32_t quantity) {
    const ItCliItem * item = ItCliQueryKnown(id);
    // The cached name belongs to the stored quantity, so any explicit quantity forces a new build.
    if (HasAll(options, CACHED_NAME) && !quantity)
        return item->cachedName.Get();
    const Texts texts = ComposeItem(item, options, quantity, 0);
    return options & ITCLI_NAME_PLURAL ? texts.name : texts.singular;
}

const uint16_t * ItCliItemGetNameEx(uint32_t id, uint32_t options, uint32_t quantity, uint32_t extra,
                                    const uint16_t ** name, const uint16_t ** description) {
    const ItCliItem * item = ItCliQueryKnown(id);
    Texts texts;
    if (HasAll(options, CACHED_PARTS) && !quantity) {
        texts.name = item->cachedName.Get();
        texts.singular = item->cachedSingular.Get();
        texts.description = item->description.Get();
    } else {
        texts = ComposeItem(item, options, quantity, extra);
    }
    const uint16_t * chosen = options & ITCLI_NAME_PLURAL ? texts.name : texts.singular;
    if (name)
        *name = chosen;
    // Without a description to carry it, the custom name takes the place of the return value. The
    // name output, if given, already holds the composed text and keeps it.
    if (!description) {
        if ((options & ITCLI_NAME_CUSTOM_LINE) && ItCliItemHasCustomName(item))
            return item->customName.Get();
        return chosen;
    }
    *description = Decorate(item, options, texts.description);
    return chosen;
}

const uint16_t * ItCliItemGetNameParts(uint32_t item, uint32_t options, uint32_t quantity, const uint16_t ** name,
                                       const uint16_t ** description) {
    return ItCliItemGetNameEx(item, options, quantity, 0, name, description);
}

const uint16_t * ItCliItemComposeName(uint32_t item, uint32_t options, uint32_t extra) {
    // With both outputs null, the custom-line option makes this return the custom name itself for
    // an item that has one.
    return ItCliItemGetNameEx(item, options, 0, extra, nullptr, nullptr);
}

const uint16_t * ItCliItemComposeDescription(uint32_t id, uint32_t options, uint32_t extra) {
    const ItCliItem * item = ItCliQueryKnown(id);
    // The cached description was built without an extra value, so a nonzero one forces a new
    // build. The added lines are put on afterwards in either case.
    const uint16_t * description = !extra && HasAll(options, CACHED_DESCRIPTION)
                                       ? item->description.Get()
                                       : ComposeItem(item, options, 0, extra).description;
    return Decorate(item, options, description);
}

const uint16_t * ItCliFormatMoney(uint32_t amount, uint32_t flag) {
    return ItemNameFormatMoney(amount, flag);
}

const uint16_t * ItCliItemTypeGetName(uint32_t type) {
    return TextEncodeId(ConstGetItemTypeInfo(type)->name);
}

void ItCliPvpItemGetName(uint32_t pvpItem, uint32_t options, const uint16_t ** name, const uint16_t ** description) {
    // The id indexes a constant table, so it must be below CONST_PVP_ITEMS.
    ASSERT(pvpItem < CONST_PVP_ITEMS);
    const ConstPvpItem * record = ConstGetPvpItem(pvpItem);
    // Composed as a single piece with the lowest flag bit cleared; the modifiers come from the
    // table record.
    const Texts texts = Compose(TextEncodeId(record->name), 1, record->itemType, 0, options, record->itemFlags & ~1u,
                                0, 0, record->modifierCount, record->modifiers);
    if (name)
        *name = texts.name;
    if (description)
        *description = texts.description;
}

void ItCliPvpUpgradeGetName(uint32_t upgrade, uint32_t options, uint32_t count, const uint32_t modifiers[],
                            const uint16_t ** name, const uint16_t ** description) {
    ASSERT(upgrade < CONST_PVP_UPGRADES);
    const ConstPvpUpgrade * record = ConstGetPvpItemUpgrade(upgrade);
    // Here the modifiers come from the caller, while name and flags come from the table; the type
    // is always that of an upgrade.
    const Texts texts = Compose(TextEncodeId(record->name), 1, TYPE_UPGRADE, 0, options, record->flags & ~1u, 0, 0,
                                count, modifiers);
    if (name)
        *name = texts.name;
    if (description)
        *description = texts.description;
}

bool ItCliPvpItemGetUpgrade(uint32_t pvpItem, uint32_t * a, uint32_t * b) {
    ASSERT(a && b);
    const ConstPvpItem * record = ConstGetPvpItem(pvpItem);
    *a = 51;
    *b = 0;
    // An upgrade word ends the search with true. An attribute word is only noted, so a later
    // upgrade word overwrites it; with attribute words alone the last one stays in the outputs and
    // the answer is false. With neither, the outputs keep 51 and 0.
    for (uint32_t i = 0; i < record->modifierCount; ++i) {
        const uint32_t word = record->modifiers[i];
        // The id is in bits 20 to 29, a in bits 8 to 17 and b in the low byte: 0x27900A05 gives id
        // 633, a = 10 and b = 5.
        const uint32_t id = word >> 20 & 0x3ff;
        if (id != MOD_UPGRADE && id != MOD_ATTRIBUTE)
            continue;
        *a = word >> 8 & 0x3ff;
        *b = word & 0xff;
        if (id == MOD_UPGRADE)
            return true;
    }
    return false;
}
