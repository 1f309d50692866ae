/*
 * Converts between UTF-16 units and UTF-8 of one to three bytes, and measures the UTF-8 size
 * beforehand. Both converters stop early when the buffer is full and still terminate it.
 */
#include "Base/rtl/Str.h"
#include "Base/rtl/EdError.h"

namespace IStr {

// One byte carries 7 bits, two carry 11 and three carry all 16.
inline size_t Utf8Length(wchar_t unit) {
    return unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
}

} // namespace IStr

size_t StrWideToUtf8(char buffer[], const wchar_t text[], size_t size) {
    ASSERT(text);
    if (!size)
        return 0;
    ASSERT(buffer);
    size_t out = 0;
    for (; *text; ++text) {
        unsigned unit = static_cast<uint16_t>(*text);
        size_t length = IStr::Utf8Length(wchar_t(unit));
        // At the start of a buffer, a three-byte character needs size 4; with size 3 nothing but
        // the terminator is written.
        if (out + length >= size)
            break;  // the whole character and the terminator must fit
        if (length == 1) {
            buffer[out++] = char(unit);
        } else if (length == 2) {
            // U+00E9 becomes C3 A9.
            buffer[out++] = char(0xC0 | (unit >> 6));
            buffer[out++] = char(0x80 | (unit & 0x3F));
        } else {
            // U+20AC becomes E2 82 AC.
            buffer[out++] = char(0xE0 | (unit >> 12));
            buffer[out++] = char(0x80 | ((unit >> 6) & 0x3F));
            buffer[out++] = char(0x80 | (unit & 0x3F));
        }
    }
    buffer[out] = 0;
    return out;
}

size_t StrUtf8ToWide(wchar_t buffer[], const char text[], size_t size) {
    ASSERT(text);
    if (!size)
        return 0;
    ASSERT(buffer);
    auto * p = reinterpret_cast<const unsigned char *>(text);
    size_t out = 0;
    while (*p && out + 1 < size) {
        unsigned lead = *p++;
        unsigned unit;
        int following;
        if (lead < 0x80) {
            unit = lead;
            following = 0;
        } else if ((lead & 0xF0) == 0xE0) {
            unit = lead & 0x0F;
            following = 2;
        } else if ((lead & 0xE0) == 0xC0) {
            unit = lead & 0x1F;
            following = 1;
        } else {
            // The bytes after a four-byte lead are skipped here one by one too, so such a
            // character leaves no output.
            continue;  // stray continuation byte or a longer lead
        }
        // Following bytes are consumed; only continuation bytes add their bits.
        for (; following > 0 && *p; --following, ++p) {
            if ((*p & 0xC0) == 0x80)
                unit = (unit << 6) | (*p & 0x3F);
        }
        buffer[out++] = wchar_t(unit);
    }
    buffer[out] = 0;
    return out;
}

// Starts at 1 for the terminator; a buffer of this size lets StrWideToUtf8 write the whole text.
size_t StrUtf8Size(const wchar_t text[]) {
    ASSERT(text);
    size_t size = 1;
    for (; *text; ++text)
        size += IStr::Utf8Length(*text);
    return size;
}
