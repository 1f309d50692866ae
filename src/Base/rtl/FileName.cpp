// Encoded file names: an archive file id (and stream) as characters above 255.
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"

namespace IFile {
// Starting at 256 keeps digits clear of the terminator and of the characters in plain Latin paths.
constexpr uint32_t DIGIT_BASE = 256;
constexpr uint32_t DIGITS = 65536 - DIGIT_BASE;  // 65,280 values per character
} // namespace IFile

void FileIdStreamToName(uint32_t id, uint8_t stream, wchar_t name[FILE_NAME_CHARS]) {
    ASSERT(name);
    ASSERT(id >= 1 && id <= FILE_MAX_ID);
    // Low digit first, counted from id - 1: id 1 gives 0x100 0x100, and id 65,281 gives 0x100
    // 0x101.
    name[0] = wchar_t((id - 1) % IFile::DIGITS + IFile::DIGIT_BASE);
    name[1] = wchar_t((id - 1) / IFile::DIGITS + IFile::DIGIT_BASE);
    // Stream 5 becomes 0x105; stream 0 ends the name after two characters.
    name[2] = stream ? wchar_t(stream | 0x100) : 0;
    name[3] = 0;
}

void FileIdToName(uint32_t id, wchar_t name[FILE_NAME_CHARS]) {
    FileIdStreamToName(id, 0, name);
}

void FileMakeStreamName(uint32_t id, uint8_t stream, wchar_t name[FILE_NAME_CHARS]) {
    FileIdStreamToName(id, stream, name);
}

uint32_t FileNameToIdStream(const wchar_t name[], uint8_t * stream) {
    ASSERT(name && stream);
    *stream = 0;
    // An empty name fails on its first character, so nothing behind the terminator is read. Zero
    // means no id, since ids start at 1.
    if (uint32_t(name[0]) < IFile::DIGIT_BASE || uint32_t(name[1]) < IFile::DIGIT_BASE)
        return 0;
    if (name[2] != 0) {
        if (uint32_t(name[2]) < IFile::DIGIT_BASE || name[3] != 0)
            return 0;
        *stream = uint8_t(name[2]);
    }
    return (uint32_t(name[1]) - IFile::DIGIT_BASE) * IFile::DIGITS + (uint32_t(name[0]) - IFile::DIGIT_BASE) + 1;
}

uint32_t FileNameToId(const wchar_t name[]) {
    uint8_t stream;
    return FileNameToIdStream(name, &stream);
}
