/*
 * Gathers report text under one lock, so that a piece added by one thread is never split by
 * another's, and turns text into its file and ANSI forms.
 */
#include "App/DiagReport.h"
#include "Base/rtl/Str.h"
#include "Os/OsStr.h"

#include <cstdarg>
#include <vector>

namespace IDiagReport {
constexpr size_t RULE_WIDTH = 78;
} // namespace IDiagReport

void CDiagReport::Append(const char text[], size_t bytes) {
    COsLock hold(m_lock);
    m_text.append(text, bytes);
}

void CDiagReport::Printf(const char format[], ...) {
    va_list args;
    va_start(args, format);
    // Measuring uses up the first argument list, so the writing pass needs its own copy. An empty
    // or failed format adds nothing.
    va_list again;
    va_copy(again, args);
    int length = OsVsnprintfA(nullptr, 0, format, args);
    va_end(args);
    if (length > 0) {
        std::vector<char> text(size_t(length) + 1);
        OsVsnprintfA(text.data(), text.size(), format, again);
        Append(text.data(), size_t(length));
    }
    va_end(again);
}

void CDiagReport::Head(const char name[]) {
    std::string rule(IDiagReport::RULE_WIDTH, '=');
    Append("\n" + rule + "\n= " + name + "\n" + rule + "\n");
}

std::string CDiagReport::Text() {
    COsLock hold(m_lock);
    return m_text;
}

std::string CDiagReport::ForFile(const std::string & text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\r' || c == '\0')
            continue;
        // Carriage returns were dropped above, so "\r\n" in the input comes out as one "\r\n" and
        // not as "\r\r\n".
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

std::string DiagErrorText(uint32_t code) {
    wchar_t text[512];
    if (!OsFormatError(code, text, 512))
        return {};
    return DiagAnsi(text);
}

std::string DiagAnsi(const wchar_t text[]) {
    // Two bytes per UTF-16 unit and one for the end zero: 3 units give 7.
    std::vector<char> out(StrLenW(text) * 2 + 1);
    OsToAnsi(out.data(), text, int(out.size()));
    return out.data();
}
