// Development builds: the focus gallery. Its container (a popup of the root running the focus
// container's procedure, laid out by its layout helper) is brought to the front, which focuses
// the first panel; Tab and Shift+Tab walk the panels, a left click focuses one. A focused panel
// shows the focus colour, a disabled one grey.
#include "Ui/Controls/Galleries/UiCtlGalleryFocus.h"
#ifdef OV_DEV
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/CtlInstance.h"
#include "Ui/Controls/UiCtlDev.h"
#include "Base/rtl/Log.h"

#include <iterator>

namespace IUiCtlGalleryFocus {
namespace {

constexpr char TRACE[] = "UiCtlGallery";

struct CPanel {
    const char * name;
    uint32_t     style;
    uint32_t     argb;
};

// Child ids are the index plus one.
constexpr CPanel PANELS[] = {
    {"focus-1", CTL_STYLE_FOCUSABLE, 0xFFC03030},
    {"disabled", CTL_STYLE_FOCUSABLE | FR_STYLE_DISABLED, 0xFF30A040},
    {"focus-2", CTL_STYLE_FOCUSABLE, 0xFF3050C0},
    {"hidden", CTL_STYLE_FOCUSABLE | FR_STYLE_HIDDEN, 0xFFE0C020},
    {"focus-3", CTL_STYLE_FOCUSABLE, 0xFF20A0A0},
    {"popup", CTL_STYLE_FOCUSABLE | CTL_STYLE_POPUP, 0xFFA02090},
};
constexpr uint32_t POPUP_CHILD = 6;
constexpr uint32_t FOCUS_ARGB = 0xFFF0F0F0;
constexpr uint32_t DISABLED_ARGB = 0xFF505050;
constexpr uint32_t BACKDROP_ARGB = 0xFF202020;
constexpr float    PANEL_SIZE = 80, PANEL_MARGIN = 10, BORDER = 20;
constexpr uint32_t CLICKED = 6;

void PanelProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_PRECREATE:
        CtlSetBaseDefProc(data);
        return;
    case FR_MSG_DRAW_BACKGROUND: {
        const auto * record = reinterpret_cast<const FrBackgroundRecord *>(data);
        const uint32_t argb = FrHasFocus(msg->frame)           ? FOCUS_ARGB
                              : !FrIsEnabledInTree(msg->frame) ? DISABLED_ARGB
                                                               : uint32_t(FrGetUserData(msg->frame));
        UiDevDrawSolid(msg->frame, *record, argb);
        return;
    }
    case FR_MSG_FOCUS:
        LogPrintA(0, "%s: frame %u FR_MSG_FOCUS %u", TRACE, msg->frame, unsigned(data));
        FrInvalidate(msg->frame);
        break;
    case FR_MSG_ENABLE:
        FrInvalidate(msg->frame);
        break;
    case FR_MSG_MOUSE_DOWN:
        if (reinterpret_cast<const FrMouseRecord *>(data)->button == 0)
            FrNotifyParent(msg->frame, CLICKED, 0, 0);
        break;
    case FR_MSG_RECT_CHANGED:
        UiDevTracePlacement(TRACE, msg->frame);
        break;
    default:
        break;
    }
    FrDefaultProc(msg, data, result);
}

class CFocusGallery : public CCtl {
public:
    static void OnPreCreate(uintptr_t data) {
        reinterpret_cast<FrPrecreate *>(data)->baseProc = CtlDefFocusGroupProc;
    }

    void OnCreate(uintptr_t) {
        for (uint32_t i = 0; i < std::size(PANELS); ++i) {
            const FrameId panel = FrCreate(m_frame, PANELS[i].style, i + 1, PanelProc, 0, nullptr);
            FrSetUserData(panel, PANELS[i].argb);
            LogPrintA(0, "%s: %s is frame %u, colour %08X", TRACE, PANELS[i].name, panel, PANELS[i].argb);
        }
    }

    // One row, centred; the hidden panel keeps its place. The popup stands above the row: the
    // container, brought to the front when pressed, would cover it.
    void BuildLayout(Ui::CLayout & layout) override {
        layout.BeginRow(Ui::LAYOUT_ALIGN_CENTRE, Ui::LAYOUT_ALIGN_CENTRE, false);
        for (uint32_t i = 0; i < std::size(PANELS); ++i) {
            if (PANELS[i].style & CTL_STYLE_POPUP)
                continue;
            Ui::CLayout::SizeNode & node =
                layout.AddChild(i + 1, Ui::LAYOUT_ALIGN_START, Ui::LAYOUT_ALIGN_CENTRE, true);
            node.SetSize({PANEL_SIZE, PANEL_SIZE}, Ui::LAYOUT_SIZE_FIXED);
            node.SetMargins(PANEL_MARGIN, PANEL_MARGIN, PANEL_MARGIN, PANEL_MARGIN);
            node.SetKeepWhenHidden(PANELS[i].style & FR_STYLE_HIDDEN);
        }
        layout.End();
    }

    void OnDrawBackground(uintptr_t data) {
        UiDevDrawSolid(m_frame, *reinterpret_cast<const FrBackgroundRecord *>(data), BACKDROP_ARGB);
    }

    void OnChildNotify(uintptr_t data) {
        UiDevTraceNotify(TRACE, m_frame, *reinterpret_cast<const FrNotify *>(data));
    }

    void OnRectChanged(uintptr_t) {
        UiDevTracePlacement(TRACE, m_frame);
    }
};

} // namespace
} // namespace IUiCtlGalleryFocus

void UiCtlGalleryFocusCreate() {
    using namespace IUiCtlGalleryFocus;
    const FrameId container = FrCreate(0, CTL_STYLE_POPUP, 0, CtlInstance<CFocusGallery>, 0, nullptr);
    LogPrintA(0, "%s: container is frame %u, colour %08X", TRACE, container, BACKDROP_ARGB);
    // The row's size from the layout, with a border round it; centred on the screen.
    const Vec2 size = FrMeasure(container, {0, 0});
    const float halfWidth = size.x / 2 + BORDER, halfHeight = size.y / 2 + BORDER;
    FrSetPlacementRecord(container, {0, {halfWidth, halfHeight, halfWidth, halfHeight}});
    const FrameId popup = FrGetChild(container, POPUP_CHILD);
    FrSetPosition(popup, {halfWidth - PANEL_SIZE / 2, 2 * halfHeight + BORDER}, {PANEL_SIZE, PANEL_SIZE});
    FrBringToFront(container);
}
#endif
