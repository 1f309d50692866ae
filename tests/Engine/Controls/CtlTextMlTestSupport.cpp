/*
 * Builds the fixed surroundings of a mark-up test and turns what a pass recorded into strings that
 * tests compare. SetUp registers fonts, styles and the bullet art, Pass runs the mark-up over the
 * fake procedures, and TearDown undoes the shared state. The bullet art record is shared by the
 * whole process, so a test depends on both running.
 */
#include "CtlTextMlTestSupport.h"
#include "Base/rtl/Handle.h"
#include "Engine/Frame/FrFont.h"
#include "Support/TestLog.h"
#include "Support/TestText.h"

#include <cstdio>

namespace {

class CTestMaterial : public CRefCounted {};

HandleRec * TestHandle() {
    return HandleCreate(new CTestMaterial, "test material", HANDLE_KEY_ANY, nullptr, nullptr);
}

void Entry(uint32_t font, uint32_t height) {
    const uint32_t description[2] = {height, height};
    FrSetFontEntry(0, 0, font, 0, description, 0, nullptr, nullptr);
}

} // namespace

void CCtlTextMlTest::SetUp() {
    CFrameTest::SetUp();
    IFrame::FontReset();
    IFrame::TextStyleReset();
    Entry(0, 16);
    Entry(1, 24);
    FrDefineTextStyle(0, 0, 0, 0xFFFFFFFF, L"Body");
    FrDefineTextStyle(5, 1, 0, 0xFFFFFFFF, L"Big");
    // The framework keeps a font once asked for it: ask before the passes count handles.
    FrGetStyleHeight(0);
    FrGetStyleHeight(5);
    m_image = TestHandle();
    m_bullet = TestHandle();
    CtlTextMl::BulletArtRecord() = {m_bullet, {16, 16}, {0, 0}, {16, 16}, {0, 3}};
}

void CCtlTextMlTest::TearDown() {
    // The shared record is emptied first, so that it never holds a handle already closed.
    CtlTextMl::BulletArtRecord() = {};
    HandleClose(m_bullet);
    HandleClose(m_image);
    IFrame::FontReset();
    IFrame::TextStyleReset();
    CFrameTest::TearDown();
}

CtlTextMl::TextState CCtlTextMlTest::BaseState() {
    CtlTextMl::TextState state{};
    state.linkColor = 0xFF64BEEB;
    state.linkEffects = 0x100;
    state.hoverColor = 0xFF78D2FF;
    state.textStyle = -1;
    return state;
}

MlPassResult CCtlTextMlTest::Pass(const std::wstring & text, FrRect rect, bool images) {
    MlPassResult result;
    CTestLogLines log;
    // Counted before the pass and compared after it: an unequal count means the pass opened a
    // material handle it did not close, or closed one too many.
    const uint32_t open = HandleTestOpenCount();
    // The single image handle is what "<img=0>" refers to; a null image procedure runs the pass
    // without images.
    CtlTextMl::Markup(BaseState(), rect, 16, &result.bounds, text.c_str(), &m_image, 1,
                      images ? MlFakeImageProc : nullptr, MlFakeText, &result.record);
    EXPECT_EQ(HandleTestOpenCount(), open) << "a material handle of the pass was left open";
    result.log = log.Lines();
    return result;
}

std::string MlDescribe(const MlFakeRun & run) {
    const CtlTextMl::TextState & s = run.state;
    // A run too long for the buffer is cut by snprintf, not written past its end.
    char text[400];
    std::snprintf(text, sizeof(text), "'%s' c=%08X e=%X f=%d", TestNarrow(run.text).c_str(), unsigned(s.textColor),
                  unsigned(s.effects), int(s.textStyle));
    std::string out = text;
    if (s.inLink) {
        std::snprintf(text, sizeof(text), " a=%d/%08X/%08X/'%s'", int(s.linkId), unsigned(s.linkColor),
                      unsigned(s.hoverColor), TestNarrow(s.linkText).c_str());
        out += text;
    }
    return out;
}

std::string MlRect(const FrRect & r) {
    char text[120];
    std::snprintf(text, sizeof(text), "{%g,%g,%g,%g}", double(r.x0), double(r.y0), double(r.x1), double(r.y1));
    return text;
}
