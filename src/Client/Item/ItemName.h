// Item names and descriptions, composed as encoded texts from an item's base name, type, flags
// and modifier list. The item client keeps one builder and reuses it.
#pragma once
#include "Text/Text.h"

#include <cstdint>

// Option bits of ItemNameBuild.
enum : uint32_t {
    ITEM_NAME_OPT_COLOR       = 1u << 0,
    ITEM_NAME_OPT_STATUS      = 1u << 3,
    ITEM_NAME_OPT_CLOSING     = 1u << 5,
    ITEM_NAME_OPT_TYPE_HEADER = 1u << 6,
    ITEM_NAME_OPT_EXTRA_COUNT = 1u << 7,
    ITEM_NAME_OPT_NO_PARTS    = 1u << 8,
    ITEM_NAME_OPT_9           = 1u << 9,
    ITEM_NAME_OPT_PLURAL      = 1u << 10,
};

constexpr uint32_t ITEM_NAME_BLOCKS = 3;
constexpr uint32_t ITEM_NAME_VALUE_TEXTS = 18;

struct ItemNameBuilder {
    uint32_t         rank;
    uint32_t         attribute;       // requirement attribute, 51 for none
    const uint16_t * baseName;
    uint32_t         lineKind;
    uint32_t         classValue;      // 14 for none
    uint32_t         flags;
    uint32_t         replacement;     // text id replacing the name
    uint32_t         itemFlags;
    uint32_t         itemType;
    uint32_t         extra;
    uint32_t         remembered[2];
    uint32_t         lineBlock;
    TextWords        annotation;
    TextWords        prefix;
    TextWords        line;
    TextWords        blocks[ITEM_NAME_BLOCKS];
    TextWords        suffix;
};

void ItemNameBuilderInit(ItemNameBuilder * builder);

// Composes the outputs that are asked for (per-thread texts, valid until the text buffers are recycled) and
// answers the last one produced; the description is null when it is empty. Modifier words from servers are checked before any lookup:
// a word that breaks a table's bounds adds nothing and is logged. A base name that is not a valid
// encoded text is logged and gives null outputs.
const uint16_t * ItemNameBuild(ItemNameBuilder * builder, const uint16_t * baseName, uint32_t quantity,
                               uint32_t itemType, uint32_t extra, uint32_t options, uint32_t itemFlags,
                               uint32_t extraCount, uint32_t statusValue, uint32_t modifierCount,
                               const uint32_t * modifiers, const uint16_t ** name, const uint16_t ** singular,
                               const uint16_t ** description);

const uint16_t * ItemNameFormatMoney(uint32_t amount, uint32_t flag);
// The none text for an index outside the table.
uint32_t ItemNameValueText(uint32_t index);
