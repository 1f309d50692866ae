/*
 * Converts wide text to printable bytes or to a UTF-16 file.
 */
#include "Support/TestText.h"

#include <fstream>

std::string TestNarrow(const std::wstring & text) {
    std::string out;
    for (wchar_t c : text)
        out += c < 0x80 ? char(c) : '?';
    return out;
}

std::wstring TestWriteUtf16File(const std::filesystem::path & path, const std::wstring & text, bool mark) {
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps a 0x0A byte from being widened to 0x0D 0x0A.
    std::ofstream out(path, std::ios::binary);
    if (mark)
        out.write("\xFF\xFE", 2);
    for (wchar_t c : text) {
        // The low byte goes first: 0xAC00 is written as 00 AC.
        const char bytes[2] = {char(c & 0xff), char(c >> 8)};
        out.write(bytes, 2);
    }
    return path.wstring();
}
