// Development builds: the dialogs gallery. A titled, resizable window with a close button wears
// the standard window's dressing; a message box stands over it from the start. Closing the
// window asks first, in a second box with an icon and two buttons: its Enter button closes the
// window, its Esc button keeps it. The window and the boxes trace their placements, the window
// the boxes' reports and every placement broadcast it hears.
#include "Ui/Controls/Galleries/UiCtlGalleryDialogs.h"
#ifdef OV_DEV
#include "Ui/Controls/UiCtlDev.h"
#include "Ui/Controls/Dialogs/UiCtlDlg.h"
#include "Ui/Controls/Dialogs/UiCtlMsgBox.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/Dialogs/DlgMsg.h"
#include "Base/rtl/Log.h"

#include <string>

namespace IUiCtlGalleryDialogs {
namespace {

constexpr char     TRACE[] = "UiCtlGallery";
constexpr Vec2     WINDOW_SIZE{480, 320};
// Title, resizable both ways and a close button, as the product's panels attach it; no tint.
constexpr uint32_t WINDOW_FLAGS = UI_DLG_CLOSE_BUTTON | UI_DLG_RESIZE_A | UI_DLG_RESIZE_B | UI_DLG_TITLE;
static_assert(WINDOW_FLAGS == 0x59);
// The first box starts with the gallery, before the UI root hands the boxes their icons.
constexpr uint32_t FIRST_BOX = 0;
constexpr uint32_t CLOSE_BOX = DLG_MSG_BUTTON_6 | DLG_MSG_BUTTON_4 | DLG_MSG_ICON_2;
constexpr uint32_t FIRST_BOX_ID = 1, CLOSE_BOX_ID = 2;
void TraceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_RECT_CHANGED)
        UiDevTracePlacement(TRACE, msg->frame);
    FrDefaultProc(msg, data, result);
}

void Traced(const char name[], FrameId frame) {
    LogPrintA(0, "%s: %s is frame %u, colour %08X", TRACE, name, frame, 0u);
    FrAttachProc(frame, TraceProc, 0);
}

class CDialogsWindow : public CCtl {
public:
    static void OnPreCreate(uintptr_t data) { CtlSetBaseDefProc(data); }

    void OnCreate(uintptr_t) {
        FrSubscribeMessage(m_frame, UI_MSG_WINDOW_PLACED);
        Open(FIRST_BOX_ID, FIRST_BOX);
    }

    // The close button and Esc ask first; the box's answer closes the window or keeps it.
    void OnCloseQuery(uintptr_t result) {
        if (m_closing)
            return;
        *reinterpret_cast<uint32_t *>(result) = 1;
        if (!FrGetChild(m_frame, CLOSE_BOX_ID))
            Open(CLOSE_BOX_ID, CLOSE_BOX);
    }

    void OnChildNotify(uintptr_t data) {
        const auto & notify = *reinterpret_cast<const FrNotify *>(data);
        UiDevTraceNotify(TRACE, m_frame, notify);
        if (notify.childId == CLOSE_BOX_ID && notify.code == DLG_MSG_PRESSED_6) {
            m_closing = true;
            FrClose(m_frame);
        }
    }

    void OnMessage(const FrameMsg * msg, uintptr_t data, uintptr_t) {
        if (msg->message == UI_MSG_WINDOW_PLACED)
            LogPrintA(0, "%s: window placed frame %u", TRACE, *reinterpret_cast<const FrameId *>(data));
    }

    void OnRectChanged(uintptr_t) { UiDevTracePlacement(TRACE, m_frame); }

private:
    // Without texts: the program decodes none yet (it names no string files).
    void Open(uint32_t id, uint32_t style) {
        const FrameId box = FrCreate(m_frame, style, id, UiCtlMsgBoxProc, 0, nullptr);
        const std::string name = "message-" + std::to_string(id);
        Traced(name.c_str(), box);
        if (const FrameId icon = FrGetChild(box, DLG_MSG_CHILD_ICON))
            Traced(("icon-" + std::to_string(id)).c_str(), icon);
        for (uint32_t button = 2; button <= 6; ++button) {
            if (const FrameId child = FrGetChild(box, button))
                Traced(("button-" + std::to_string(id) + "-" + std::to_string(button)).c_str(), child);
        }
    }

    bool m_closing = false;
};

} // namespace
} // namespace IUiCtlGalleryDialogs

void UiCtlGalleryDialogsCreate() {
    using namespace IUiCtlGalleryDialogs;
    const FrameId window = FrCreate(0, CTL_STYLE_POPUP, 0, CtlInstance<CDialogsWindow>, 0, nullptr);
    FrAttachProc(window, UiCtlDlgProc, WINDOW_FLAGS);
    LogPrintA(0, "%s: window is frame %u, colour %08X", TRACE, window, 0u);
    const float halfWidth = WINDOW_SIZE.x / 2, halfHeight = WINDOW_SIZE.y / 2;
    FrSetPlacementRecord(window, {0, {halfWidth, halfHeight, halfWidth, halfHeight}});
    FrBringToFront(window);
    // Activating the window put it in front of the box it opened on creation: the box comes back
    // over it, as it would have opened over an active window.
    FrBringToFront(FrGetChild(window, FIRST_BOX_ID));
}
#endif
