// Profile files on disk, through the OS file wrappers until the file layer takes them over.
#include "Base/rtl/ProfileInternal.h"
#include "Os/OsFileRead.h"

namespace IProfile {

constexpr size_t MAX_FILE_BYTES = 16u << 20;

bool ReadTextFile(const wchar_t path[], std::vector<wchar_t> * text) {
    static_assert(sizeof(wchar_t) == 2);
    std::vector<uint8_t> bytes;
    if (!OsReadWholeFile(path, MAX_FILE_BYTES, &bytes))
        return false;
    // A byte-swapped mark means the whole file is in the other byte order.
    bool swapped = bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF;
    text->resize(bytes.size() / 2);
    for (size_t i = 0; i < text->size(); ++i) {
        uint8_t low = bytes[2 * i + (swapped ? 1 : 0)];
        uint8_t high = bytes[2 * i + (swapped ? 0 : 1)];
        (*text)[i] = wchar_t(low | high << 8);
    }
    return true;
}

bool WriteTextFile(const wchar_t path[], const wchar_t text[], size_t chars) {
    return OsWriteWholeFile(path, text, chars * sizeof(wchar_t));
}

}  // namespace IProfile
