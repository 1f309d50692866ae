// How a string record's body becomes text: UTF-16 as stored, or a stream of packed codes,
// either of them possibly enciphered under the 64-bit value that came with the text.
#include "Base/crypt/Crypt.h"
#include "Base/rtl/EdError.h"
#include "Text/TextCache.h"

namespace IText {

// Codes 1-31 of packed bodies: the characters of tokens and tags are cheap to store.
constexpr wchar_t PACKED_TABLE[] = L"0123456strnum()[]<>%#/:-'\" ,.!\n";
static_assert(std::size(PACKED_TABLE) == 32);
constexpr uint32_t PACKED_FIRST_BASED = 32;
// Units 1-9 of a record would end the literal run its text is put in: they become this control
// character, for which finishing refuses the text.
constexpr wchar_t SUBSTITUTE = 0x1A;

void Push(TArray<wchar_t> * out, wchar_t c) {
    out->Push(c && c < TEXT_STRING_CHAR_FIRST ? SUBSTITUTE : c);
}

uint16_t ReadLe16(const uint8_t * data) {
    return uint16_t(data[0] | data[1] << 8);
}

void RenderPacked(const uint8_t * body, size_t length, uint32_t base, uint32_t bits, TArray<wchar_t> * out) {
    const size_t codes = length * 8 / bits + 1;
    for (size_t k = 0; k < codes; ++k) {
        uint32_t code = 0;
        // Bits past the body read as 0.
        for (uint32_t b = 0; b < bits; ++b) {
            const size_t bit = k * bits + b;
            if (bit / 8 < length && (body[bit / 8] >> (bit % 8) & 1))
                code |= 1u << b;
        }
        if (!code)
            break;
        Push(out, code < PACKED_FIRST_BASED ? PACKED_TABLE[code - 1] : wchar_t(base + code - PACKED_FIRST_BASED));
    }
}

} // namespace IText

void TextRenderRecord(const uint8_t * record, size_t size, uint64_t extra, TArray<wchar_t> * out) {
    ASSERT(record && size >= TEXT_RECORD_HEADER && out);
    out->Truncate(0);
    const uint32_t base = IText::ReadLe16(record + 2);
    const uint32_t bits = record[4];
    ASSERT(bits >= 1 && bits <= 16);
    const uint8_t * body = record + TEXT_RECORD_HEADER;
    const size_t length = size - TEXT_RECORD_HEADER;
    TArray<uint8_t> clear;
    if (extra && length) {
        uint8_t material[sizeof(extra)];
        for (size_t i = 0; i < sizeof(extra); ++i)
            material[i] = uint8_t(extra >> (8 * i));
        TArray<uint8_t> key;
        CptKeyDerive(CPT_ALG_RC4, sizeof(material), material, key);
        HCryptKey cipher = CptKeyCreate(CPT_ALG_RC4, key.Count(), key.Data());
        CptKeyProcess(cipher, clear, length, body);
        HandleClose(cipher);
        body = clear.Data();
    }
    if (base == 0 && bits == 16 && length % 2 == 0) {
        for (size_t i = 0; i < length; i += 2)
            IText::Push(out, wchar_t(IText::ReadLe16(body + i)));
    } else {
        IText::RenderPacked(body, length, base, bits, out);
    }
    out->Push(0);
}
