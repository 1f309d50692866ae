// A speech bubble's line as shown: "[name;payload]" links keep their name, "<p>" tags go, the
// chat filter runs, and a long line may be cut.
#include "Ui/Game/Labels/AtMonolog.h"
#include "Client/Chat/CtFilter.h"

#include <cwchar>

namespace IAtMonologFormat {
namespace {

constexpr size_t SHORTEN_FROM = 32, KEPT = 28;

void StripLinks(std::wstring * text) {
    size_t open = text->find(L'[');
    while (open != std::wstring::npos) {
        const size_t semi = text->find(L';', open);
        if (semi == std::wstring::npos || semi == open + 1)
            return;
        const size_t close = text->find(L']', semi);
        if (close == std::wstring::npos || close == semi + 1)
            return;
        text->erase(semi, close - semi);
        open = text->find(L'[', semi);
    }
}

void StripParagraphs(std::wstring * text) {
    size_t at = text->find(L'<');
    while (at != std::wstring::npos && text->compare(at, 3, L"<p>") == 0) {
        text->erase(at, 3);
        at = text->find(L'<', at);
    }
}

bool HighSurrogate(wchar_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

} // namespace
} // namespace IAtMonologFormat

void AtMonologFormatText(std::wstring * text, uint32_t filterLevel, bool shorten) {
    using namespace IAtMonologFormat;
    StripLinks(text);
    StripParagraphs(text);
    // The filter works in place on a terminated string and may shorten it.
    text->push_back(L'\0');
    CtFilterApply(filterLevel, text->data());
    text->resize(std::wcslen(text->c_str()));
    if (shorten && text->size() >= SHORTEN_FROM) {
        // A pair of surrogates is kept whole or dropped whole.
        const size_t kept = HighSurrogate((*text)[KEPT - 1]) ? KEPT - 1 : KEPT;
        text->resize(kept);
        text->append(L"...");
    }
}
