// What the item-name tests share: a builder in a fresh text state, modifier words and the
// readable forms of the table texts the expectations name.
#pragma once
#include "Client/Item/ItemName.h"
#include "ItemTextPrinter.h"
#include "Support/TestContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

constexpr uint32_t ITEM_TEST_BASE = 1000;   // the base name's text id

inline uint32_t Mod(uint32_t id, uint32_t first = 0, uint32_t second = 0) {
    return id << 20 | first << 8 | second;
}

// A 595 word naming part `part`; bit 0 makes it a suffix, bit 17 a replacing part.
inline uint32_t Part(uint32_t part, uint32_t bits = 0) {
    return 595u << 20 | part << 1 | bits;
}

inline std::string S(uint32_t id) {
    return std::to_string(id);
}

struct ItemNameResult {
    std::string name, singular, description;
};

class ItemNameTest : public testing::Test {
protected:
    ItemNameTest();
    ~ItemNameTest() override;

    ItemNameResult Run(const std::vector<uint32_t> & modifiers, uint32_t type = 0, uint32_t itemFlags = 0,
                       uint32_t options = 0, uint32_t quantity = 1, uint32_t extraCount = 0, uint32_t status = 0);

    CTestPropContext m_context;
    ItemNameBuilder  m_builder;
    TextWords        m_baseWords;
    const uint16_t * m_base = nullptr;   // kept in m_baseWords, past the recycling of text buffers
};
