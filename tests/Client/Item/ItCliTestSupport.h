// What the item-model tests share: the game-model bench with the item notifications as text,
// and short ways to make items, bags and inventories.
#pragma once
#include "AgentView/Composite/Cps.h"
#include "Client/Item/ItCliApi.h"
#include "Client/Trade/TrdCli.h"
#include "Support/GameModelBench.h"
#include "Support/GameMsgDriver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Lines = std::vector<std::string>;

using Bytes = std::vector<uint8_t>;
using Words = std::vector<uint32_t>;

// A server message on the wire: its code, then the fields (GmdU8, GmdU16, GmdU32, ItStr).
Bytes ItMsg(uint32_t code, std::initializer_list<Bytes> fields);
// A string field of ASCII text, and one holding the encoded text of an id.
Bytes ItStr(const char text[]);
Bytes ItEncoded(uint32_t text);
// The float's bits as a 32-bit field.
Bytes ItFloat(float value);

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
    // The request records sent since the last call, as words.
    std::vector<Words> Sent();
    // Feeds messages through the game connection's tables; false once one broke the connection.
    bool Feed(std::initializer_list<Bytes> messages);

    CGameModelBench m_bench;
    CGameMsgDriver  m_driver;
};
