// Profile files: disk paths are read and written whole at once, encoded archive file ids through
// the file layer.
#include "Base/rtl/File.h"
#include "Base/rtl/ProfileInternal.h"
#include "Os/OsFileRead.h"

namespace IProfile {

constexpr uint32_t MAX_FILE_BYTES = 16u << 20;

// A byte-swapped mark means the whole file is in the other byte order.
void Decode(const uint8_t bytes[], size_t size, std::vector<wchar_t> * text) {
    static_assert(sizeof(wchar_t) == 2);
    const bool swapped = size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF;
    text->resize(size / 2);
    for (size_t i = 0; i < text->size(); ++i) {
        uint8_t low = bytes[2 * i + (swapped ? 1 : 0)];
        uint8_t high = bytes[2 * i + (swapped ? 0 : 1)];
        (*text)[i] = wchar_t(low | high << 8);
    }
}

bool ReadTextFile(const wchar_t path[], std::vector<wchar_t> * text) {
    if (!FileNameToId(path)) {
        std::vector<uint8_t> bytes;
        if (!OsReadWholeFile(path, MAX_FILE_BYTES, &bytes))
            return false;
        Decode(bytes.data(), bytes.size(), text);
        return true;
    }
    uint32_t error = 0;
    HFile file = FileOpen(path, FILE_OPEN_READ, &error);
    if (!file)
        return false;
    uint32_t size = 0;
    const uint8_t * bytes = FileRead(file, &size);
    const bool read = bytes && size <= MAX_FILE_BYTES;
    if (read)
        Decode(bytes, size, text);
    if (bytes)
        FileFreeData(file, bytes);
    HandleClose(file);
    return read;
}

// A disk file is written before the answer is given, so a failed write is reported.
bool WriteTextFile(const wchar_t path[], const wchar_t text[], size_t chars) {
    if (!FileNameToId(path))
        return OsWriteWholeFile(path, text, chars * sizeof(wchar_t));
    uint32_t error = 0;
    HFile file = FileOpen(path, FILE_OPEN_WRITE, &error);
    if (!file)
        return false;
    const bool written = FileWrite(file, text, uint32_t(chars * sizeof(wchar_t)));
    HandleClose(file);
    return written;
}

}  // namespace IProfile
