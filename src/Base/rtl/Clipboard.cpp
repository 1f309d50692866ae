/*
 * Passes clipboard reads and writes straight to the operating system layer, results included.
 */
#include "Base/rtl/Clipboard.h"
#include "Os/OsClipboard.h"

size_t ClipboardPaste(size_t maxChars, TArray<wchar_t> * text) {
    return ClipboardReadText(maxChars, text);
}

bool ClipboardCopy(const wchar_t text[]) {
    return ClipboardWriteText(text);
}
