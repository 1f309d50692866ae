// Item and bag records: updates, details, modifiers, books and the bag table.
#include "ItCliTestSupport.h"
#include "Const/ConstItem.h"

namespace {

using ItCliItems = ItCliTest;

// The id starts at bit 20, `first` at bit 8 and `second` at bit 0, so ModWord(603, 7, 1) has 0x701
// in its low 16 bits. Nothing is masked: a `second` above 255 would run into `first`.
constexpr uint32_t ModWord(uint32_t id, uint32_t first = 0, uint32_t second = 0) {
    return id << 20 | first << 8 | second;
}

// The name id (1000) and the 50 are fixed, so that only quantity and modifiers differ between
// calls. An empty `mods` passes a count of 0, which still replaces the item's earlier modifiers.
void Details(uint32_t id, uint32_t quantity, std::vector<uint32_t> mods) {
    TextWords name;
    ItCliItemSetDetails(id, 50, quantity, TextStrSetId(&name, 1000), uint32_t(mods.size()), mods.data());
}

// Sends a second update for an item that must already exist, as the check on `existed` demands. A
// `file` of 0 stands for 200.
ItCliItem * Resend(uint32_t id, uint32_t file = 0, uint32_t infoByte = 0) {
    ItCliUpdate update = {id, file ? file : 200, 2, infoByte, 0, 0, 0, 0, 0};
    bool existed = false;
    ItCliItem * item = ItCliItemUpdate(&update, &existed);
    EXPECT_TRUE(existed);
    return item;
}

TEST_F(ItCliItems, AResentPlacedItemKeepsItsPlaceUntilItsDetails) {
    ItCliInventory * own = ItCliInvCreate(1, false);
    ItCliBag * equipment = Bag(own, ITCLI_BAG_EQUIPMENT, ITCLI_BAG_NONE, 10, 9);
    ItCliItem * item = Item(5, 2);
    ItCliInvPlaceItem(own, item, equipment, 0);
    Details(5, 3, {ModWord(590, 0, 3)});
    EXPECT_EQ(item->clientFlags, ITCLI_CLIENT_PLACED | ITCLI_CLIENT_DETAILS);
    // Bit n of the mask stands for weapon set n; equipment slot 0 put the item into set 0.
    EXPECT_EQ(item->weaponSetMask, 1);
    // One modifier and the terminator that is stored with it.
    EXPECT_EQ(item->modifiers.size(), 2u);
    ItCliItemSetStatusValue(5, 9);
    ASSERT_EQ(Resend(5), item);
    EXPECT_EQ(item->holdingBag, equipment);
    EXPECT_EQ(item->slot, 0);
    EXPECT_EQ(item->weaponSetMask, 1);
    // The quantity of 3 came with the details and falls back to 1 with them, while the status
    // value set separately stays.
    EXPECT_EQ(item->quantity, 1);
    EXPECT_EQ(item->statusValue, 9u);
    EXPECT_EQ(item->clientFlags, ITCLI_CLIENT_PLACED);
    EXPECT_TRUE(item->modifiers.empty());
    EXPECT_EQ(item->name.Get(), nullptr);
    EXPECT_EQ(item->cachedName.Get(), nullptr);
    EXPECT_EQ(item->variant, ITCLI_VARIANT_NONE);
    Details(5, 4, {});
    EXPECT_EQ(item->quantity, 4);
    EXPECT_NE(item->cachedName.Get(), nullptr);
}

TEST_F(ItCliItems, AResentUnplacedItemLosesItsPlace) {
    ItCliItem * item = Item(5, 2);
    ItCliBag * bag = ItCliBagAlloc();
    ItCliBagSetup(bag, ITCLI_BAG_CARRIED, 0, 20, 2, nullptr);
    // The fields are set by hand, not through ItCliInvPlaceItem, so the update finds a bag pointer
    // without a real placement and must clear all three.
    item->holdingBag = bag;  // a bag of no inventory
    item->slot = 1;
    item->weaponSetMask = 2;
    Resend(5);
    EXPECT_EQ(item->holdingBag, nullptr);
    EXPECT_EQ(item->slot, 0);
    EXPECT_EQ(item->weaponSetMask, 0);
}

TEST_F(ItCliItems, UpdatesAskForTheirFileUnlessTold) {
    ItCliUpdate update = {5, 0x80000000 | 300, 9, 0, 0, 8, 2, 0, 0};
    // Starts as true so that the check below proves the call wrote it.
    bool existed = true;
    ItCliItem * item = ItCliItemUpdate(&update, &existed);
    EXPECT_FALSE(existed);
    // The top bit of the file word is not part of the number: 0x80000000 | 300 is stored as 300.
    EXPECT_EQ(item->info.file, 300u);
    // The update carries the variant plus one: 8 becomes 7, and the 0 that Resend sends becomes
    // ITCLI_VARIANT_NONE.
    EXPECT_EQ(item->variant, 7);
    EXPECT_EQ(item->variantByte, 2);
    EXPECT_EQ(item->profession, ITCLI_PROFESSION_ANY);
    EXPECT_EQ(Take(), (Lines{"DnRequestFiles(20, [300])"}));
    // The file changes to 301, which would need a request, but 0x4 in the info byte suppresses it.
    Resend(5, 0x80000000 | 301, 0x4);
    EXPECT_EQ(Take(), Lines{});
}

TEST_F(ItCliItems, ModifierLookups) {
    Item(5);
    ItCliItem * item = ItCliItemGet(5);
    // A value no lookup returns, to show that `copy` is written even when the item has no dye.
    uint32_t copy = 99;
    EXPECT_EQ(ItCliItemGetDye(item, &copy), 14u);  // before any details
    EXPECT_EQ(copy, 0u);
    Details(5, 1, {ModWord(603, 7, 1), ModWord(590, 1, 5), ModWord(603, 8, 2)});
    // The dye is the low 16 bits of modifier 590: 1 << 8 | 5 is 0x105.
    EXPECT_EQ(ItCliItemGetDye(item, &copy), 0x105u);
    EXPECT_EQ(copy, 0x105u);
    // Of the two 603 words the first wins, giving 7 and not 8.
    EXPECT_EQ(ItCliItemFindModArg(item, 603, 46), 7u);
    EXPECT_EQ(ItCliItemFindMod(item, 603, 0), 0x701u);
    // No 647 word is in the list, so the last argument comes back as the default.
    EXPECT_EQ(ItCliItemFindMod(item, 647, 33), 33u);
    Details(5, 1, {});
    EXPECT_EQ(ItCliItemGetDye(item, &copy), 14u);
    EXPECT_EQ(copy, 0u);
    EXPECT_EQ(item->modifiers, (std::vector<uint32_t>{ITCLI_MOD_END}));
}

TEST_F(ItCliItems, BooksAskForTheirPagesThenTheirFile) {
    // The first book of the generator's table with pages.
    uint32_t number = 0;
    const ConstBook * book = nullptr;
    for (; number < 33; ++number) {
        book = ConstGetBookInfo(number);
        if (book && book->begin != book->end && book->file)
            break;
    }
    // Reaching 33 means no book qualified, and `book` would then be just the last one looked up.
    ASSERT_LT(number, 33u);
    std::vector<uint32_t> want;
    // The expected order is the pages' files, then the book's own; a page whose first word is 0
    // adds nothing.
    for (const ConstBookPage * page = book->begin; page != book->end; ++page) {
        if (page->words[0])
            want.push_back(page->words[0]);
    }
    want.push_back(book->file);
    Item(5, 43);
    Item(6, 43);
    Take();
    Details(6, 1, {});
    EXPECT_EQ(Take(), Lines{});
    // The book number fills the low 16 bits of modifier 647, high byte first. Item 6 above has no
    // such word and so asked for nothing.
    Details(5, 1, {ModWord(647, number >> 8, number & 0xff)});
    EXPECT_EQ(Take(), (Lines{"DnRequestFiles(20, " + GmbWords(want.data(), uint32_t(want.size())) + ")"}));
}

TEST_F(ItCliItems, FreedBagIndexesAreReusedLastFirst) {
    ItCliBag * a = ItCliBagAlloc();
    ItCliBag * b = ItCliBagAlloc();
    ItCliBag * c = ItCliBagAlloc();
    const auto & bags = ItCliGetContext()->bagTable.bags;
    // The bags hold indexes 0, 1 and 2. Freeing 0 and then 2 makes the next allocation take 2 and
    // the one after it 0, so the table does not grow.
    ItCliBagFree(a);
    ItCliBagFree(c);
    ItCliBag * d = ItCliBagAlloc();
    EXPECT_EQ(bags[2], d);
    ItCliBag * e = ItCliBagAlloc();
    EXPECT_EQ(bags[0], e);
    EXPECT_EQ(bags.size(), 3u);
    EXPECT_EQ(e->kind, ITCLI_BAG_FRESH);
    ItCliBagSetup(b, ITCLI_BAG_CARRIED, 0, 77, 3, nullptr);
    EXPECT_EQ(ItCliBagFindByWireId(77), b);
    EXPECT_EQ(ItCliBagFindByWireId(78), nullptr);
}

TEST_F(ItCliItems, FreeingAnItemLeavesNoReferenceBehind) {
    ItCliInventory * own = ItCliInvCreate(1, false);
    ItCliBag * equipment = Bag(own, ITCLI_BAG_EQUIPMENT, ITCLI_BAG_NONE, 10, 9);
    ItCliItem * provider = Item(3, 3);
    Bag(own, ITCLI_BAG_CARRIED, 0, 20, 2, provider);
    ItCliInvPlaceItem(own, Item(5, 2), equipment, 0);
    ItCliInvSetHeldItem(own, Item(6, 6));
    ItCliItemDestroy(5);
    ItCliItemDestroy(6);
    ItCliItemDestroy(3);
    EXPECT_EQ(equipment->usedSlots, 0u);
    EXPECT_EQ(own->weaponSets[0].primary, nullptr);
    EXPECT_EQ(own->heldItem, nullptr);
    // Destroying the providing item clears the link but leaves the bag itself in the inventory.
    EXPECT_EQ(own->bags[0]->providingItem, nullptr);
    EXPECT_FALSE(ItCliItemExists(5));
}

} // namespace
