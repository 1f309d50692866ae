// The mission picture: its file by map (map 0's own, the mission table's, none, a map the table
// lacks) as the downloader is asked for it and as the picture shows white without one; its
// square measure and children by style.
#include "Engine/Controls/CtlTestSupport.h"
#include "Const/ConstMission.h"
#include "Engine/Controls/CtlImage.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrCycle.h"
#include "Engine/Frame/FrRect.h"
#include "Net/Game/Download/Dn.h"
#include "Support/TestLog.h"
#include "Ui/Controls/Dialogs/UiCtlDlg.h"
#include "Ui/Shell/HudHosts/UiHudHosts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// One call to the downloader. The ids are copied out of the caller's array so a test can still
// compare them after the call has returned.
struct Request {
    std::vector<uint32_t> ids;
    uint32_t              flags;
};
std::vector<Request> g_requests;

// Only the request hook records anything. The two callback hooks do nothing, so no download is
// ever reported back through them.
const DnTestHooks HOOKS{
    [](uint32_t count, const uint32_t ids[], uint32_t flags) { g_requests.push_back({{ids, ids + count}, flags}); },
    [](DnCallback, uint32_t) {}, [](DnCallback) {}};

constexpr uint32_t WHITE = 0xFFFFFFFF;

class UiHudHostsTest : public CCtlKeyTest {
protected:
    // The hooks go in before any frame is created, so the first request is already caught. The
    // list is a global that outlives each test, hence the clearing.
    void SetUp() override {
        CCtlKeyTest::SetUp();
        m_strings.emplace();
        g_requests.clear();
        DnTestSetHooks(&HOOKS);
        m_parent = FrCreate(0, 0, 0, FrDefaultProc, 0, nullptr);
        FrSetPosition(m_parent, {0, 0}, {800, 600});
    }
    // Undoes SetUp in reverse: the frames go first, while the hooks and strings they were created
    // under are still in place.
    void TearDown() override {
        FrDestroy(m_parent);
        DnTestSetHooks(nullptr);
        m_strings.reset();
        CCtlKeyTest::TearDown();
    }
    // The frame gets the address of the by-value parameter, which is valid only until this
    // returns. Layout and content passes are run by hand here, so callers can read the picture's
    // colour at once.
    FrameId Picture(uint32_t map, uint32_t style = 0) {
        const FrameId image = FrCreate(m_parent, style, 1, UiMissionImageProc, reinterpret_cast<uintptr_t>(&map),
                                       nullptr);
        FrSetPosition(image, {100, 100}, {128, 128});
        IFrame::LayoutPass();
        IFrame::ContentUpdate(0);
        return image;
    }
    static uint32_t Shown(FrameId image) {
        return CtlReadQuadArgb(FrGetChild(image, UI_MISSION_IMAGE_PICTURE), 5);
    }

    std::optional<CCtlTextStrings> m_strings;
    FrameId                        m_parent = 0;
};

// A map of the generator's mission table with a picture file, and one without.
uint32_t MapWithPicture(bool with) {
    // Starts at 1 because map 0 has a file of its own outside the table. If no map fits, the
    // result is CONST_MAP_NONE, which callers must rule out before a table lookup.
    for (uint32_t map = 1; map < CONST_MAP_NONE; ++map)
        if ((ConstGetMission(map)->image != 0) == with)
            return map;
    return CONST_MAP_NONE;
}

TEST_F(UiHudHostsTest, PictureFileByMap) {
    const uint32_t with = MapWithPicture(true), without = MapWithPicture(false);
    ASSERT_LT(with, CONST_MAP_NONE);
    ASSERT_LT(without, CONST_MAP_NONE);
    struct Case {
        const char * name;
        uint32_t     map;
        uint32_t     file;  // 0: none, white
        const char * logged;
    };
    // The last case lies past CONST_MAP_NONE, not on it, since that value means no map yet and
    // shows 0 instead of white.
    const Case cases[] = {
        {"map 0", 0, UI_MISSION_IMAGE_MAP0_FILE, nullptr},
        {"a map with a picture", with, ConstGetMission(with)->image, nullptr},
        {"a map without one", without, 0, nullptr},
        {"a map the table lacks", CONST_MAP_NONE + 3, 0, "is not in the mission table"},
    };
    for (const Case & c : cases) {
        // Emptied for each case, so the count of one below covers this picture alone.
        g_requests.clear();
        // Must exist before the picture is created, as the line about an unknown map is logged
        // during that call.
        CTestLogLines log(true);
        const FrameId image = Picture(c.map);
        if (c.file) {
            // Stops the test on a wrong count, because the next lines index the first request.
            ASSERT_EQ(g_requests.size(), 1u) << c.name;
            EXPECT_EQ(g_requests[0].ids, std::vector<uint32_t>{c.file}) << c.name;
            EXPECT_EQ(g_requests[0].flags, uint32_t(DN_REQ_URGENT)) << c.name;
            EXPECT_NE(Shown(image), WHITE) << c.name;
        } else {
            EXPECT_TRUE(g_requests.empty()) << c.name;
            EXPECT_EQ(Shown(image), WHITE) << c.name;
        }
        if (c.logged) {
            EXPECT_TRUE(log.Has(std::string("1 Mission picture: map ") + std::to_string(c.map) + " " + c.logged))
                << c.name;
        }
        FrDestroy(image);
        // The lookup by itself must give the same file that the frame asked for, and 0 where it
        // showed white.
        EXPECT_EQ(UiMissionImageFile(c.map), c.file) << c.name;
    }
}

TEST_F(UiHudHostsTest, PictureShownLaterSquareAndItsChildrenByStyle) {
    const FrameId none = Picture(CONST_MAP_NONE);
    EXPECT_TRUE(g_requests.empty()) << "no map yet: nothing asked for";
    EXPECT_EQ(Shown(none), 0u);
    const uint32_t map = 0;
    // Setting a map later also passes it by address. The content pass then repaints, and the
    // single request since SetUp comes from this step.
    FrSendMessage(none, UI_MISSION_IMAGE_SET, reinterpret_cast<uintptr_t>(&map), 0);
    IFrame::ContentUpdate(0);
    EXPECT_EQ(g_requests.size(), 1u);
    EXPECT_NE(Shown(none), 0u);
    // Offered 300 by 200, the picture takes the shorter side for both: 200 by 200.
    const Vec2 side = FrMeasure(none, {300, 200});
    EXPECT_FLOAT_EQ(side.x, side.y);
    EXPECT_FLOAT_EQ(side.x, 200);
    EXPECT_TRUE(FrHasProc(FrGetChild(none, UI_MISSION_IMAGE_PICTURE), UiCtlBorderProc));
    EXPECT_TRUE(FrGetChild(none, UI_MISSION_IMAGE_CAPTION));
    FrDestroy(none);
    // Style 0 above gave both border and caption; each flag here takes one away, while the picture
    // child remains.
    const FrameId bare = Picture(0, UI_MISSION_IMAGE_NO_BORDER | UI_MISSION_IMAGE_NO_CAPTION);
    EXPECT_FALSE(FrHasProc(FrGetChild(bare, UI_MISSION_IMAGE_PICTURE), UiCtlBorderProc));
    EXPECT_FALSE(FrGetChild(bare, UI_MISSION_IMAGE_CAPTION));
}

} // namespace
