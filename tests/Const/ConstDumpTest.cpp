// With OV_CONST_TABLES_OUT set (by tools/content/table_check.py), writes the bytes of the
// fixed-layout rows of the tables, so the host side compares them with the generator's values
// packed by its own idea of each layout.
#include "Const/ConstAttrib.h"
#include "Const/ConstChar.h"
#include "Const/ConstItem.h"
#include "Const/ConstMission.h"
#include "Const/ConstSkill.h"
#include "Const/ConstStore.h"
#include "Const/ConstView.h"
#include "Const/ConstWorld.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>

namespace {

// Writes one line per row: the table's name, the index and every byte of the row in memory order,
// padding included. A changed field order, size or alignment therefore changes the output. Row
// must be named by the caller and has to match what get points to, because sizeof(Row) decides how
// many bytes are read. The end is exclusive, and get must accept every index before it.
template <class Row, class Get>
void Dump(FILE * out, const char name[], uint32_t first, uint32_t end, Get get) {
    for (uint32_t i = first; i < end; ++i) {
        const Row * row = get(i);
        const unsigned char * bytes = reinterpret_cast<const unsigned char *>(row);
        std::fprintf(out, "%s %u ", name, i);
        for (size_t k = 0; k < sizeof(Row); ++k)
            std::fprintf(out, "%02x", bytes[k]);
        std::fprintf(out, "\n");
    }
}

TEST(ConstData, DumpTables) {
    const char * path = std::getenv("OV_CONST_TABLES_OUT");
    if (!path)
        GTEST_SKIP() << "run by tools/content/table_check.py";
    FILE * out = std::fopen(path, "w");
    // Stops the test here when the file cannot be opened, since everything after writes to it.
    ASSERT_NE(out, nullptr);
    // The tables whose bound is a NONE constant use that value as their size: it is the first
    // index that is not a row.
    Dump<ConstSkill>(out, "skills", 0, CONST_SKILL_NONE, ConstGetSkill);
    Dump<ConstMission>(out, "missions", 0, CONST_MAP_NONE, ConstGetMission);
    Dump<ConstStoreItem>(out, "store_items", 0, CONST_STORE_ITEMS, ConstGetStoreItem);
    Dump<ConstWorld>(out, "worlds", 0, CONST_WORLDS, ConstGetWorld);
    Dump<ConstHero>(out, "heroes", 0, CONST_HEROES, ConstGetHero);
    Dump<ConstTitle>(out, "titles", 0, CONST_TITLES, ConstGetTitle);
    Dump<ConstFeat>(out, "feats", 0, CONST_FEATS, ConstGetFeat);
    Dump<ConstItemTypeInfo>(out, "item_types", 0, CONST_ITEM_TYPES, ConstGetItemTypeInfo);
    Dump<ConstEffect>(out, "effects", 0, CONST_EFFECT_NONE, ConstGetEffect);
    Dump<ConstAura>(out, "auras", 0, CONST_AURAS, ConstGetAura);
    Dump<ConstNpcBang>(out, "npc_bangs", 0, CONST_NPC_BANGS, ConstGetNpcBang);
    Dump<ConstStreak>(out, "streaks", 0, CONST_STREAKS, ConstGetStreak);
    Dump<ConstRegionMusic>(out, "region_music", 0, CONST_MUSIC_REGIONS, ConstGetRegionMusicState);
    // A single record and not a table, so the lambda drops the index to fit what Dump calls.
    Dump<ConstAgentSoundKeys>(out, "agent_sound_keys", 0, 1, [](uint32_t) { return ConstGetAgentSoundKeys(); });
    // Attributes are read through one getter per value, with no row to dump, so they are written
    // as decimal columns.
    for (uint32_t a = 0; a < CONST_ATTRIBUTE_NONE; ++a) {
        std::fprintf(out, "attributes %u %u %u %u %u\n", a, ConstGetAttributeProfession(a), ConstGetAttributeNameText(a),
                     ConstGetAttributeDescText(a), ConstGetAttributeFlags(a));
    }
    for (uint32_t key = 2; key <= 4; ++key) {
        // The cursor carries the position from one call to the next and must start at 0 for each
        // key; left over from the previous key, it would start the search in the wrong place. A
        // null answer ends the key.
        uint32_t cursor = 0;
        while (const ConstCredit * credit = ConstFindNextByKey(key, &cursor))
            std::fprintf(out, "credits %u %u %u %u %u\n", credit->key, credit->texts[0], credit->texts[1],
                         credit->texts[2], credit->texts[3]);
    }
    for (uint32_t r = 0; r < CONST_CRAFT_RECIPES; ++r) {
        const ConstCraftRecipe * recipe = ConstGetCraftRecipe(r);
        // Recipes have a varying number of ingredients, so they are written as text. %a writes
        // floats in hexadecimal, for example 0x1p-1 for 0.5, which loses no bits, so the reader
        // can compare exactly.
        std::fprintf(out, "craft_recipes %u %a %u %u", r, (double)recipe->value, recipe->gold, recipe->points);
        // Only the first count ingredients are written, four columns each, all on the recipe's
        // line.
        for (uint32_t k = 0; k < recipe->count; ++k) {
            const ConstCraftIngredient & i = recipe->ingredients[k];
            std::fprintf(out, " %u %u %a %a", i.material, i.quantity, (double)i.unitValue, (double)i.weight);
        }
        std::fprintf(out, "\n");
    }
    for (uint32_t p = 0; p < CONST_PVP_ITEMS; ++p) {
        const ConstPvpItem * item = ConstGetPvpItem(p);
        // Eight fixed columns come first and then the modifiers. Their number is not written, so
        // the reader has to take every column after the eighth as a modifier. The upgrades below
        // use the same form.
        std::fprintf(out, "pvp_items %u %u %u %u %u %u %u %u", p, item->model, item->name, item->itemType, item->number1,
                     item->profession, item->number2, item->itemFlags);
        for (uint32_t k = 0; k < item->modifierCount; ++k)
            std::fprintf(out, " %u", item->modifiers[k]);
        std::fprintf(out, "\n");
    }
    for (uint32_t p = 0; p < CONST_PVP_UPGRADES; ++p) {
        const ConstPvpUpgrade * up = ConstGetPvpItemUpgrade(p);
        std::fprintf(out, "pvp_upgrades %u %u %u %u %u %u %u %u", p, up->file, up->name, up->itemType, up->number,
                     up->flags, up->profession, up->value);
        for (uint32_t k = 0; k < up->modifierCount; ++k)
            std::fprintf(out, " %u", up->modifiers[k]);
        std::fprintf(out, "\n");
    }
    // Closing flushes the buffered lines to the file. Nothing between the open check and this
    // point returns early, so a file that was opened is also closed.
    std::fclose(out);
}

} // namespace
