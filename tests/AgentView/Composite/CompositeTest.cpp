// Composites on small models of a temporary archive: held items at their attach points, costume
// overrides, the costume refresh switch, held-item scale, pending builds, refusals of what the
// item data and the data file lack, character part files and UI pictures.
#include "CompositeFixture.h"
#include "AgentView/Composite/CpsTex.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliAgentRecords.h"
#include "Const/ConstView.h"
#include "Engine/Agent/AgAgent.h"
#include "Engine/Agent/AgContext.h"
#include "Engine/Model/MdlUiTexFixture.h"

#include "Support/TestAssert.h"
#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using CompositeTest = CCompositeFixture;

// Runs each pair of sets on a fresh composite and checks the recorded calls. An equal item and
// colour gives no call and nothing pending, a new colour on the same item gives "refresh 0", and
// another item gives "set 0". The "build" comes later, out of CpsUpdatePending.
TEST_F(CompositeTest, SettingTheSameItemAndColourAgainDoesNothing) {
    struct Case {
        const char * name;
        uint32_t     first, second;  // colour overrides
        uint32_t     secondItem;
        Lines        calls;
    } const cases[] = {
        {"same, no colour", 0, 0, 11, {}},
        {"same colour", 7, 7, 11, {}},
        {"new colour", 0, 7, 11, {"refresh 0", "build"}},
        {"colour dropped", 7, 0, 11, {"refresh 0", "build"}},
        {"other item", 0, 0, 12, {"set 0", "build"}},
    };
    // Both items share model file and type, so in the "other item" case the item id alone differs,
    // and that must be enough for a full set.
    Item(11, HELD, 5);
    Item(12, HELD, 5);
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        HComposite composite = Recording(CPS_PROFESSION_NONE);
        CpsSetSlotItem(composite, 0, 11, c.first);
        CpsUpdatePending(0);
        // Drops the calls of the first set and its build, so the comparison below sees just what
        // the second set caused.
        TakeCalls();
        CpsSetSlotItem(composite, 0, c.secondItem, c.second);
        EXPECT_EQ(CpsPendingCount(), c.calls.empty() ? 0u : 1u);
        CpsUpdatePending(0);
        EXPECT_EQ(TakeCalls(), c.calls);
        Close(composite);
    }
}

// Checks which of the four attach points each item type links at, then that emptying the slot
// undoes it. The numbers in linked count the models per point: type 32 shows at points 0 and 1,
// type 7 at none.
TEST_F(CompositeTest, ItemTypesLinkAtTheirAttachPointsAndRemovalClearsThem) {
    struct Case {
        uint32_t            type;
        std::vector<size_t> linked;
    } const cases[] = {
        {32, {1, 1, 0, 0}}, {5, {1, 0, 0, 0}}, {35, {1, 0, 0, 0}}, {1, {0, 1, 0, 0}}, {42, {0, 1, 0, 0}},
        {16, {0, 0, 1, 0}}, {24, {0, 0, 0, 1}}, {7, {0, 0, 0, 0}},
    };
    // One composite serves all the cases, so each case starts from the empty slot that the removal
    // at the end of the loop leaves. A model left linked would show up in the next case too.
    HComposite composite = Plain();
    for (const Case & c : cases) {
        SCOPED_TRACE(c.type);
        Item(20, HELD, c.type);
        CpsSetSlotItem(composite, 0, 20, 0);
        CpsUpdatePending(0);
        EXPECT_EQ(Linked(composite), c.linked);
        HModel held = CpsGetSlotModel(composite, 0);
        // The slot has a model exactly when some point links one. Type 7 links nowhere, so a null
        // model is the right answer there, although the item stays in the slot.
        EXPECT_EQ(held != nullptr, c.linked != std::vector<size_t>(4, 0));
        if (held) {
            // The first point that shows the item.
            const size_t point = size_t(std::find(c.linked.begin(), c.linked.end(), 1u) - c.linked.begin());
            // Compares the objects behind the two handles, so the check holds even if the slot
            // hands out a handle of its own. For type 16 the search above gives point 2, for type
            // 32 it stops at point 0.
            EXPECT_EQ(held->object, CpsFromHandle(composite)->attached[point]->object);
            EXPECT_EQ(CpsGetItemClassFlags(composite, 0), ModelGetFileFlags(held));
            // CpsGetSlotModel gives the caller a handle to close. It must be closed before the
            // removal below, or this test itself would still hold the model.
            HandleClose(held);
        } else {
            EXPECT_EQ(CpsGetItemClassFlags(composite, 0), 0u);
        }
        CpsSetSlotItem(composite, 0, 0, 0);
        CpsUpdatePending(0);
        EXPECT_EQ(Linked(composite), std::vector<size_t>(4, 0));
        EXPECT_EQ(CpsGetSlotModel(composite, 0), nullptr);
        EXPECT_EQ(CpsGetSlotItem(composite, 0), 0u);
    }
}

// Wears four armour pieces, puts a costume in slot 7 and checks each slot's record. With a
// profession the records take the costume's file, flag, dye and colour; without one they keep the
// armour's own values.
TEST_F(CompositeTest, ACostumeReplacesTheArmourPiecesWithItsDyeOnlyForAProfession) {
    const uint32_t costume = ConstGetCostumePiece(1, 0, 0);
    // The piece file has to lead back to costume 1, as the expected files further down are looked
    // up for that costume number.
    ASSERT_EQ(ConstFindCostume(costume, 0), 1u);
    // Armour of its own colour in slots 2, 3, 5 and 6, then the costume with its dye in slot 7.
    for (uint32_t slot : {2u, 3u, 5u, 6u})
        Item(30 + slot, 0x7000 + slot, 10 + slot, 0, 0x99);
    // Item 37 carries the colour and dye that the armour slots must take over. The armour's own
    // colour is 0x99, so the two sources can be told apart.
    Item(37, costume, 20, 0, COLOR, DYE);
    struct Case {
        uint32_t profession;
        bool     pieces;
    } const cases[] = {{PROFESSION, true}, {1, true}, {10, true}, {CPS_PROFESSION_NONE, false}, {0, false}};
    // Costume part of each slot.
    const uint32_t parts[CPS_SLOTS] = {0, 0, 3, 1, 0, 0, 2, 0, 0};
    for (const Case & c : cases) {
        SCOPED_TRACE(c.profession);
        HComposite handle = Recording(c.profession);
        for (uint32_t slot : {2u, 3u, 5u, 6u})
            CpsSetSlotItem(handle, slot, 30 + slot, 0);
        // Throws away the four armour sets; the list compared below then starts with "set 7".
        TakeCalls();
        CpsSetSlotItem(handle, 7, 37, 0);
        const CIComposite * composite = CpsFromHandle(handle);
        for (uint32_t slot : {2u, 3u, 5u, 6u}) {
            SCOPED_TRACE(slot);
            const CpsSlotRecord & r = composite->slots[slot];
            // The slot goes on naming the armour item. The costume changes what the record draws,
            // not what the slot holds.
            EXPECT_EQ(composite->slotItems[slot], 30 + slot);
            EXPECT_EQ(r.Type(), 10 + slot) << "the item's own type stays";
            if (c.pieces) {
                // Professions count from 1 and the piece table from 0, so profession 1 reads index
                // 0 and 10 reads index 9. Profession 0 would wrap here, but its case expects no
                // pieces and takes the other branch.
                EXPECT_EQ(r.file, ConstGetCostumePiece(1, parts[slot], c.profession - 1));
                EXPECT_EQ(r.flags & CPS_ITEM_COSTUME, CPS_ITEM_COSTUME);
                EXPECT_EQ(r.Dye(), DYE);
                EXPECT_EQ(r.ColorId(), COLOR);
            } else {
                EXPECT_EQ(r.file, 0x7000 + slot);
                EXPECT_EQ(r.flags, 0u);
                EXPECT_EQ(r.ColorId(), 0x99u);
            }
        }
        // After slot 7 the armour slots are set again in the order of their costume parts: slot 5
        // is part 0, slot 3 part 1, slot 6 part 2 and slot 2 part 3. Without a profession slot 7
        // is the sole call.
        EXPECT_EQ(TakeCalls(), c.pieces ? Lines({"set 7", "set 5", "set 3", "set 6", "set 2"}) : Lines({"set 7"}));
        // Taking the costume off gives the armour back.
        CpsSetSlotItem(handle, 7, 0, 0);
        for (uint32_t slot : {2u, 3u, 5u, 6u})
            EXPECT_EQ(composite->slots[slot].file, 0x7000 + slot);
        Close(handle);
        TakeCalls();
    }
}

// Putting on a costume also refreshes slot 4 unless the switch was sent as 0. A switch that was
// never sent, 1 and 2 all leave the refresh on, so the value is no plain on/off flag.
TEST_F(CompositeTest, CostumeRefreshFixZeroStopsTheHeadgearSlotRefresh) {
    Item(37, ConstGetCostumePiece(1, 0, 0), 20, 0, COLOR, DYE);
    Item(34, 0x7004, 14);
    struct Case {
        const char * name;
        int          fix;  // -1: never sent
        bool         refreshed;
    } const cases[] = {{"not sent", -1, true}, {"1", 1, true}, {"0", 0, false}, {"2", 2, true}};
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the client state before each case, so that "not sent" really means no value and
        // no case inherits the switch of the one before.
        MsCliReset();
        if (c.fix >= 0)
            SetCostumeRefreshFix(uint32_t(c.fix));
        HComposite handle = Recording(PROFESSION);
        // The override 77 is the marker: it survives if slot 4 is left alone and is lost if slot 4
        // is refreshed.
        CpsSetSlotItem(handle, 4, 34, 77);
        TakeCalls();
        CpsSetSlotItem(handle, 7, 37, 0);
        const Lines calls = TakeCalls();
        // Counts one kind of line instead of comparing the whole list, since the costume also sets
        // slot 7 and the armour slots.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "refresh 4"), c.refreshed ? 1 : 0);
        // The refresh sets slot 4 again without its colour override.
        EXPECT_EQ(CpsFromHandle(handle)->slots[4].ColorId(), c.refreshed ? CONST_ITEM_COLOR_DEFAULT : 77u);
        Close(handle);
    }
}

// The same held item is put on three bodies, and the scale of its linked models must follow the
// body: 0.8, 1.0 and 1.2.
TEST_F(CompositeTest, HeldItemsScaleToTheBodysHeight) {
    struct Case {
        uint32_t body;
        float    scale;
    } const cases[] = {{BODY_40, 0.8f}, {BODY, 1.0f}, {BODY_108, 1.2f}};
    // Type 32 links at points 0 and 1, which is why the loop below expects a model at both.
    Item(40, HELD, 32);
    for (const Case & c : cases) {
        SCOPED_TRACE(c.body);
        HComposite composite = Plain(c.body);
        CpsSetSlotItem(composite, 0, 40, 0);
        CpsUpdatePending(0);
        for (uint32_t point : {0u, 1u}) {
            HModel held = CpsFromHandle(composite)->attached[point];
            // Stops the test on a missing model before its scale is read.
            ASSERT_TRUE(held);
            EXPECT_FLOAT_EQ(ModelGetScale(held), c.scale);
        }
        Close(composite);
    }
}

// Several slot changes before one CpsUpdatePending are recorded one by one but built once for each
// composite: five changes on a and b give two pending entries and two builds.
TEST_F(CompositeTest, SlotChangesOfOneFrameGiveOneBuild) {
    Item(50, HELD, 5);
    Item(51, HELD, 1);
    Item(52, HELD, 32);
    HComposite a = Recording(CPS_PROFESSION_NONE);
    HComposite b = Recording(CPS_PROFESSION_NONE);
    CpsSetSlotItem(a, 0, 50, 0);
    CpsSetSlotItem(a, 1, 51, 0);
    CpsSetSlotItem(a, 1, 51, 9);
    // Item 52 replaces item 50 in slot 0. Being of type 32 it needs points 0 and 1, and point 1 is
    // also where item 51 of slot 1 would link.
    CpsSetSlotItem(a, 0, 52, 0);
    CpsSetSlotItem(b, 1, 51, 0);
    EXPECT_EQ(CpsPendingCount(), 2u);
    // Taken after the slot changes and before the build, so the difference counts what the build
    // itself makes.
    const uint32_t models = ModelGetLiveCount();
    CpsUpdatePending(0);
    // The first four lines belong to a and the fifth, "set 1", to b; the recorder does not tell
    // the composites apart. "refresh 1" is item 51 set again with colour 9.
    EXPECT_EQ(TakeCalls(), (Lines{"set 0", "set 1", "refresh 1", "set 0", "set 1", "build", "build"}));
    EXPECT_EQ(ModelGetLiveCount(), models + 3) << "two held models for a, one for b";
    // One model at each of the points 0 and 1: item 52 has both, and item 51 adds no second model
    // at point 1.
    EXPECT_EQ(Linked(a), (std::vector<size_t>{1, 1, 0, 0}));
    CpsUpdatePending(0);
    EXPECT_EQ(TakeCalls(), Lines{});
    // A composite closed while its build is pending leaves the list.
    CpsSetSlotItem(a, 0, 0, 0);
    Close(a);
    EXPECT_EQ(CpsPendingCount(), 0u);
}

// Four items that cannot be shown as asked. An unknown item or a composite that is no item leaves
// the slot empty with a line. A missing model file keeps the item in the slot without a model or a
// line, and a colour the model cannot take is logged but the model still links.
TEST_F(CompositeTest, WhatTheItemDataAndTheArchiveLackLeavesTheSlotEmpty) {
    // Record 0 is an empty header. Records 1 and 2 have kinds 14 and 3 from bit 22 up, and
    // presence bit 0, so one field follows each header.
    const std::vector<uint32_t> words = {0, 14u << 22 | 0x1, HELD, 3u << 22 | 0x1, HELD};
    // The leading zero byte is the race count. With no races there are no lists, and the records
    // start at the second byte.
    std::string data(1, '\0');
    for (uint32_t w : words)
        data.append(reinterpret_cast<const char *>(&w), 4);
    ASSERT_TRUE(CpsDataParse(reinterpret_cast<const uint8_t *>(data.data()), data.size()));
    Item(60, MISSING, 5);
    Item(61, 2, 5, CPS_ITEM_COMPOSITE);  // a body piece, not an item
    Item(62, HELD, 5, 0, 0x42);         // coloured, without texture slot 1
    struct Case {
        uint32_t    item;
        uint32_t    slotItem;
        size_t      linked;
        const char *log;
    } const cases[] = {
        {70, 0, 0, "Composite: item 70 is unknown; the slot stays empty"},
        {61, 0, 0, "Composite: item 61 names composite 2, which is no item; the slot stays empty"},
        {60, 60, 0, nullptr},
        {62, 62, 1, "Linked item specifies a custom color but uses a model file 6c04that does not define an armor texture."},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.item);
        HComposite composite = Plain();
        // Opened after the composite is made, so it collects just the lines of the set and the
        // build.
        CTestLogLines log;
        CpsSetSlotItem(composite, 0, c.item, 0);
        CpsUpdatePending(0);
        EXPECT_EQ(CpsGetSlotItem(composite, 0), c.slotItem);
        EXPECT_EQ(Linked(composite)[0], c.linked);
        EXPECT_EQ(log.Lines(), c.log ? Lines{c.log} : Lines{});
        Close(composite);
    }
}

// Misuse by the caller asserts instead of being logged and refused: a null handle, slot 9 (slots
// run from 0 to 8), a handle of another type, item 0 and file 0.
TEST_F(CompositeTest, ProgrammingErrorsAssert) {
    HComposite composite = Plain();
    // A valid handle whose object is no composite, to show that the handle's type is checked and
    // not just whether it is null.
    HandleRec * other = HandleCreate(new CRefCounted, "Other", HandleKey("othr"), nullptr, nullptr);
    EXPECT_ASSERTS(CpsSetSlotItem(nullptr, 0, 0, 0));
    EXPECT_ASSERTS(CpsGetSlotItem(composite, 9));
    EXPECT_ASSERTS(CpsSetSlotItem(composite, 9, 0, 0));
    EXPECT_ASSERTS(CpsGetModel(other));
    EXPECT_ASSERTS(CpsRefreshItem(0));
    EXPECT_ASSERTS(CpsLoadUiTexture(0));
    HandleClose(other);
}

// Item data can change while slots hold the item. CpsRefreshItem must reach every slot of every
// composite that holds it, here one slot of a and two of b.
TEST_F(CompositeTest, RefreshItemTakesTheItemsNewDataInEveryHolder) {
    Item(80, HELD, 5, 0, 0x10);
    HComposite a = Recording(CPS_PROFESSION_NONE);
    HComposite b = Recording(CPS_PROFESSION_NONE);
    CpsSetSlotItem(a, 0, 80, 0);
    CpsSetSlotItem(b, 0, 80, 0);
    CpsSetSlotItem(b, 2, 80, 0);
    CpsUpdatePending(0);
    TakeCalls();
    // Defines item 80 again with another colour. The slots were filled with 0x10, so 0x20 in their
    // records proves the refresh read the new data.
    Item(80, HELD, 5, 0, 0x20);
    CpsRefreshItem(80);
    EXPECT_EQ(TakeCalls(), (Lines{"refresh 0", "refresh 0", "refresh 2"}));
    EXPECT_EQ(CpsFromHandle(a)->slots[0].ColorId(), 0x20u);
    EXPECT_EQ(CpsFromHandle(b)->slots[2].ColorId(), 0x20u);
    // Three slots were refreshed but two composites wait: b is pending once, however many of its
    // slots changed.
    EXPECT_EQ(CpsPendingCount(), 2u);
    // New data that names a composite which is no item: the slots holding it empty, one line each.
    Item(80, 5, 5, CPS_ITEM_COMPOSITE);
    CTestLogLines log;
    CpsRefreshItem(80);
    EXPECT_EQ(CpsGetSlotItem(a, 0), 0u);
    EXPECT_EQ(CpsGetSlotItem(b, 0), 0u);
    EXPECT_EQ(CpsGetSlotItem(b, 2), 0u);
    EXPECT_EQ(log.Lines().size(), 3u);
    // The models of the earlier build are unlinked by the next one, so the attach points are
    // checked after the update.
    CpsUpdatePending(0);
    EXPECT_EQ(Linked(a), std::vector<size_t>(4, 0));
}

// The piece and skin caches are shared by all composites and live as long as one of them is open.
// Closing a must leave them full, closing b must empty them.
TEST_F(CompositeTest, TheLastCompositeGoneEmptiesTheTextureCaches) {
    HComposite a = Plain();
    HComposite b = Plain();
    // A piece texture at both resolutions and a monster skin.
    for (uint32_t mode : {0u, 1u})
        HandleClose(CpsCacheGetTexture(0x6c30, mode, nullptr));
    // Both caches are filled and the test's own handles closed at once, so the counts below rest
    // on what the caches keep. File 0x6c30 at modes 0 and 1 makes two entries, as the mode is part
    // of the key.
    HGrTexture skin = GrTextureCreateEmpty(IMG_DXT1, {8, 8}, 0, GR_TEXTURE_WRITABLE);
    CpsSkinCachePut(7, skin);
    HandleClose(skin);
    Close(a);
    EXPECT_EQ(CpsCacheCount(), 2u);
    EXPECT_EQ(CpsSkinCacheCount(), 1u);
    Close(b);
    EXPECT_EQ(CpsCacheCount(), 0u);
    EXPECT_EQ(CpsSkinCacheCount(), 0u);
    // A composite made after the caches were emptied must work as the first did. The scale starts
    // at 0, so reading 1 shows that CpsCreate wrote it.
    HModel model = nullptr;
    float scale = 0;
    HComposite c = CpsCreate(BODY, 0, {}, &model, &scale);
    // Made by CpsCreate and not by Plain, so the test puts it on the fixture's list itself.
    m_open.push_back(c);
    EXPECT_EQ(scale, 1.0f);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->object, CpsFromHandle(c)->model->object);
    // The model given out by CpsCreate is a handle the caller has to close.
    HandleClose(model);
}

// A character's composite list replaces the part files of its composite, up to eight. Nine ids
// give eight parts and one warning, three give three and none.
TEST_F(CompositeTest, ACharacterWithNineCompositeIdsLoadsEight) {
    // Records 1-9: kind 3, geometry for either sex (field 10).
    std::string data(1, '\0');
    auto put = [&](uint32_t w) { data.append(reinterpret_cast<const char *>(&w), 4); };
    put(0);
    for (uint32_t i = 0; i < 9; ++i) {
        // Bit 10 of the mask announces field 10, so each record is two words: the header and its
        // own part file, NPC_PART + i.
        put(3u << 22 | 0x400);
        put(NPC_PART + i);
    }
    ASSERT_TRUE(CpsDataParse(reinterpret_cast<const uint8_t *>(data.data()), data.size()));
    struct Case {
        uint32_t npc, flags, ids;
        size_t   parts;
        size_t   lines;
    } const cases[] = {{1, 0x4, 9, 8, 1}, {2, 0x4, 3, 3, 0}, {3, 0x0, 9, 0, 0}};
    for (const Case & c : cases) {
        SCOPED_TRACE(c.ids);
        // Index 4 carries the flags and is the one entry that differs between the cases. With
        // flags 0 the nine ids are not used and bring no warning.
        const uint32_t info[8] = {1, 2, 100u << 24, 0, c.flags, 5, 6, 7};
        CharCliOnNpcDefine(c.npc, info, nullptr);
        std::vector<uint32_t> ids;
        for (uint32_t i = 1; i <= c.ids; ++i)
            ids.push_back(i);
        // The definition comes first, then the id list, then the agent that refers to both.
        // CpsApplyCharacterData is given the agent id alone and finds the rest from there.
        CharCliOnNpcCompositeList(c.npc, c.ids, ids.data());
        const AgentId agent = 40 + c.npc;
        NpcAgent(agent, c.npc);

        // Made with one part file; the character's files replace it.
        HComposite composite = CpsCreate(NPC_BODY, NPC_PART, {}, nullptr, nullptr);
        m_open.push_back(composite);
        ASSERT_EQ(ModelDevPartWords().size(), 1u);
        // With true, each collected line begins with a number, which is why the expected text
        // starts with "1 ".
        CTestLogLines log(true);
        CpsApplyCharacterData(composite, agent);
        // Where no parts are expected, the part file the composite was made with stays, so the
        // count is 1 and not 0.
        EXPECT_EQ(ModelDevPartWords().size(), c.parts ? c.parts : 1u);
        const std::string truncated = "1 CharCliCharacterEnumCompositeData() returned more than 7 composite ids and the "
                                      "model geometry was truncated.";
        EXPECT_EQ(size_t(std::count(log.Lines().begin(), log.Lines().end(), truncated)), c.lines);
        EXPECT_EQ(ModelIsLoaded(CpsFromHandle(composite)->model), 1u);
        Close(composite);
    }
    // Agents outlive the composites, so they are removed here to keep the next test clear of them.
    AgRemoveAllAgents(1);
}

// A picture that cannot be loaded still yields a texture, and the log tells why. With flags 0x4
// the number 1 is looked up as a composite; with flags 0 the number is a model file.
TEST_F(CompositeTest, UiPicturesFallBackWithTheirLines) {
    struct Case {
        uint32_t    geometry, flags;
        const char *log;
    } const cases[] = {
        {1, 0x4, "LoadUiTexture(): Composite 1 does not have geometry."},
        {HELD, 0, "LoadUiTexture(): Model (fileId = 0x6c04) missing ui texture."},
    };
    // The mask 0x2 gives record 1 field 1 but not field 0, so the composite exists and yet has no
    // geometry.
    const std::vector<uint32_t> words = {0, 14u << 22 | 0x2, 900};
    std::string data(1, '\0');
    for (uint32_t w : words)
        data.append(reinterpret_cast<const char *>(&w), 4);
    ASSERT_TRUE(CpsDataParse(reinterpret_cast<const uint8_t *>(data.data()), data.size()));
    for (const Case & c : cases) {
        SCOPED_TRACE(c.geometry);
        CTestLogLines log;
        HGrTexture texture = CpsLoadUiTextureFlags(c.geometry, c.flags);
        EXPECT_TRUE(texture);
        // Searches for the line instead of comparing the whole log, so other lines may stand
        // beside it.
        EXPECT_TRUE(std::find(log.Lines().begin(), log.Lines().end(), c.log) != log.Lines().end());
        HandleCloseSafe(texture);
    }
}

// Filled by OnAdjust, which receives no context argument and so needs a place outside the test. It
// is cleared before each case.
std::vector<std::array<float, 5>> g_adjusted;

// Stands in for the colouring step and notes its five numbers. They are copied because an array
// parameter is just a pointer to the caller's values.
void OnAdjust(HGrTexture, const float colour[5]) {
    g_adjusted.push_back({colour[0], colour[1], colour[2], colour[3], colour[4]});
}

// A picture is coloured when it has a mask and a dye is asked for. The cases take away the dye and
// then the mask, and either one missing leaves the model's own picture.
TEST_F(CompositeTest, DyedUiPicturesAreColouredThroughTheirMask) {
    using Ui = CMdlUiTexFixture;
    constexpr uint32_t MASKED = 0x6c20, PICTURE_ONLY = 0x6c21;
    const std::string picture = Ui::Picture(L"p.tga");
    // The same image serves as picture and as mask; its contents do not matter here, as the hook
    // notes the colour values and not the pixels.
    PutStream(MASKED, MDL_STREAM_ARCHIVE, Ui::Pictured(Ui::Chunk(picture), Ui::Chunk(picture)));
    PutStream(PICTURE_ONLY, MDL_STREAM_ARCHIVE, Ui::Pictured(Ui::Chunk(picture)));
    struct Case {
        uint32_t file, dye, shade;
        bool     coloured;
    } const cases[] = {{MASKED, 0, 0, false}, {MASKED, 5, 3, true}, {PICTURE_ONLY, 5, 3, false}};
    GrTextureTestSetAdjustHook(OnAdjust);
    for (const Case & c : cases) {
        SCOPED_TRACE(c.file);
        g_adjusted.clear();
        HGrTexture texture = CpsLoadUiTextureDyed(c.file, 0, c.dye, c.shade);
        ASSERT_TRUE(texture);
        DdiSize size{};
        uint32_t levels = 0, flags = 0;
        DdiTextureGetData(GrTextureGetId(GrTextureRefFromHandle(texture)), &size, &levels, &flags);
        // The coloured picture is a new 64 x 64 texture; otherwise the model's own 4 x 4 one.
        EXPECT_EQ(size.width, c.coloured ? 64u : 4u);
        // Must be an ASSERT, since g_adjusted[0] is read below and would not exist if the hook had
        // not run.
        ASSERT_EQ(g_adjusted.size(), c.coloured ? 1u : 0u);
        if (c.coloured) {
            // The expected numbers come from the colour table for the same dye and shade, so the
            // check is about passing them on unchanged and in this order.
            const ConstColorTransform t = ConstGetItemColorValues(c.dye, CONST_ITEM_FLAG_DYED, c.shade);
            EXPECT_EQ(g_adjusted[0], (std::array<float, 5>{t.offset, t.scale, t.hue, t.saturation, t.lightness}));
        }
        HandleClose(texture);
    }
    // Takes the hook out again, so that later tests do not write to g_adjusted.
    GrTextureTestSetAdjustHook(nullptr);
}

} // namespace
