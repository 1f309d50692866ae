// The licence agreement panel: the text of the territory's licence file for the text language,
// one list item per measured line inside a scrolling view, and the answer buttons.
#include "Ui/Pregame/Login/ActDlgEula.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Const/ConstFont.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Lists/CtlFrameList.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Controls/Views/CtlView.h"
#include "Text/Text.h"
#include "Text/TextDecode.h"
#include "Ui/Controls/UiCtl.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Ui/Controls/UiCtlScroll.h"
#include "Ui/Pregame/Login/ActFrLogin.h"
#include "Ui/Pregame/Login/ActLoginDev.h"

#include <vector>

namespace IActDlgEula {
namespace {

// Shows a territory's licence in the current text language as a list of measured lines and passes
// the answer to the parent. OnCreate builds the children and loads the file; OnLayout measures the
// text at the panel's width and rebuilds the items through Lines. A display change releases the
// text, loads it anew and asks for a layout. The file handle, text and unit count are set by Load
// and given up together by Release, and because the items point into the text, the list has to be
// emptied before the text is freed.
constexpr char     TRACE[] = "ActDlgEula";
constexpr wchar_t  FORM[] = L"ActDlgEula";
constexpr TextId   TEXT_TITLE = 82, TEXT_ACCEPT = 83, TEXT_DECLINE = 84;
constexpr uint32_t TITLE_TEXT_STYLE = 8;
constexpr uint32_t VIEW_STYLE = 0x20000, ACCEPT_STYLE = 0x24000, DECLINE_STYLE = 0x22000;
constexpr float    TEXT_MARGIN = 20, HEIGHT_LIMIT = 100000;
constexpr uint32_t MEASURE_FLAGS = 9;
constexpr wchar_t  BYTE_ORDER_MARK = 0xFEFF;
constexpr uint32_t TERRITORIES = 7;

uintptr_t Encoded(TextId id) {
    return reinterpret_cast<uintptr_t>(TextEncodeId(id));
}

class CActDlgEula : public CUiCtl {
public:
    void OnCreate(uintptr_t param) override {
        ASSERT(param);
        // The number is copied out at once, so the caller's variable is not needed after creation;
        // it must lie in 0 to 6.
        const int32_t territory = *reinterpret_cast<const int32_t *>(param);
        ASSERT(territory >= 0 && uint32_t(territory) < TERRITORIES);
        m_territory = territory;
        ActLoginDevName(TRACE, L"Eula", m_frame);
        const FrameId title = Make(0, ACT_DLG_EULA_CHILD_TITLE, CtlTextProc, Encoded(TEXT_TITLE), L"TxtTitle");
        FrSetTextStyle(title, TITLE_TEXT_STYLE);
        const CtlViewChildDesc list{0, CtlFrameListProc, 0};
        Make(VIEW_STYLE, ACT_DLG_EULA_CHILD_TEXT, UiCtlViewProc, reinterpret_cast<uintptr_t>(&list), L"TxtEula");
        Make(ACCEPT_STYLE, ACT_DLG_EULA_CHILD_ACCEPT, UiCtlBtnProc, Encoded(TEXT_ACCEPT), L"BtnAccept");
        Make(DECLINE_STYLE, ACT_DLG_EULA_CHILD_DECLINE, UiCtlBtnProc, Encoded(TEXT_DECLINE), L"BtnDecline");
        FrApplyForm(m_frame, FORM);
        FrSubscribeMessage(m_frame, FR_MSG_DISPLAY_CHANGED);
        // Needs the children in place, since Load reads the decline button and shows or hides the
        // accept button.
        Load();
    }

    void OnDestroy() override { Release(); }

    void DisplayChanged() {
        // Load asserts that there is no file and no text, so the old ones go first. The new items
        // are made by the layout asked for below.
        Release();
        Load();
        FrInvalidateLayout(m_frame);
    }

    void OnChildNotify(uintptr_t data) override {
        const auto & n = *reinterpret_cast<const FrNotify *>(data);
        if (n.code != CTL_BTN_CLICKED || (n.childId != ACT_DLG_EULA_CHILD_ACCEPT && n.childId != ACT_DLG_EULA_CHILD_DECLINE))
            return;
        // Hidden buttons take no second answer.
        if (!FrIsVisible(n.frame))
            return;
        // Hiding both buttons also records that the player has answered: Load reads the hidden
        // decline button that way after a language change.
        FrShow(Child(ACT_DLG_EULA_CHILD_ACCEPT), 0);
        FrShow(Child(ACT_DLG_EULA_CHILD_DECLINE), 0);
        if (n.childId == ACT_DLG_EULA_CHILD_ACCEPT)
            FrNotifyParent(m_frame, ACT_DLG_EULA_ACCEPTED, m_version, 0);
        else
            FrNotifyParent(m_frame, ACT_DLG_EULA_DECLINED, 0, 0);
    }

    void OnLayout(uintptr_t data) override {
        // Without a loaded text there is nothing to measure, and the list stays as Release left
        // it.
        if (m_text)
            Lines(reinterpret_cast<const FrLayoutRecord *>(data)->clientWidth);
    }

private:
    FrameId Child(uint32_t id) const { return FrGetChild(m_frame, id); }

    FrameId Make(uint32_t style, uint32_t id, FrameProc proc, uintptr_t param, const wchar_t name[]) {
        return ActLoginDevCreate(TRACE, m_frame, style, id, proc, param, name);
    }

    void Load() {
        ASSERT(!m_file && !m_text);
        const ConstEulaPage & page = *ConstGetEulaPage(uint32_t(m_territory));
        const uint32_t language = TextGetLanguage();
        // Language 10 reads files[10], while 11 and above read files[0].
        const wchar_t * name = page.files[language < ACT_DLG_EULA_LANGUAGES ? language : 0];
        uint32_t error = 0;
        m_file = FileOpen(name, FILE_OPEN_READ, &error);
        if (!m_file) {
            LogPrintA(LOG_LEVEL_INFO, "ActDlgEula: the licence of territory %d language %u did not open (%u)",
                      m_territory, language, error);
            return;
        }
        uint32_t bytes = 0;
        m_text = FileReadText(m_file, &bytes);
        // The reader reports bytes, but measuring counts characters: 200 bytes are 100 units where
        // wchar_t has two bytes.
        m_units = bytes / sizeof(wchar_t);
        // Kept for the accepted notification, which tells the parent which licence was agreed to.
        m_version = page.number;
        // A text that is no more than its byte-order mark is none.
        const bool empty = !m_text || m_units == 0 || (m_units == 1 && m_text[0] == BYTE_ORDER_MARK);
        // A language whose text there is gives acceptance back, unless the player answered.
        const bool answered = !FrIsVisible(Child(ACT_DLG_EULA_CHILD_DECLINE));
        // Acceptance needs a text to accept and no earlier answer; otherwise the button is hidden.
        FrShow(Child(ACT_DLG_EULA_CHILD_ACCEPT), !empty && !answered);
    }

    // The items point into the text: they go first.
    void Release() {
        if (const FrameId view = Child(ACT_DLG_EULA_CHILD_TEXT))
            FrSendMessage(view, CTL_FRAME_LIST_CLEAR, 0, 0);
        // The text is freed through the file it was read from, so this comes before the handle is
        // closed.
        if (m_text)
            FileFreeData(m_file, m_text);
        m_text = nullptr;
        m_units = 0;
        HandleCloseSafe(m_file);
        // Cleared with the text, which makes a second Release harmless to the text and lets Load
        // pass its assertion.
        m_file = nullptr;
    }

    // The text measured at the panel's width less the margin, one list item per line.
    void Lines(float width) {
        const FrameId view = Child(ACT_DLG_EULA_CHILD_TEXT);
        // Each layout starts from an empty list, or the lines of the earlier width would stay in
        // front of the new ones.
        FrSendMessage(view, CTL_FRAME_LIST_CLEAR, 0, 0);
        const wchar_t * text = m_text;
        uint32_t        units = m_units;
        // The mark is skipped in local copies; m_text keeps the start of the buffer, which Release
        // has to hand back.
        if (units && text[0] == BYTE_ORDER_MARK) {
            ++text;
            --units;
        }
        // A panel not given its width yet has no room for a line.
        if (width <= TEXT_MARGIN)
            return;
        std::vector<FrTextLine> lines;
        FrTextResult result{FR_TEXT_WANT_LINES, nullptr, nullptr, &lines, nullptr};
        // A panel 420 wide wraps its lines at 400. The height is set very large so that it does
        // not limit an ordinary text.
        const FrRect rect{0, 0, width - TEXT_MARGIN, HEIGHT_LIMIT};
        FrMeasureTextRecord(view, {text, units, rect, MEASURE_FLAGS, -1, 0, 0, &result});
        // The record lives in the local vector, and the line item copies it when it is created.
        // The characters are not copied, so m_text must outlast the items.
        for (const FrTextLine & line : lines)
            CtlFrameListAddItem(view, 0, -1, ActDlgEulaLineProc, reinterpret_cast<uintptr_t>(&line));
        ActLoginDevTraceLines(TRACE, lines.data(), uint32_t(lines.size()));
    }

    int32_t         m_territory = -1;
    uint32_t        m_version = 0;
    HFile           m_file = nullptr;
    const wchar_t * m_text = nullptr;
    uint32_t        m_units = 0;
};

} // namespace
} // namespace IActDlgEula

// A display change is handled here first and then still passed to UiCtlInstance. The tests on
// param skip the reload while the frame has no object.
void ActDlgEulaProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IActDlgEula;
    // Before every other slot: the text of the new language first.
    if (msg->message == FR_MSG_DISPLAY_CHANGED && msg->param && *msg->param)
        static_cast<CActDlgEula *>(UiCtlInstanceGetObject(msg))->DisplayChanged();
    UiCtlInstance<CActDlgEula>(msg, data, result);
}
