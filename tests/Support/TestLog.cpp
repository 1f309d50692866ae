#include "Support/TestLog.h"
#include "Base/rtl/Log.h"
#include "Support/TestText.h"

namespace {

std::vector<std::string> g_lines;

void KeepLine(uint32_t level, const wchar_t text[]) {
    if (level == LOG_LEVEL_ERROR)
        g_lines.push_back(TestNarrow(text));
}

} // namespace

CTestLogLines::CTestLogLines() {
    g_lines.clear();
    LogAddHandler(KeepLine);
}

CTestLogLines::~CTestLogLines() {
    LogRemoveHandler(KeepLine);
}

const std::vector<std::string> & CTestLogLines::Lines() const {
    return g_lines;
}
