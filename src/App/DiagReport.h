// The diagnostic report: 8-bit text built in memory by several threads at once.
#pragma once
#include "Os/OsCritSect.h"

#include <cstddef>
#include <string>

class CDiagReport {
public:
    CDiagReport() { m_text.reserve(64 * 1024); }
    CDiagReport(const CDiagReport &) = delete;
    CDiagReport & operator=(const CDiagReport &) = delete;

    void Append(const char text[], size_t bytes);
    void Append(const std::string & text) { Append(text.data(), text.size()); }
    void Printf(const char format[], ...) __attribute__((format(gnu_printf, 2, 3)));
    // "\n", a line of '=', "= <name>\n", a line of '='.
    void Head(const char name[]);
    std::string Text();
    // The text with "\r\n" line ends, carriage returns and zero bytes dropped.
    static std::string ForFile(const std::string & text);

private:
    COsCritSect m_lock;
    std::string m_text;
};

// The system's text for an error, in the ANSI code page (empty when there is none).
std::string DiagErrorText(uint32_t code);
// UTF-16 text in the ANSI code page.
std::string DiagAnsi(const wchar_t text[]);
