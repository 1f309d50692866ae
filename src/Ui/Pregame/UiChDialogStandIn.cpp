// The delete and rename dialogs until they are built: they record their lives and, told so by
// message 70, confirm and go. The delete dialog confirms the name it was made for; a rename
// dialog the old name with the new one message 70 carries (null: 7 cancels instead).
#include "Ui/Pregame/UiChSelect.h"
#include "Ui/Pregame/UiPregameStandIn.h"

#include <cwchar>

namespace IUiChDialogStandIn {
namespace {

constexpr uint32_t CONFIRM = 70, CANCELLED = 7;

struct Names {
    wchar_t oldName[GC_NAME_UNITS];
    wchar_t newName[GC_NAME_UNITS];
};
static_assert(sizeof(Names) == 4 * GC_NAME_UNITS);

void Dialog(const char name[], bool rename, const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiPregameStandInRecord(name, msg, data);
    switch (msg->message) {
    case FR_MSG_CREATE: {
        auto * names = new Names{};
        if (const auto * from = *reinterpret_cast<const wchar_t * const *>(data))
            std::wcsncpy(names->oldName, from, GC_NAME_UNITS);
        FrSetUserData(msg->frame, reinterpret_cast<uintptr_t>(names));
        break;
    }
    case FR_MSG_DESTROY: delete reinterpret_cast<Names *>(FrGetUserData(msg->frame)); break;
    case CONFIRM: {
        auto * names = reinterpret_cast<Names *>(FrGetUserData(msg->frame));
        const auto * newName = reinterpret_cast<const wchar_t *>(data);
        if (rename && newName)
            std::wcsncpy(names->newName, newName, GC_NAME_UNITS);
        const FrameId frame = msg->frame;
        if (rename && !newName)
            FrNotifyParent(frame, CANCELLED, 0, 0);
        else
            FrNotifyParent(frame, UI_CH_SELECT_DIALOG_DONE, 0, reinterpret_cast<uintptr_t>(names));
        FrDestroy(frame);
        return;
    }
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

} // namespace
} // namespace IUiChDialogStandIn

void UiChDeleteDlgProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    IUiChDialogStandIn::Dialog("UiChDeleteDlgProc", false, msg, data, result);
}

void UiChRenamePaidDlgProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    IUiChDialogStandIn::Dialog("UiChRenamePaidDlgProc", true, msg, data, result);
}

void UiChRenameRequiredDlgProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    IUiChDialogStandIn::Dialog("UiChRenameRequiredDlgProc", true, msg, data, result);
}
