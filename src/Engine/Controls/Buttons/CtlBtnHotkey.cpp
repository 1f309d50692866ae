// A caption's hot key: the letter or digit after its first underscore, registered plain and
// with the first modifier while the caption is shown.
#include "Engine/Controls/Buttons/CtlBtnInt.h"
#include "Base/rtl/CharClass.h"

#include <cwchar>

namespace ICtlBtn {
namespace {

constexpr uint32_t HOTKEY_FLAGS[] = {0, FR_KEY_FIRST | FR_KEY_MOD0};

} // namespace

uint32_t HotkeyOf(const wchar_t caption[]) {
    const wchar_t * underscore = std::wcschr(caption, L'_');
    if (!underscore)
        return 0;
    const wchar_t key = CharToUpperAscii(underscore[1]);
    return (key >= L'0' && key <= L'9') || CharIsLetter(key) ? uint32_t(key) : 0;
}

void RegisterHotkey(FrameId frame, CState & state) {
    ReleaseHotkey(frame, state);
    if (state.labelStart < 0)
        return;
    state.hotkey = HotkeyOf(state.text.c_str() + state.labelStart);
    if (!state.hotkey)
        return;
    for (uint32_t flags : HOTKEY_FLAGS)
        FrRegisterKeyAction(frame, state.hotkey, flags);
}

void ReleaseHotkey(FrameId frame, CState & state) {
    if (!state.hotkey)
        return;
    for (uint32_t flags : HOTKEY_FLAGS)
        FrUnregisterKeyAction(frame, state.hotkey, flags);
    state.hotkey = 0;
}

} // namespace ICtlBtn
