// Reading strings of Chinese IMEs: from the IME file's own function, or from the places in the
// input context's private area where known IME versions keep them.
#include "Base/rtl/Mem.h"
#include "Os/OsReg.h"
#include "Os/OsStr.h"
#include "Os/Win32/OsWin32Ime.h"
#include "Os/Win32/OsWin32ImeImm.h"

#include <algorithm>

namespace IIme {
namespace {

// Builds the block that carries a Chinese IME's reading string to the game. BuildReadingBlock asks
// the IME file's own function when LoadImeFile found one; otherwise FromPrivate looks up the
// offsets for the IME version and reads the input context's private area. Both paths end in
// ReadingBlock, which copies the text, so nothing in the block points back into IME memory.
// ReadingConsumes separately tells which private notifications the layer keeps to itself. This
// constant bounds the text buffers of both paths, in characters.
constexpr uint32_t MAX_READING = 256;

// The first pointer offset counts from the private area and the second from the record it leads
// to. Length, cursor and text are byte offsets within the final record.
struct PrivatePlace {
    uint32_t minSize;        // the private area must be at least this large
    uint32_t pointers[2];    // offsets of the pointer chain to the reading record (0 ends it)
    uint32_t length;
    uint32_t cursor;
    uint32_t text;
    bool unicode;
    bool cursorInLength;     // the cursor is cut to the length
};

// Picks the offsets by packed version: 0x5010404 is file version 5.1 for Traditional Chinese. An
// unknown version returns false and leaves place unset, so the caller must not read it.
bool Place(uint32_t version, uint32_t fileVersionLow, PrivatePlace * place) {
    const bool nt = !OsIsWin9x();
    switch (version) {
    // In this version the pointer's offset depends on the low half of the file version: 28 below
    // 2, otherwise 32.
    case 0x4010804:
        *place = {29, {fileVersionLow < 2 ? 28u : 32u, 0}, 156, 160, 56, true, true};
        return true;
    case 0x4020404:
    case 0x4030404:
    case 0x4040404:
        *place = {25, {24, 0}, 156, 160, 56, true, false};
        return true;
    case 0x4020804:
        *place = {33, {32, 0}, nt ? 88u : 80u, nt ? 92u : 84u, 64, nt, false};
        return true;
    case 0x5000404:
        *place = {13, {12, 32}, 80, 84, 64, false, false};
        return true;
    case 0x5010404:
    case 0x5020404:
    case 0x5030804:
    case 0x6000804:
        *place = {5, {4, 24}, 88, 92, 64, true, false};
        return true;
    default:
        return false;
    }
}

// Copies the bytes out, so the offset needs no particular alignment.
template <class T>
T ReadAt(const uint8_t * base, uint32_t offset) {
    T value;
    MemCopy(&value, base + offset, sizeof(value));
    return value;
}

// Whether the IME shows its reading horizontally (for IMEs without their own reading function).
bool HorizontalReading() {
    const Layer & layer = State();
    // Cut to 32 bits because a 64-bit handle can be sign-extended and would not equal the
    // constants below.
    const uintptr_t handle = uintptr_t(layer.layout) & 0xFFFFFFFF;
    if (handle == 0xE0040804 || handle == 0xE0090404 || handle == 0xE00E0804 || !layer.info.version)
        return true;
    if ((layer.info.version & 0xFFFF) != 0x404)
        return false;
    const uint32_t majorMinor = layer.info.version >> 16;
    const wchar_t * key = majorMinor < 0x0501 ? L"software\\microsoft\\windows\\currentversion\\TINTLGNT"
                                              : L"software\\microsoft\\windows\\currentversion\\MSTCIPH";
    uint32_t mapping = 0;
    OsRegKey opened = OsRegOpenKey(OsRegCurrentUser(), key, OS_REG_READ);
    OsRegQueryDword(opened, L"keyboard mapping", &mapping);
    OsRegCloseKey(opened);
    // Only the low byte of the setting counts. 0x24 means horizontal for versions 5.1 and 5.2 but
    // not for 5.0.
    const uint32_t first = mapping & 0xFF;
    if (majorMinor <= 0x0500)
        return first == 0x22 || first == 0x23;
    if (majorMinor <= 0x0502)
        return first >= 0x22 && first <= 0x24;
    return false;
}

// Returns null when the version is unknown, a lock fails, the area is too small or a pointer in
// the chain is null. Each lock that succeeds is undone before the return.
void * FromPrivate(HIMC context) {
    const Layer & layer = State();
    PrivatePlace place;
    if (!Place(layer.info.version, layer.info.fileVersionLow, &place))
        return nullptr;
    InputContext * input = ImmCall(Imm().lockIMC, context);
    if (!input)
        return nullptr;
    void * block = nullptr;
    const HIMCC area = input->hPrivate;
    const DWORD size = ImmCall(Imm().getIMCCSize, area);
    const auto * bytes = static_cast<const uint8_t *>(ImmCall(Imm().lockIMCC, area));
    // The whole pointer must fit, not just its first byte: offset 24 with 8-byte pointers needs 32
    // bytes, although minSize is 25.
    if (bytes && size >= place.minSize && size >= place.pointers[0] + sizeof(void *)) {
        const uint8_t * record = ReadAt<const uint8_t *>(bytes, place.pointers[0]);
        if (record && place.pointers[1])
            record = ReadAt<const uint8_t *>(record, place.pointers[1]);
        if (record) {
            // The text lies before the length field: a longer length is cut to it.
            const uint32_t charSize = place.unicode ? 2 : 1;
            // Offsets 156 and 56 with two-byte characters leave room for 50; 80 and 64 with single
            // bytes leave 16. Each layout in Place stays well below MAX_READING, so the copy fits
            // the buffer.
            const uint32_t room = (place.length - place.text) / charSize;
            const uint32_t length = std::min(ReadAt<uint32_t>(record, place.length), room);
            uint32_t cursor = ReadAt<uint32_t>(record, place.cursor);
            if (place.cursorInLength)
                cursor = std::min(cursor, length);
            wchar_t text[MAX_READING];
            uint32_t count = 0;
            int32_t errorIndex = -1;
            if (place.unicode) {
                MemCopy(text, record + place.text, length * 2);
                count = length;
                // A cursor at or past the end marks no error position.
                errorIndex = cursor < count ? int32_t(cursor) : -1;
            } else {
                // The cursor is a byte offset: the first character at or after it.
                uint32_t starts[MAX_READING];
                count = WidenAnsi(reinterpret_cast<const char *>(record + place.text), length, text, MAX_READING,
                                  starts);
                // With characters starting at bytes 0, 2 and 4, a cursor of 3 selects index 2.
                for (uint32_t i = 0; i < count && errorIndex < 0; i++)
                    if (starts[i] >= cursor)
                        errorIndex = int32_t(i);
            }
            block = ReadingBlock(text, count, HorizontalReading(), errorIndex);
        }
    }
    // The area is unlocked only if its lock succeeded, and before the context that holds it.
    if (bytes)
        ImmCall(Imm().unlockIMCC, area);
    ImmCall(Imm().unlockIMC, context);
    return block;
}

void * FromImeFile(HIMC context) {
    const Layer & layer = State();
    INT error = 0;
    BOOL vertical = FALSE;
    UINT maxLength = 0;
    // The first call, with no buffer, asks for the length; the second fetches the text. Both
    // results are capped, the second to the length offered, so count never exceeds what the buffer
    // holds.
    const UINT length = std::min<UINT>(layer.getReadingString(context, 0, nullptr, &error, &vertical, &maxLength),
                                       MAX_READING);
    wchar_t text[MAX_READING] = {};
    const UINT count =
        length ? std::min(layer.getReadingString(context, length, text, &error, &vertical, &maxLength), length) : 0;
    // An error position outside the text becomes -1, the mark for none.
    return ReadingBlock(text, count, !vertical, error >= 0 && UINT(error) < count ? error : -1);
}

} // namespace

// The caller owns the block; once in a queued record that is dropped unread, FreeDropped frees it.
// Each character takes two wchar_t slots, the second left zero by the allocation: 3 characters
// need 12 bytes after the header and sit in slots 0, 2 and 4. A count of 0 gives a header alone.
void * ReadingBlock(const wchar_t text[], uint32_t count, bool horizontal, int32_t errorIndex) {
    const ImeReadingHeader header{horizontal ? 1u : 0u, count, errorIndex, count * 4};
    auto * block = static_cast<uint8_t *>(ALLOC(sizeof(header) + header.bytes, MEM_FLAG_ZERO));
    MemCopy(block, &header, sizeof(header));
    auto * entries = reinterpret_cast<wchar_t *>(block + sizeof(header));
    for (uint32_t i = 0; i < count; i++)
        entries[i * 2] = text[i];
    return block;
}

void * BuildReadingBlock(HIMC context) {
    if (!context)
        return nullptr;
    return State().getReadingString ? FromImeFile(context) : FromPrivate(context);
}

// Decides by version and lparam only, whether or not a block was built. An unlisted version
// consumes nothing.
bool ReadingConsumes(uint32_t version, intptr_t lparam) {
    switch (version) {
    case 0x4010804:
    case 0x4020404:
    case 0x4020804:
    case 0x4030404:
    case 0x4040404:
        return lparam == 1 || lparam == 2;
    case 0x5000404:
    case 0x5010404:
    case 0x5020404:
    case 0x5030804:
    case 0x6000404:
    case 0x6000804:
        return lparam == 16 || lparam == 17 || lparam == 26 || lparam == 27 || lparam == 28;
    default:
        return false;
    }
}

} // namespace IIme
