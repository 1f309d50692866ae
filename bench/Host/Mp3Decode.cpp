// Decoding speed: a 44.1 kHz stereo 128 kbit/s file of three minutes to 16-bit PCM, ours against
// libmpg123 in the same process, taken in turns, the best of nine runs each.
#include "../BenchUtil.h"
#include "Engine/Sound/Mp3/Mp3.h"

#include <mpg123.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// A file that can't be opened and an empty file both give an empty vector, which main treats as
// the same failure.
std::vector<uint8_t> ReadAll(const char path[]) {
    std::vector<uint8_t> bytes;
    FILE * file = std::fopen(path, "rb");
    if (!file)
        return bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
    return bytes;
}

size_t DecodeOurs(Mp3Decoder * decoder, const std::vector<uint8_t> & data, std::vector<uint8_t> * pcm) {
    Mp3Open(decoder, data.data(), data.size(), nullptr);
    uint8_t * p = pcm->data();
    uint32_t free = uint32_t(pcm->size());
    // All the work is in the condition. The call advances p and free, and a result of 0 ends the
    // loop only once the input is used up. It also stops when less than MP3_OUTPUT_BYTES of room
    // is left.
    while (free >= MP3_OUTPUT_BYTES && (Mp3DecodeFrame(decoder, &p, &free) != 0 || decoder->streamPos < data.size())) {
    }
    return size_t(p - pcm->data());
}

size_t DecodeReference(const std::vector<uint8_t> & data, std::vector<uint8_t> * pcm) {
    mpg123_handle * handle = mpg123_new(nullptr, nullptr);
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // With gapless decoding on, libmpg123 can trim encoder delay and padding, which would change
    // the PCM length compared in main.
    mpg123_param(handle, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
    // Clears the accepted formats so that the next call leaves 44.1 kHz 16-bit stereo as the only
    // one.
    mpg123_format_none(handle);
    mpg123_format(handle, 44100, MPG123_STEREO, MPG123_ENC_SIGNED_16);
    mpg123_open_feed(handle);
    mpg123_feed(handle, data.data(), data.size());
    size_t total = 0;
    for (;;) {
        size_t done = 0;
        const int result = mpg123_read(handle, pcm->data() + total, pcm->size() - total, &done);
        total += done;
        // A new format is reported before the first samples and isn't an end. Once the fed data
        // runs out, the result is a request for more, which stops the loop.
        if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
            break;
    }
    mpg123_delete(handle);
    return total;
}

} // namespace

int main() {
    const char * path = std::getenv("OV_BENCH_MP3");
    const std::vector<uint8_t> data = path ? ReadAll(path) : std::vector<uint8_t>();
    if (data.empty()) {
        std::fprintf(stderr, "OV_BENCH_MP3 names no readable file\n");
        return 1;
    }
    Mp3Init();
    mpg123_init();
    auto decoder = std::make_unique<Mp3Decoder>();
    // Three minutes of 16-bit stereo take 180 * 44100 * 4 = 31,752,000 bytes, so 64 MiB leaves
    // room. Both buffers are allocated once, outside the timings.
    std::vector<uint8_t> ours(64u << 20);
    std::vector<uint8_t> ref(64u << 20);
    size_t oursBytes = 0;
    size_t refBytes = 0;
    std::vector<double> oursTimes;
    std::vector<double> refTimes;
    // The two take turns; load only lengthens a round, so each side's best is its figure.
    for (int round = 0; round < 9; ++round) {
        // A median of one run is simply that run's time, so each round adds one time to each side.
        oursTimes.push_back(BenchMedianSeconds(1, [&] { oursBytes = DecodeOurs(decoder.get(), data, &ours); }));
        refTimes.push_back(BenchMedianSeconds(1, [&] { refBytes = DecodeReference(data, &ref); }));
    }
    // A mismatch, or no output from ours, is only reported; the times are still printed and the
    // exit code stays 0.
    if (!oursBytes || oursBytes != refBytes)
        std::fprintf(stderr, "PCM lengths differ: ours %zu, libmpg123 %zu\n", oursBytes, refBytes);
    BenchPrintBestTimes("mp3_decode", BenchSideOf(oursTimes), BenchSideOf(refTimes));
    return 0;
}
