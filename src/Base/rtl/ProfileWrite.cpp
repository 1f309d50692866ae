/*
 * Writes a profile back as text for ProfileParseText and saves it to a file. Sections and keys go
 * out in order of creation, values by index, and values the parser would alter are quoted on the
 * way. The profile does not store comments or the original spacing, so a load followed by a save
 * loses them.
 */
#include "Base/rtl/ProfileInternal.h"
#include "Base/rtl/Str.h"

namespace IProfileWrite {

constexpr size_t TEXT_RESERVE_CHARS = 65536;

bool IsSpace(wchar_t ch) {
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n';
}

void Append(TArray<wchar_t> * text, const std::wstring & part) {
    text->Append(part.data(), part.size());
}

// Quotes what the reader would otherwise split, trim or drop: separators, comment marks, quotes,
// line ends, white space at either end, and an empty last value.
bool NeedsQuotes(const std::wstring & value, bool last) {
    // The parser stores an empty value before a comma anyway, so only the last one needs quotes.
    // Returning here also keeps front() and back() off an empty string.
    if (value.empty())
        return last;
    if (IsSpace(value.front()) || IsSpace(value.back()))
        return true;
    return value.find_first_of(L",;\"\r\n") != std::wstring::npos;
}

// The reader takes a doubled quote inside quotes as one quote character.
std::wstring Quoted(const std::wstring & value) {
    // For example, say "hi" becomes "say ""hi""".
    std::wstring quoted = L"\"";
    for (wchar_t ch : value) {
        if (ch == '"')
            quoted.push_back(ch);
        quoted.push_back(ch);
    }
    return quoted + L"\"";
}

}  // namespace IProfileWrite

void ProfileWriteText(HProfile profile, TArray<wchar_t> * text) {
    using namespace IProfileWrite;
    IProfile::CProfile * object = IProfile::GetProfile(profile);
    ASSERT(text);
    if (!object || !text)
        return;
    // Texts still in the queue have to reach the output too.
    ProfileLoadPending(profile);
    text->Truncate(0);
    if (text->Capacity() < TEXT_RESERVE_CHARS)
        text->Resize(TEXT_RESERVE_CHARS, 0);
    text->Push(wchar_t(0xFEFF));
    for (const auto & section : object->sections.items) {
        Append(text, L"[" + section->name + L"]\r\n");
        for (const auto & key : section->keys.items) {
            Append(text, key->name + L"=");
            for (size_t i = 0; i < key->values.size(); ++i) {
                if (i)
                    text->Push(L',');
                // An unset value is written as empty so that later ones keep their index: with
                // only index 2 set to c, the line is k=,,c.
                std::wstring value = key->values[i].value_or(std::wstring());
                if (NeedsQuotes(value, i + 1 == key->values.size()))
                    value = Quoted(value);
                Append(text, value);
            }
            Append(text, L"\r\n");
        }
        Append(text, L"\r\n");
    }
}

bool ProfileSaveFile(HProfile profile, const wchar_t path[]) {
    ASSERT(path);
    if (!path)
        return false;
    TArray<wchar_t> text;
    ProfileWriteText(profile, &text);
    return IProfile::WriteTextFile(path, text.Data(), text.Count());
}
