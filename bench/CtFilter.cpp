// The chat filter over 10,000 chat lines with a player's filter file of 1,000 phrases (microseconds
// a line; no reference: the budget is 500 a line).
#include "App/Inst.h"
#include "BenchUtil.h"
#include "Client/Chat/CtFilter.h"
#include "Os/OsPath.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// Random words of four to eight lower-case letters make up both the filter's phrases and the chat
// lines, from one generator with a fixed seed. The filter file must be complete on disk before the
// first CtFilterApply; five timed passes over the lines follow, and the file is then removed.
std::wstring Word(std::mt19937 & rng) {
    std::wstring word(4 + rng() % 5, L'a');
    for (wchar_t & c : word)
        c = wchar_t(L'a' + rng() % 26);
    return word;
}

} // namespace

int main() {
    std::mt19937 rng(4242);
    wchar_t documents[OS_PATH_CHARS];
    InGetDocumentsPath(documents, OS_PATH_CHARS);
    const std::filesystem::path file = std::filesystem::path(documents) / L"ChatFilter.ini";
    std::filesystem::create_directories(file.parent_path());
    std::wstring text = L"\xfeff[ChatFilter]\r\n";
    const wchar_t * const actions[] = {L"", L"=Censor", L"=Suppress,Word", L"=Censor,Word"};
    for (int i = 0; i < 1000; ++i)
        text += Word(rng) + actions[rng() % 4] + L"\r\n";
    {
        // Writes UTF-16 low byte first: the leading U+FEFF becomes FF FE. The enclosing block
        // closes the stream, flushing it before the filter reads the file.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        for (wchar_t c : text)
            out.put(char(c & 0xff)).put(char(c >> 8));
    }
    std::vector<std::wstring> lines;
    for (int i = 0; i < 10000; ++i) {
        std::wstring line;
        for (int w = 0; w < 10; ++w)
            line += Word(rng) + L' ';
        lines.push_back(line);
    }
    std::vector<std::wstring> work = lines;
    CtFilterApply(0, work[0].data());  // loads the file
    const double seconds = BenchMedianSeconds(5, [&] {
        for (size_t i = 0; i < lines.size(); ++i) {
            // The filter gets a writable buffer, so each pass starts again from the untouched
            // line; this copy is part of the measured time.
            work[i] = lines[i];
            CtFilterApply(3, work[i].data());
        }
    });
    std::filesystem::remove(file);
    std::printf("BENCH ct_filter_line ours=%.6g ref=- unit=us ratio=-\n", seconds / double(lines.size()) * 1e6);
    return 0;
}
