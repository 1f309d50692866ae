// Profile files through the file layer: disk paths and encoded archive file ids alike.
#include "Base/rtl/File.h"
#include "Base/rtl/ProfileInternal.h"

namespace IProfile {

bool ReadTextFile(const wchar_t path[], std::vector<wchar_t> * text) {
    static_assert(sizeof(wchar_t) == 2);
    uint32_t error = 0;
    HFile file = FileOpen(path, FILE_OPEN_READ, &error);
    if (!file)
        return false;
    uint32_t size = 0;
    const uint8_t * bytes = FileRead(file, &size);
    if (bytes) {
        // A byte-swapped mark means the whole file is in the other byte order.
        bool swapped = size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF;
        text->resize(size / 2);
        for (size_t i = 0; i < text->size(); ++i) {
            uint8_t low = bytes[2 * i + (swapped ? 1 : 0)];
            uint8_t high = bytes[2 * i + (swapped ? 0 : 1)];
            (*text)[i] = wchar_t(low | high << 8);
        }
        FileFreeData(file, bytes);
    }
    HandleClose(file);
    return bytes != nullptr;
}

bool WriteTextFile(const wchar_t path[], const wchar_t text[], size_t chars) {
    uint32_t error = 0;
    HFile file = FileOpen(path, FILE_OPEN_WRITE, &error);
    if (!file)
        return false;
    const bool written = FileWrite(file, text, uint32_t(chars * sizeof(wchar_t)));
    HandleClose(file);
    return written;
}

}  // namespace IProfile
