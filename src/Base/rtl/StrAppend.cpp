/*
 * Appends printf-style text to growable arrays, and copies one token into an array sized to hold
 * it. The narrow and wide printf forms share one template and differ only in the formatter they
 * pass. The array's count includes its terminator, so repeated appends run on as one text.
 */
#include "Base/rtl/Array.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Str.h"
#include "Os/OsStr.h"

namespace IStr {

// Formats into a window behind the current text that doubles until the text fits with room to
// spare; the count then covers the new text and its terminator. Returns the new text's length.
template <typename C, typename Formatter>
size_t AppendFormat(TArray<C> * array, const C format[], va_list args, Formatter formatter) {
    ASSERT(array && format);
    // Dropping the old terminator joins the texts: "ab" has count 3, so the new text starts at
    // index 2.
    if (array->Count() && (*array)[array->Count() - 1] == 0)
        array->Truncate(array->Count() - 1);
    size_t length = array->Count();
    for (size_t window = 128;; window *= 2) {
        array->Reserve(length + window);
        // The formatter uses up a va_list, and a second pass needs the arguments from the start.
        va_list copy;
        va_copy(copy, args);
        int needed = formatter(array->Data() + length, window, format, copy);
        va_end(copy);
        if (needed < 0) {
            array->Reserve(length + 1);
            (*array)[length] = 0;
            return 0;
        }
        // A length of 126 is accepted in a window of 128; 127 goes round again with 256.
        if (size_t(needed) + 1 < window) {
            array->Truncate(length + size_t(needed) + 1);
            return size_t(needed);
        }
    }
}

} // namespace IStr

size_t StrAppendPrintfVA(TArray<char> * array, const char format[], va_list args) {
    return IStr::AppendFormat(array, format, args, OsVsnprintfA);
}

size_t StrAppendPrintfVW(TArray<wchar_t> * array, const wchar_t format[], va_list args) {
    return IStr::AppendFormat(array, format, args, OsVsnprintfW);
}

size_t StrAppendPrintfA(TArray<char> * array, const char format[], ...) {
    va_list args;
    va_start(args, format);
    size_t len = StrAppendPrintfVA(array, format, args);
    va_end(args);
    return len;
}

size_t StrAppendPrintfW(TArray<wchar_t> * array, const wchar_t format[], ...) {
    va_list args;
    va_start(args, format);
    size_t len = StrAppendPrintfVW(array, format, args);
    va_end(args);
    return len;
}

bool StrTokenToArrayW(const wchar_t ** text, TArray<wchar_t> * token, const wchar_t separators[]) {
    ASSERT(token && token->Empty());
    ASSERT(text && *text);
    // Measure first, then take the token whole.
    const wchar_t * probe = *text;
    wchar_t none[1];
    // Size 0 writes nothing but still moves probe, so the distance covers skipped separators,
    // quotes and token. For "  ab," split at spaces and commas it is 4, upper is 5, and the final
    // count is 3.
    StrTokenW(&probe, none, 0, separators);
    size_t upper = size_t(probe - *text) + 1;
    token->Reserve(upper);
    bool found = StrTokenW(text, token->Data(), upper, separators);
    token->Truncate(StrLenW(token->Data()) + 1);
    return found;
}
