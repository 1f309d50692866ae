/*
 * Collects log lines through a handler registered for the object's life. The lines and the level
 * switch are globals, because the handler is a plain function, so a new object empties what an
 * earlier one kept.
 */
#include "Support/TestLog.h"
#include "Base/rtl/Log.h"
#include "Support/TestText.h"

#include <algorithm>

namespace {

std::vector<std::string> g_lines;
bool g_allLevels;

void KeepLine(uint32_t level, const wchar_t text[]) {
    if (g_allLevels)
        g_lines.push_back(std::to_string(level) + " " + TestNarrow(text));
    else if (level == LOG_LEVEL_ERROR)
        g_lines.push_back(TestNarrow(text));
}

} // namespace

CTestLogLines::CTestLogLines(bool allLevels) {
    g_lines.clear();
    g_allLevels = allLevels;
    LogAddHandler(KeepLine);
}

CTestLogLines::~CTestLogLines() {
    LogRemoveHandler(KeepLine);
}

const std::vector<std::string> & CTestLogLines::Lines() const {
    // The reference is to the shared list: it grows with later log lines and is emptied by the
    // next CTestLogLines.
    return g_lines;
}

bool CTestLogLines::Has(const std::string & part) const {
    return std::any_of(g_lines.begin(), g_lines.end(),
                       [&](const std::string & line) { return line.find(part) != std::string::npos; });
}
