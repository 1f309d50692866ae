// The item image of inventory items on the recording device: quantities, overlays, the loading
// image while the icon's file is missing, backdrop tints and hotkey cells.
#include "Ui/Skill/GmCtlItemImage.h"

#include "../Pregame/UiPregameSetFiles.h"
#include "App/PrApi.h"
#include "Client/Item/ItCliApi.h"
#include "Client/Item/ItCliModel.h"
#include "Engine/Gr/GrTexture.h"
#include "GmSkillSupport.h"
#include "Ui/Shell/Services/UiIconCache.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr uint32_t ITEM = 40, ICON_FILE = 0x30001, ITEM_GREEN = 0x10;
// Any value & 0 is 0, so images made with FLAGS have no flag set.
constexpr uint32_t FLAGS = GM_ITEM_IMAGE_NO_BACKDROP_2 & 0;

// Each test works with one item, ITEM, and one image showing it. Item changes the item, Image
// makes the control, and Drawn reports what the control last drew, so a change needs a step before
// it is read.
class GmCtlItemImageTest : public CGmSkillTest {
protected:
    void SetUp() override {
        CGmSkillTest::SetUp();
        m_files.emplace(false);
        // Icons get an empty 64 by 64 texture from here, so the tests need no real image data.
        UiIconTestSetLoader([](UiIconCacheKind, uint32_t, uint32_t) -> HandleRec * {
            return GrTextureCreateEmpty(IMG_ARGB_8888, {64, 64}, 1, GR_TEXTURE_LEVEL_COUNT);
        });
        Item(1, 0, ICON_FILE);
        // The loader does not look at the file, but the image does: without this entry it would
        // show its loading image, as the last test has it do.
        CUiPregameSetFiles::Put(ICON_FILE, "icon");
    }
    void TearDown() override {
        // The image goes before the item and the cached icon it shows. The check covers cases that
        // have already destroyed it.
        if (FrIsValid(m_image))
            FrDestroy(m_image);
        ItCliItemDestroy(ITEM);
        UiIconCacheClear(UI_ICON_CACHE_ITEM);
        UiIconTestSetLoader(nullptr);
        m_files.reset();
        CGmSkillTest::TearDown();
    }
    // Calling this again with other values changes the same item, as the id is fixed. The file and
    // flags go in with the update, the quantity with the details.
    static void Item(uint32_t quantity, uint32_t flags, uint32_t file) {
        const ItCliUpdate update = {ITEM, file, 1, 0, 0, 0, 0, flags, 0};
        bool existed = false;
        ItCliItemUpdate(&update, &existed);
        ItCliItemSetDetails(ITEM, 0, quantity, nullptr, 0, nullptr);
    }
    void Image(uint32_t flags) {
        // Created without an item; the message below gives it one, and the step then draws it, so
        // Drawn has something to report.
        const GmItemImageCreate record{flags, 0, 0, GM_ITEM_KIND_NONE};
        m_image = Control(GmCtlItemImageProc, reinterpret_cast<uintptr_t>(&record), {100, 100}, {64, 64});
        const GmItemImageItem item{0, ITEM, GM_ITEM_KIND_INVENTORY};
        FrSendMessage(m_image, GM_ITEM_IMAGE_SET_ITEM, reinterpret_cast<uintptr_t>(&item), 0);
        Steps(1);
    }
    GmItemImageDrawn Drawn() const {
        GmItemImageDrawn drawn{};
        FrSendMessage(m_image, GM_ITEM_IMAGE_DEV_DRAWN, 0, reinterpret_cast<uintptr_t>(&drawn));
        return drawn;
    }
    // The quantity digits drawn, left to right.
    std::string Digits() const {
        const GmItemImageDrawn d = Drawn();
        std::string digits;
        // The quantity parts are the last ones before GM_ITEM_PARTS, and each cell is the digit
        // itself: cells 2, 5 and 0 read "250". A negative cell was not drawn and is skipped.
        for (uint32_t part = GM_ITEM_PART_QUANTITY; part < GM_ITEM_PARTS; ++part)
            if (d.cells[part] >= 0)
                digits += char('0' + d.cells[part]);
        return digits;
    }

    std::optional<CUiPregameSetFiles> m_files;
    FrameId                           m_image = 0;
};

TEST_F(GmCtlItemImageTest, EdgeCases) {
    struct Case {
        const char *          what;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"quantity 1 shows no digits, 1000 four, an override of 250 its own whatever the item holds",
         [this] {
             Image(GM_ITEM_IMAGE_QUANTITY);
             EXPECT_EQ(Digits(), "");
             Item(1000, 0, ICON_FILE);
             // Asks for a new draw, since Drawn describes the last one.
             FrInvalidate(m_image);
             Steps(1);
             EXPECT_EQ(Digits(), "1000");
             // The item still holds 1000 here, so reading 250 shows that the override wins.
             FrSendMessage(m_image, GM_ITEM_IMAGE_SET_QUANTITY, 250, 0);
             uint32_t quantity = 0;
             FrSendMessage(m_image, GM_ITEM_IMAGE_GET_QUANTITY, 0, reinterpret_cast<uintptr_t>(&quantity));
             EXPECT_EQ(quantity, 250u);
             FrInvalidate(m_image);
             Steps(1);
             EXPECT_EQ(Digits(), "250");
             // The cases share the item, so it goes back to quantity 1 for the next.
             Item(1, 0, ICON_FILE);
         }},
        {"overlay B over A draws only B",
         [this] {
             Image(GM_ITEM_IMAGE_OVERLAY_A | GM_ITEM_IMAGE_OVERLAY_B);
             EXPECT_EQ(Drawn().cells[GM_ITEM_PART_OVERLAY_B], 0);
             EXPECT_EQ(Drawn().cells[GM_ITEM_PART_OVERLAY_A], -1);
             // The new flags replace the old ones rather than adding to them: overlay B is no
             // longer drawn.
             FrSendMessage(m_image, GM_ITEM_IMAGE_SET_FLAGS, GM_ITEM_IMAGE_OVERLAY_A, 0);
             Steps(1);
             EXPECT_EQ(Drawn().cells[GM_ITEM_PART_OVERLAY_A], 0);
             EXPECT_EQ(Drawn().cells[GM_ITEM_PART_OVERLAY_B], -1);
         }},
        {"backdrops are white with preference 88 off, tinted with it on",
         [this] {
             Item(1, ITEM_GREEN, ICON_FILE);
             PrefSetNumber(GM_PREF_TINTED_BACKDROPS, 0);
             Image(FLAGS);
             EXPECT_EQ(Drawn().cells[GM_ITEM_PART_BACKDROP], 0);
             EXPECT_EQ(Drawn().colours[GM_ITEM_PART_BACKDROP], 0xFFFFFFFFu);
             PrefSetNumber(GM_PREF_TINTED_BACKDROPS, 1);
             FrInvalidate(m_image);
             Steps(1);
             // Opaque green, from the ITEM_GREEN flag the item was given above.
             EXPECT_EQ(Drawn().colours[GM_ITEM_PART_BACKDROP], 0xFF00FF00u);
             // Another backdrop cell is never tinted.
             FrSendMessage(m_image, GM_ITEM_IMAGE_SET_FLAGS, GM_ITEM_IMAGE_CELL_3, 0);
             Steps(1);
             EXPECT_EQ(Drawn().cells[GM_ITEM_PART_BACKDROP], 3);
             EXPECT_EQ(Drawn().colours[GM_ITEM_PART_BACKDROP], 0xFFFFFFFFu);
             // Preference and item both outlive the image, so both are put back for the later
             // cases.
             PrefSetNumber(GM_PREF_TINTED_BACKDROPS, 0);
             Item(1, 0, ICON_FILE);
         }},
        {"hotkeys 48 and 49 draw cells 9 and 0; a code without a cell draws nothing",
         [this] {
             Image(FLAGS);
             // 95 and 96 share cells 9 and 0 with 48 and 49. The image is reused throughout, so 44
             // coming right after 43 also shows that cell 21 does not linger when a code has no
             // cell.
             for (const auto & [code, cell] : {std::pair{48u, 9}, {49u, 0}, {96u, 0}, {95u, 9}, {43u, 21}, {44u, -1}}) {
                 FrSendMessage(m_image, GM_ITEM_IMAGE_SET_HOTKEY, code, 0);
                 Steps(1);
                 EXPECT_EQ(Drawn().cells[GM_ITEM_PART_HOTKEY], cell) << code;
             }
         }},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        c.run();
        FrDestroy(m_image);
        // Cleared so that TearDown does not test a frame that is already gone.
        m_image = 0;
    }
}

TEST_F(GmCtlItemImageTest, TheLoadingImageFadesWithinATenthOfASecondOfTheFile) {
    // Not among the files SetUp puts in place, so the icon starts out missing.
    constexpr uint32_t LATE_FILE = 0x30003;
    Item(1, 0, LATE_FILE);
    Image(FLAGS);
    const FrameId loading = FrGetChild(m_image, 0);
    ASSERT_NE(loading, 0u) << "the icon's file is missing: the loading image waits for it";
    // Half a second passes without the file, and the loading image must not begin to fade.
    Steps(30);
    EXPECT_FLOAT_EQ(FrGetAlpha(loading), 1.0f) << "still waiting";
    CUiPregameSetFiles::Put(LATE_FILE, "late icon");
    float waited = 0;
    // Stops at the first change of alpha, when the frame is gone, or after a second, so a fade
    // that never starts fails the test instead of hanging it.
    while (FrIsValid(loading) && FrGetAlpha(loading) == 1.0f && waited < 1) {
        Steps(1);
        waited += 1.0f / 60;
    }
    // A tenth of a second is 6 steps, and 2 more are allowed for the frames around the poll: about
    // 0.133 s in all.
    EXPECT_LE(waited, 0.1f + 2.0f / 60) << "the fade starts at the next poll";
    EXPECT_LT(FrGetAlpha(loading), 1.0f);
    EXPECT_EQ(TakeNotes(), std::vector<std::string>{}) << "the item image keeps the overlay's news to itself";
    // One more second, enough for the fade to finish and the frame to be destroyed.
    Steps(60);
    EXPECT_FALSE(FrIsValid(loading)) << "gone once faded";
    EXPECT_EQ(FrGetChild(m_image, 0), 0u) << "not made again: the file is there";
}

} // namespace
