// The message boxes' shared icon list, released by the quit event.
#include "Engine/Controls/Dialogs/DlgMsg.h"
#include "Engine/Events/Evt.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"

namespace IDlgMsg {
namespace {

HFrameImageList s_icons;
bool            s_quitHandler;

void ReleaseIcons(const EvtDispatch *, const void *) {
    HandleCloseSafe(s_icons);
    s_icons = nullptr;
    // The handler ends with its context; a later list registers it in the next one.
    s_quitHandler = false;
}

} // namespace

uint32_t IconEntry(uint32_t style) {
    if (style & DLG_MSG_ICON_2)
        return 2;
    return (style & DLG_MSG_ICON_0) ? 0 : 1;
}

HFrameImageList Icons() {
    return s_icons;
}

} // namespace IDlgMsg

void DlgMsgSetIcons(HFrameImageList list) {
    using namespace IDlgMsg;
    ASSERT(list);
    HFrameImageList kept = HandleDuplicate(list);
    HandleCloseSafe(s_icons);
    s_icons = kept;
    if (!s_quitHandler) {
        EvtRegisterHandler(EVT_QUIT, ReleaseIcons, 0);
        s_quitHandler = true;
    }
}
