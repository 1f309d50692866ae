// JPEG encoding through GDI+, loaded from the system folder on first use and shut down at exit.
#include "Os/OsJpeg.h"
#include "Os/OsLibrary.h"
#include "Base/rtl/EdError.h"

#include <windows.h>
#include <objidl.h>

#include <cstdlib>
#include <cstring>

namespace IOsJpeg {

// Mirrors a structure of the GDI+ C interface, as do the three types below. The library's
// functions are found by name and called without its headers, so field order, types and packing
// must match what the library expects.
struct StartupInput {
    UINT32 version;
    void * debugCallback;
    BOOL   suppressBackgroundThread;
    BOOL   suppressExternalCodecs;
};

// The string and signature pointers lead into the same buffer that holds the entries, so an entry
// is of use only while that buffer lives.
struct CodecInfo {
    CLSID         clsid;
    GUID          formatId;
    const WCHAR * codecName;
    const WCHAR * dllName;
    const WCHAR * formatDescription;
    const WCHAR * filenameExtension;
    const WCHAR * mimeType;
    DWORD         flags, version, sigCount, sigSize;
    const BYTE *  sigPattern;
    const BYTE *  sigMask;
};

struct EncoderParameter {
    GUID   guid;
    ULONG  count;
    ULONG  type;
    void * value;
};

// One element is enough, since quality is the only parameter passed; more would need a larger
// array and a matching count.
struct EncoderParameters {
    UINT             count;
    EncoderParameter parameter[1];
};

constexpr GUID  kEncoderQuality = {0x1d5be4b5, 0xfa4a, 0x452d, {0x9c, 0xdd, 0x5d, 0xb3, 0x51, 0x05, 0xe7, 0xeb}};
constexpr ULONG kValueLong = 4;
constexpr INT   kFormat32bppRgb = 0x22009;
// Size of FindEncoder's stack buffer. A codec list that needs more makes the search fail instead
// of overrunning it.
constexpr UINT  kMaxEncoderBytes = 8192;

using StartupFn = int(WINAPI *)(ULONG_PTR *, const StartupInput *, void *);
using ShutdownFn = void(WINAPI *)(ULONG_PTR);
using EncodersSizeFn = int(WINAPI *)(UINT *, UINT *);
using EncodersFn = int(WINAPI *)(UINT, UINT, CodecInfo *);
using CreateBitmapFn = int(WINAPI *)(INT, INT, INT, INT, BYTE *, void **);
using SaveFn = int(WINAPI *)(void *, IStream *, const CLSID *, const EncoderParameters *);
using DisposeFn = int(WINAPI *)(void *);

// A non-null library after Start means GDI+ is running, token and shutdown are valid and jpeg
// holds the encoder's class id. A failed start leaves attempted set, so it is not tried again.
struct State {
    bool       attempted = false;
    HMODULE    library = nullptr;  // null: no encoder
    ULONG_PTR  token = 0;
    ShutdownFn shutdown = nullptr;
    CLSID      jpeg{};
} s_state;

// Needs a loaded library; a missing export asserts with its name. Start looks up its two functions
// directly instead, so that their absence only means no encoder.
template <class Fn>
Fn Function(const char name[]) {
    FARPROC address = GetProcAddress(s_state.library, name);
    ASSERTMSG(address, name);
    return reinterpret_cast<Fn>(reinterpret_cast<void *>(address));
}

// Compares without regard to ASCII case and includes the terminator, so both strings must end
// together: "IMAGE/JPEG" matches, while "image/jpe" fails at index 9, where its terminator meets
// 'g'.
bool IsJpegMime(const WCHAR * mime) {
    static const char kMime[] = "image/jpeg";
    if (!mime)
        return false;
    for (size_t i = 0;; ++i) {
        WCHAR c = mime[i];
        if (c >= L'A' && c <= L'Z')
            c = WCHAR(c - L'A' + L'a');
        if (c != WCHAR(kMime[i]))
            return false;
        if (!c)
            return true;
    }
}

// Works only between GDI+ startup and shutdown. It first asks for the number of encoders and the
// bytes they need, then fetches the list. The byte size is more than count times the entry size,
// because the strings follow the entries.
bool FindEncoder() {
    UINT count = 0, bytes = 0;
    if (Function<EncodersSizeFn>("GdipGetImageEncodersSize")(&count, &bytes) != 0 || !bytes ||
        bytes > kMaxEncoderBytes)
        return false;
    alignas(CodecInfo) BYTE buffer[kMaxEncoderBytes];
    auto * codecs = reinterpret_cast<CodecInfo *>(buffer);
    if (Function<EncodersFn>("GdipGetImageEncoders")(count, bytes, codecs) != 0)
        return false;
    // The second condition keeps every entry read inside the bytes the library reported, even if
    // the count were larger.
    for (UINT i = 0; i < count && (i + 1) * sizeof(CodecInfo) <= bytes; ++i) {
        if (IsJpegMime(codecs[i].mimeType)) {
            // Copied by value, because the buffer ends with this function.
            s_state.jpeg = codecs[i].clsid;
            return true;
        }
    }
    return false;
}

// GDI+ must be shut down while its code is still loaded. Clearing library makes a later
// OsJpegEncode return false, as attempted stays set and nothing is loaded again.
void Shutdown() {
    if (!s_state.library)
        return;
    s_state.shutdown(s_state.token);
    FreeLibrary(s_state.library);
    s_state.library = nullptr;
}

// Leaves library set only when each step worked; otherwise it undoes the steps already taken, in
// reverse order.
void Start() {
    s_state.attempted = true;
    s_state.library = OsLoadSystemLibrary(L"gdiplus.dll");
    if (!s_state.library)
        return;
    auto startup = reinterpret_cast<StartupFn>(reinterpret_cast<void *>(GetProcAddress(s_state.library, "GdiplusStartup")));
    s_state.shutdown = reinterpret_cast<ShutdownFn>(reinterpret_cast<void *>(GetProcAddress(s_state.library, "GdiplusShutdown")));
    // Interface version 1, no debug callback, built-in codecs only. The background thread is not
    // suppressed, which is why startup may be given null for its output argument.
    StartupInput input = {1, nullptr, FALSE, TRUE};
    bool started = startup && s_state.shutdown && startup(&s_state.token, &input, nullptr) == 0;
    if (started && FindEncoder()) {
        // Registered on success only, so the exit handler and the clean-up below never both shut
        // down the same start.
        std::atexit(Shutdown);
        return;
    }
    if (started)
        s_state.shutdown(s_state.token);
    FreeLibrary(s_state.library);
    s_state.library = nullptr;
}

// A stream over the end of a byte array: writes land at the position, which starts where the
// array ended; seeking and the size work over the written part.
class CArrayStream final : public IStream {
public:
    // Bytes already in the array stay in front of the stream: with 100 bytes there, stream
    // position 0 is array index 100.
    explicit CArrayStream(TArray<uint8_t> * bytes) : m_bytes(bytes), m_base(bytes->Count()) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void ** out) override {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ISequentialStream) || IsEqualIID(iid, IID_IStream)) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The count is a constant because the stream lives on OsJpegEncode's stack and no release may
    // delete it. For the same reason QueryInterface hands out the pointer without counting.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE Read(void *, ULONG, ULONG *) override { return E_NOTIMPL; }
    // Grows the array only as far as the write passes its end and zeroes the new part, so a gap
    // left by a seek reads as zeros. With base 100, position 20, 10 bytes to write and 110 in the
    // array, end is 130: 20 bytes are added, indexes 110 to 119 stay zero and the data lands at
    // 120 to 129.
    HRESULT STDMETHODCALLTYPE Write(const void * data, ULONG count, ULONG * written) override {
        size_t end = m_base + m_position + count;
        if (end > m_bytes->Count()) {
            size_t old = m_bytes->Count();
            m_bytes->Append(end - old);
            std::memset(m_bytes->Data() + old, 0, end - old);
        }
        std::memcpy(m_bytes->Data() + m_base + m_position, data, count);
        m_position += count;
        if (written)
            *written = count;
        return S_OK;
    }
    // Moves the position without growing the array. A target past the end is accepted and filled
    // by the next Write; one before the stream's start is refused and leaves the position as it
    // was.
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER * position) override {
        int64_t from = origin == STREAM_SEEK_SET ? 0 : origin == STREAM_SEEK_CUR ? int64_t(m_position) : int64_t(Size());
        if (origin > STREAM_SEEK_END)
            return STG_E_INVALIDFUNCTION;
        int64_t to = from + move.QuadPart;
        if (to < 0)
            return STG_E_INVALIDFUNCTION;
        m_position = size_t(to);
        if (position)
            position->QuadPart = uint64_t(to);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream *, ULARGE_INTEGER, ULARGE_INTEGER *, ULARGE_INTEGER *) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    // Reports type and size only; the name stays null whatever the flag asks for.
    HRESULT STDMETHODCALLTYPE Stat(STATSTG * stat, DWORD) override {
        if (!stat)
            return STG_E_INVALIDPOINTER;
        std::memset(stat, 0, sizeof *stat);
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = Size();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IStream **) override { return E_NOTIMPL; }

private:
    size_t Size() const { return m_bytes->Count() - m_base; }

    TArray<uint8_t> * m_bytes;
    size_t            m_base;
    size_t            m_position = 0;
};

} // namespace IOsJpeg

// Appends the encoded image to out and keeps what was there. The pixels are rows of width * 4
// bytes without padding. The first call loads GDI+.
bool OsJpegEncode(const uint8_t * pixels, uint32_t width, uint32_t height, uint32_t quality, TArray<uint8_t> * out) {
    using namespace IOsJpeg;
    if (!s_state.attempted)
        Start();
    // The limits keep the casts to INT below in range: the largest width, 536870911, gives a row
    // of 2147483644 bytes, which still fits.
    if (!s_state.library || width > 0x7FFFFFFF / 4 || height > 0x7FFFFFFF)
        return false;
    void * bitmap = nullptr;
    // The bitmap uses the caller's pixels in place, so they must stay valid until it is disposed
    // of below.
    if (Function<CreateBitmapFn>("GdipCreateBitmapFromScan0")(INT(width), INT(height), INT(width * 4), kFormat32bppRgb,
                                                              const_cast<BYTE *>(pixels), &bitmap) != 0)
        return false;
    // The parameter holds a pointer to this value, so it must outlive the save call.
    LONG value = LONG(quality);
    EncoderParameters parameters = {1, {{kEncoderQuality, 1, kValueLong, &value}}};
    size_t before = out->Count();
    CArrayStream stream(out);
    bool saved = Function<SaveFn>("GdipSaveImageToStream")(bitmap, &stream, &s_state.jpeg, &parameters) == 0;
    Function<DisposeFn>("GdipDisposeImage")(bitmap);
    // A failed save may have written part of an image; cutting back to the old count removes it.
    if (!saved)
        out->Truncate(before);
    return saved;
}
