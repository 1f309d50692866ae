// IMM32 mode: what the layer makes of the window's IME messages before they are queued.
#include "Os/OsInput.h"
#include "Os/Win32/OsWin32Ime.h"
#include "Os/Win32/OsWin32ImeImm.h"

namespace IIme {
namespace {

// Decides which IME messages the layer consumes in IMM32 mode and attaches candidate or reading
// blocks to their records. ImmHandleMessage fetches the window's input context, lets Notify,
// CompositionUpdate or QualifiesAsImeChar work on it, and releases it before returning. True means
// consumed; the caller queues the record in either case, along with the block in its data field.
bool Held(int key) {
    return (GetKeyState(key) & 0x8000) != 0;
}

// Some Chinese simplified IMEs send characters the game must take as typed through the IME.
bool QualifiesAsImeChar(HIMC context, uint32_t character) {
    Layer & layer = State();
    // GetImeInfo also refreshes info.id, which is read just below, so this test has to come first.
    if (!IsImeLayout(layer.layout) || GetImeInfo())
        return false;
    const uint32_t id = layer.info.id;
    if (id == 0x21 || id == 0x22 || Held(VK_SHIFT))
        return false;
    // Adding 0x40 turns '*' to '/' into the virtual keys of the numeric pad: '+' is 0x2B and
    // VK_ADD is 0x6B. A held key means the character came from the pad.
    const bool operatorKey = character >= 0x2A && character <= 0x2F && Held(int(character + 0x40));
    if (id == 4) {
        if (operatorKey)
            return false;
        // The low bit is the Caps Lock toggle. With it on, id 4 accepts the character without
        // asking for the conversion mode.
        if (GetKeyState(VK_CAPITAL) & 1)
            return true;
    }
    // Id 5 also refuses pad digits: '5' is 0x35 and VK_NUMPAD5 is 0x65.
    if (id == 5 && (operatorKey || (character >= 0x30 && character <= 0x39 && Held(int(character + 0x30)))))
        return false;
    DWORD conversion = 0, sentence = 0;
    ImmCall(Imm().getConversionStatus, context, &conversion, &sentence);
    return ImmCall(Imm().getOpenStatus, context) && conversion != 0x500;
}

// A windowed game leaves these to the system's IME windows.
bool FullScreen(HWND window) {
    return (GetWindowLongW(window, GWL_STYLE) & WS_POPUP) != 0;
}

bool Notify(OsInputEvent * record, HIMC context) {
    Layer & layer = State();
    switch (record->wparam) {
    case IMN_CLOSESTATUSWINDOW:
    case IMN_OPENSTATUSWINDOW:
    case IMN_SETCONVERSIONMODE:
    case IMN_SETOPENSTATUS:
        return FullScreen(record->window);
    case IMN_CHANGECANDIDATE:
    case IMN_OPENCANDIDATE:
        // lparam has one bit per candidate list, so 1 stands for the first list alone.
        if (record->lparam != 1)
            return false;
        layer.candidateOpen = true;
        record->data = BuildCandidateBlock(context);
        // Without a block the notification is not consumed.
        return record->data != nullptr;
    case IMN_CLOSECANDIDATE:
        if (record->lparam != 1)
            return false;
        layer.candidateOpen = false;
        // Refreshes info.id for the test below; the Simplified IME with id 16 is the one whose
        // close is not consumed.
        GetImeInfo();
        return !(layer.language == IME_LANG_CHINESE_SI && layer.info.id == 16);
    case IMN_PRIVATE:
        if (!GetImeInfo())
            return false;
        // No reading block is built while candidates are open, yet the notification may still be
        // consumed.
        if (!layer.candidateOpen)
            record->data = BuildReadingBlock(context);
        return ReadingConsumes(layer.info.version, record->lparam);
    default:
        return true;
    }
}

} // namespace

bool ImmHandleMessage(OsInputEvent * record) {
    Layer & layer = State();
    switch (record->message) {
    case WM_CHAR: {
        if (layer.language != IME_LANG_CHINESE_SI)
            return false;
        const HIMC context = ImmCall(Imm().getContext, record->window);
        if (QualifiesAsImeChar(context, uint32_t(record->wparam))) {
            // Posted from inside the handler, so this extra record enters the queue ahead of the
            // WM_CHAR record itself, which the caller writes after the return.
            const OsInputEvent again{record->window, OS_INPUT_APP_IME_CHAR, record->wparam, record->lparam, nullptr};
            OsInputPostEvent(&again);
        }
        ImmCall(Imm().releaseContext, record->window, context);
        return false;
    }
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_ENDCOMPOSITION:
    case WM_INPUTLANGCHANGE:
        return true;
    case WM_IME_COMPOSITION: {
        const HIMC context = ImmCall(Imm().getContext, record->window);
        // A missing context skips the update, but the message is consumed all the same.
        if (context)
            CompositionUpdate(context, uint32_t(record->lparam));
        ImmCall(Imm().releaseContext, record->window, context);
        return true;
    }
    case WM_IME_SETCONTEXT:
        return FullScreen(record->window);
    case WM_IME_NOTIFY: {
        const HIMC context = ImmCall(Imm().getContext, record->window);
        const bool consumed = Notify(record, context);
        ImmCall(Imm().releaseContext, record->window, context);
        return consumed;
    }
    default:
        return false;
    }
}

} // namespace IIme
