/*
 * Hashes zero-terminated text for in-memory tables, with one loop serving bytes, UTF-16 units and
 * case-folded units. The low four bits of a running value pick a table word, and the growing sum
 * is folded into the result at each character.
 */
#include "Base/rtl/Str.h"
#include "Base/rtl/EdError.h"

namespace IStr {

constexpr uint32_t kHashTable[16] = {
    0x92B9A528, 0x25D4FC88, 0xEDCBEFB8, 0x51063A80, 0x91341C61, 0x0261229D, 0x726F48ED, 0xCE1C088C,
    0x76253EB5, 0x31E3A0DE, 0xA2AAD215, 0xCA7D6D27, 0xA5F98970, 0x0541C365, 0x3C14FF04, 0x5056AF4F,
};

// Characters enter as 32-bit values: bytes sign-extended, UTF-16 units as they are.
inline uint32_t HashValue(char ch) { return uint32_t(int32_t(static_cast<signed char>(ch))); }
inline uint32_t HashValue(wchar_t ch) { return static_cast<uint16_t>(ch); }
// Only ASCII letters fold, so texts that StrCmpIW finds equal also hash alike.
template <typename C> C FoldUpper(C ch) { return (ch >= 'a' && ch <= 'z') ? C(ch - 0x20) : ch; }

template <typename C> uint32_t Hash(const C text[], size_t maximum, bool fold) {
    ASSERT(text);
    uint32_t h = 0xE2C15C9D;
    uint32_t a = 0x2170A28A;
    uint32_t r = 0x325D1EAE;
    for (size_t i = 0; i < maximum && text[i]; ++i) {
        C ch = fold ? FoldUpper(text[i]) : text[i];
        // A character is shifted out of h after 11 more; a and r still carry its effect.
        h = (h << 3) ^ HashValue(ch);
        a += kHashTable[h & 15];
        r ^= a + h;
    }
    return r;
}

} // namespace IStr

uint32_t StrHashA(const char text[], size_t maximum) { return IStr::Hash(text, maximum, false); }
uint32_t StrHashW(const wchar_t text[], size_t maximum) { return IStr::Hash(text, maximum, false); }
uint32_t StrHashIW(const wchar_t text[], size_t maximum) { return IStr::Hash(text, maximum, true); }
