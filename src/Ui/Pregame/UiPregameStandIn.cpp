// Recording stand-ins of the account and character screens: small frames that record the
// messages they are sent, so that hosts can be tested before the screens exist.
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Pregame/UiPregameStandIn.h"

#include "Client/CliRecord.h"
#include "Text/Text.h"
#include "Ui/UiNameCreator.h"
#include "Ui/UiTip.h"

#include <cwchar>

namespace IUiPregameStandIn {
namespace {

constexpr uint32_t NAME_ENTRY_CHILD = 1;
constexpr TextId   NAME_TIP_TEXT = 1165;

// The creation screen's name step until the screen exists: a character name entry with its tip.
void CreateNameEntry(FrameId frame) {
    const FrameId entry = FrCreate(frame, 0, NAME_ENTRY_CHILD, UiNameCreatorProc, UI_NAME_KIND_CHARACTER, L"NameEntry");
    const auto * tip = reinterpret_cast<const wchar_t *>(TextEncodeId(NAME_TIP_TEXT));
    FrSetTip(entry, 0, UiTipProc, tip, uint32_t((std::wcslen(tip) + 1) * sizeof(wchar_t)));
}

} // namespace
} // namespace IUiPregameStandIn

void UiPregameStandInRecord(const char name[], const FrameMsg * msg, uintptr_t data) {
    switch (msg->message) {
    case FR_MSG_CREATE:
        CCliCall(name).Text(L"create").U(msg->style);
        break;
    case FR_MSG_DESTROY:
        CCliCall(name).Text(L"destroy");
        break;
    default:
        if (msg->message >= FR_MSG_USER && msg->message < 0x10000000)
            CCliCall(name).U(msg->message).U(uint32_t(data));
        break;
    }
}

void CharCreateProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    UiPregameStandInRecord("CharCreateProc", msg, data);
    if (msg->message == FR_MSG_CREATE)
        IUiPregameStandIn::CreateNameEntry(msg->frame);
    FrDefaultProc(msg, data, result);
}
