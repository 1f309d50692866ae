// Every image file reader over arbitrary bytes, and over the small files of every kind with the
// input's bytes written into them (so that most inputs get past the signatures): no assertion,
// no out-of-bounds access, no undefined behaviour.
#include "Engine/Image/ImgFileCorpus.h"
#include "Engine/Image/ImgFileReaders.h"

#include <cstddef>

namespace {

constexpr uint64_t kMaxPixels = 1 << 14;

const std::vector<ImgFileTest::CorpusFile> & Corpus() {
    static const std::vector<ImgFileTest::CorpusFile> corpus = ImgFileTest::BuildCorpus();
    return corpus;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t * data, size_t size) {
    ImgFileTest::RunReaders(data, size, kMaxPixels);
    if (size < 3)
        return 0;
    // Byte 0 picks a file, bytes 1-2 cut it, then (offset, value) pairs overwrite bytes in it.
    const std::vector<uint8_t> & base = Corpus()[data[0] % Corpus().size()].bytes;
    size_t keep = base.size() - std::min<size_t>(base.size(), data[1] | (data[2] << 8 & 0x300));
    std::vector<uint8_t> file(base.begin(), base.begin() + long(keep));
    for (size_t at = 3; at + 2 < size && !file.empty(); at += 3)
        file[(data[at] | size_t(data[at + 1]) << 8) % file.size()] = data[at + 2];
    ImgFileTest::RunReaders(file.data(), file.size(), kMaxPixels);
    return 0;
}
