#include "ItCliTestSupport.h"
#include "Support/TestAssert.h"

#include <cstdio>

std::string ItCliTestFormat(uint32_t message, const void * record) {
    const auto * w = static_cast<const uint32_t *>(record);
    const auto value = uint32_t(reinterpret_cast<uintptr_t>(record));
    auto line = [](const char name[], const uint32_t words[], uint32_t count) {
        std::string text = name;
        for (uint32_t i = 0; i < count; ++i) {
            text += ' ';
            text += std::to_string(words[i]);
        }
        return text;
    };
    switch (message) {
    case UI_MSG_ITEM_BAG_ADDED: return line("BAG_ADDED", w, 3);
    case UI_MSG_ITEM_0E2: return line("COMPACTED", w, 2);
    case UI_MSG_ITEM_0E3: return line("BAGS_SWAPPED", w, 3);
    case UI_MSG_ITEM_BAG_REMOVED: return line("BAG_REMOVED", w, 2);
    case UI_MSG_ITEM_BAG_RESIZED: return line("BAG_RESIZED", w, 3);
    case UI_MSG_ITEM_ACTIVE_WEAPON_SET: return line("ACTIVE_SET", w, 2);
    case UI_MSG_ITEM_0E9: return line("SET_CHANGED", w, 2);
    case UI_MSG_ITEM_GOLD_CHANGED: return line("GOLD", w, 2);
    case UI_MSG_ITEM_STORAGE_GOLD_CHANGED: return line("STORAGE_GOLD", w, 2);
    case UI_MSG_ITEM_ADDED: return line("ADDED", w, 4);
    case UI_MSG_ITEM_EQUIPPED: return line("EQUIPPED", w, 4);
    case UI_MSG_ITEM_0EE: return line("MASK", w, 3);
    case UI_MSG_ITEM_REMOVED: return line("REMOVED", w, 4);
    case UI_MSG_ITEM_UNEQUIPPED: return line("UNEQUIPPED", w, 3);
    case UI_MSG_ITEM_MARKET_CHANGED: return line("MARKET", w, 2);
    case UI_MSG_ITEM_S352: return line("TEMPLATE_READY", &value, 1);
    case UI_MSG_ITEM_CHANGED: return line("CHANGED", &value, 1);
    case UI_MSG_ITEM_FILES_READY: return line("FILES_READY", &value, 1);
    default: return {};
    }
}

ItCliTest::ItCliTest() : m_bench(ItCliTestFormat) {}

ItCliTest::~ItCliTest() {
    EXPECT_EQ(ItCliDevCheck(), "");
}

ItCliItem * ItCliTest::Item(uint32_t id, uint32_t type, uint32_t itemFlags) {
    ItCliUpdate update = {id, 100 + id, type, 0, 0, 0, 0, itemFlags, 0};
    bool existed = false;
    return ItCliItemUpdate(&update, &existed);
}

ItCliBag * ItCliTest::Bag(ItCliInventory * inventory, uint32_t kind, uint32_t index, uint32_t wire, uint32_t slots,
                          ItCliItem * provider) {
    ItCliBag * bag = ItCliBagAlloc();
    ItCliBagSetup(bag, kind, index, wire, slots, provider);
    ItCliInvAddBag(inventory, bag);
    return bag;
}
