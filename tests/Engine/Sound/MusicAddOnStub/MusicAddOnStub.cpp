// The test music add-on, exporting the eight entry points by their plain names.
#include "MusicAddOnStub.h"
#include "Engine/Sound/SndDevice.h"

#include <cstring>
#include <vector>

namespace {

// Has to match the six words per record that the header promises to callers of OvMusicStubStarts.
constexpr uint32_t RECORD_WORDS = 6;
constexpr uint32_t SHORT_READ = 100;

uint32_t              s_mode = MUSIC_STUB_NORMAL;
bool                  s_running = false;
uint64_t              s_frame = 0;
uint32_t              s_byteInFrame = 0;
// Start records laid end to end. Nothing here clears them, so counts keep growing over stops and
// restarts while the module stays loaded.
std::vector<uint32_t> s_starts;

} // namespace

extern "C" {

__declspec(dllexport) void OvMusicStubSetMode(uint32_t mode) {
    s_mode = mode;
}

// Returns the full count even when max cuts the copy short, so a result above max tells the caller
// that records were left out.
__declspec(dllexport) uint32_t OvMusicStubStarts(uint32_t * words, uint32_t max) {
    const uint32_t count = uint32_t(s_starts.size() / RECORD_WORDS);
    const uint32_t copied = count < max ? count : max;
    std::memcpy(words, s_starts.data(), copied * RECORD_WORDS * sizeof(uint32_t));
    return count;
}

__declspec(dllexport) int OvMusicInitialize() {
    return s_mode != MUSIC_STUB_NO_INIT;
}

__declspec(dllexport) void OvMusicDestroy() {
    s_running = false;
}

__declspec(dllexport) void OvMusicSetLogging(int) {}

__declspec(dllexport) int OvMusicStart(const uint32_t * record) {
    // Recorded before the mode is looked at, so refused starts are counted too.
    s_starts.insert(s_starts.end(), record, record + RECORD_WORDS);
    if (s_mode == MUSIC_STUB_NO_START)
        return 0;
    s_running = true;
    // Every successful start begins the sine again from its first byte.
    s_frame = 0;
    s_byteInFrame = 0;
    return 1;
}

__declspec(dllexport) void OvMusicStop() {
    s_running = false;
}

__declspec(dllexport) int OvMusicGetFormat(SndWaveFormat * format) {
    if (s_mode == MUSIC_STUB_NO_FORMAT)
        return 0;
    *format = SndWaveFormat{1, 2, MUSIC_STUB_RATE, MUSIC_STUB_RATE * 4, 4, 16, 0};
    if (s_mode == MUSIC_STUB_BAD_FORMAT)
        *format = SndWaveFormat{1, 2, MUSIC_STUB_RATE, MUSIC_STUB_RATE * 2, 2, 8, 0};
    if (s_mode == MUSIC_STUB_NO_RATE)
        format->avgBytesPerSec = 0;
    return 1;
}

// Whole stereo frames of the sine, continued across calls byte by byte.
__declspec(dllexport) uint32_t OvMusicGetData(uint8_t * buffer, uint32_t bytes) {
    if (!s_running || s_mode == MUSIC_STUB_EMPTY_READS)
        return 0;
    const uint32_t count = s_mode == MUSIC_STUB_SHORT_READS && bytes > SHORT_READ ? SHORT_READ : bytes;
    for (uint32_t i = 0; i < count; ++i) {
        const int16_t sample = MusicStubSample(s_frame);
        const uint32_t inSample = s_byteInFrame % 2;
        // Low byte first, the same sample for both channels: 10000 is 0x2710 and goes out as 10 27
        // 10 27. A read of 6 bytes ends inside the second frame, and the next one resumes at its
        // third byte.
        buffer[i] = uint8_t(uint16_t(sample) >> (8 * inSample));
        if (++s_byteInFrame == 4) {
            s_byteInFrame = 0;
            ++s_frame;
        }
    }
    // Only the reported count is false: 100 bytes written are returned as 407, and the buffer is
    // never overrun here.
    return s_mode == MUSIC_STUB_HOSTILE ? count * 4 + 7 : count;
}

__declspec(dllexport) int32_t OvMusicGetVolume() {
    return s_mode == MUSIC_STUB_HOSTILE ? 12345 : MUSIC_STUB_VOLUME;
}

} // extern "C"
