// Model loading: ModelLoad of the catalogue's largest model (by its bloated stream) into an
// empty cache, against FileRead of the same stream plus memcpy of its bytes. The catalogue comes
// packed into an archive (OV_BENCH_MODELS: its folder, with models.dat and the ids in load.txt,
// animation files first); every model is bloated once before the timing.
#include "BenchUtil.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Prop.h"
#include "Engine/Model/MdlFormat.h"
#include "Engine/Model/MdlLoad.h"
#include "Engine/Model/Model.h"

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int LOADS = 100;  // per timing

std::wstring Name(uint32_t id) {
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(id, name);
    return name;
}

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
    const char * folder = std::getenv("OV_BENCH_MODELS");
    if (!folder)
        return std::printf("BENCH ModelLoad ours=- ref=- unit=- ratio=- (OV_BENCH_MODELS not set)\n"), 0;
    const std::string base = std::string(folder) + "\\";
    const std::wstring archivePath = std::wstring(base.begin(), base.end()) + L"models.dat";
    uint32_t error = 0;
    HArchive archive = FileOpenArchive(archivePath.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    if (!archive)
        return std::printf("no archive (%u)\n", error), 1;
    FileSetDefaultArchive(archive);
    PropContext * context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
    PropSetContext(context);
    ModelSetKeepCache(0);

    std::vector<uint32_t> ids;
    std::ifstream list(base + "load.txt");
    for (uint32_t id = 0; list >> id;)
        ids.push_back(id);
    uint32_t largest = 0, largestSize = 0;
    for (uint32_t id : ids) {
        LoadOnce(Name(id).c_str());  // bloats stream 2
        if (const uint32_t size = Stream2Size(id); size > largestSize)
            largest = id, largestSize = size;
    }
    if (!largestSize)
        return std::printf("no bloated model\n"), 1;
    const std::wstring name = Name(largest);

    std::vector<uint8_t> copy(largestSize);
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

    PropSetContext(nullptr);
    PropContextDestroy(context);
    FileSetDefaultArchive(nullptr);
    HandleClose(archive);
    return 0;
}
