// The compressor and decompressor against zlib (raw deflate, level 6) on the test corpus:
// speed in MB/s of uncompressed data and compressed size, per kind of data and overall.
#include "BenchUtil.h"
#include "Base/compress/CmpApi.h"
#include "Base/compress/CmpCorpus.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#ifdef OV_HAVE_ZLIB
#include <zlib.h>
#endif

namespace {

struct Figures {
    double compressSeconds = 0;
    double decompressSeconds = 0;
    double size = 0;
};

constexpr int REPEATS = 5;

Figures Ours(const CmpBytes & data) {
    CmpBytes stream(data.size()), back(data.size());
    uint32_t length = 0;
    Figures f;
    f.compressSeconds = BenchMedianSeconds(REPEATS, [&] {
        CmpCompress(stream.data(), &length, data.data(), uint32_t(data.size()), nullptr, 0, 0);
    });
    f.size = length;
    f.decompressSeconds = BenchMedianSeconds(REPEATS, [&] {
        if (!CmpDecompress(back.data(), uint32_t(back.size()), stream.data(), length, nullptr, 0))
            std::printf("decompression failed\n");
    });
    if (back != data)
        std::printf("round trip failed\n");
    return f;
}

#ifdef OV_HAVE_ZLIB
// Raw deflate, so that neither side spends time on a checksum.
Figures Zlib(const CmpBytes & data) {
    CmpBytes stream(data.size() + data.size() / 100 + 1024), back(data.size());
    size_t length = 0;
    Figures f;
    f.compressSeconds = BenchMedianSeconds(REPEATS, [&] {
        z_stream z{};
        deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        z.next_in = const_cast<Bytef *>(data.data());
        z.avail_in = uInt(data.size());
        z.next_out = stream.data();
        z.avail_out = uInt(stream.size());
        deflate(&z, Z_FINISH);
        length = z.total_out;
        deflateEnd(&z);
    });
    f.size = double(length);
    f.decompressSeconds = BenchMedianSeconds(REPEATS, [&] {
        z_stream z{};
        inflateInit2(&z, -15);
        z.next_in = stream.data();
        z.avail_in = uInt(length);
        z.next_out = back.data();
        z.avail_out = uInt(back.size());
        inflate(&z, Z_FINISH);
        inflateEnd(&z);
    });
    if (back != data)
        std::printf("zlib round trip failed\n");
    return f;
}
#endif

void Report(const std::string & name, double bytes, const Figures & ours, const Figures * ref) {
    double mb = bytes / 1e6;
    double oursC = mb / ours.compressSeconds, oursD = mb / ours.decompressSeconds;
    if (ref) {
        double refC = mb / ref->compressSeconds, refD = mb / ref->decompressSeconds;
        BenchPrint(("cmp_compress_" + name).c_str(), oursC, refC, "MB/s", oursC / refC);
        BenchPrint(("cmp_decompress_" + name).c_str(), oursD, refD, "MB/s", oursD / refD);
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
        Figures ours = Ours(item.data);
        oursAll.compressSeconds += ours.compressSeconds;
        oursAll.decompressSeconds += ours.decompressSeconds;
        oursAll.size += ours.size;
        bytesAll += double(item.data.size());
#ifdef OV_HAVE_ZLIB
        Figures ref = Zlib(item.data);
        refAll.compressSeconds += ref.compressSeconds;
        refAll.decompressSeconds += ref.decompressSeconds;
        refAll.size += ref.size;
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
