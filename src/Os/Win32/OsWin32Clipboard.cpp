#include "Os/OsClipboard.h"
#include "Base/rtl/EdError.h"

#include <windows.h>

#include <cstring>
#include <cwchar>

namespace IOsClipboard {

// Setting data needs an owner window: a message-only one lives for the call.
class COwner {
public:
    COwner() : m_window(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)) {}
    ~COwner() {
        if (m_window)
            DestroyWindow(m_window);
    }
    COwner(const COwner &) = delete;
    COwner & operator=(const COwner &) = delete;
    HWND Get() const { return m_window; }
private:
    HWND m_window;
};

// Another program (the system's own clipboard service among them) may hold the clipboard for a
// moment; a copy or paste waits briefly for it instead of failing.
bool Open(HWND owner) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (OpenClipboard(owner))
            return true;
        Sleep(10);
    }
    return false;
}

} // namespace IOsClipboard

size_t ClipboardReadText(size_t maxChars, TArray<wchar_t> * text) {
    ASSERT(text && text->Empty());
    ASSERT(maxChars >= 1);
    if (IsClipboardFormatAvailable(CF_UNICODETEXT) && IOsClipboard::Open(nullptr)) {
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            if (const auto * units = static_cast<const wchar_t *>(GlobalLock(data))) {
                // The block's size bounds the text should its terminator be missing.
                size_t limit = GlobalSize(data) / sizeof(wchar_t);
                size_t length = wcsnlen(units, limit < maxChars - 1 ? limit : maxChars - 1);
                if (length)
                    std::memcpy(text->Append(length), units, length * sizeof(wchar_t));
                GlobalUnlock(data);
            }
        }
        CloseClipboard();
    }
    *text->Append(1) = 0;
    return text->Count();
}

bool ClipboardWriteText(const wchar_t text[]) {
    ASSERT(text);
    IOsClipboard::COwner owner;
    if (!IOsClipboard::Open(owner.Get()))
        return false;
    EmptyClipboard();
    size_t bytes = (std::wcslen(text) + 1) * sizeof(wchar_t);
    bool set = false;
    if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes)) {
        if (void * target = GlobalLock(block)) {
            std::memcpy(target, text, bytes);
            GlobalUnlock(block);
            set = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
        }
        if (!set)
            GlobalFree(block);
    }
    return CloseClipboard() && set;
}
