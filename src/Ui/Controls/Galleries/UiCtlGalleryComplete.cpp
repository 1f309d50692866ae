// Development builds: the complete gallery. On a full-screen backdrop, the product's auto-complete
// edit over the words Alice, alfred and Bob, 20 units above the screen's bottom (so its list opens
// above it); at the right a group header over a coloured content panel it shows and hides, a
// divider, a statistic of -5, and a shy text that fades while the mouse is over a coloured panel
// it watches. The trace names the frames with their placements, the notifications the backdrop
// hears, the edit's text with its selected part after each draw of a selection or change, and the
// list's frame, shown rows and placement whenever they change.
#include "Ui/Controls/Galleries/UiCtlGalleryComplete.h"
#ifdef OV_DEV
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Edit/CtlEdit.h"
#include "Engine/Controls/Edit/CtlEditAutoComplete.h"
#include "Engine/Controls/Lists/CtlFrameList.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Frame/Frame.h"
#include "Ui/Controls/UiCtlDev.h"
#include "Ui/Controls/Edit/UiCtlEditAutoComplete.h"
#include "Ui/Controls/UiCtlSmall.h"
#include "Base/rtl/Log.h"

#include <cmath>
#include <string>

namespace IUiCtlGalleryComplete {
namespace {

constexpr char     TRACE[] = "UiCtlGallery";
constexpr uint32_t BACKDROP_ARGB = 0xFF202020, CONTENT_ARGB = 0xFF3070B0, WATCHED_ARGB = 0xFF70A040;
constexpr uint32_t ART_DRAWN = 0;
constexpr wchar_t  WORDS[] = L"Alice\0alfred\0Bob\0";
constexpr uint32_t EDIT_CHILD = 1, HEADER_CHILD = 2, CONTENT_CHILD = 3, DIVIDER_CHILD = 4, STAT_CHILD = 5,
                   WATCHED_CHILD = 6, SHY_CHILD = 7, LABELED_CHILD = 8, RING_CHILD = 9;
constexpr int32_t  STAT_NUMBER = -5;
constexpr uint32_t MAX_ROWS = 1000;

struct CPanel {
    const char * name;
    uint32_t     child;
    Vec2         at, size;
};
// At the right of the screen, from the top down (x from the right edge, y from the top edge).
constexpr CPanel HEADER{"header", HEADER_CHILD, {320, 60}, {200, 20}};
constexpr CPanel CONTENT{"content", CONTENT_CHILD, {320, 85}, {200, 60}};
constexpr CPanel DIVIDER{"divider", DIVIDER_CHILD, {320, 155}, {200, 8}};
constexpr CPanel STAT{"stat", STAT_CHILD, {320, 175}, {200, 24}};
constexpr CPanel WATCHED{"watched", WATCHED_CHILD, {320, 230}, {150, 80}};
constexpr CPanel SHY{"shy", SHY_CHILD, {320, 330}, {200, 34}};
constexpr Vec2     EDIT_AT{40, 20}, EDIT_SIZE{280, 34};
// At the left, higher up (from the lower left corner).
constexpr CPanel LABELED{"labeled", LABELED_CHILD, {40, 300}, {320, 34}};
constexpr CPanel RING{"ring", RING_CHILD, {40, 400}, {160, 60}};

void PlacedProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    FrDefaultProc(msg, data, result);
    if (msg->message == FR_MSG_RECT_CHANGED)
        UiDevTracePlacement(TRACE, msg->frame);
}

template <uint32_t ARGB> void SolidProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_DRAW_BACKGROUND) {
        UiDevDrawSolid(msg->frame, *reinterpret_cast<const FrBackgroundRecord *>(data), ARGB);
        return;
    }
    PlacedProc(msg, data, result);
}

// The characters of the edit's text whose edges lie inside [x0, x1], measured as the edit lays
// its line out (the gallery's text fits, so it never scrolls).
std::wstring Covered(FrameId edit, const std::wstring & text, float x0, float x1) {
    constexpr float UNBOUNDED = 1e9f, SLACK = 0.5f;
    std::wstring covered;
    for (uint32_t i = 0; i < text.size(); ++i) {
        const auto edge = [&](uint32_t count) {
            if (count == 0)
                return 0.0f;
            const FrRect r = FrMeasureText(edit, text.c_str(), count, {0, 0, UNBOUNDED, UNBOUNDED},
                                           FR_TEXT_SINGLE_LINE, -1, 0);
            return std::fmax(0.0f, r.x1 - r.x0);
        };
        if (edge(i) >= x0 - SLACK && edge(i + 1) <= x1 + SLACK)
            covered += text[i];
    }
    return covered;
}

std::string Narrow(const std::wstring & text) {
    return std::string(text.begin(), text.end());
}

std::wstring EditText(FrameId edit) {
    wchar_t text[64];
    CtlEditGetText(edit, std::size(text), text);
    return text;
}

// Above the product edit: its placement, and its selection as it is drawn.
void EditTraceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    FrDefaultProc(msg, data, result);
    if (msg->message == FR_MSG_RECT_CHANGED)
        UiDevTracePlacement(TRACE, msg->frame);
    if (msg->message == FR_MSG_DRAW_BACKGROUND) {
        const auto & record = *reinterpret_cast<const FrBackgroundRecord *>(data);
        if (record.kind == CTL_EDIT_BG_SELECTION) {
            const std::wstring text = EditText(msg->frame);
            LogPrintA(0, "%s: complete text \"%s\" selected \"%s\"", TRACE, Narrow(text).c_str(),
                      Narrow(Covered(msg->frame, text, record.rect.x0, record.rect.x1)).c_str());
        }
    }
}

uint32_t ShownRows(FrameId list) {
    uint32_t rows = 0;
    FrameId row = 0;
    int32_t id = 0;
    CtlFrameListFindShownItem(list, CTL_FIND_FIRST, 0, &row, &id);
    while (row && rows < MAX_ROWS) {
        ++rows;
        CtlFrameListFindShownItem(list, CTL_FIND_NEXT, id, &row, &id);
    }
    return rows;
}

class CCompleteGallery : public CCtl {
public:
    static void OnPreCreate(uintptr_t data) { CtlSetBaseDefProc(data); }

    void OnCreate(uintptr_t) {
        const uint32_t textStyle = UiDevTextStyle();
        FrSetTextStyle(m_frame, textStyle);
        FrSubscribeMessage(m_frame, FR_MSG_UPDATE);

        m_edit = FrCreate(m_frame, 0, EDIT_CHILD, UiCtlEditAutoCompleteProc, 0, nullptr);
        FrAttachProc(m_edit, EditTraceProc, 0);
        FrSetTextStyle(m_edit, textStyle);
        const CtlEditAcWords words{WORDS, 0, std::size(WORDS) - 1};
        CtlEditAutoCompleteSetSource(m_edit, reinterpret_cast<uintptr_t>(&words));
        Name("edit", m_edit, ART_DRAWN);
        FrSetPosition(m_edit, EDIT_AT, EDIT_SIZE);

        const std::wstring title = UiDevLiteral(L"Party");
        const FrameId header = Add(HEADER, UiCtlGroupHeaderProc, reinterpret_cast<uintptr_t>(title.c_str()), 0);
        FrSendMessage(header, UI_GROUP_HEADER_SET_OPEN, 1, 0);
        const FrameId button = FrGetChild(header, UI_GROUP_HEADER_BUTTON);
        FrAttachProc(button, PlacedProc, 0);
        Name("header-button", button, ART_DRAWN);
        FrSetTextStyle(FrGetChild(header, UI_GROUP_HEADER_TEXT), textStyle);
        Add(CONTENT, SolidProc<CONTENT_ARGB>, 0, CONTENT_ARGB);
        Add(DIVIDER, UiCtlDividerProc, 0, ART_DRAWN);
        const FrameId stat = Add(STAT, UiCtlStatProc, 0, ART_DRAWN);
        for (const uint32_t part : {UI_STAT_LABEL, UI_STAT_VALUE})
            FrSetTextStyle(FrGetChild(stat, part), textStyle);
        const std::wstring label = UiDevLiteral(L"Strength");
        FrSendMessage(stat, UI_STAT_SET_LABEL, reinterpret_cast<uintptr_t>(label.c_str()), 0);
        FrSendMessage(stat, UI_STAT_SET_NUMBER, uintptr_t(intptr_t(STAT_NUMBER)), 0);
        Add(WATCHED, SolidProc<WATCHED_ARGB>, 0, WATCHED_ARGB);
        const FrameId shy = Add(SHY, UiCtlTextShyProc, 0, 0xFFFFFFFF);
        FrSetTextStyle(shy, textStyle);
        const std::wstring shyText = UiDevLiteral(L"Shy words");
        CtlTextSetText(shy, shyText.c_str());
        FrSendMessage(shy, UI_TEXT_SHY_WATCH, WATCHED_CHILD, 0);

        const std::wstring caption = UiDevLiteral(L"Name");
        const UiCtlLabeledEditDesc labeled{0, caption.c_str()};
        const FrameId labeledEdit = FrCreate(m_frame, 0, LABELED.child, UiCtlLabeledEditProc,
                                             reinterpret_cast<uintptr_t>(&labeled), nullptr);
        FrAttachProc(labeledEdit, PlacedProc, 0);
        for (const uint32_t part : {UI_LABELED_EDIT_EDIT, UI_LABELED_EDIT_LABEL})
            FrSetTextStyle(FrGetChild(labeledEdit, part), textStyle);
        Name(LABELED.name, labeledEdit, ART_DRAWN);
        FrSetPosition(labeledEdit, LABELED.at, LABELED.size);
        const FrameId ring = FrCreate(m_frame, 0, RING.child, UiCtlAnimSelectionProc, 0, nullptr);
        FrAttachProc(ring, PlacedProc, 0);
        Name(RING.name, ring, ART_DRAWN);
        FrSetPosition(ring, RING.at, RING.size);
    }

    void OnDrawBackground(uintptr_t data) {
        UiDevDrawSolid(m_frame, *reinterpret_cast<const FrBackgroundRecord *>(data), BACKDROP_ARGB);
    }

    void OnChildNotify(uintptr_t data) {
        const auto & notify = *reinterpret_cast<const FrNotify *>(data);
        if (notify.code > FR_NOTIFY_MOUSE)
            UiDevTraceNotify(TRACE, m_frame, notify);
        if (notify.childId == HEADER_CHILD && notify.code == UI_GROUP_HEADER_TOGGLED)
            FrShow(FrGetChild(m_frame, CONTENT_CHILD), int(notify.value));
        if (notify.childId == EDIT_CHILD &&
            (notify.code == CTL_EDIT_NOTIFY_CHANGED || notify.code == CTL_EDIT_NOTIFY_ENTER))
            LogPrintA(0, "%s: complete text \"%s\" after code %u", TRACE, Narrow(EditText(m_edit)).c_str(),
                      notify.code);
    }

    // The list is made and destroyed by the edit: traced whenever it, its rows or its place change.
    void OnUpdate(uintptr_t) {
        const FrameId list = FrGetChild(m_edit, CTL_EDIT_AC_CHILD_LIST);
        const uint32_t rows = list && FrIsVisible(list) ? ShownRows(list) : 0;
        Vec2 at{}, size{};
        if (list)
            FrGetRect(list, &at, &size, nullptr, nullptr);
        if (list == m_list && rows == m_rows && at.x == m_at.x && at.y == m_at.y && size.x == m_size.x &&
            size.y == m_size.y)
            return;
        m_list = list;
        m_rows = rows;
        m_at = at;
        m_size = size;
        LogPrintA(0, "%s: popup is frame %u rows %u", TRACE, list, rows);
        if (list)
            UiDevTracePlacement(TRACE, list);
    }

    void OnRectChanged(uintptr_t) { UiDevTracePlacement(TRACE, m_frame); }

private:
    void Name(const char name[], FrameId frame, uint32_t argb) const {
        LogPrintA(0, "%s: %s is frame %u, colour %08X", TRACE, name, frame, argb);
    }

    // A panel placed from the screen's upper right corner.
    FrameId Add(const CPanel & panel, FrameProc proc, uintptr_t param, uint32_t argb) {
        const FrameId frame = FrCreate(m_frame, 0, panel.child, proc, param, nullptr);
        FrAttachProc(frame, PlacedProc, 0);
        Name(panel.name, frame, argb);
        const Vec2 screen = FrGetRootClientSize();
        FrSetPosition(frame, {screen.x - panel.at.x, screen.y - panel.at.y - panel.size.y}, panel.size);
        return frame;
    }

    FrameId  m_edit = 0, m_list = 0;
    uint32_t m_rows = 0;
    Vec2     m_at{}, m_size{};
};

} // namespace
} // namespace IUiCtlGalleryComplete

void UiCtlGalleryCompleteCreate() {
    using namespace IUiCtlGalleryComplete;
    const FrameId gallery = FrCreate(0, CTL_STYLE_POPUP, 0, CtlInstance<CCompleteGallery>, 0, nullptr);
    LogPrintA(0, "%s: container is frame %u, colour %08X", TRACE, gallery, BACKDROP_ARGB);
    FrSetPlacementRecord(gallery, {FR_PLACE_LEFT | FR_PLACE_BOTTOM | FR_PLACE_RIGHT | FR_PLACE_TOP, {0, 0, 0, 0}});
    FrBringToFront(gallery);
}
#endif
