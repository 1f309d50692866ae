// Clipboard text for the program's text fields, forwarded to the operating system's clipboard.
#pragma once
#include "Base/rtl/Array.h"

#include <cstddef>

// Appends at most maxChars - 1 units of the clipboard's text and a terminator to the empty array.
size_t ClipboardPaste(size_t maxChars, TArray<wchar_t> * text);
// Replaces the clipboard's contents with the text; false when it could not be set.
bool   ClipboardCopy(const wchar_t text[]);
