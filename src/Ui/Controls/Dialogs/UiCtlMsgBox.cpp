// The product's message box: answers the engine box's request for its children's procedures and
// logs its text once, when the text has been decoded.
#include "Ui/Controls/Dialogs/UiCtlMsgBox.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Controls/Dialogs/DlgMsg.h"
#include "Engine/Controls/Text/CtlTextMlCtl.h"
#include "Engine/Controls/Views/CtlView.h"

#include <string>
#include <unordered_set>

namespace {

// The boxes whose text was logged: a text decoded while the box is being made reaches it before
// it can hear the text's report, one decoded later reports it.
std::unordered_set<FrameId> & Logged() {
    static std::unordered_set<FrameId> s_logged;
    return s_logged;
}

// A box nobody sees (a run on a virtual display) still says what it shows.
void LogText(FrameId box) {
    const FrameId view = FrGetChild(box, DLG_MSG_CHILD_TEXT);
    const FrameId text = view ? CtlViewGetContent(view) : 0;
    if (!text || Logged().count(box))
        return;
    std::wstring decoded;
    CtlTextMlSendMsg73(text, &decoded);
    if (decoded.empty())
        return;
    Logged().insert(box);
    std::string utf8(StrUtf8Size(decoded.c_str()), '\0');
    StrWideToUtf8(utf8.data(), decoded.c_str(), utf8.size());
    LogAlert(utf8.c_str());
}

} // namespace

void UiCtlMsgBoxProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_PRECREATE:
        reinterpret_cast<FrPrecreate *>(data)->baseProc = DlgMsgProc;
        return;
    case DLG_MSG_GET_PROCS:
        // The product's view skin comes with the scroll bars' art; until then the engine's view.
        *reinterpret_cast<DlgMsgProcs *>(result) = {UiCtlBtnProc, nullptr};
        return;
    case FR_MSG_CREATED:
        FrDefaultProc(msg, data, result);
        LogText(msg->frame);
        return;
    case FR_MSG_CHILD_NOTIFY: {
        const auto & notify = *reinterpret_cast<const FrNotify *>(data);
        if (notify.childId == DLG_MSG_CHILD_TEXT && notify.code == CTL_TEXT_ML_DECODED)
            LogText(msg->frame);
        break;
    }
    case FR_MSG_DESTROY:
        Logged().erase(msg->frame);
        break;
    default:
        break;
    }
    FrDefaultProc(msg, data, result);
}
