// Clipboard text (UTF-16), opened only for the duration of one call.
#pragma once
#include "Base/rtl/Array.h"

#include <cstddef>

// Appends at most maxChars - 1 units of the clipboard's text and a terminator to the empty
// array (only the terminator when there is no text); returns the array's length.
size_t ClipboardReadText(size_t maxChars, TArray<wchar_t> * text);
// Replaces the clipboard's contents with the text; false when it could not be set.
bool   ClipboardWriteText(const wchar_t text[]);
