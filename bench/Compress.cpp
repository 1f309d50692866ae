// The compressor and decompressor against zlib (raw deflate, level 6) on the test corpus:
// speed in MB/s of uncompressed data and compressed size, per kind of data and overall.
#include "BenchUtil.h"
#include "Base/compress/CmpApi.h"
#include "Base/compress/CmpCorpus.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#ifdef OV_HAVE_ZLIB
#include <zlib.h>
#endif

namespace {

// One side's result, either the medians for one corpus item or, in main, the running sums over all
// items, which is why the fields start at zero. The size is the compressed length in bytes, kept
// as a double so that the size ratio is not an integer division.
struct Figures {
    double compressSeconds = 0;
    double decompressSeconds = 0;
    double size = 0;
};

// Odd, so the median is a real middle value: index 3 of the 7 sorted times.
constexpr int REPEATS = 7;

// Sorts its own copy and needs at least one value. Without zlib the reference lists stay empty and
// must not be passed here.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// With a single repeat the median is that run's own time, which lets Measure alternate the
// operations and take the medians itself.
double Seconds(const std::function<void()> & fn) {
    return BenchMedianSeconds(1, fn);
}

// One pass of each of the four operations; the passes alternate so that a change in the
// machine's load touches both sides alike.
void Measure(const CmpBytes & data, Figures * ours, Figures * ref) {
    CmpBytes stream(data.size()), back(data.size());
    // Set by each compression pass and read by the decompression pass after it, so their order
    // within a round matters.
    uint32_t length = 0;
    std::vector<double> oc, od, rc, rd;
#ifdef OV_HAVE_ZLIB
    // The whole stream must fit in one deflate call, and data that does not compress grows
    // slightly. For 1,000,000 bytes of input this gives 1,011,024.
    CmpBytes zstream(data.size() + data.size() / 100 + 1024), zback(data.size());
    size_t zlength = 0;
#endif
    for (int r = 0; r < REPEATS; ++r) {
        oc.push_back(Seconds([&] {
            CmpCompress(stream.data(), &length, data.data(), uint32_t(data.size()), nullptr, 0, 0);
        }));
        od.push_back(Seconds([&] {
            // The check is inside the timed call. A failure only prints, and the run goes on.
            if (!CmpDecompress(back.data(), uint32_t(back.size()), stream.data(), length, nullptr, 0))
                std::printf("decompression failed\n");
        }));
#ifdef OV_HAVE_ZLIB
        // Raw deflate, so that neither side spends time on a checksum.
        rc.push_back(Seconds([&] {
            z_stream z{};
            // Negative window bits select the raw format with a 32 KiB window, so inflateInit2
            // below has to be given the same -15.
            deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
            z.next_in = const_cast<Bytef *>(data.data());
            z.avail_in = uInt(data.size());
            z.next_out = zstream.data();
            z.avail_out = uInt(zstream.size());
            deflate(&z, Z_FINISH);
            zlength = z.total_out;
            deflateEnd(&z);
        }));
        rd.push_back(Seconds([&] {
            z_stream z{};
            inflateInit2(&z, -15);
            z.next_in = zstream.data();
            z.avail_in = uInt(zlength);
            z.next_out = zback.data();
            z.avail_out = uInt(zback.size());
            inflate(&z, Z_FINISH);
            inflateEnd(&z);
        }));
#endif
    }
    // Each round overwrites the buffer, so this compares the result of the last round only.
    if (back != data)
        std::printf("round trip failed\n");
    *ours = {Median(oc), Median(od), double(length)};
#ifdef OV_HAVE_ZLIB
    if (zback != data)
        std::printf("zlib round trip failed\n");
    *ref = {Median(rc), Median(rd), double(zlength)};
#else
    (void)ref;
#endif
}

// Turns times into rates of 10^6 bytes per second: 2,000,000 bytes in 0.01 s are 200 MB/s. A null
// reference prints the same three figures without a ratio.
void Report(const std::string & name, double bytes, const Figures & ours, const Figures * ref) {
    double mb = bytes / 1e6;
    double oursC = mb / ours.compressSeconds, oursD = mb / ours.decompressSeconds;
    if (ref) {
        double refC = mb / ref->compressSeconds, refD = mb / ref->decompressSeconds;
        BenchPrint(("cmp_compress_" + name).c_str(), oursC, refC, "MB/s", oursC / refC);
        BenchPrint(("cmp_decompress_" + name).c_str(), oursD, refD, "MB/s", oursD / refD);
        // Smaller is better here, so the ratio is inverted: 50 bytes against the reference's 40
        // give 0.8.
        BenchPrint(("cmp_size_" + name).c_str(), ours.size, ref->size, "bytes", ref->size / ours.size);
    } else {
        std::printf("BENCH cmp_compress_%s ours=%.6g ref=- unit=MB/s ratio=-\n", name.c_str(), oursC);
        std::printf("BENCH cmp_decompress_%s ours=%.6g ref=- unit=MB/s ratio=-\n", name.c_str(), oursD);
        std::printf("BENCH cmp_size_%s ours=%.6g ref=- unit=bytes ratio=-\n", name.c_str(), ours.size);
    }
}

} // namespace

int main() {
    Figures oursAll, refAll;
    double bytesAll = 0;
    for (const CmpCorpusItem & item : CmpPlainCorpus()) {
        Figures ours, ref;
        Measure(item.data, &ours, &ref);
        bytesAll += double(item.data.size());
        // Summing times rather than rates weights the overall figure by size: 1 MB in 0.01 s and 1
        // MB in 0.04 s make 40 MB/s, not the 62.5 that averaging the two rates would give.
        for (auto [all, one] : {std::pair{&oursAll, &ours}, std::pair{&refAll, &ref}}) {
            all->compressSeconds += one->compressSeconds;
            all->decompressSeconds += one->decompressSeconds;
            all->size += one->size;
        }
#ifdef OV_HAVE_ZLIB
        Report(item.name, double(item.data.size()), ours, &ref);
#else
        Report(item.name, double(item.data.size()), ours, nullptr);
#endif
    }
#ifdef OV_HAVE_ZLIB
    Report("all", bytesAll, oursAll, &refAll);
#else
    Report("all", bytesAll, oursAll, nullptr);
#endif
    return 0;
}
