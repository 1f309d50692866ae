// Model loading: ModelLoad of the catalogue's largest model (by its bloated stream) into an
// empty cache, against FileRead of the same stream plus memcpy of its bytes. The catalogue comes
// packed into an archive (OV_BENCH_MODELS: its folder, with models.dat and the ids in load.txt,
// animation files first); every model is bloated once before the timing.
#include "BenchUtil.h"
#include "MdlBench.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Model/MdlFormat.h"
#include "Engine/Model/MdlLoad.h"
#include "Engine/Model/Model.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int LOADS = 100;  // per timing

// Loads into an empty cache and empties it again.
void LoadOnce(const wchar_t * name) {
    ModelGeometry * geometry = nullptr;
    ModelFile * file = nullptr;
    ModelLoad(name, &geometry, &file, nullptr);
    ModelCacheRecordDrop(geometry);
    ModelCacheRecordDrop(file);
    ModelFlushCaches();
}

uint32_t Stream2Size(uint32_t id) {
    uint32_t error = 0;
    HFile file = FileOpenStream(nullptr, id, MDL_STREAM_BLOATED_MODEL, FILE_OPEN_READ, &error);
    if (!file)
        return 0;
    uint32_t size = 0;
    if (const uint8_t * data = FileRead(file, &size))
        FileFreeData(file, data);
    HandleClose(file);
    return size;
}

} // namespace

int main() {
    CMdlBenchCatalogue catalogue;
    int exitCode = 0;
    if (!catalogue.Open("ModelLoad", &exitCode))
        return exitCode;
    ModelSetKeepCache(0);
    const std::vector<uint32_t> & ids = catalogue.ids;
    uint32_t largest = 0, largestSize = 0;
    for (uint32_t id : ids) {
        LoadOnce(CMdlBenchCatalogue::Name(id).c_str());  // bloats stream 2
        if (const uint32_t size = Stream2Size(id); size > largestSize)
            largest = id, largestSize = size;
    }
    if (!largestSize)
        return std::printf("no bloated model\n"), 1;
    const std::wstring name = CMdlBenchCatalogue::Name(largest);

    std::vector<uint8_t> copy(largestSize);
    uint32_t error = 0;
    const std::vector<BenchSide> sides = BenchInterleaved({
        [&] {
            for (int n = 0; n < LOADS; ++n)
                LoadOnce(name.c_str());
        },
        [&] {
            for (int n = 0; n < LOADS; ++n) {
                uint32_t size = 0;
                HFile file = FileOpenStream(nullptr, largest, MDL_STREAM_BLOATED_MODEL, FILE_OPEN_READ, &error);
                if (const uint8_t * data = FileRead(file, &size)) {
                    std::memcpy(copy.data(), data, std::min<size_t>(size, copy.size()));
                    FileFreeData(file, data);
                }
                HandleClose(file);
            }
        },
    });
    std::printf("# model %u: stream 2 of %u bytes\n", largest, largestSize);
    BenchPrintRate("ModelLoad", double(largestSize) * LOADS / 1e6, "MB/s", sides[0], sides[1]);

    return 0;
}
