// Stands in for the IME and text-services layer until it is built: no IME, messages pass
// untouched and the pump is the plain Windows one.
#include "Os/Win32/OsWin32InputIme.h"
#include "Base/rtl/EdError.h"
#include "Os/OsInput.h"

namespace IImeStandIn {
bool s_immMode;
}

bool ImeHandleMessage(OsInputEvent * record) {
    ASSERT(record);
    return false;
}

bool ImePeekMessage(MSG * msg) {
    return PeekMessageW(msg, nullptr, 0, 0, PM_NOREMOVE) != 0;
}

bool ImeGetMessage(MSG * msg, bool * eaten) {
    *eaten = false;
    return GetMessageW(msg, nullptr, 0, 0) >= 0;
}

void ImeOnSetFocus(HWND) {}

void ImeOnKillFocus(HWND) {}

bool ImeIsImmMode() {
    return IImeStandIn::s_immMode;
}

bool ImeOnLayoutChange(HKL, OsInputMsg * msg) {
    if (!IImeStandIn::s_immMode)
        return false;
    msg->x = 0;
    ImeGetStatus(msg);
    return true;
}

void ImeGetStatus(OsInputMsg * msg) {
    msg->value = 0;  // closed
    msg->flags = 0;  // no IME language
}

void * ImeTakeSnapshot(bool) {
    return nullptr;
}

void ImeCandidatePageDown() {
    keybd_event(VK_NEXT, 0, 0, 0);
}

void ImeCandidatePageUp() {
    keybd_event(VK_PRIOR, 0, 0, 0);
}

void ImeSetText(const wchar_t text[], uint32_t count) {
    ASSERT(text || !count);
}

void ImeSetSelection(uint32_t, uint32_t, uint32_t) {}

void ImeSetTextRect(int32_t, int32_t, int32_t, int32_t) {}

#ifdef OV_DEV
void ImeDevSetImmMode(bool on) {
    IImeStandIn::s_immMode = on;
}
#endif
