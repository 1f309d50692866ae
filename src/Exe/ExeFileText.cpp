// Text from file bytes: UTF-16 as it is, UTF-16 of the other byte order swapped, or ANSI
// converted behind a byte-order mark.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"
#include "Exe/ExeFileInternal.h"
#include "Os/OsStr.h"

#include <utility>

const wchar_t * ExeFileDecodeText(const uint8_t bytes[], uint32_t size, uint32_t * outSize) {
    using namespace IExeFile;
    ASSERT(bytes && outSize);
    const uint16_t first = size >= 2 ? uint16_t(bytes[0] | bytes[1] << 8) : 0;
    if (first == 0xFEFF) {
        *outSize = size;
        return reinterpret_cast<const wchar_t *>(bytes);
    }
    CExeFileData * data;
    if (first == 0xFFFE) {
        // Every unit swapped (an odd last byte stays).
        data = CExeFileData::Make(size, 0);
        uint8_t * out = data->Bytes();
        MemCopy(out, bytes, size);
        for (uint32_t k = 0; k + 1 < size; k += 2)
            std::swap(out[k], out[k + 1]);
        *outSize = size;
    } else {
        // Up to the terminating zero that every data object carries.
        data = CExeFileData::Make(2 * size + 2, 0);
        MemZero(data->Bytes(), 2 * size + 2);
        auto * text = reinterpret_cast<wchar_t *>(data->Bytes());
        text[0] = 0xFEFF;
        OsMultiByteToWide(text + 1, reinterpret_cast<const char *>(bytes), int(size + 1), OS_CP_ACP);
        *outSize = 2 * size + 2;
    }
    data->users = 1;  // the maker's reference is the caller's use
    COsLock hold(s_lock);
    EndUse(CExeFileData::Of(bytes));
    return reinterpret_cast<const wchar_t *>(data->Bytes());
}
