// The optional music add-on, found through the machine's registry and bound by name.
#include "Engine/Sound/SndMusicAddOn.h"
#include "Base/rtl/Log.h"
#include "Engine/Sound/Snd.h"
#include "Os/OsLibrary.h"
#include "Os/OsReg.h"

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <string>

namespace ISndMusicAddOn {

// Only the machine's key: any program of the user could write the user's.
constexpr wchar_t KEY[] = L"Software\\Tallomer\\Orvalis\\MusicAddOn";
constexpr wchar_t VALUE[] = L"MusicPath";
constexpr wchar_t LIBRARY[] = L"OvMusic.dll";
// Leaves room for the terminator in a buffer of 513 characters.
constexpr unsigned PATH_CHARS = 512;
constexpr int32_t SILENT = -10000;

// Pointers into the loaded library, valid only until it is freed; SndMusicAddOnUnload clears them
// before that.
struct Calls {
    int (*initialize)();
    void (*destroy)();
    void (*setLogging)(int);
    int (*start)(const SndMusicStartRecord *);
    void (*stop)();
    int (*getFormat)(SndWaveFormat *);
    uint32_t (*getData)(void *, uint32_t);
    int32_t (*getVolume)();
};

// Status and stream number are atomic because the decode thread uses them too. The record lives
// here so that its address stays the same while a stream reads it.
struct Module {
    OsModule              library = nullptr;
    Calls                 calls{};
    bool                  bound = false;
    std::atomic<uint32_t> status{SND_MUSIC_ADDON_NONE};
    std::atomic<uint32_t> stream{0};
    uint32_t              lastStream = 0;
    SndMusicStartRecord   record{1, 0, 0, {}};
};

Module & M() {
    static Module s_module;
    return s_module;
}

template <typename T>
bool Find(OsModule library, const char name[], T * out) {
    *out = reinterpret_cast<T>(OsLibraryFind(library, name));
    return *out != nullptr;
}

// All eight functions must be there; the search stops at the first one missing, and the caller
// then drops the whole set.
bool Bind(OsModule library, Calls * c) {
    return Find(library, "OvMusicInitialize", &c->initialize) && Find(library, "OvMusicDestroy", &c->destroy) &&
           Find(library, "OvMusicSetLogging", &c->setLogging) && Find(library, "OvMusicStart", &c->start) &&
           Find(library, "OvMusicStop", &c->stop) && Find(library, "OvMusicGetFormat", &c->getFormat) &&
           Find(library, "OvMusicGetData", &c->getData) && Find(library, "OvMusicGetVolume", &c->getVolume);
}

// Rejects a stream that was stopped or replaced. With stream 5 running, 4 no longer matches, and 0
// never does.
bool Current(uint32_t stream) {
    return M().bound && stream && stream == M().stream.load();
}

} // namespace ISndMusicAddOn

uint32_t SndGetMusicAddOnStatus() {
    return ISndMusicAddOn::M().status.load();
}

// Status climbs from NONE to FOUND once a folder is registered, and to READY once the library is
// bound and initialised. Any failure after FOUND leaves it there, so installed but unusable can be
// told from not installed.
void SndMusicAddOnLoad() {
    using namespace ISndMusicAddOn;
    Module & m = M();
    m.status.store(SND_MUSIC_ADDON_NONE);
    wchar_t folder[PATH_CHARS + 1] = {};
    OsRegKey key = OsRegOpenKey(OsRegLocalMachine(), KEY, OS_REG_READ);
    OsRegQueryString(key, VALUE, PATH_CHARS + 1, folder);
    OsRegCloseKey(key);
    // The buffer starts zeroed, so a missing key or value shows up as an empty folder.
    if (!folder[0]) {
        SndMusicAddOnUnload();
        return;
    }
    m.status.store(SND_MUSIC_ADDON_FOUND);
    std::wstring path = folder;
    if (path.back() != L'\\' && path.back() != L'/')
        path += L'\\';
    path += LIBRARY;
    m.library = OsLibraryLoadInstalled(path.c_str());
    Calls calls{};
    // Runs left to right: the initialise call comes only after each function was found. The table
    // is filled locally and kept only on success, so bound never goes with a partial one.
    if (m.library && Bind(m.library, &calls) && calls.initialize()) {
        m.calls = calls;
        m.bound = true;
        m.status.store(SND_MUSIC_ADDON_READY);
        return;
    }
    // Silent: the files play instead.
    SndMusicAddOnUnload();
}

// The add-on's destroy runs only after a successful initialise, and before the library that holds
// its code is freed. Without a library and with nothing bound, a call just resets the state.
void SndMusicAddOnUnload() {
    using namespace ISndMusicAddOn;
    Module & m = M();
    if (m.bound)
        m.calls.destroy();
    m.calls = {};
    m.bound = false;
    m.stream.store(0);
    if (m.library) {
        uint32_t error = 0;
        OsLibraryFree(m.library, &error);
        m.library = nullptr;
    }
    // FOUND survives, as a failed load comes through here and has to stay visible.
    if (m.status.load() != SND_MUSIC_ADDON_FOUND)
        m.status.store(SND_MUSIC_ADDON_NONE);
}

// Returns 0 when nothing is bound or the add-on refuses. A new number also makes the previous
// stream's number stale, so its late calls are ignored.
uint32_t SndMusicAddOnStart() {
    using namespace ISndMusicAddOn;
    Module & m = M();
    if (!m.bound || !m.calls.start(&m.record))
        return 0;
    m.status.store(SND_MUSIC_ADDON_STREAMING);
    // Never 0, which means none.
    m.lastStream = m.lastStream + 1 ? m.lastStream + 1 : 1;
    m.stream.store(m.lastStream);
    return m.lastStream;
}

void SndMusicAddOnStop(uint32_t stream) {
    using namespace ISndMusicAddOn;
    if (!Current(stream))
        return;
    M().calls.stop();
    M().stream.store(0);
    M().status.store(SND_MUSIC_ADDON_READY);
}

// The caller's format is written only on success. For 16-bit stereo at 44100 Hz the block size
// must be 4 and the byte rate 176400.
bool SndMusicAddOnGetFormat(uint32_t stream, SndWaveFormat * format) {
    using namespace ISndMusicAddOn;
    SndWaveFormat got{};
    if (!Current(stream) || !M().calls.getFormat(&got))
        return false;
    // Outside code: only what the stream buffer can take, with block sizes that agree.
    const bool usable = got.formatTag == 1 && got.bitsPerSample == 16 && got.channels >= 1 && got.channels <= 2 &&
                        got.samplesPerSec >= 8000 && got.samplesPerSec <= 48000 &&
                        got.blockAlign == got.channels * 2 && got.avgBytesPerSec == got.samplesPerSec * got.blockAlign;
    if (!usable) {
        LogPrintA(LOG_LEVEL_ERROR, "Music add-on format not usable (%u, %u channels, %u Hz, %u bits)", got.formatTag,
                  got.channels, got.samplesPerSec, got.bitsPerSample);
        return false;
    }
    // No extra format bytes are passed on, so the size must not claim any.
    got.extraSize = 0;
    *format = got;
    return true;
}

uint32_t SndMusicAddOnGetData(uint32_t stream, uint8_t * buffer, uint32_t bytes) {
    using namespace ISndMusicAddOn;
    if (!Current(stream))
        return 0;
    uint32_t got = 0;
    while (got < bytes) {
        // The count is cut to the room left, so the write position stays inside the buffer. For
        // 4096 bytes, a first 3000 leaves 1096, and a second answer of 2000 counts as 1096.
        const uint32_t n = std::min(M().calls.getData(buffer + got, bytes - got), bytes - got);
        // Nothing more to give: without this the loop would spin for ever. The caller gets a short
        // count.
        if (!n)
            break;
        got += n;
    }
    return got;
}

int32_t SndMusicAddOnGetVolume(uint32_t stream) {
    using namespace ISndMusicAddOn;
    if (!Current(stream))
        return 0;
    return std::clamp(M().calls.getVolume(), SILENT, 0);
}

// Keys other than these two are ignored. The record handed to the add-on is changed in place, so a
// running stream sees the new value as well.
void SndMusicAddOnNoteVar(uint32_t key, uint32_t value) {
    SndMusicStartRecord & record = ISndMusicAddOn::M().record;
    if (key == SND_VAR_MUSIC_STATE)
        record.state = value;
    else if (key == SND_VAR_MUSIC_MODE)
        record.mode = value;
}
