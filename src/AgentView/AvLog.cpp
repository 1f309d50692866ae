// The agent view's log lines: plain, or prefixed with an agent's display name once the text
// system has decoded it.
#include "AgentView/AvUtil.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Text/TextDecode.h"

#include <cstdarg>
#include <cwchar>
#include <string>

namespace IAvLog {

constexpr size_t   LINE_CHARS = 256;
constexpr TextId   TEXT_AGENT_LINE = 1864;  // "<name>: <message>"

void Format(wchar_t (&line)[LINE_CHARS], const wchar_t format[], va_list args) {
    if (std::vswprintf(line, LINE_CHARS, format, args) < 0)
        line[LINE_CHARS - 1] = 0;  // cut short: keep what fits
}

void OnDecoded(uintptr_t level, const wchar_t * text) {
    LogPrintW(uint32_t(level), L"%ls", text);
}

} // namespace IAvLog

void AvLogPrintf(uint32_t level, const wchar_t format[], ...) {
    wchar_t line[IAvLog::LINE_CHARS];
    va_list args;
    va_start(args, format);
    IAvLog::Format(line, format, args);
    va_end(args);
    LogPrintW(level, L"%ls", line);
}

void AvLogAgent(uint32_t level, const uint16_t * agentName, const wchar_t format[], ...) {
    ASSERT(agentName);
    wchar_t line[IAvLog::LINE_CHARS];
    va_list args;
    va_start(args, format);
    IAvLog::Format(line, format, args);
    va_end(args);
    // Messages may carry names from outside: the literal form keeps them to what encoding takes.
    const std::wstring message = TextLiteralFrom(line);
    const uint16_t * text = TextEncodeIdParams(IAvLog::TEXT_AGENT_LINE, TEXT_PARAM_TEXT1, agentName,
                                               TEXT_PARAM_STR1 + 1, message.c_str(), TEXT_PARAM_END);
    TextDecodeRequest(text, IAvLog::OnDecoded, level);
}
