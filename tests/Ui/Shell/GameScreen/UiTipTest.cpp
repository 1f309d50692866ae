// The game windows' tooltips: wrap widths by style, a live text that follows the messages its
// content subscribed to, and the content object's one deletion.
#include "Engine/Controls/CtlTestSupport.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Gr/Support/GrTestDevice.h"
#include "Text/TextEncode.h"
#include "Ui/Shell/Services/UiTip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Measures text tooltips under several styles and offered widths, and checks when a content object
// is asked for its text again. Two probe handlers note the width each frame is offered, then pass
// the message on. CLiveContent reports through g_live, which outlives it, so its deletion can
// still be counted after the tooltip is destroyed.
constexpr uint32_t NEWS = 0x10000400;
constexpr TextId   LITERAL_CARRIER = 8;

// The widths the tooltip (its client area) and its text child are offered to measure in.
float g_tipOffered, g_textOffered;

// The width is read before the message goes on, so it is the offer as it came in.
void TipOfferedProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_MEASURE)
        g_tipOffered = reinterpret_cast<const FrMeasureRecord *>(data)->width;
    FrDefaultProc(msg, data, result);
}

void TextOfferedProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_MEASURE)
        g_textOffered = reinterpret_cast<const FrMeasureRecord *>(data)->width;
    FrDefaultProc(msg, data, result);
}

const wchar_t * Encoded(const wchar_t text[]) {
    // The encoded text is viewed as wchar_t, which relies on a 16-bit wchar_t as on Windows.
    return reinterpret_cast<const wchar_t *>(TextEncodeIdParams(LITERAL_CARRIER, TEXT_PARAM_STR1, text, TEXT_PARAM_END));
}

struct CLiveCounts {
    int texts = 0, deleted = 0;
    uint32_t answer = 0;
} g_live;

class CLiveContent : public UiTipContent {
public:
    ~CLiveContent() override { ++g_live.deleted; }
    const wchar_t * GetText() override {
        ++g_live.texts;
        return Encoded(L"live");
    }
    // g_live.answer lets the test choose the reply: with 0 the shown text stays, with 1 it is
    // fetched again.
    uint32_t OnMessage(const FrameMsg * msg, uintptr_t, uintptr_t) override {
        return msg->message == NEWS ? g_live.answer : 0;
    }
    void GetSubscriptions(std::vector<uint32_t> * messages) override { messages->push_back(NEWS); }
};

struct LiveRecord {
    UiTipFactory factory;
    uint32_t     kind;
};

UiTipContent * MakeLive(const void * record) {
    // The factory is handed the tooltip's own record, and the kind shows that the data after the
    // factory pointer came along.
    EXPECT_EQ(static_cast<const LiveRecord *>(record)->kind, 5u);
    return new CLiveContent;
}

class UiTip : public testing::Test {
protected:
    void SetUp() override {
        g_live = {};
        FrInitialize(m_device.Get());
        FrTestSetBroadcastHook(nullptr);
    }
    void TearDown() override { FrShutdown(); }
    // A tooltip window as the framework makes it: its data's copy as creation parameter.
    static FrameId Open(uint32_t style, FrameProc proc, const void * data) {
        return FrCreate(0, style | FR_STYLE_POPUP, 0, proc, reinterpret_cast<uintptr_t>(data), nullptr);
    }

    CGrTestDevice   m_device;
    CCtlTextStrings m_strings;
};

TEST_F(UiTip, TextTooltipsWrapByTheirStyleAndASmallerOfferWins) {
    const std::wstring text = Encoded(L"a tip");
    // Without either style the limit is 400, and with both the narrow 200 wins over 600.
    struct Case {
        uint32_t style;
        float    offered, limit;
    } const cases[] = {{UI_TIP_NARROW, 1000, 200}, {UI_TIP_WIDE, 1000, 600}, {0, 1000, 400},
                       {UI_TIP_WIDE | UI_TIP_NARROW, 1000, 200}, {UI_TIP_WIDE, 150, 150}, {0, 90, 90}};
    for (const Case & c : cases) {
        const FrameId tip = Open(c.style, UiTipProc, text.c_str());
        FrAttachProc(tip, TipOfferedProc, 0);
        FrAttachProc(FrGetChild(tip, 0), TextOfferedProc, 0);
        // Reset so that a width left from the case before cannot pass for this one's.
        g_tipOffered = g_textOffered = -1;
        FrMeasure(tip, {c.offered, 1000});
        // The client area is the offer less the tooltip's frame.
        EXPECT_EQ(g_textOffered, std::min(c.limit, g_tipOffered)) << c.style << " " << c.offered;
        // Checks which bound applied. An offer of 1000 against 200 leaves the text exactly 200; an
        // offer of 150 against 150 is below 170, so the frame's share brings the text under 150.
        EXPECT_EQ(g_textOffered < c.limit, c.offered < c.limit + 20) << c.style << " " << c.offered;
        FrDestroy(tip);
    }
}

TEST_F(UiTip, ALiveTextFollowsItsMessagesAndItsContentGoesOnce) {
    const LiveRecord record{MakeLive, 5};
    const FrameId tip = Open(0, UiTipProcB, &record);
    EXPECT_EQ(g_live.texts, 1);
    FrBroadcastMessage(NEWS, nullptr, 0);
    EXPECT_EQ(g_live.texts, 1) << "the content answered 0: the text stays";
    g_live.answer = 1;
    FrBroadcastMessage(NEWS, nullptr, 0);
    EXPECT_EQ(g_live.texts, 2);
    FrDestroy(tip);
    EXPECT_EQ(g_live.deleted, 1);
    // The content is gone with its tooltip, so this broadcast must neither fetch a text nor cause
    // a second deletion.
    FrBroadcastMessage(NEWS, nullptr, 0);
    EXPECT_EQ(g_live.texts, 2);
    EXPECT_EQ(g_live.deleted, 1);
}

} // namespace
