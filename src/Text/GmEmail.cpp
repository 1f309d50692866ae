/*
 * Checks an e-mail address in one pass, matching "@" and "." in order while refusing characters by
 * kind and position. The echo shows refused characters as "#", and later results override earlier
 * ones.
 */
#include "Text/GmName.h"

#include "Base/rtl/CharClass.h"
#include "Base/rtl/EdError.h"

#include <algorithm>
#include <cwchar>

bool GmNameIsCharAllowed(wchar_t ch, uint32_t flags) {
    if (ch >= 0x80)
        return false;
    if ((ch >= L'a' && ch <= L'z') || (ch >= L'0' && ch <= L'9'))
        return true;
    if (ch == L'+' || ch == L'-' || ch == L'.' || ch == L'@' || ch == L'_')
        return true;
    return (flags & GM_EMAIL_SEPARATORS) && (ch == L';' || ch == L'\\');
}

uint32_t GmEmailIsValid(wchar_t echo[], const wchar_t address[], uint32_t echoSize, uint32_t flags) {
    ASSERT(echo && address && echoSize);
    const wchar_t * const pattern = (flags & GM_EMAIL_NO_DOT) ? L"@" : L"@.";
    uint32_t matched = 0;  // literals of the pattern met so far
    uint32_t result = GM_RESULT_OK;
    wchar_t previous = 0;
    const size_t length = std::wcslen(address);
    for (size_t i = 0; i < length; ++i) {
        wchar_t ch = CharToLowerAscii(address[i]);
        bool refused = !GmNameIsCharAllowed(ch, flags);
        if (ch == L'\\')
            ch = L'@';
        const wchar_t expected = pattern[matched];
        const bool literal = !refused && expected && ch == expected;
        if (literal) {
            ++matched;
            if (i == 0)
                result = GM_RESULT_MALFORMED;
        }
        // A plus sign is accepted only before the "@".
        if (ch == L'+' && matched > 0)
            refused = true;
        // Once the "@" is matched, another one is no longer expected and is refused.
        if (ch == L'@' && !literal)
            refused = true;
        if ((ch == L'.' || ch == L'@') && (previous == L'.' || previous == L'@'))
            refused = true;
        if (i + 1 == length && !((ch >= L'a' && ch <= L'z') || (ch >= L'0' && ch <= L'9')))
            refused = true;
        if (refused)
            result = GM_RESULT_BAD_CHAR;
        // The echo keeps the original case; only the checks use lower case.
        if (i < echoSize - 1)
            echo[i] = refused ? L'#' : address[i];
        previous = ch;
    }
    echo[std::min<size_t>(length, echoSize - 1)] = 0;
    // Too long wins over malformed, and malformed over a bad character.
    if (pattern[matched])
        result = GM_RESULT_MALFORMED;
    if (length >= echoSize)
        result = GM_RESULT_TOO_LONG;
    return result;
}
