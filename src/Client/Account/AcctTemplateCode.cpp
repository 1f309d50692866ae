// Template codes as text: the base64 alphabet over a bit stream, and the wide-text front ends.
#include "Client/Account/AcctTemplate.h"

#include "Base/rtl/EdError.h"
#include "Os/OsStr.h"

#include <cstring>
#include <cwchar>
#include <vector>

namespace IAcctTemplate {

// Turns templates into text codes and back. Encoding writes the template into a bit array, flushes
// it, spells the bits as characters and widens the result; decoding narrows the text, rebuilds the
// bits and hands them to the template's reader. Encode and Decode hold these steps once for both
// kinds, and the public front ends only choose the write or read function. A character's place in
// the alphabet is its 6-bit value, so both directions depend on the order of this one table.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint32_t kCharBits = 6;

// The test for 0 is needed because strchr also finds the terminator: without it 0 would give 64
// instead of -1, and the loop in AcctTemplateBase64ToBits would run past the end of the text. 'A'
// gives 0, 'a' 26, '0' 52 and '/' 63.
int Value(char ch) {
    const char * at = ch ? std::strchr(kAlphabet, ch) : nullptr;
    return at ? int(at - kAlphabet) : -1;
}

// The template written, flushed and spelled out, in the caller's wide array.
template <class T>
void Encode(void (*write)(BitWriter *, const T &), const T & tmpl, wchar_t code[], uint32_t codeChars) {
    ASSERT(code && codeChars);
    TArray<uint8_t> bits;
    BitWriter writer;
    BitWriterInit(&writer, &bits);
    write(&writer, tmpl);
    // Must come before the bits are spelled out, or those the writer still holds would be missing
    // from the code.
    BitWriterFlush(&writer);
    TArray<char> text;
    AcctTemplateBitsToBase64(&text, bits);
    OsToWide(code, text.Data(), int(codeChars));
}

// The code's bytes in the ANSI code page (characters outside the alphabet end a code anyway),
// turned into bits and read.
template <class T>
bool Decode(bool (*read)(T *, BitReader *), const wchar_t code[], T * tmpl, uint32_t * status) {
    ASSERT(code && tmpl && status);
    // Four bytes for each wide character and one for the terminator: 10 characters get 41 bytes,
    // and an empty code still gets 1.
    std::vector<char> text(std::wcslen(code) * 4 + 1);
    OsToAnsi(text.data(), code, int(text.size()));
    TArray<uint8_t> bits;
    AcctTemplateBase64ToBits(&bits, text.data());
    BitReader reader;
    BitReaderInitArray(&reader, bits);
    const bool valid = read(tmpl, &reader);
    // The status is written only on failure, so the caller sets it beforehand, and one status can
    // collect the result of several decodes.
    if (!valid)
        *status = ACCT_TEMPLATE_STATUS_INVALID;
    return valid;
}

} // namespace IAcctTemplate

void AcctTemplateBase64ToBits(TArray<uint8_t> * bits, const char code[]) {
    bits->Truncate(0);
    BitWriter writer;
    BitWriterInit(&writer, bits);
    // The terminator and foreign characters both give -1 and end the loop, so "AB-C" yields just
    // the 12 bits of "AB", values 0 and 1.
    for (const char * ch = code; IAcctTemplate::Value(*ch) >= 0; ++ch)
        BitWriterWrite(&writer, IAcctTemplate::kCharBits, uint32_t(IAcctTemplate::Value(*ch)));
    BitWriterFlush(&writer);
}

void AcctTemplateBitsToBase64(TArray<char> * code, const TArray<uint8_t> & bits) {
    BitReader reader;
    BitReaderInitArray(&reader, bits);
    code->Truncate(0);
    while (!BitReaderAtEnd(&reader))
        code->Push(IAcctTemplate::kAlphabet[BitReaderRead(&reader, IAcctTemplate::kCharBits)]);
    // Encode passes the text on without a length, so its end has to be marked here.
    code->Push(0);
}

void AcctTemplateEncodeSkill(const AcctSkillTemplate & tmpl, wchar_t code[], uint32_t codeChars) {
    IAcctTemplate::Encode(AcctTemplateWriteSkill, tmpl, code, codeChars);
}

void AcctTemplateEncodeEquipment(const AcctEquipmentTemplate & tmpl, wchar_t code[], uint32_t codeChars) {
    IAcctTemplate::Encode(AcctTemplateWriteEquipment, tmpl, code, codeChars);
}

bool AcctTemplateDecodeSkill(const wchar_t code[], AcctSkillTemplate * tmpl, uint32_t * status) {
    return IAcctTemplate::Decode(AcctTemplateReadSkill, code, tmpl, status);
}

bool AcctTemplateDecodeEquipment(const wchar_t code[], AcctEquipmentTemplate * tmpl, uint32_t * status) {
    return IAcctTemplate::Decode(AcctTemplateReadEquipment, code, tmpl, status);
}
