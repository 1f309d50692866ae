// The stored heights of the generated terrain section decoded, against zlib's inflate of the same
// heights as floats (raw deflate, level 6): output MB/s, and the stored size against deflate's.
#include "BenchUtil.h"
#include "Engine/Terrain/TrnCodecHeight.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>
#ifdef OV_HAVE_ZLIB
#include <zlib.h>
#endif

namespace {

// Signature and version, tag 0 with the 9-byte packed header, then tag 1: the heights.
constexpr size_t HEIGHTS_AT = 19;

} // namespace

int main() {
    const char * path = std::getenv("OV_BENCH_TERRAIN");
    std::ifstream file(path ? path : "", std::ios::binary);
    std::vector<uint8_t> body((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // An unset variable or unreadable file leaves body empty and ends here too. At least 29 bytes
    // are needed, which also covers the header read from bytes 9 to 12.
    if (body.size() <= HEIGHTS_AT + 9) {
        std::printf("no terrain section in OV_BENCH_TERRAIN\n");
        return 1;
    }
    uint32_t header;
    std::memcpy(&header, &body[9], 4);
    // Each size byte holds the count of 32-cell steps less one: a header of 0x03010000 gives a
    // width of 128 and a height of 64.
    const uint32_t width = ((header >> 24) + 1) * 32, height = ((header >> 16 & 0xFF) + 1) * 32;
    const uint8_t * end = body.data() + body.size();
    TArray<uint8_t> heights;
    size_t storedSize = 0;
    // Each call starts again from the same cursor and an emptied array. The decoder moves the
    // cursor past what it read, and that distance is the stored size.
    auto ours = [&] {
        const uint8_t * cursor = body.data() + HEIGHTS_AT;
        heights.Truncate(0);
        if (!TrnHeightDecode(width, height, &cursor, end, &heights))
            std::printf("the heights failed to decode\n");
        storedSize = size_t(cursor - body.data()) - HEIGHTS_AT;
    };
    // An untimed run supplies the bytes for deflate. They are copied because later runs refill
    // heights.
    ours();
    const std::vector<uint8_t> floats(heights.begin(), heights.end());
    const double mb = double(floats.size()) / 1e6;
#ifdef OV_HAVE_ZLIB
    // compressBound leaves room for the worst case, so a single deflate call with Z_FINISH can
    // complete.
    std::vector<uint8_t> packed(compressBound(uLong(floats.size()))), back(floats.size());
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    z.next_in = const_cast<Bytef *>(floats.data());
    z.avail_in = uInt(floats.size());
    z.next_out = packed.data();
    z.avail_out = uInt(packed.size());
    deflate(&z, Z_FINISH);
    const size_t packedSize = z.total_out;
    deflateEnd(&z);
    auto ref = [&] {
        z_stream in{};
        // Negative window bits mean raw deflate without a zlib header, and must match the -15 used
        // for packing.
        inflateInit2(&in, -15);
        in.next_in = packed.data();
        in.avail_in = uInt(packedSize);
        in.next_out = back.data();
        in.avail_out = uInt(back.size());
        inflate(&in, Z_FINISH);
        inflateEnd(&in);
    };
    ref();
    if (back != floats)
        std::printf("zlib round trip failed\n");
    BenchCompareRate("trn_height_decode", mb, "MB/s", ours, ref);
    // Above 1 means the stored form is smaller: 3,000 deflated bytes against 2,000 stored give
    // 1.5.
    BenchPrint("trn_height_size", double(storedSize), double(packedSize), "bytes", double(packedSize) / double(storedSize));
#else
    // Without zlib only our side is timed, and the rate comes from its best run.
    const std::vector<BenchSide> sides = BenchInterleaved({ours});
    BenchReportEnv("trn_height_decode", mb / sides[0].best, nullptr, "MB/s", &sides[0]);
#endif
    return 0;
}
