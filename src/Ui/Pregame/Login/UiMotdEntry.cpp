// One entry of the message of the day: a header that expands to its body, with an expand button
// beside the header. Links in the body open their web pages.
#include "Ui/Pregame/Login/UiMotd.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Text/CtlTextMlCtl.h"
#include "Text/TextDecode.h"
#include "Ui/Pregame/Login/ActLoginDev.h"
#include "Ui/Controls/UiCtl.h"
#include "Ui/Controls/Buttons/UiCtlBtnExpand.h"
#include "Ui/Shell/Services/UiServices.h"

#include <algorithm>

namespace IUiMotdEntry {
namespace {

// Shows one announcement as a header, a body and an expand button, with m_expanded saying whether
// the body is out. OnCreate builds the children from the descriptor, and OnChildNotify turns
// clicks into Toggle or OpenLink. Toggle reports a changed content size. OnMeasure and OnLayout
// both read m_expanded and measure the same children, so their sums must stay in step.
constexpr uint32_t HEADER_STYLE = FR_STYLE_SIZE_LAYOUT | FR_STYLE_SIZE_PARENT;
constexpr uint32_t BODY_STYLE = HEADER_STYLE | FR_STYLE_HIDDEN;
static_assert(HEADER_STYLE == 0x300 && BODY_STYLE == 0x301);
constexpr TextId   TEXT_STRING = 8;
constexpr uint32_t LANGUAGE_SIX = 6;
constexpr uint32_t STYLE_LANGUAGE_SIX = 1, STYLE_OTHER = 7;
constexpr uint32_t COLOR_LANGUAGE_SIX = 0xFFFFFFFF, COLOR_OTHER = 0xFFF0F0F0;
constexpr uint32_t HEADER_EFFECTS = 0x110;
constexpr uint32_t CURSOR_LINK = 1;
constexpr float    WIDTH = 310;
constexpr float    INDENT = 20, GAP = 10, BUTTON = 16, BUTTON_DROP = 3;
constexpr uint32_t LINK_UNITS = 256;
constexpr char     TRACE[] = "UiMotd";

const uint16_t * Text(TextId id, const std::wstring & string) {
    if (id != TEXT_ID_NONE)
        return TextEncodeId(id);
    // The temporary made by TextLiteralFrom lives until this call has returned, so its characters
    // can be read during the encoding.
    return TextEncodeIdParams(TEXT_STRING, TEXT_PARAM_STR1, TextLiteralFrom(string.c_str()).c_str(), TEXT_PARAM_END);
}

class CUiMotdEntry : public CUiCtl {
public:
    void OnCreate(uintptr_t param) override {
        const auto * d = reinterpret_cast<const UiMotdEntryDesc *>(param);
        ASSERT(d);
        const FrameId header = FrCreate(m_frame, HEADER_STYLE, UI_MOTD_ENTRY_CHILD_HEADER, CtlTextMlProc,
                                        reinterpret_cast<uintptr_t>(Text(d->headerId, d->header)), L"Header");
        const bool six = TextGetLanguage() == LANGUAGE_SIX;
        FrSetTextStyle(header, six ? STYLE_LANGUAGE_SIX : STYLE_OTHER);
        // The message carries the address of this local, so the pointer is good only until
        // OnCreate returns.
        const uint32_t color = six ? COLOR_LANGUAGE_SIX : COLOR_OTHER;
        FrSendMessage(header, CTL_TEXT_ML_SET_TEXT_COLOR, reinterpret_cast<uintptr_t>(&color), 0);
        FrSendMessage(header, CTL_TEXT_ML_SET_EFFECTS, HEADER_EFFECTS, 0);
        FrCreate(m_frame, BODY_STYLE, UI_MOTD_ENTRY_CHILD_BODY, CtlTextMlProc,
                 reinterpret_cast<uintptr_t>(Text(d->bodyId, d->body)), L"Body");
        const FrameId button = FrCreate(m_frame, 0, UI_MOTD_ENTRY_CHILD_EXPAND, UiCtlBtnExpandProc, 0, L"Expand");
        FrSetStdCursor(button, CURSOR_LINK);
        FrSetStdCursor(header, CURSOR_LINK);
        // Hidden by its style and disabled here, the body starts in the state that a false
        // m_expanded stands for; Toggle changes both together.
        FrEnable(Child(UI_MOTD_ENTRY_CHILD_BODY), 0);
        // The child id keeps the names of several entries apart: id 3 gives Header3 and Body3.
        const std::wstring n = std::to_wstring(FrGetChildId(m_frame));
        ActLoginDevName(TRACE, (L"Header" + n).c_str(), header);
        ActLoginDevName(TRACE, (L"Body" + n).c_str(), Child(UI_MOTD_ENTRY_CHILD_BODY));
        // Comes last because Toggle shows the body and checks the button, so both must exist.
        // m_expanded starts false, so one call expands.
        if (d->expanded)
            Toggle();
    }

    void OnChildNotify(uintptr_t data) override {
        const auto & n = *reinterpret_cast<const FrNotify *>(data);
        const bool click = n.code == FR_NOTIFY_MOUSE && n.value == 0;
        // A link inside the header toggles the entry like a plain click there; its target is not
        // opened.
        if ((n.childId == UI_MOTD_ENTRY_CHILD_EXPAND && click) ||
            (n.childId == UI_MOTD_ENTRY_CHILD_HEADER && (click || n.code == CTL_TEXT_ML_LINK_CLICKED))) {
            wchar_t name[FILE_NAME_CHARS];
            FileIdToName(UI_MOTD_SOUND_TOGGLE, name);
            UiPlaySound(name, 0);
            Toggle();
        } else if (n.childId == UI_MOTD_ENTRY_CHILD_BODY && n.code == CTL_TEXT_ML_LINK_CLICKED) {
            OpenLink(n.value);
        } else if (n.code == FR_NOTIFY_SIZE || n.code == CTL_TEXT_ML_DECODED) {
            // Texts and fonts arrive after the entry was placed: its parts and its size follow.
            FrInvalidateLayout(m_frame);
            FrContentSizeChanged(m_frame);
        }
    }

    void OnLayout(uintptr_t) override {
        const Vec2 header = Measured(UI_MOTD_ENTRY_CHILD_HEADER);
        float headerY = GAP;
        // The body takes the low y values and pushes the header on: with a body 50 high, the
        // header's y goes from 10 to 10 + 50 + 10 = 70.
        if (m_expanded) {
            const Vec2 body = Measured(UI_MOTD_ENTRY_CHILD_BODY);
            FrSetPosition(Child(UI_MOTD_ENTRY_CHILD_BODY), {INDENT, GAP}, body);
            headerY = GAP + body.y + GAP;
        }
        FrSetPosition(Child(UI_MOTD_ENTRY_CHILD_HEADER), {INDENT, headerY}, header);
        // The button runs 3 units past the header's far edge: for a header 20 high at y 10 it
        // covers 17 to 33, while the header ends at 30.
        FrSetPosition(Child(UI_MOTD_ENTRY_CHILD_EXPAND), {0, headerY + header.y - BUTTON + BUTTON_DROP},
                      {BUTTON, BUTTON});
    }

    // The parts' screen places go with the entry's when the list moves it.
    void OnRectChanged(uintptr_t) override {
        for (uint32_t id : {UI_MOTD_ENTRY_CHILD_HEADER, UI_MOTD_ENTRY_CHILD_BODY})
            ActLoginDevTracePlacement(TRACE, Child(id));
    }

    void OnMeasure(uintptr_t data) override {
        const auto & record = *reinterpret_cast<const FrMeasureRecord *>(data);
        const Vec2 header = Measured(UI_MOTD_ENTRY_CHILD_HEADER);
        // Sums what OnLayout places. A header of 20 and a body of 50 give 40 collapsed and 100
        // expanded.
        float height = header.y + 2 * GAP;
        if (m_expanded)
            height += Measured(UI_MOTD_ENTRY_CHILD_BODY).y + GAP;
        *record.result = {header.x, height};
    }

private:
    FrameId Child(uint32_t id) const { return FrGetChild(m_frame, id); }
    // Layout and measuring share this fixed width, so a text wraps to the same height in both.
    Vec2    Measured(uint32_t id) const { return FrMeasure(Child(id), {WIDTH, 0}); }

    void Toggle() {
        m_expanded = !m_expanded;
        // The body is made hidden: enabling alone would never show it.
        FrShow(Child(UI_MOTD_ENTRY_CHILD_BODY), m_expanded);
        FrEnable(Child(UI_MOTD_ENTRY_CHILD_BODY), m_expanded);
        FrContentSizeChanged(m_frame);
        CtlBtnSetCheck(Child(UI_MOTD_ENTRY_CHILD_EXPAND), m_expanded);
    }

    // The link's target, else its shown text; a link with neither opens nothing.
    void OpenLink(uint32_t link) {
        const FrameId body = Child(UI_MOTD_ENTRY_CHILD_BODY);
        wchar_t target[LINK_UNITS] = {};
        CtlSendMsg72(body, link, LINK_UNITS, reinterpret_cast<uintptr_t>(target));
        if (!target[0])
            CtlSendMsg71(body, link, LINK_UNITS, reinterpret_cast<uintptr_t>(target));
        // Guarantees a terminator even if the control filled the whole buffer, so at most 255
        // units of an address are used.
        target[LINK_UNITS - 1] = 0;
        if (!target[0]) {
            LogPrintA(2, "MotD: link %u has no address", link);
            return;
        }
        UiOpenUrlW(target);
    }

    bool m_expanded = false;
};

} // namespace
} // namespace IUiMotdEntry

void UiMotdEntryProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiCtlInstance<IUiMotdEntry::CUiMotdEntry>(msg, data, result);
}
