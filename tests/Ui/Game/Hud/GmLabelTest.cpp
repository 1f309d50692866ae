// The title label over a host frame, the mission client's map and the guild client's tables set as
// their message handlers leave them, time passed in UI frames.
#include "Ui/Shell/Errors/UiErrorSupport.h"
#include "Ui/Game/GmTestClients.h"
#include "Ui/Game/Hud/GmLabel.h"

#include "Client/Guild/GuCliModel.h"
#include "Const/ConstMission.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Frame/FrCycle.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrMsg.h"
#include "Text/Text.h"
#include "Ui/Shell/Services/UiServices.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr uint32_t NONE = 0xFFFFFFFF;

class GmLabelTest : public CUiErrorTest {
protected:
    void SetUp() override {
        CUiErrorTest::SetUp();
        GmTestClientsCreate();
        // Fades step once the display's size is known.
        IFrame::CycleWindowSize(1024, 768);
        m_host = Make({'H', 0, 0, 0, 1024, 768});
    }
    void TearDown() override {
        FrDestroy(m_host);
        GmTestClientsDestroy();
        CUiErrorTest::TearDown();
    }
    static MissionClient::CContext & Mission() {
        return *static_cast<MissionClient::CContext *>(PropGetSlot(MSCLI_PROP_SLOT));
    }
    // The first map of the kind (the guild client knows no guild hall).
    static uint32_t MapOfKind(uint32_t kind) {
        for (uint32_t map = 0; map < CONST_MAP_NONE; ++map)
            if (map != 646 && UiGetMissionMapKind(map) == kind)
                return map;
        return NONE;
    }
    FrameId Label() const { return FrGetChild(m_host, 0); }
    // The title of a map of kind 0 outside an instance.
    FrameId ShowPlainTitle() const {
        Mission().mapId = MapOfKind(0);
        Mission().instanceKind = 0;
        GmLabelShowMapTitle(m_host);
        return Label();
    }
    static std::wstring TextOf(FrameId text) {
        std::wstring out;
        CtlTextGet(text, &out);
        return out;
    }
    static std::wstring Encoded(const uint16_t * text) {
        return text ? std::wstring(reinterpret_cast<const wchar_t *>(text)) : std::wstring();
    }
    static uint32_t StyleOf(FrameId frame) { return FrMsgGetFrame(frame)->text.style; }
    static float AlphaOf(FrameId label, uint32_t child) { return FrGetAlpha(FrGetChild(label, child)); }

    FrameId m_host = 0;
};

TEST_F(GmLabelTest, MapTitleByKindAndInstance) {
    struct Case {
        const char * name;
        uint32_t     map;  // NONE: the first of `kind`
        uint32_t     kind, instance;
        bool         titled;
        TextId       subtitle;  // TEXT_ID_NONE: none
    };
    const Case cases[] = {
        {"no-title map", 646, 0, 0, false, TEXT_ID_NONE},
        {"kind 0", NONE, 0, 0, true, 819},
        {"kind 1", NONE, 1, 0, true, 23682},
        {"kind 3: no subtitle", NONE, 3, 0, true, TEXT_ID_NONE},
        {"kind 7", NONE, 7, 0, true, 818},
        {"kind 2 in an instance", NONE, 2, 1, true, 23681},
        {"kind 14 in an instance", NONE, 14, 1, true, 23681},
        {"kind 0 in an instance", NONE, 0, 1, false, TEXT_ID_NONE},
        {"kind 1 in an instance", NONE, 1, 3, false, TEXT_ID_NONE},
        {"no map", CONST_MAP_NONE, 0, 0, false, TEXT_ID_NONE},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t map = c.map == NONE ? MapOfKind(c.kind) : c.map;
        ASSERT_NE(map, NONE) << "no map of kind " << c.kind;
        Mission().mapId = map;
        Mission().instanceKind = c.instance;
        GmLabelShowMapTitle(m_host);
        ASSERT_EQ(Label() != 0, c.titled);
        if (!c.titled)
            continue;
        EXPECT_EQ(TextOf(FrGetChild(Label(), 0)), Encoded(TextEncodeId(ConstGetMission(map)->name)));
        EXPECT_EQ(TextOf(FrGetChild(Label(), 1)),
                  c.subtitle == TEXT_ID_NONE ? std::wstring() : Encoded(TextEncodeId(c.subtitle)));
        EXPECT_EQ(StyleOf(FrGetChild(Label(), 0)), 10u);
        EXPECT_EQ(StyleOf(FrGetChild(Label(), 1)), 9u);
        FrDestroy(Label());
    }
}

TEST_F(GmLabelTest, GuildMapWaitsForTheGuildTable) {
    const uint32_t map = MapOfKind(4);
    ASSERT_NE(map, NONE);
    Mission().mapId = map;
    Mission().instanceKind = 0;
    // Before the guild table came: the title alone.
    GmLabelShowMapTitle(m_host);
    ASSERT_NE(Label(), 0u);
    EXPECT_EQ(TextOf(FrGetChild(Label(), 1)), L"");
    FrDestroy(Label());
    const uint8_t key[GUCLI_KEY_BYTES] = {7};
    GuildClient::Guild * guild = GuCliStoreGuild(12, key, true);
    wcscpy(guild->name, L"Marsh Wardens");
    wcscpy(guild->tag, L"MW");
    GuCliGetContext()->guilds.flagged = 12;
    GmLabelShowMapTitle(m_host);
    ASSERT_NE(Label(), 0u);
    EXPECT_EQ(TextOf(FrGetChild(Label(), 1)),
              Encoded(TextEncodeIdParams(510, TEXT_PARAM_STR1, L"Marsh Wardens", TEXT_PARAM_STR1 + 1, L"MW",
                                         TEXT_PARAM_END)));
    EXPECT_EQ(StyleOf(FrGetChild(Label(), 1)), 8u);
}

// Title at 3 s, subtitle 1 s later (each fading in over 2 s), the fade-out 6 s after the title began,
// gone once it faded.
TEST_F(GmLabelTest, MapTitleTimeline) {
    const FrameId label = ShowPlainTitle();
    ASSERT_NE(label, 0u);
    struct Step {
        float seconds;  // since the request
        float title, subtitle, whole;  // -1: above 0 and below 1
    };
    const Step steps[] = {
        {2.9f, 0, 0, 1}, {3.5f, -1, 0, 1}, {4.5f, -1, -1, 1}, {6.5f, 1, 1, 1}, {8.9f, 1, 1, 1}, {9.5f, 1, 1, -1},
    };
    float now = 0;
    for (const Step & step : steps) {
        SCOPED_TRACE(step.seconds);
        Frames(step.seconds - now);
        now = step.seconds;
        ASSERT_TRUE(FrIsValid(label));
        const float got[3] = {AlphaOf(label, 0), AlphaOf(label, 1), FrGetAlpha(label)};
        const float want[3] = {step.title, step.subtitle, step.whole};
        for (int i = 0; i < 3; ++i) {
            if (want[i] < 0) {
                EXPECT_GT(got[i], 0.0f) << i;
                EXPECT_LT(got[i], 1.0f) << i;
            } else {
                EXPECT_FLOAT_EQ(got[i], want[i]) << i;
            }
        }
    }
    Frames(11.2f - now);
    EXPECT_FALSE(FrIsValid(label));
}

TEST_F(GmLabelTest, RequestedLabels) {
    const uint16_t * title = TextEncodeId(100);
    struct Case {
        const char * name;
        const uint16_t * subtitle;
        uint32_t     flag;
        float        duration;
        uint32_t     style;
        float        fadeOutAt;
    };
    const std::wstring empty;
    const Case cases[] = {
        {"duration 0 lasts 4 s", TextEncodeId(101), 1, 0, 8, 4},
        {"own duration", TextEncodeId(101), 1, 2.4f, 8, 2},
        {"empty subtitle", reinterpret_cast<const uint16_t *>(empty.c_str()), 1, 5, 9, 5},
        {"no subtitle", nullptr, 1, 5, 9, 5},
        {"subtitle without its flag", TextEncodeId(101), 0, 5, 9, 5},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        GmLabelShow(m_host, 0, {TextCopy(title), c.subtitle ? TextCopy(c.subtitle) : nullptr, c.flag, c.duration, 0});
        const FrameId label = Label();
        ASSERT_NE(label, 0u);
        EXPECT_EQ(StyleOf(FrGetChild(label, 1)), c.style);
        Frames(c.fadeOutAt - 0.15f);
        EXPECT_FLOAT_EQ(FrGetAlpha(label), 1.0f);
        Frames(0.4f);
        EXPECT_LT(FrGetAlpha(label), 1.0f);
        FrDestroy(label);
    }
}

// A new label fades the one on screen out within a second, before either's timers ran.
TEST_F(GmLabelTest, NewLabelFadesTheOld) {
    const FrameId first = ShowPlainTitle();
    ASSERT_NE(first, 0u);
    GmLabelShow(m_host, 5, {TextEncodeId(100), nullptr, 0, 0, 0});
    const FrameId second = FrGetChild(m_host, 5);
    ASSERT_NE(second, 0u);
    // Half way through a one-second fade (a two-second one would stand above 0.75); the frame
    // time's smoothing lets the fade end a little after 1 s of frames.
    Frames(0.5f);
    EXPECT_TRUE(FrIsValid(first));
    EXPECT_LT(FrGetAlpha(first), 0.7f);
    Frames(0.9f);
    EXPECT_FALSE(FrIsValid(first));
    EXPECT_TRUE(FrIsValid(second));
    EXPECT_FLOAT_EQ(FrGetAlpha(second), 1.0f);
    // Clearing all fades the survivor too; a destroyed label left the open list.
    GmLabelClearAll();
    Frames(1.4f);
    EXPECT_FALSE(FrIsValid(second));
}

} // namespace
