// Keyboard layouts: their IME family, the IME file's identity and the status they report.
#include "Base/rtl/EdError.h"
#include "Os/Win32/OsWin32FileVersion.h"
#include "Os/Win32/OsWin32Ime.h"
#include "Os/Win32/OsWin32ImeImm.h"
#include "Os/Win32/OsWin32Proc.h"

#include <cstring>

namespace IIme {
namespace {

// Works out what the layer needs to know about a keyboard layout: its language, its IME id,
// whether its reading string can be fetched, and the status word sent to the game. SetLayout
// stores the layout in the shared Layer first; GetImeInfo, GetStatus and LoadImeFile then work
// from that stored layout, not from one passed in. GetImeInfo keeps the result of ComputeInfo in
// the Layer until the layout changes. LoadImeFile is separate: it holds the IME's module loaded so
// that its reading functions can be called.
constexpr uint32_t LANG_TRADITIONAL = 0x404;
constexpr uint32_t LANG_SIMPLIFIED = 0x804;

#ifdef OV_DEV
// While set, GetImeInfo copies this record over the cached one on each call and ComputeInfo is not
// reached.
const ImeInfo * s_devInfo;
#endif

struct NamedId {
    const char * name;
    uint32_t id;
};

// Chinese IMEs that share a layout id are told apart by their file's first five characters.
constexpr NamedId FILE_IDS[] = {
    {"winabc.ime", 0x10}, {"chenhu4.ime", 0x20}, {"pyjj4.ime", 0x21}, {"unispim.ime", 0x22}, {"unispim5.ime", 0x22},
};

// IMEs whose reading string is read from their private area, and the versions known to keep it there.
constexpr const char * PRIVATE_READING_FILES[] = {
    "TINTLGNT.IME", "CINTLGNT.IME", "MSTCIPHA.IME", "PINTLGNT.IME", "MSSCIPYA.IME", "IMSC40W.IME",
};
// Entries are major << 8 | minor, so 0x0502 is file version 5.2.
constexpr uint32_t TRADITIONAL_VERSIONS[] = {0x0402, 0x0403, 0x0404, 0x0500, 0x0501, 0x0502, 0x0600};
constexpr uint32_t SIMPLIFIED_VERSIONS[] = {0x0401, 0x0402, 0x0503, 0x0600};

template <size_t N>
bool Contains(const uint32_t (&list)[N], uint32_t value) {
    for (uint32_t item : list)
        if (item == value)
            return true;
    return false;
}

ImeInfo ComputeInfo(HKL layout) {
    ImeInfo info;
    info.layout = layout;
    // Set before any step can fail, so a layout without a usable IME file is cached too and is not
    // looked up again on each call.
    info.valid = true;
    info.id = LayoutImeId(layout);
    const uint32_t language = uint32_t(uintptr_t(layout) & 0xFFFF);
    char file[MAX_PATH] = {};
    // One byte less than the buffer is offered, so the zero from the initialiser always ends the
    // name. If the function is missing, the name stays empty.
    ImmCall(Imm().getIMEFileNameA, layout, file, UINT(sizeof(file) - 1));
    // Ids up to 5 are kept as they are. A larger id is replaced when the file name matches a row,
    // and stays when none does. Both unispim names begin with "unisp", so the first of the two
    // rows answers for both.
    if (info.id > 5) {
        for (const NamedId & named : FILE_IDS) {
            if (_strnicmp(file, named.name, 5) == 0) {
                info.id = named.id;
                break;
            }
        }
    }
    VS_FIXEDFILEINFO version;
    if (!file[0] || !OsWin32FileVersion(file, &version))
        return info;
    // Only the low byte of each half goes into the packed version. File version 5.1 of a 0x0404
    // layout gives 0x05010404, the form that Place and ReadingConsumes switch on.
    const uint32_t major = HIWORD(version.dwFileVersionMS) & 0xFF;
    const uint32_t minor = LOWORD(version.dwFileVersionMS) & 0xFF;
    info.version = major << 24 | minor << 16 | language;
    info.fileVersionLow = version.dwFileVersionLS;
    if (language != LANG_TRADITIONAL && language != LANG_SIMPLIFIED)
        return info;
    bool exports = false;
    // Loaded just long enough to look for the export. No pointer is kept, so the module can go at
    // once; LoadImeFile loads it again for real use.
    if (HMODULE module = LoadLibraryA(file)) {
        exports = GetProcAddress(module, "GetReadingString") != nullptr;
        FreeLibrary(module);
    }
    // The export alone is enough: file name and version matter only for IMEs that lack it.
    if (exports) {
        info.readable = true;
        return info;
    }
    bool known = false;
    for (const char * name : PRIVATE_READING_FILES)
        known = known || _stricmp(file, name) == 0;
    // Without the export both the whole file name and the version must be known. Version 5.2
    // passes for a Traditional layout but not for a Simplified one.
    const uint32_t majorMinor = major << 8 | minor;
    info.readable = known && (language == LANG_TRADITIONAL ? Contains(TRADITIONAL_VERSIONS, majorMinor)
                                                           : Contains(SIMPLIFIED_VERSIONS, majorMinor));
    return info;
}

} // namespace

// Splits the low word of the handle into primary language (10 bits) and sublanguage (the 6 above).
// 0x0804 gives primary 4 and sublanguage 2, Simplified Chinese. Chinese with another sublanguage,
// such as 0x0C04, yields IME_LANG_NONE.
uint32_t LanguageOf(HKL layout) {
    const uint32_t language = uint32_t(uintptr_t(layout) & 0xFFFF);
    const uint32_t primary = language & 0x3FF;
    const uint32_t sub = language >> 10;
    if (primary == LANG_KOREAN)
        return IME_LANG_KOREAN;
    if (primary == LANG_CHINESE && sub == SUBLANG_CHINESE_TRADITIONAL)
        return IME_LANG_CHINESE_TR;
    if (primary == LANG_CHINESE && sub == SUBLANG_CHINESE_SIMPLIFIED)
        return IME_LANG_CHINESE_SI;
    if (primary == LANG_JAPANESE)
        return IME_LANG_JAPANESE;
    return IME_LANG_NONE;
}

// Takes the 13 bits above the language word: 0xE0040804 gives 4. The top three bits, which
// IsImeLayout tests, are left out.
uint32_t LayoutImeId(HKL layout) {
    return uint32_t(uintptr_t(layout) >> 16) & 0x1FFF;
}

bool IsImeLayout(HKL layout) {
    return (uintptr_t(layout) & 0xE0000000) != 0;
}

// Returns whether the reading string can be fetched, and brings layer.info up to date on the way.
// Some callers ignore the result and call it only to have a current info.id.
bool GetImeInfo() {
    Layer & layer = State();
#ifdef OV_DEV
    if (s_devInfo) {
        layer.info = *s_devInfo;
        return layer.info.readable;
    }
#endif
    if (!layer.info.valid || layer.info.layout != layer.layout)
        layer.info = ComputeInfo(layer.layout);
    return layer.info.readable;
}

void SetLayout(HKL layout) {
    // Layout and language are stored first because GetImeInfo, called further down, reads the
    // layout from the Layer.
    Layer & layer = State();
    layer.layout = layout;
    layer.language = LanguageOf(layout);
    char codePage[8] = {};
    GetLocaleInfoA(MAKELCID(uint32_t(uintptr_t(layout) & 0xFFFF), SORT_DEFAULT), LOCALE_IDEFAULTANSICODEPAGE,
                   codePage, sizeof(codePage));
    const UINT page = UINT(atoi(codePage));
    // The lead-byte table is rebuilt when the code page changes. Page 0, also the result of a
    // failed lookup, rebuilds it on each call, so a stored 0 is never taken as proof that the
    // table is filled.
    if (page != layer.codePage || !page) {
        layer.codePage = page;
        for (int byte = 0; byte < 256; byte++)
            layer.leadBytes[byte] = IsDBCSLeadByteEx(page, BYTE(byte)) != 0;
    }
    layer.vertical = layer.language == IME_LANG_CHINESE_TR || layer.language == IME_LANG_CHINESE_SI ||
                     layer.language == IME_LANG_JAPANESE;
    if (layer.language == IME_LANG_CHINESE_SI && GetImeInfo())
        layer.vertical = 0;
    layer.horizontalReading = 1;
    if (layer.language == IME_LANG_CHINESE_TR && LayoutImeId(layout) == 6)
        layer.horizontalReading = 0;
}

// Ids 1 to 9 map to themselves, 31 to 10 and 32 to 11; another id gives 0.
uint32_t VariantTraditional(HKL layout) {
    ASSERT(LanguageOf(layout) == IME_LANG_CHINESE_TR);
    const uint32_t id = LayoutImeId(layout);
    if (id >= 1 && id <= 9)
        return id;
    return id == 31 ? 10 : id == 32 ? 11 : 0;
}

// Takes the id after the file-name lookup: winabc.ime (0x10) shares variant 4 with layout id 4,
// pyjj4.ime (0x21) gives 7 and unispim (0x22) gives 8.
uint32_t VariantSimplified(uint32_t imeId) {
    ASSERT(State().language == IME_LANG_CHINESE_SI);
    if (imeId >= 1 && imeId <= 5)
        return imeId;
    switch (imeId) {
    case 14:
        return 6;
    case 16:
        return 4;
    case 33:
        return 7;
    case 34:
        return 8;
    default:
        return 0;
    }
}

// Packs the open flag into bit 0 and the variant from bit 16 up: an open Simplified IME with id 4
// reports 0x00040001. A closed IME reports 0, while the flags carry the language either way.
void GetStatus(uint32_t * value, uint32_t * flags) {
    Layer & layer = State();
    bool open = ImmCall(Imm().getOpenStatus, layer.gameContext) != 0;
    // The range test depends on the order of the IME_LANG values. Within it, an IME that is open
    // but not in native input mode counts as closed, and so does one whose conversion status can't
    // be read.
    if (open && layer.language >= IME_LANG_KOREAN && layer.language <= IME_LANG_CHINESE_SI) {
        DWORD conversion = 0, sentence = 0;
        ImmCall(Imm().getConversionStatus, layer.gameContext, &conversion, &sentence);
        open = (conversion & IME_CMODE_NATIVE) != 0;
    }
    uint32_t variant = 0;
    if (open && layer.language == IME_LANG_CHINESE_TR)
        variant = VariantTraditional(layer.layout);
    else if (open && layer.language == IME_LANG_CHINESE_SI) {
        // Called for its side effect: info.id must belong to the current layout before it is
        // mapped.
        GetImeInfo();
        variant = VariantSimplified(layer.info.id);
    }
    *value = open ? 1 | variant << 16 : 0;
    *flags = layer.language;
}

void LoadImeFile() {
    Layer & layer = State();
    // The previous module goes first, so each early return below leaves the function pointers null
    // and BuildReadingBlock falls back to the private area.
    UnloadImeFile();
    if (layer.language != IME_LANG_CHINESE_TR && layer.language != IME_LANG_CHINESE_SI)
        return;
    char file[MAX_PATH] = {};
    if (!ImmCall(Imm().getIMEFileNameA, layer.layout, file, UINT(sizeof(file) - 1)) || !file[0])
        return;
    layer.imeFile = LoadLibraryA(file);
    if (!layer.imeFile)
        return;
    // Either export may be missing, so users test the pointer before calling.
    layer.getReadingString = OsWin32Proc<GetReadingStringFn>(layer.imeFile, "GetReadingString");
    layer.showReadingWindow = OsWin32Proc<ShowReadingWindowFn>(layer.imeFile, "ShowReadingWindow");
}

// The function pointers lead into the module and are cleared with it. With nothing loaded the call
// merely clears them again.
void UnloadImeFile() {
    Layer & layer = State();
    if (layer.imeFile)
        FreeLibrary(layer.imeFile);
    layer.imeFile = nullptr;
    layer.getReadingString = nullptr;
    layer.showReadingWindow = nullptr;
}

#ifdef OV_DEV
// Stores only the pointer, so the record must outlive its use here. The cached info is dropped so
// that nothing of the earlier record remains.
void ImeDevSetInfo(const ImeInfo * info) {
    s_devInfo = info;
    State().info = {};
}
#endif

} // namespace IIme
