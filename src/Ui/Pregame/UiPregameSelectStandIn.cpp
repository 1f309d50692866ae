// The character selection until it is built: once up, it gives the pre-game screen a slot per
// character of the account, shows the first and plays the character the login named; an
// account without characters gets an empty slot, and a new character is started in it.
#include "Base/rtl/Str.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Ui/Pregame/UiChModel.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Pregame/UiPregameScene.h"
#include "Ui/Pregame/UiPregameSlots.h"
#include "Ui/Pregame/UiPregameStandIn.h"

namespace IUiPregameSelect {
namespace {

// The slots come on the first tick, once the pre-game screen has the frame as its child.
constexpr uint32_t TIMER_FILL = 1;

enum : uint32_t {
    ADD_SLOT = 7,
    NEW_CHARACTER = 8,
    PLAY = 14,
    SHOW = 15,
};

// The slot answered to message 70: the first character's, -1 before or without one.
int32_t s_selected = -1;

void Fill(FrameId frame) {
    const uint32_t count = GcGetCharacterCount();
    if (count == 0) {
        const UiPregameSlotData empty{nullptr, nullptr};
        FrNotifyParent(frame, ADD_SLOT, 0, reinterpret_cast<uintptr_t>(&empty));
        FrNotifyParent(frame, NEW_CHARACTER, 0, 0);
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        // One model file plays every character until the character composite exists.
        UiChModel * model = UiChModelInit();
        const UiPregameSlotData slot{GcGetCharacter(i), model};
        FrNotifyParent(frame, ADD_SLOT, 0, reinterpret_cast<uintptr_t>(&slot));
        model->Release();  // the screen keeps its own reference
    }
    s_selected = 0;
    // A name may fill its field without an end.
    wchar_t first[GC_NAME_UNITS + 1];
    StrCopyW(first, GcGetCharacter(0)->name, GC_NAME_UNITS + 1);
    FrNotifyParent(frame, SHOW, 0, reinterpret_cast<uintptr_t>(first));
    const wchar_t * named = GcGetLoginCharacterName();
    if (const GcCharacterEntry * play = named && named[0] ? GcFindCharacter(named) : nullptr)
        FrNotifyParent(frame, PLAY, 0, reinterpret_cast<uintptr_t>(play));
}

} // namespace
} // namespace IUiPregameSelect

void UiChSelectProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiPregameSelect;
    UiPregameStandInRecord("UiChSelectProc", msg, data);
    switch (msg->message) {
    case FR_MSG_CREATE:
        s_selected = -1;
        FrSetTimer(msg->frame, TIMER_FILL, 0);
        break;
    case FR_MSG_TIMER:
        if (reinterpret_cast<const FrTimerRecord *>(data)->id == TIMER_FILL) {
            FrKillTimer(msg->frame, TIMER_FILL);
            Fill(msg->frame);
        }
        break;
    case UI_CH_SELECT_GET_SLOT:
        if (result)
            *reinterpret_cast<int32_t *>(result) = s_selected;
        return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
