// Sound name keys: the first seven characters of a name in the ANSI code page, letters as
// base-23 digits, the first character the least significant.
#include "Engine/Sound/SndCategory.h"
#include "Os/OsStr.h"

namespace ISnd {

constexpr uint32_t NAME_KEY_BASE = 0x30000000;
constexpr int NAME_KEY_CHARS = 7;
constexpr uint32_t LETTER_RADIX = 23;

} // namespace ISnd

uint32_t SndNameKeyA(const char name[]) {
    uint32_t digit[ISnd::NAME_KEY_CHARS] = {};
    uint32_t radix[ISnd::NAME_KEY_CHARS];
    bool ended = false;
    for (int i = 0; i < ISnd::NAME_KEY_CHARS; ++i) {
        const char c = ended ? 0 : name[i];
        ended = ended || !c;
        radix[i] = 1;
        if (c < 'a' || c > 'z')
            continue;
        // Pairs of letters share a digit: j and k, q and v, x and z.
        int32_t d = c - 'a';
        d -= (c >= 'k') + (c >= 'v') + 4 * (c == 'v') + (c >= 'z') + (c == 'z');
        digit[i] = uint32_t(d);
        radix[i] = ISnd::LETTER_RADIX;
    }
    uint32_t key = digit[ISnd::NAME_KEY_CHARS - 1];
    for (int i = ISnd::NAME_KEY_CHARS - 2; i >= 0; --i)
        key = key * radix[i] + digit[i];
    return key + ISnd::NAME_KEY_BASE;
}

uint32_t SndNameKey(const wchar_t name[]) {
    char ansi[ISnd::NAME_KEY_CHARS + 1] = {};
    OsToAnsi(ansi, name, sizeof(ansi));
    return SndNameKeyA(ansi);
}
