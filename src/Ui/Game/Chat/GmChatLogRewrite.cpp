// The log's rewriting of a decoded line: the said part after "<quote>" is shown as written except
// for template pairs ("[name;code]"), which become three links each.
#include "Ui/Game/Chat/GmChatLog.h"
#include "App/PrApi.h"
#include "Client/Account/AcctCliTemplate.h"
#include "Client/Chat/CtFilter.h"

#include <cwchar>
#include <string_view>

namespace IGmChatLogRewrite {
namespace {

constexpr uint32_t CHANNEL_PARAGRAPHS = 11;
constexpr uint32_t CHANNEL_PLAIN_A = 3, CHANNEL_PLAIN_B = 12;
// Kinds below this value, 0 and 1, are templates that can be linked.
constexpr uint32_t KIND_NONE = 2;
constexpr std::wstring_view QUOTE = L"<quote>", PARAGRAPH = L"<p>";

// Filters in place in the string's own buffer, then cuts the string at the first terminator,
// because the filter may leave a shorter text behind.
void Filter(std::wstring * text) {
    if (text->empty())
        return;
    CtFilterApply(PrefGetChatFilterLevel(), text->data());
    text->resize(std::wcslen(text->c_str()));
}

// A run shown as written.
void Quoted(std::wstring * out, std::wstring_view text) {
    *out += L"<quote=" + std::to_wstring(text.size()) + L">";
    *out += text;
}

// Turns each run that ends in "<p>" into a counted quote and leaves the last one behind a plain
// "<quote>" for Links to search. "x<quote>ab<p>cd" becomes "x<quote=2>ab<quote>cd". The loop stops
// at the first "<" that doesn't begin "<p>", and the rest stays in one piece.
std::wstring JoinParagraphs(const std::wstring & text) {
    const size_t quote = text.find(QUOTE);
    if (quote == std::wstring::npos)
        return text;
    std::wstring out = text.substr(0, quote);
    std::wstring_view rest = std::wstring_view(text).substr(quote + QUOTE.size());
    for (size_t open = rest.find(L'<'); open != std::wstring_view::npos && rest.substr(open, 3) == PARAGRAPH;
         open = rest.find(L'<')) {
        Quoted(&out, rest.substr(0, open));
        rest.remove_prefix(open + PARAGRAPH.size());
    }
    out += QUOTE;
    out += rest;
    return out;
}

std::wstring Links(const std::wstring & text, uint32_t channel, GmChatLabelProc label, void * user,
                   std::vector<GmChatLogLink> * links) {
    const size_t quote = text.find(QUOTE);
    if (quote == std::wstring::npos)
        return text;
    std::wstring out = text.substr(0, quote);
    const std::wstring colour = std::to_wstring(GmChatColorA(channel));
    size_t at = quote + QUOTE.size();
    // Numbering starts at 2 because link 1 is the sender's, as Clicked expects.
    for (uint32_t number = 2;; ++number) {
        const size_t open = text.find(L'[', at);
        const size_t semi = open == std::wstring::npos ? open : text.find(L';', open + 1);
        // A missing part, an empty name or an empty code ends the search altogether: in "[;x]
        // [A;B]" the semicolon directly follows the bracket, so the whole text is shown as
        // written.
        if (semi == std::wstring::npos || semi == open + 1)
            break;
        const size_t close = text.find(L']', semi + 1);
        if (close == std::wstring::npos || close == semi + 1)
            break;
        std::wstring name = text.substr(open + 1, semi - open - 1);
        const std::wstring code = text.substr(semi + 1, close - semi - 1);
        const uint32_t kind = AcctCliTemplateHandleChatText(code.c_str());
        // The name is filtered before its length is written into the quote mark below, so the
        // count fits the filtered name.
        Filter(&name);
        if (kind >= KIND_NONE)
            break;
        const std::wstring n = std::to_wstring(number);
        Quoted(&out, std::wstring_view(text).substr(at, open - at));
        // Label, name and closing bracket differ in colour but share one number, so a click on any
        // of them finds the same record.
        out += L"<a=" + n + L" color=@Quest>[" + label(kind, user) + L"</a>";
        out += L"<a=" + n + L" color=" + colour + L"><quote=" + std::to_wstring(name.size()) + L">" + name + L"</a>";
        out += L"<a=" + n + L" color=@Quest>]</a>";
        // The record keeps the code as typed but the name as filtered.
        links->push_back({number, code, name, kind});
        at = close + 1;
    }
    // Quotes what follows the last pair, or the entire said part if there was none. A line that
    // ends with a pair gets no empty run.
    if (at < text.size())
        Quoted(&out, std::wstring_view(text).substr(at));
    Filter(&out);
    return out;
}

} // namespace
} // namespace IGmChatLogRewrite

std::wstring GmChatLogRewrite(const std::wstring & decoded, uint32_t channel, GmChatLabelProc label, void * user,
                              std::vector<GmChatLogLink> * links) {
    using namespace IGmChatLogRewrite;
    // Cleared before any return, so a line on a plain channel doesn't keep links from its earlier
    // text.
    links->clear();
    std::wstring text = channel == CHANNEL_PARAGRAPHS ? JoinParagraphs(decoded) : decoded;
    if (channel == CHANNEL_PLAIN_A || channel == CHANNEL_PLAIN_B)
        return text;
    return Links(text, channel, label, user, links);
}
