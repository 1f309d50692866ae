// The key capture field: key actions reach it as the keys' own codes while it has the focus.
#include "Ui/Shell/KeyBindings/DlgKey.h"
#include "Const/ConstKey.h"
#include "Engine/Controls/Edit/CtlEdit.h"
#include "Ui/Controls/Edit/UiCtlEdit.h"

namespace IDlgKeyCapture {
namespace {

constexpr uint32_t KEY_ESCAPE = 9, KEY_BACKSPACE = 18, KEY_RETURN = 20, KEY_TAB = 22;
constexpr uint32_t FIRST_FUNCTION_KEY = 32, LAST_FUNCTION_KEY = 43;

// Escape first, so no window closes; the function keys in any modifier state, before whatever
// action they are bound to.
void Register(FrameId field, bool on) {
    const auto apply = on ? FrRegisterKeyAction : FrUnregisterKeyAction;
    apply(field, KEY_ESCAPE, FR_KEY_FIRST);
    for (uint32_t key = FIRST_FUNCTION_KEY; key <= LAST_FUNCTION_KEY; ++key)
        apply(field, key, FR_KEY_ANY_MODS);
}

void Capture(FrameId field, uint32_t key) {
    FrSetText(field, ConstGetKeyText(key), 0);
    FrNotifyParent(field, DLG_KEY_NOTIFY_CAPTURED, key, 0);
}

// False when the key goes on to the edit box.
bool KeyAction(FrameId field, uint32_t key) {
    const bool showsKey = CtlEditGetLength(field) != 0;
    switch (key) {
    case KEY_ESCAPE:
    case KEY_RETURN:
    case KEY_TAB:
        if (showsKey)
            return false;
        Capture(field, key);
        return true;
    case KEY_BACKSPACE:
        if (!showsKey) {
            Capture(field, key);
            return true;
        }
        CtlEditSetText(field, L"");
        FrNotifyParent(field, DLG_KEY_NOTIFY_CAPTURED, uint32_t(-1), 0);
        return true;
    case CONST_KEY_NONE: return true;
    default:
        // Only keys come here; an action claimed past the key table is not a key to bind.
        if (key >= CONST_KEY_SLOTS)
            return false;
        Capture(field, key);
        return true;
    }
}

} // namespace
} // namespace IDlgKeyCapture

void DlgKeyCaptureProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IDlgKeyCapture;
    switch (msg->message) {
    case FR_MSG_PRECREATE: reinterpret_cast<FrPrecreate *>(data)->baseProc = UiCtlEditProc; return;
    case FR_MSG_CHAR: return;
    case FR_MSG_FOCUS: Register(msg->frame, data != 0); break;
    case FR_MSG_TEXT_CHANGED: CtlEditSetText(msg->frame, reinterpret_cast<const wchar_t *>(result)); return;
    case FR_MSG_KEY_ACTION:
        if (KeyAction(msg->frame, reinterpret_cast<const FrKeyRecord *>(data)->action))
            return;
        break;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
