// The message pump's IME half: keys the IME processes that the game must not see, and the
// text-services pump in that mode.
#include "Os/Win32/OsWin32Ime.h"
#include "Os/Win32/OsWin32ImeImm.h"
#include "Os/Win32/OsWin32InputIme.h"
#include "Os/Win32/OsWin32Tsf.h"

namespace IIme {
namespace {

// Fetches messages for the pump and marks the keys that belong to an open IME. ImePeekMessage
// looks without removing and ImeGetMessage then takes the message, both handing over to text
// services in that mode. A key eaten here is neither translated nor dispatched by the pump.
struct ProcessKey {
    bool ctrl;
    bool shift;
    uint32_t key;
};

// IME shortcuts: both modifier states must match exactly.
constexpr ProcessKey PROCESS_KEYS[] = {
    {true, false, VK_BACK},  {true, false, '8'},    {true, false, 'Y'},     {true, false, VK_SPACE},
    {true, false, VK_DELETE}, {false, false, VK_APPS}, {false, false, VK_F2}, {false, false, VK_F3},
    {false, false, VK_F4},   {false, false, VK_F5}, {false, true, VK_F6},   {true, false, VK_F7},
    {false, true, VK_F7},    {false, true, VK_F8},  {true, false, VK_F9},   {true, false, VK_F10},
    {true, true, VK_F10},    {true, false, VK_F11}, {true, false, VK_F12},
};
// Adding or losing a row fails the build until the count is changed as well.
static_assert(sizeof(PROCESS_KEYS) / sizeof(PROCESS_KEYS[0]) == 19);

bool Held(int key) {
    return (GetKeyState(key) & 0x8000) != 0;
}

} // namespace

// Ctrl+F10 and Ctrl+Shift+F10 each have a row and are eaten, while plain F10 is not.
bool ProcessKeyEaten(uint32_t virtualKey, bool ctrl, bool shift) {
    for (const ProcessKey & row : PROCESS_KEYS)
        if (row.key == virtualKey && row.ctrl == ctrl && row.shift == shift)
            return true;
    return false;
}

} // namespace IIme

bool ImePeekMessage(MSG * msg) {
    if (IIme::State().tsfMode)
        return IIme::TsfPeekMessage(msg);
    return PeekMessageW(msg, nullptr, 0, 0, PM_NOREMOVE) != 0;
}

bool ImeGetMessage(MSG * msg, bool * eaten) {
    *eaten = false;
    if (IIme::State().tsfMode)
        return IIme::TsfGetMessage(msg, eaten);
    // Only an error (-1) fails. WM_QUIT makes GetMessageW return 0 and must pass, since the pump
    // reports it from the message.
    if (GetMessageW(msg, nullptr, 0, 0) < 0)
        return false;
    if (ImeIsImmMode() && msg->wParam == VK_PROCESSKEY &&
        (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN)) {
        // VK_PROCESSKEY hides the real key, which IMM32 can name only before TranslateMessage
        // runs. If the function is missing the key is 0, which matches no row.
        const UINT key = IIme::ImmCall(IIme::Imm().getVirtualKey, msg->hwnd);
        *eaten = IIme::ProcessKeyEaten(key, IIme::Held(VK_CONTROL), IIme::Held(VK_SHIFT));
    }
    return true;
}

void ImeCandidatePageDown() {
    // The page key is simulated only when the control call returns false.
    if (IIme::ControlCall("ImeCandidatePageDown", nullptr, 0, 0, 0, 0))
        return;
    keybd_event(VK_NEXT, 0, 0, 0);
}

void ImeCandidatePageUp() {
    if (IIme::ControlCall("ImeCandidatePageUp", nullptr, 0, 0, 0, 0))
        return;
    keybd_event(VK_PRIOR, 0, 0, 0);
}
