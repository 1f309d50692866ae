// String record bodies: plain UTF-16, packed codes with the table and a base, odd plain bodies.
#include "Text/TextCache.h"
#include "TextStringFiles.h"

namespace {

std::u16string Render(const std::string & record) {
    TArray<wchar_t> out;
    TextRenderRecord(reinterpret_cast<const uint8_t *>(record.data()), record.size(), 0, &out);
    EXPECT_EQ(out[out.Count() - 1], L'\0');
    return std::u16string(reinterpret_cast<const char16_t *>(out.Data()));
}

// Codes of `bits` bits packed from the lowest bit of the first byte.
std::string Pack(const std::vector<uint32_t> & codes, uint32_t bits, size_t bytes) {
    std::string body(bytes, '\0');
    for (size_t k = 0; k < codes.size(); ++k)
        for (uint32_t b = 0; b < bits; ++b)
            if (codes[k] >> b & 1)
                body[(k * bits + b) / 8] = char(body[(k * bits + b) / 8] | 1 << ((k * bits + b) % 8));
    return body;
}

TEST(TextRecord, BodyForms) {
    struct Case {
        const char *   what;
        std::string    record;
        std::u16string expected;
    };
    const Case cases[] = {
        {"plain", TextPlainRecord(u"Ab\u00E9\uAC00"), u"Ab\u00E9\uAC00"},
        {"empty", TextRawRecord(0, 16, ""), u""},
        // 24 bits of 5-bit codes: five codes, the last made of 4 body bits and one past the end.
        {"packed, the last code partly past the body", TextRawRecord(0, 5, Pack({8, 9, 1, 2, 1}, 5, 3)), u"st010"},
        {"packed, every table code", TextRawRecord(0, 5, Pack({1, 7, 13, 14, 15, 20, 25, 26, 31}, 5, 6)),
         u"06m()%'\"\n"},
        {"packed with a base", TextRawRecord(0x3B1, 6, Pack({32, 33, 27, 34}, 6, 3)), u"\u03B1\u03B2 \u03B3"},
        {"packed, code 0 ends the text", TextRawRecord(0, 5, Pack({8, 0, 9}, 5, 2)), u"s"},
        {"odd plain body read as 16-bit codes", TextRawRecord(0, 16, Pack({0x61, 0x62}, 16, 5)), u"AB"},
        {"units 1-9 become a control character", TextPlainRecord(u"a\x09" u"b\x0a"), u"a\x1a" u"b\x0a"},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Render(c.record), c.expected);
    }
}

} // namespace
