/*
 * Prepares and runs one item-name build for a test. The constructor readies the builder and stores
 * the base name in the fixture's own words; Run hands both to ItemNameBuild and returns the three
 * outputs as strings, which outlive the recycled text buffers.
 */
#include "ItemNameTestSupport.h"

ItemNameTest::ItemNameTest() {
    ItemNameBuilderInit(&m_builder);
    m_base = TextStrSetId(&m_baseWords, ITEM_TEST_BASE);
}

ItemNameTest::~ItemNameTest() {
    TextRecycleBuffers();
}

ItemNameResult ItemNameTest::Run(const std::vector<uint32_t> & modifiers, uint32_t type, uint32_t itemFlags,
                                 uint32_t options, uint32_t quantity, uint32_t extraCount, uint32_t status) {
    const uint16_t *name, *singular, *description;
    const uint16_t * last = ItemNameBuild(&m_builder, m_base, quantity, type, 0, options, itemFlags, extraCount,
                                          status, uint32_t(modifiers.size()), modifiers.data(), &name, &singular,
                                          &description);
    // The build returns the same pointer it stores as the description, including when that is
    // null.
    EXPECT_EQ(last, description);
    return {ItemPrint(name), ItemPrint(singular), ItemPrint(description)};
}
