// Tests of the Edit folder: the product's edit boxes and input-method skins.
// The product skins of the edit box, its input-method windows and the selectable-text entry on
// the recording device: the box art by focus and read-only state, the input-mode icon over the
// input method's state and language, the product children of the edit, and the entry colours.
#include "Engine/Controls/CtlEditDrawSupport.h"
#include "Engine/Controls/CtlImeSupport.h"
#include "Engine/Controls/Edit/CtlIme.h"
#include "Engine/Controls/Text/CtlTextSelectable.h"
#include "Engine/Events/Evt.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Controls/Dialogs/UiCtlDlg.h"
#include "Ui/Controls/Edit/UiCtlEdit.h"
#include "Ui/Controls/Edit/UiCtlIme.h"
#include "Ui/Controls/UiCtlScroll.h"
#include "Ui/Controls/Text/UiCtlTip.h"

namespace {

using namespace CtlEditDrawSupport;

std::vector<UiArtDrawn> g_art;

void Record(const UiArtDrawn & drawn) {
    g_art.push_back(drawn);
}

class UiCtlSkinEdit : public CtlEditDraw {
protected:
    UiCtlSkinEdit() { UiArtTestSetDrawHook(Record); }
    ~UiCtlSkinEdit() override {
        UiArtTestSetDrawHook(nullptr);
        EvtSetImeStatus(0, 0);
    }

    FrameId OpenProduct(uint32_t style) {
        m_parent = FrCreate(0, 0, 0, ParentProc, 0, nullptr);
        FrSetPosition(m_parent, {0, 0}, {800, 400});
        m_edit = FrCreate(m_parent, style, 1, UiCtlEditProc, 0, nullptr);
        FrSetPosition(m_edit, {100, 100}, EDIT_SIZE);
        CtlEditSetText(m_edit, L"abc");
        Step();
        return m_edit;
    }

    // The art drawn by one update of the frame.
    std::vector<UiArtDrawn> Art(FrameId frame) {
        Step();
        g_art.clear();
        FrInvalidate(frame);
        Step();
        return g_art;
    }

    static std::vector<UiArtDrawn> Of(const std::vector<UiArtDrawn> & drawn, char kind, uint32_t file) {
        std::vector<UiArtDrawn> out;
        for (const UiArtDrawn & d : drawn) {
            if (d.kind == kind && d.file == file)
                out.push_back(d);
        }
        return out;
    }

    // The colour of the frame's one text in a layer ("N texts" unless there is one).
    std::string Text(FrameId frame, uint32_t layer = 6) {
        std::vector<UiArtDrawn> texts = Of(Art(frame), 'x', 0);
        std::erase_if(texts, [layer](const UiArtDrawn & d) { return d.layer != layer; });
        if (texts.size() != 1)
            return std::to_string(texts.size()) + " texts";
        char line[32];
        std::snprintf(line, sizeof(line), "%08X", unsigned(texts[0].argb));
        return line;
    }
};

TEST_F(UiCtlSkinEdit, BoxLightsOnlyWhileFocusedAndEditable) {
    OpenProduct(0);
    const struct {
        const char * step;
        bool         focus, readOnly;
        uint32_t     art;
    } steps[] = {{"at rest", false, false, UI_ART_EDIT_BOX},
                 {"focused", true, false, UI_ART_EDIT_BOX_FOCUSED},
                 {"focused, read-only", true, true, UI_ART_EDIT_BOX},
                 {"editable again", true, false, UI_ART_EDIT_BOX_FOCUSED},
                 {"focus lost", false, false, UI_ART_EDIT_BOX}};
    for (const auto & s : steps) {
        FrSetFocus(s.focus ? m_edit : m_parent);
        FrSendMessage(m_edit, CTL_EDIT_MSG_SET_READ_ONLY, s.readOnly, 0);
        const std::vector<UiArtDrawn> art = Art(m_edit);
        const std::vector<UiArtDrawn> boxes = Of(art, 'f', s.art);
        ASSERT_EQ(boxes.size(), 1u) << s.step;
        EXPECT_EQ(boxes[0].layer, 0u) << s.step;
        EXPECT_EQ(boxes[0].blend, 7u) << s.step;
        EXPECT_EQ(Of(art, 'f', UI_ART_EDIT_BOX).size() + Of(art, 'f', UI_ART_EDIT_BOX_FOCUSED).size(), 1u) << s.step;
    }
    const FrMargins m = FrGetMargins(m_edit);
    EXPECT_EQ((std::vector<float>{m.left, m.lower, m.right, m.upper}), (std::vector<float>{6, 3, 6, 3}));
}

// The icon over the input method's state S and language word L; what the list has no entry for
// draws nothing.
TEST_F(UiCtlSkinEdit, InputModeIconTable) {
    constexpr uint32_t NONE = UI_IME_MODE_NONE;
    const struct {
        uint32_t language, state, mode;
    } cases[] = {
        {0x0409, 1, 1},      {0x0411, 3, 3},     {0, 1, 0},           {0x0409, 5, NONE},  {0x0409, 0, NONE},
        {0x10000, 2, 5},     {0x10000, 3, 16},   {0x30000, 2, 7},     {0x80000, 3, 23},   {0x90000, 3, NONE},
        {0x140000, 2, NONE}, {0x10000, 1, NONE}, {0x10000, 4, NONE},  {0x0409, 24, NONE}, {0x0409, 23, 23},
    };
    OpenProduct(CTL_EDIT_IME);
    FrSetFocus(m_edit);
    ImeState(0, 1);
    for (const auto & c : cases) {
        EvtSetImeStatus(c.state, c.language);
        const std::vector<UiArtDrawn> icons = Of(Art(m_edit), 'c', UI_ART_IME_MODES);
        if (c.mode == NONE) {
            EXPECT_TRUE(icons.empty()) << std::hex << c.language << " " << c.state;
            continue;
        }
        ASSERT_EQ(icons.size(), 1u) << std::hex << c.language << " " << c.state;
        EXPECT_EQ(icons[0].cell, c.mode) << std::hex << c.language << " " << c.state;
    }
    // Only while focused.
    EvtSetImeStatus(1, 0x0409);
    FrSetFocus(m_parent);
    ImeState(0, 1);
    EvtSetImeStatus(1, 0x0409);
    EXPECT_TRUE(Of(Art(m_edit), 'c', UI_ART_IME_MODES).empty());
}

TEST_F(UiCtlSkinEdit, TextColoursByEnabledState) {
    OpenProduct(0);
    EXPECT_EQ(Text(m_edit), "FFF0F0F0");
    FrEnable(m_edit, 0);
    EXPECT_EQ(Text(m_edit), "FFA0A0A0");
}

// The input method's windows are the product's: bordered, product rows, page buttons and bar.
TEST_F(UiCtlSkinEdit, InputMethodWindowsAreTheProducts) {
    OpenProduct(CTL_EDIT_IME);
    FrSetFocus(m_edit);
    ImeState(0, 1);
    CtlImeCandBlock block;
    block.header = {0, 14, 1, 1, 0, 7, 0, 0};
    block.strings = {L"one", L"two", L"three"};
    std::vector<wchar_t> units;
    const FrImeCandidateRecord candidates = block.Record(&units);
    Send(FR_MSG_IME_CANDIDATE_OPEN, &candidates);
    Step();
    const FrameId list = FrGetChild(m_edit, CTL_EDIT_CHILD_CANDIDATES);
    ASSERT_NE(list, 0u);
    EXPECT_TRUE(FrHasProc(list, UiCtlImeCandProc));
    EXPECT_TRUE(FrHasProc(list, UiCtlBorderProc));
    EXPECT_TRUE(FrHasProc(FrGetChild(list, CTL_IME_CAND_SCROLL), UiCtlScrollProc));
    EXPECT_TRUE(FrHasProc(FrGetChild(list, CTL_IME_CAND_FIRST_ROW), UiCtlImeCandEntryProc));
    // The selected candidate (the second) in the selected colour, the others in the light one.
    const FrameId first = FrGetChild(list, CTL_IME_CAND_FIRST_ROW);
    const FrameId second = FrGetChild(list, CTL_IME_CAND_FIRST_ROW + 1);
    EXPECT_EQ(CtlTextSelectableQuery74(second), 1u);
    EXPECT_EQ(Text(second), "FFFFEAB8");
    EXPECT_EQ(Text(first), "FFF0F0F0");
    // The rows' labels in the other text layer.
    EXPECT_EQ(Text(second, 8), "FFFFEAB8");
    const FrMargins m = FrGetMargins(first);
    EXPECT_EQ((std::vector<float>{m.left, m.lower, m.right, m.upper}), (std::vector<float>{1, 0, 1, 2}));
    // The selected row's art under it.
    EXPECT_EQ(Of(Art(second), 'f', UI_ART_STATE_SELECTED).size(), 1u);
}

TEST_F(UiCtlSkinEdit, EntryDisabledColour) {
    m_parent = FrCreate(0, 0, 0, ParentProc, 0, nullptr);
    FrSetPosition(m_parent, {0, 0}, {800, 400});
    const FrameId entry = FrCreate(m_parent, 0, 1, UiCtlImeCandEntryProc, 0, nullptr);
    FrSetPosition(entry, {10, 10}, {200, 30});
    FrSendMessage(entry, CTL_SEL_TEXT_SET_PLAIN, reinterpret_cast<uintptr_t>(L"entry"), 0);
    EXPECT_EQ(Text(entry), "FFF0F0F0");
    FrEnable(entry, 0);
    EXPECT_EQ(Text(entry), "FFA0A0A0");
}

} // namespace
