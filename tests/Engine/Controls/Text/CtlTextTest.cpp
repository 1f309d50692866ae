// The static text with the content generator's string files: texts shown once decoded, texts
// shown as given, display changes, colours and flags, the model variant, and misuse.
#include "Engine/Controls/CtlTestSupport.h"
#include "Engine/Frame/FrContentSupport.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Gr/GrModel.h"
#include "Support/TestAssert.h"
#include "Text/Text.h"

namespace {

// Checks the static text control through its public calls and messages, with the real text
// decoding behind it. WatchProc sits over the control and records the layer mask of each draw
// request, while ParentProc records notifications from code 6 up. The tests move the control
// between encoded text, which stays empty until its string file is read, and text given directly,
// then compare the shown string, the string as set, the measured size and the models in the text
// layer. The fixture clears both shared lists before it builds the parent.
constexpr uint32_t TEXT_LAYER = 6;
// Decodes to "#3000" with the string files used here, which is the string the tests wait for.
constexpr TextId SOME_TEXT = 3000;

// The defaulted comparison lets whole vectors of notes be checked with EXPECT_EQ.
struct CNote {
    uint32_t code, value;
    bool operator==(const CNote &) const = default;
};
std::vector<CNote> g_notes;
std::vector<uint32_t> g_draws;  // the layer masks the text was asked to draw

void ParentProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_CHILD_NOTIFY) {
        const auto * notify = reinterpret_cast<const FrNotify *>(data);
        if (notify->code >= 6)
            g_notes.push_back({notify->code, notify->value});
    }
    FrDefaultProc(msg, data, result);
}

// A skin over the text that only watches its draws.
void WatchProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    // Naming CtlTextProc as the base makes a frame created with this procedure a text control
    // underneath. Without it the messages passed on below would not reach the control's code.
    if (msg->message == FR_MSG_PRECREATE) {
        reinterpret_cast<FrPrecreate *>(data)->baseProc = CtlTextProc;
        return;
    }
    if (msg->message == FR_MSG_DRAW_CONTENT)
        g_draws.push_back(reinterpret_cast<const FrContentRecord *>(data)->layers);
    FrDefaultProc(msg, data, result);
}

// Creates texts under a recording parent. Shown returns the string on display and AsSet the string
// that was set; the two differ while a decode is pending.
class CtlText : public CFrameDrawTest {
protected:
    CtlText() {
        g_notes.clear();
        g_draws.clear();
        m_parent = FrCreate(0, 0, 0, ParentProc, 0, nullptr);
        FrSetPosition(m_parent, {0, 0}, {400, 200});
    }

    FrameId Text(uint32_t style = 0) {
        const FrameId text = FrCreate(m_parent, style, 1, WatchProc, 0, nullptr);
        FrSetPosition(text, {10, 10}, {200, 40});
        Step();
        return text;
    }

    static std::wstring Shown(FrameId text) {
        // Starts with other content so that an empty result proves the call overwrote the string.
        std::wstring shown = L"left over";
        CtlTextGetString(text, &shown);
        return shown;
    }

    static std::wstring AsSet(FrameId text) {
        std::wstring set;
        CtlTextGet(text, &set);
        return set;
    }

    // Counts the models the frame offers for the text layer; 0 means nothing is drawn there.
    static size_t Models(FrameId text) {
        std::vector<HandleRec *> models;
        IFrame::ContentCollect(FrMsgGetFrame(text), TEXT_LAYER, &models);
        return models.size();
    }

    CCtlTextStrings m_strings;
    FrameId         m_parent = 0;
};

TEST_F(CtlText, ShownOnceDecoded) {
    const FrameId text = Text();
    const std::wstring encoded = reinterpret_cast<const wchar_t *>(TextEncodeId(SOME_TEXT));
    // Holding the files keeps the decode pending, so the checks up to the release see the waiting
    // state: nothing shown, no height and no models, but the encoded string already stored.
    CCtlTextStrings::HoldFiles(true);
    CtlTextSetText(text, encoded.c_str());
    EXPECT_EQ(Shown(text), L"");
    EXPECT_EQ(AsSet(text), encoded);
    EXPECT_EQ(FrMeasure(text, {0, 0}).y, 0);
    Step();
    EXPECT_EQ(Models(text), 0u);
    CCtlTextStrings::HoldFiles(false);

    ASSERT_TRUE(CCtlTextStrings::TickUntil([&] { return !Shown(text).empty(); }));
    EXPECT_EQ(Shown(text), L"#3000");
    EXPECT_EQ(AsSet(text), encoded);
    EXPECT_EQ(g_notes, (std::vector<CNote>{{CTL_TEXT_DECODED, 0}}));
    Step();
    EXPECT_GT(Models(text), 0u);
    EXPECT_GT(FrMeasure(text, {0, 0}).x, 0);

    // A display change decodes it again (from the cache at once), with the change's second
    // word as the request's key; the parent hears of it once more.
    FrSetDisplayMode(0, 2);
    ASSERT_TRUE(CCtlTextStrings::TickUntil([&] { return !Shown(text).empty(); }));
    EXPECT_EQ(Shown(text), L"#3000");
    EXPECT_EQ(AsSet(text), encoded);
    EXPECT_EQ(g_notes, (std::vector<CNote>{{CTL_TEXT_DECODED, 0}, {CTL_TEXT_DECODED, 1}}));
}

TEST_F(CtlText, ShownAsGivenSurvivesDisplayChanges) {
    const FrameId text = Text();
    // Text given this way is shown at once and is not decoded, so a display change leaves no
    // request pending.
    CtlTextSetTextAlt(text, L"Given");
    EXPECT_EQ(Shown(text), L"Given");
    FrSetDisplayMode(0, 0);
    EXPECT_EQ(Shown(text), L"Given");
    EXPECT_EQ(FrTestPendingTexts(), 0u);
    // A decode asked for before stays away once a text was given.
    CCtlTextStrings::HoldFiles(true);
    CtlTextSetText(text, reinterpret_cast<const wchar_t *>(TextEncodeId(SOME_TEXT + 1)));
    CtlTextSetTextAlt(text, L"Later");
    CCtlTextStrings::HoldFiles(false);
    // Waits for the earlier request to run out before looking, or the check could pass simply
    // because the decode had not finished yet.
    CCtlTextStrings::TickUntil([] { return FrTestPendingTexts() == 0; });
    EXPECT_EQ(Shown(text), L"Later");
    // The overtaken decode must not notify the parent either.
    EXPECT_TRUE(g_notes.empty());
}

TEST_F(CtlText, ColourAndFlagsRedrawOnlyWhenChanged) {
    const FrameId text = Text();
    CtlTextSetTextAlt(text, L"Colour");
    Step();
    g_draws.clear();
    const uint32_t red = 0xffff0000;
    // The same value is sent twice with a frame step after each. Only the first changes anything,
    // so a single draw with mask 1 << 6 = 64 is expected.
    for (int i = 0; i < 2; ++i) {
        FrSendMessage(text, CTL_TEXT_SET_COLOR, reinterpret_cast<uintptr_t>(&red), 0);
        Step();
    }
    EXPECT_EQ(g_draws, (std::vector<uint32_t>{1u << TEXT_LAYER}));
    uint32_t color = 0;
    FrSendMessage(text, CTL_TEXT_GET_COLOR, 0, reinterpret_cast<uintptr_t>(&color));
    EXPECT_EQ(color, red);
    g_draws.clear();
    for (int i = 0; i < 2; ++i) {
        FrSendMessage(text, CTL_TEXT_SET_FLAGS, 16, 0);
        Step();
    }
    EXPECT_EQ(g_draws, (std::vector<uint32_t>{1u << TEXT_LAYER}));
}

// The models are collected once and checked again after the colour change, so the same models must
// carry the new colour. They start out opaque white.
TEST_F(CtlText, ModelVariantRecoloursItsModels) {
    const FrameId text = Text(CTL_TEXT_MODELS);
    CtlTextSetTextAlt(text, L"Glyphs");
    Step();
    std::vector<HandleRec *> models;
    IFrame::ContentCollect(FrMsgGetFrame(text), TEXT_LAYER, &models);
    ASSERT_FALSE(models.empty());
    EXPECT_EQ(GrModelTestPart(models[0], 0).argb, 0xffffffffu);
    const uint32_t blue = 0xff2040c0;
    g_draws.clear();
    FrSendMessage(text, CTL_TEXT_SET_MODEL_COLOR, reinterpret_cast<uintptr_t>(&blue), 0);
    Step();
    EXPECT_TRUE(g_draws.empty()) << "recoloured without a redraw";
    for (HandleRec * model : models)
        EXPECT_EQ(GrModelTestPart(model, 0).argb, blue);
}

// The single line style reserves the height of one line even without text; the default style
// measures 0.
TEST_F(CtlText, EmptySingleLineTakesOneLine) {
    const FrameId text = Text(CTL_TEXT_SINGLE_LINE);
    EXPECT_EQ(FrMeasure(text, {0, 0}).y, FrGetTextHeight(text));
    const FrameId plain = Text();
    EXPECT_EQ(FrMeasure(plain, {0, 0}).y, 0);
}

TEST_F(CtlText, Misuse) {
    const FrameId text = Text();
    const uint32_t colour = 0xff000000;
    // The text was created without the CTL_TEXT_MODELS style, and a model colour is accepted only
    // with it.
    EXPECT_ASSERTS(FrSendMessage(text, CTL_TEXT_SET_MODEL_COLOR, reinterpret_cast<uintptr_t>(&colour), 0));
    // The remaining calls pass null where a string or a place for the result is required, and each
    // must assert.
    EXPECT_ASSERTS(FrSendMessage(text, CTL_TEXT_GET, 0, 0));
    EXPECT_ASSERTS(FrSendMessage(text, CTL_TEXT_GET_SHOWN, 0, 0));
    EXPECT_ASSERTS(CtlTextSetText(text, nullptr));
    EXPECT_ASSERTS(CtlTextSetTextAlt(text, nullptr));
    EXPECT_ASSERTS(CtlTextGetString(text, nullptr));
}

} // namespace
