// CRC-32 throughput against zlib's crc32 on the same buffers.
#include "BenchUtil.h"
#include "Base/rtl/Crc.h"

#include <cstdint>
#include <random>
#include <vector>
#ifdef OV_HAVE_ZLIB
#include <zlib.h>
#endif

namespace {

volatile uint32_t g_sink;

uint32_t OursOver(const std::vector<uint8_t> & data, size_t piece) {
    uint32_t c = 0;
    for (size_t at = 0; at + piece <= data.size(); at += piece)
        c ^= CrcUpdate(0, data.data() + at, piece);
    return c;
}

#ifdef OV_HAVE_ZLIB
uint32_t ZlibOver(const std::vector<uint8_t> & data, size_t piece) {
    uint32_t c = 0;
    for (size_t at = 0; at + piece <= data.size(); at += piece)
        c ^= uint32_t(crc32(0, data.data() + at, uInt(piece)));
    return c;
}
#endif

// Megabytes per second over the whole buffer cut into pieces; the two candidates take turns so
// that a change in machine load touches both alike, and the line shows how far repeats agreed.
void Compare(const char name[], const std::vector<uint8_t> & data, size_t piece) {
    const double megabytes = double(data.size() / piece * piece) / 1e6;
    const auto ours = [&] { g_sink = OursOver(data, piece); };
#ifdef OV_HAVE_ZLIB
    BenchCompareRate(name, megabytes, "MB/s", ours, [&] { g_sink = ZlibOver(data, piece); });
#else
    const BenchSide side = BenchInterleaved({ours})[0];
    BenchReportEnv(name, megabytes / side.best, nullptr, "MB/s", &side);
#endif
}

} // namespace

int main() {
    std::mt19937 rng(1);
    std::vector<uint8_t> data(1 << 20);
    for (auto & b : data)
        b = uint8_t(rng());
    Compare("crc32_1MiB", data, 1 << 20);
    Compare("crc32_4KiB", data, 4096);
    Compare("crc32_64B", data, 64);
    return 0;
}
