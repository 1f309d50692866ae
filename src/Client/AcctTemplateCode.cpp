// Template codes as text: the base64 alphabet over a bit stream, and the wide-text front ends.
#include "Client/AcctTemplate.h"

#include "Base/rtl/EdError.h"
#include "Os/OsStr.h"

#include <cstring>
#include <cwchar>
#include <vector>

namespace IAcctTemplate {

// Converts between template codes and bit arrays, with wide text at the outer edge. The front ends
// each run their own bit writer or reader, while ToWide and ToBits share the text half of the work
// for both kinds of template. Encoding goes from template to bits to narrow text to wide text, and
// decoding goes the opposite way. Both use the position in this table as a character's value, so
// reordering it would change the meaning of saved codes.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint32_t kCharBits = 6;

// Returns 0 to 63, or -1 for a character that ends a code. The terminator is ruled out first
// because strchr would find it at position 64, which doesn't fit in 6 bits and would keep the
// decoding loop going beyond the text.
int Value(char ch) {
    const char * at = ch ? std::strchr(kAlphabet, ch) : nullptr;
    return at ? int(at - kAlphabet) : -1;
}

// The bits must already be flushed by the caller. The array must have room for at least one
// character; codeChars counts the terminator too.
void ToWide(const TArray<uint8_t> & bits, wchar_t code[], uint32_t codeChars) {
    ASSERT(code && codeChars);
    TArray<char> text;
    AcctTemplateBitsToBase64(&text, bits);
    OsToWide(code, text.Data(), int(codeChars));
}

// The code's bytes in the ANSI code page: characters outside the alphabet end a code anyway.
void ToBits(const wchar_t code[], TArray<uint8_t> * bits) {
    ASSERT(code);
    // Sized for up to four bytes a character plus the terminator, so even an empty code gives
    // OsToAnsi a buffer of 1.
    std::vector<char> text(std::wcslen(code) * 4 + 1);
    OsToAnsi(text.data(), code, int(text.size()));
    AcctTemplateBase64ToBits(bits, text.data());
}

} // namespace IAcctTemplate

void AcctTemplateBase64ToBits(TArray<uint8_t> * bits, const char code[]) {
    // Drops what the array held, so the result is this code alone and not an addition to earlier
    // bits.
    bits->Truncate(0);
    BitWriter writer;
    BitWriterInit(&writer, bits);
    // Stops at the first -1 without reporting it; whether enough bits arrived is left to the
    // template reader. An empty text writes nothing.
    for (const char * ch = code; IAcctTemplate::Value(*ch) >= 0; ++ch)
        BitWriterWrite(&writer, IAcctTemplate::kCharBits, uint32_t(IAcctTemplate::Value(*ch)));
    BitWriterFlush(&writer);
}

void AcctTemplateBitsToBase64(TArray<char> * code, const TArray<uint8_t> & bits) {
    BitReader reader;
    BitReaderInitArray(&reader, bits);
    code->Truncate(0);
    // Takes 6 bits a character, so three bytes (24 bits) become four characters.
    while (!BitReaderAtEnd(&reader))
        code->Push(IAcctTemplate::kAlphabet[BitReaderRead(&reader, IAcctTemplate::kCharBits)]);
    code->Push(0);
}

void AcctTemplateEncodeSkill(const AcctSkillTemplate & tmpl, wchar_t code[], uint32_t codeChars) {
    TArray<uint8_t> bits;
    BitWriter writer;
    BitWriterInit(&writer, &bits);
    AcctTemplateWriteSkill(&writer, tmpl);
    // ToWide reads the array and not the writer, so the flush has to come first.
    BitWriterFlush(&writer);
    IAcctTemplate::ToWide(bits, code, codeChars);
}

void AcctTemplateEncodeEquipment(const AcctEquipmentTemplate & tmpl, wchar_t code[], uint32_t codeChars) {
    TArray<uint8_t> bits;
    BitWriter writer;
    BitWriterInit(&writer, &bits);
    AcctTemplateWriteEquipment(&writer, tmpl);
    BitWriterFlush(&writer);
    IAcctTemplate::ToWide(bits, code, codeChars);
}

bool AcctTemplateDecodeSkill(const wchar_t code[], AcctSkillTemplate * tmpl, uint32_t * status) {
    TArray<uint8_t> bits;
    IAcctTemplate::ToBits(code, &bits);
    BitReader reader;
    BitReaderInitArray(&reader, bits);
    const bool valid = AcctTemplateReadSkill(tmpl, &reader);
    // A valid code leaves *status as the caller set it; only the return value tells success in
    // every case.
    if (!valid)
        *status = ACCT_TEMPLATE_STATUS_INVALID;
    return valid;
}

bool AcctTemplateDecodeEquipment(const wchar_t code[], AcctEquipmentTemplate * tmpl, uint32_t * status) {
    TArray<uint8_t> bits;
    IAcctTemplate::ToBits(code, &bits);
    BitReader reader;
    BitReaderInitArray(&reader, bits);
    const bool valid = AcctTemplateReadEquipment(tmpl, &reader);
    // As for skills, *status is touched only when the reader refuses the code.
    if (!valid)
        *status = ACCT_TEMPLATE_STATUS_INVALID;
    return valid;
}
