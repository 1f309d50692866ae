// MP3 test tool: decodes files to raw PCM, reports the byte counts of many files at once, and runs
// the fixed-seed mutation test over a short file.
//   Mp3Tool decode <in.mp3> <out.pcm>
//   Mp3Tool lengths <file>...         one line "<bytes> <file>" each; -1 when the file does not open
//   Mp3Tool pcm <file>...             each file's PCM to <file>.pcm, a line "<bytes> <file>" each
//   Mp3Tool mutate <file> <seed> <count>
// Before the command, --portable decodes with the portable stages whatever the processor offers.
#include "Engine/Sound/Mp3/Mp3.h"
#include "Engine/Sound/Mp3/Mp3Tables.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

bool ReadFile(const char path[], std::vector<uint8_t> * bytes) {
    FILE * file = std::fopen(path, "rb");
    if (!file) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return false;
    }
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        bytes->insert(bytes->end(), buffer, buffer + n);
    std::fclose(file);
    return true;
}

// Decodes the whole data into `pcm` (or only counts), with `freeBytes` offered per frame.
// Returns -1 when no frame opens, else the bytes produced. A frame that gives nothing does not
// end the pass: the data is used up.
int64_t Decode(Mp3Decoder * decoder, const uint8_t * data, size_t size, uint32_t freeBytes,
               std::vector<uint8_t> * pcm, std::vector<size_t> * frameStarts = nullptr) {
    if (!Mp3Open(decoder, data, size, nullptr))
        return -1;
    int64_t total = 0;
    uint8_t out[MP3_OUTPUT_BYTES];
    for (;;) {
        uint8_t * p = out;
        uint32_t free = freeBytes;
        const int32_t result = Mp3DecodeFrame(decoder, &p, &free);
        if (result == 0 && decoder->streamPos >= size)
            break;
        if (frameStarts && result != 0)
            frameStarts->push_back(decoder->streamPos - decoder->mainDataLength - decoder->sideInfoLength -
                                   decoder->headerSize);
        const uint32_t n = uint32_t(p - out);
        total += n;
        if (pcm)
            pcm->insert(pcm->end(), out, p);
    }
    return total;
}

// Decodes a file whole and writes its PCM; the bytes produced, or -2 when a file fails.
int64_t DecodeToFile(Mp3Decoder * decoder, const char in[], const char outPath[]) {
    std::vector<uint8_t> data;
    if (!ReadFile(in, &data))
        return -2;
    std::vector<uint8_t> pcm;
    const int64_t bytes = Decode(decoder, data.data(), data.size(), MP3_OUTPUT_BYTES, &pcm);
    FILE * out = std::fopen(outPath, "wb");
    if (!out || std::fwrite(pcm.data(), 1, pcm.size(), out) != pcm.size()) {
        std::fprintf(stderr, "cannot write %s\n", outPath);
        return -2;
    }
    std::fclose(out);
    return bytes;
}

int CommandDecode(const char in[], const char outPath[]) {
    auto decoder = std::make_unique<Mp3Decoder>();
    const int64_t bytes = DecodeToFile(decoder.get(), in, outPath);
    if (bytes == -2)
        return 2;
    std::printf("%lld\n", static_cast<long long>(bytes));
    return 0;
}

int CommandLengths(int count, char * paths[]) {
    auto decoder = std::make_unique<Mp3Decoder>();
    for (int i = 0; i < count; ++i) {
        std::vector<uint8_t> data;
        if (!ReadFile(paths[i], &data))
            return 2;
        const int64_t bytes = Decode(decoder.get(), data.data(), data.size(), MP3_OUTPUT_BYTES, nullptr);
        std::printf("%lld %s\n", static_cast<long long>(bytes), paths[i]);
    }
    return 0;
}

int CommandPcm(int count, char * paths[]) {
    auto decoder = std::make_unique<Mp3Decoder>();
    for (int i = 0; i < count; ++i) {
        const int64_t bytes = DecodeToFile(decoder.get(), paths[i], (std::string(paths[i]) + ".pcm").c_str());
        if (bytes == -2)
            return 2;
        std::printf("%lld %s\n", static_cast<long long>(bytes), paths[i]);
    }
    return 0;
}

// Flipped bits in the headers and side information of random frames, with whole and small
// outputs, then the file cut at every offset. A crash or an assertion ends the process.
int CommandMutate(const char path[], uint32_t seed, uint32_t count) {
    std::vector<uint8_t> data;
    if (!ReadFile(path, &data))
        return 2;
    auto decoder = std::make_unique<Mp3Decoder>();
    std::vector<size_t> starts;
    if (Decode(decoder.get(), data.data(), data.size(), MP3_OUTPUT_BYTES, nullptr, &starts) <= 0 || starts.empty()) {
        std::fprintf(stderr, "%s does not decode\n", path);
        return 2;
    }
    std::mt19937 random(seed);
    const uint32_t outputs[] = {0, 1, 1151, 2304, 4607, MP3_OUTPUT_BYTES};
    uint64_t produced = 0;
    uint64_t corrupt = 0;
    for (uint32_t i = 0; i < count; ++i) {
        std::vector<uint8_t> copy = data;
        const uint32_t flips = 1 + random() % 4;
        for (uint32_t f = 0; f < flips; ++f) {
            const size_t start = starts[random() % starts.size()];
            const size_t at = start + random() % 38;
            if (at < copy.size())
                copy[at] ^= uint8_t(1u << (random() % 8));
        }
        const int64_t bytes = Decode(decoder.get(), copy.data(), copy.size(), outputs[random() % 6], nullptr);
        produced += bytes > 0 ? uint64_t(bytes) : 0;
        corrupt += decoder->corruptGranules;
    }
    uint32_t opened = 0;
    for (size_t cut = 0; cut <= data.size(); ++cut) {
        std::vector<uint8_t> prefix(data.begin(), data.begin() + cut);
        opened += Decode(decoder.get(), prefix.data(), prefix.size(), MP3_OUTPUT_BYTES, nullptr) >= 0;
    }
    std::printf("mutations=%u produced=%llu cuts=%zu opened=%u corrupt_granules=%llu\n", count,
                static_cast<unsigned long long>(produced), data.size() + 1, opened,
                static_cast<unsigned long long>(corrupt));
    return 0;
}

} // namespace

int main(int argc, char * argv[]) {
    Mp3Init();
    if (argc >= 2 && !std::strcmp(argv[1], "--portable")) {
        Mp3SelectKernels(0);
        --argc;
        ++argv;
    }
    if (argc == 4 && !std::strcmp(argv[1], "decode"))
        return CommandDecode(argv[2], argv[3]);
    if (argc >= 2 && !std::strcmp(argv[1], "lengths"))
        return CommandLengths(argc - 2, argv + 2);
    if (argc >= 2 && !std::strcmp(argv[1], "pcm"))
        return CommandPcm(argc - 2, argv + 2);
    if (argc == 5 && !std::strcmp(argv[1], "mutate"))
        return CommandMutate(argv[2], uint32_t(std::strtoul(argv[3], nullptr, 10)),
                             uint32_t(std::strtoul(argv[4], nullptr, 10)));
    std::fprintf(stderr, "usage: Mp3Tool decode <in> <out> | lengths <file>... | pcm <file>... | mutate <file> <seed> <count>\n");
    return 2;
}
