/*
 * Shows the reconnect question by itself on a coloured backdrop. UiReconnectGalleryCreate makes
 * the backdrop, attaches ReopenProc to it and calls Open, which creates the dialog as a child and
 * traces it and its children by name. When the dialog notifies its parent with UI_RECONNECT_NO,
 * ReopenProc destroys it and calls Open again; any other code leaves it standing. No state is kept
 * between these calls: the dialog is recognised by its child id alone.
 */
#include "Ui/Shell/GameScreen/UiReconnectGallery.h"
#ifdef OV_DEV
#include "Base/rtl/Log.h"
#include "Ui/Controls/UiCtlDev.h"
#include "Ui/Shell/GameScreen/UiReconnect.h"

#include <string>

namespace IUiReconnectGallery {
namespace {

constexpr uint32_t BACKDROP_ARGB = 0xFF203040;
constexpr uint32_t CHILD_DIALOG = 9;
constexpr wchar_t  MESSAGE[] = L"The connection to the game was lost. Reconnect to the game you were playing?";

struct CNamedChild {
    const char * name;
    uint32_t     id;
};
constexpr CNamedChild CHILDREN[] = {{"icon", UI_RECONNECT_CHILD_ICON},   {"message", UI_RECONNECT_CHILD_MESSAGE},
                                    {"timer", UI_RECONNECT_CHILD_TIMER}, {"yes", UI_RECONNECT_CHILD_YES},
                                    {"no", UI_RECONNECT_CHILD_NO}};

// "UiCtlGallery: yes enabled N" as the reconnect button is enabled or disabled.
void EnableTraceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_ENABLE)
        LogPrintA(0, "UiCtlGallery: yes enabled %d", FrIsEnabled(msg->frame) ? 1 : 0);
    FrDefaultProc(msg, data, result);
}

void Open(FrameId backdrop) {
    const std::wstring message = UiDevLiteral(MESSAGE);
    // The countdown is 1 because any non-zero value makes the reconnect button wait.
    const UiReconnectParam param{1, reinterpret_cast<const uint16_t *>(message.c_str())};
    const FrameId dialog =
        FrCreate(backdrop, UI_RECONNECT_STYLE, CHILD_DIALOG, UiReconnectProc, reinterpret_cast<uintptr_t>(&param), nullptr);
    UiDevTraceNamed("dialog", dialog);
    for (const CNamedChild & child : CHILDREN)
        UiDevTraceNamed(child.name, FrGetChild(dialog, child.id));
    FrAttachProc(FrGetChild(dialog, UI_RECONNECT_CHILD_YES), EnableTraceProc, 0);
}

// Declined, the dialog is opened afresh, its countdown running from the start again.
void ReopenProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    FrDefaultProc(msg, data, result);
    // The default procedure has already run, so the backdrop is tested for validity before it is
    // used as a parent again.
    if (msg->message != FR_MSG_CHILD_NOTIFY || !FrIsValid(msg->frame))
        return;
    const auto & notify = *reinterpret_cast<const FrNotify *>(data);
    if (notify.childId != CHILD_DIALOG || notify.code != UI_RECONNECT_NO)
        return;
    FrDestroy(notify.frame);
    Open(msg->frame);
}

} // namespace
} // namespace IUiReconnectGallery

void UiReconnectGalleryCreate() {
    using namespace IUiReconnectGallery;
    const FrameId backdrop = UiDevCreateBackdrop(BACKDROP_ARGB);
    LogPrintA(0, "UiCtlGallery: backdrop is frame %u, colour %08X", backdrop, BACKDROP_ARGB);
    // Attached before the dialog exists, so that no answer of it is missed.
    FrAttachProc(backdrop, ReopenProc, 0);
    Open(backdrop);
    FrBringToFront(backdrop);
}
#endif
