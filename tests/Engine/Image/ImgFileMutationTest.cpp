// Every reader and the cube reader over mutated files of every kind (fixed seed, bounded count):
// no assertion fires and, in the sanitized host build, nothing is read or written out of bounds.
// Truncation at every offset, extreme 32-bit values at every word, and random byte changes.
#include "ImgFileCorpus.h"
#include "ImgFileReaders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

namespace {

using namespace ImgFileTest;

constexpr uint32_t kSeed = 41;
constexpr uint64_t kMaxPixels = 1 << 20;

TEST(ImgFileMutation, CorpusIsRead) {
    for (const CorpusFile & file : BuildCorpus()) {
        uint32_t accepted = RunReaders(file.bytes.data(), file.bytes.size(), kMaxPixels);
        EXPECT_EQ(accepted, file.refused ? 0u : 1u) << file.name;
    }
}

TEST(ImgFileMutation, TruncatedExtremeAndRandom) {
    std::printf("mutation seed %u\n", kSeed);
    std::mt19937 random(kSeed);
    const uint32_t extremes[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFF0, 0xFFFFFFFF, 0x4000, 0x10000};
    uint64_t runs = 0;
    for (const CorpusFile & file : BuildCorpus()) {
        const std::vector<uint8_t> & original = file.bytes;
        size_t step = original.size() > 2048 ? original.size() / 512 : 1;
        for (size_t length = 0; length < original.size(); length += step) {
            std::vector<uint8_t> cut(original.begin(), original.begin() + long(length));
            RunReaders(cut.data(), cut.size(), kMaxPixels);
            ++runs;
        }
        size_t words = std::min<size_t>(original.size() / 4, 64);
        for (size_t w = 0; w < words; ++w) {
            for (uint32_t value : extremes) {
                std::vector<uint8_t> b = original;
                ImgFilePutLe32(b.data() + 4 * w, value);
                RunReaders(b.data(), b.size(), kMaxPixels);
                ImgFilePutBe32(b.data() + 4 * w, value);
                RunReaders(b.data(), b.size(), kMaxPixels);
                runs += 2;
            }
        }
        for (int n = 0; n < 250; ++n) {
            std::vector<uint8_t> b = original;
            int changes = 1 + int(random() % 8);
            for (int k = 0; k < changes; ++k)
                b[random() % b.size()] = uint8_t(random());
            RunReaders(b.data(), b.size(), kMaxPixels);
            ++runs;
        }
    }
    std::printf("mutation runs %llu\n", static_cast<unsigned long long>(runs));
}

} // namespace
