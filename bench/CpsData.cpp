// The composite data file: CpsDataLoad of a generated file of about 2 MiB (open, read, parse,
// close) against FileRead of the same archive file plus memcpy of its bytes. bench/run packs the
// file into an archive and names it in OV_BENCH_COMPOSITES.
#include "BenchUtil.h"
#include "AgentView/Composite/CpsData.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int main() {
    const char * path = std::getenv("OV_BENCH_COMPOSITES");
    if (!path)
        return std::printf("BENCH CpsDataLoad ours=- ref=- unit=MB/s ratio=- (no OV_BENCH_COMPOSITES)\n"), 0;
    const std::wstring name(path, path + std::strlen(path));
    uint32_t error = 0;
    HArchive archive = FileOpenArchive(name.c_str(), FILE_OPEN_READ | FILE_OPEN_READONLY, &error, nullptr);
    if (!archive)
        return std::printf("archive open failed [%u]\n", error), 1;
    FileSetDefaultArchive(archive);

    uint32_t size = 0;
    std::vector<uint8_t> copy;
    const auto readAndCopy = [&] {
        HFile file = FileOpenId(CPS_DATA_FILE, FILE_OPEN_READ, &error);
        if (const uint8_t * data = FileRead(file, &size)) {
            copy.resize(size);
            std::memcpy(copy.data(), data, size);
            FileFreeData(file, data);
        }
        HandleClose(file);
    };
    readAndCopy();
    if (CpsDataLoad(CPS_DATA_FILE) != CpsLoadResult::Ok)
        return std::printf("the composite data file does not load\n"), 1;
    uint32_t records = 0;
    CpsDataGetRecords(&records);
    std::printf("# composite data file of %u bytes: %u races, %u records\n", size, CpsDataGetRaceCount(), records);

    const std::vector<BenchSide> sides = BenchInterleaved({
        [] { CpsDataLoad(CPS_DATA_FILE); },
        readAndCopy,
    });
    BenchPrintRate("CpsDataLoad", double(size) / 1e6, "MB/s", sides[0], sides[1]);
    FileSetDefaultArchive(nullptr);
    HandleClose(archive);
    return 0;
}
