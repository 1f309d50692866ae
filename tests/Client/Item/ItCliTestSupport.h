// What the item-model tests share: the game-model bench with the item notifications as text,
// and short ways to make items, bags and inventories.
#pragma once
#include "AgentView/Cps.h"
#include "Client/Item/ItCliModel.h"
#include "Support/GameModelBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Lines = std::vector<std::string>;

// "ADDED owner item bag slot" and the like; empty for other notifications.
std::string ItCliTestFormat(uint32_t message, const void * record);

class ItCliTest : public testing::Test {
protected:
    ItCliTest();
    ~ItCliTest() override;

    // A new item without details.
    ItCliItem * Item(uint32_t id, uint32_t type = 0, uint32_t itemFlags = 0);
    // A bag set up and added to the inventory.
    ItCliBag * Bag(ItCliInventory * inventory, uint32_t kind, uint32_t index, uint32_t wire, uint32_t slots,
                   ItCliItem * provider = nullptr);
    Lines Take() { return m_bench.Take(); }

    CGameModelBench m_bench;
};
