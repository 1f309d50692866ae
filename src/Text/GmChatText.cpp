/*
 * Copies a chat line into a fixed buffer, replacing with "#" each character that has no class or
 * lies outside the territory's masks. The reasons gather in one bit set, which also decides the
 * result code.
 */
#include "Text/GmChatText.h"

#include "Base/rtl/CharClass.h"
#include "Base/rtl/EdError.h"

#include <iterator>

namespace IGmChatText {

struct Masks {
    uint32_t classes;  // bit n: character class n
    uint8_t  cjk;      // ideograph class bits
};

constexpr int kIdeographClass = 11;
// Indexed by territory; 0x1E, for example, admits classes 1 to 4.
constexpr Masks kTerritories[] = {
    {0x1E, 0x0},  {0x17C76, 0x3}, {0x1E, 0x0},    {0x16A76, 0x10},
    {0x1E9FE, 0xC}, {0x16856, 0xC0}, {0x16856, 0xC0}, {0xFFFFFFFF, 0xFF},
};

} // namespace IGmChatText

uint32_t GmChatTextSanitize(wchar_t out[], const wchar_t text[], uint32_t size, uint32_t territory,
                            bool unrestricted, uint32_t * bits) {
    ASSERT(out && text && size);
    using namespace IGmChatText;
    const Masks masks = territory < std::size(kTerritories) ? kTerritories[territory] : kTerritories[0];
    uint32_t found = 0;
    uint32_t i = 0;
    for (; text[i]; ++i) {
        // With size 4, "abcd" is cut to "abc", while "abc" fits without the bit.
        if (i == size - 1) {
            found |= GM_CHAT_CUT;
            break;
        }
        const wchar_t ch = text[i];
        const int cls = CharGetClass(ch);
        bool allowed = true;
        // Applies to unrestricted text too, and keeps the shift below from getting a negative
        // count.
        if (cls <= 0) {
            found |= GM_CHAT_NO_CLASS;
            allowed = false;
        } else if (!unrestricted && (!(masks.classes & (1u << cls)) ||
                                     (cls == kIdeographClass && !(masks.cjk & CharGetCjkClass(ch))))) {
            found |= GM_CHAT_FOREIGN;
            allowed = false;
        }
        out[i] = allowed ? ch : L'#';
    }
    out[i] = 0;
    if (bits)
        *bits = found;
    return found ? GM_CHAT_RESULT_CHANGED : 0;
}
