// Item tables: dyes, item-name parts, craft recipes, item types, books, preview equipment and
// the PvP items with their upgrades.
#pragma once
#include "Const/ConstTypes.h"

constexpr uint32_t CONST_DYES = 14;
constexpr uint32_t CONST_DYE_SHADES = 50;
constexpr uint32_t CONST_COLOR_TRANSFORM_BYTES = 5;
constexpr uint32_t CONST_ITEM_NAME_PARTS = 549;
constexpr uint32_t CONST_ITEM_NAME_PARTS2 = 354;
constexpr uint32_t CONST_CRAFT_RECIPES = 1498;
constexpr uint32_t CONST_ITEM_TYPES = 41;
constexpr uint32_t CONST_BOOKS = 33;
constexpr uint32_t CONST_PREVIEW_OUTFITS = 5;   // numbered 1-5
constexpr uint32_t CONST_PREVIEW_PARTS = 6;
constexpr uint32_t CONST_PVP_ITEMS = 340;
constexpr uint32_t CONST_PVP_UPGRADES = 390;

struct ConstCraftIngredient {
    uint32_t material;
    uint32_t quantity;
    float    unitValue;
    float    weight;
};
static_assert(sizeof(ConstCraftIngredient) == 16);

struct ConstCraftRecipe {
    float                        value;       // sum of quantity x unit value x weight
    uint32_t                     gold;
    uint32_t                     points;      // paid from point counter 13
    uint32_t                     count;       // 1-4
    const ConstCraftIngredient * ingredients;
};

struct ConstItemTypeInfo {
    TextId   name;
    uint32_t classByte;   // 0-3
    uint32_t order;
};

struct ConstBookPage {
    uint32_t words[4];
};

struct ConstBook {
    uint32_t              id;      // CONST_BOOKS marks an unused row
    uint32_t              kind;    // 0-4
    uint32_t              flags;
    TextId                title;
    FileId                file;
    const ConstBookPage * begin;
    const ConstBookPage * end;
};

struct ConstPreviewEquipment {
    FileId   model;
    uint32_t value;
};

struct ConstPvpItem {
    FileId           model;
    TextId           name;
    uint32_t         itemType;
    uint32_t         number1;
    uint32_t         profession;   // CONST_PROFESSION_ANY for any
    uint32_t         number2;
    uint32_t         itemFlags;
    uint32_t         modifierCount;
    const uint32_t * modifiers;
};

struct ConstPvpUpgrade {
    FileId           file;
    TextId           name;
    uint32_t         itemType;
    uint32_t         number;
    uint32_t         flags;
    uint32_t         zero;
    uint32_t         profession;   // CONST_PROFESSION_ANY for any
    uint32_t         value;
    uint32_t         modifierCount;
    const uint32_t * modifiers;
};

TextId                    ConstGetDyeColorText(uint32_t dye);
// The 5-byte colour transform of a dye at a shade.
const uint8_t *           ConstGetDyeColorValue(uint32_t dye, uint32_t shade);
TextId                    ConstGetItemNameText(uint32_t part);
TextId                    ConstGetItemNameText2(uint32_t part);
const ConstCraftRecipe *  ConstGetCraftRecipe(uint32_t recipe);
const ConstItemTypeInfo * ConstGetItemTypeInfo(uint32_t itemType);
const ConstBook *         ConstGetBookInfo(uint32_t book);
// Outfit 1-5; the second value goes to `value` when it is given.
FileId                    ConstGetPreviewEquipment(uint32_t outfit, uint32_t profession, uint32_t part,
                                                   uint32_t * value = nullptr);
const ConstPvpItem *      ConstGetPvpItem(uint32_t item);
const ConstPvpUpgrade *   ConstGetPvpItemUpgrade(uint32_t upgrade);
