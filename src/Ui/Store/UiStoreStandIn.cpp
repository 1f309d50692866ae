// Stands in for the in-game store until it is built: an empty page that logs its request
// (level 0) and closes on Esc, telling its parent.
#include "Ui/Store/UiStore.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"

namespace IUiStore {
namespace {

constexpr uint32_t KEY_ESC = 9;

void Create(FrameId frame, const StoreCreateRecord * record) {
    ASSERT(record);
    LogPrintA(0, "StoreProc(%u, %u, %u)", record->words[0], record->words[1], record->words[2]);
    FrRegisterKeyAction(frame, KEY_ESC, 0);
}

} // namespace
} // namespace IUiStore

void StoreProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiStore;
    switch (msg->message) {
    case FR_MSG_CREATE:
        Create(msg->frame, reinterpret_cast<const StoreCreateRecord *>(*reinterpret_cast<const uintptr_t *>(data)));
        break;
    case FR_MSG_KEY_ACTION:
        if (reinterpret_cast<const FrKeyRecord *>(data)->action == KEY_ESC) {
            const FrameId frame = msg->frame;
            FrNotifyParent(frame, STORE_NOTIFY_CLOSED, 0, 0);
            FrDestroy(frame);
            return;
        }
        break;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
