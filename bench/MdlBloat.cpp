// Model bloating: the catalogue's largest model without mesh reductions (bench/run names its file
// in OV_BENCH_MODEL, its id in the file name) read from stream 0 of a temporary archive and
// expanded into streams 2 and 11, in MB of stream 0 a second; against FileRead of the same
// stream 0 plus FileWrite of the bytes the expansion wrote to streams 2 and 11.
#include "BenchUtil.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Model/MdlFormat.h"
#include "Engine/Model/Model.h"

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<uint8_t> ReadAll(HFile file) {
    std::vector<uint8_t> bytes;
    uint32_t size = 0;
    if (const uint8_t * data = FileRead(file, &size)) {
        bytes.assign(data, data + size);
        FileFreeData(file, data);
    }
    HandleClose(file);
    return bytes;
}

std::vector<uint8_t> ReadStream(uint32_t id, uint8_t stream) {
    uint32_t error = 0;
    HFile file = FileOpenStream(nullptr, id, stream, FILE_OPEN_READ, &error);
    return file ? ReadAll(file) : std::vector<uint8_t>{};
}

void WriteStream(uint32_t id, uint8_t stream, const std::vector<uint8_t> & bytes) {
    uint32_t error = 0;
    if (HFile file = FileOpenStream(nullptr, id, stream, FILE_OPEN_WRITE, &error)) {
        FileWrite(file, bytes.data(), uint32_t(bytes.size()));
        HandleClose(file);
    }
}

} // namespace

int main() {
    const char * path = std::getenv("OV_BENCH_MODEL");
    if (!path) {
        std::printf("# OV_BENCH_MODEL is not set (bench/run sets it)\n");
        return 1;
    }
    const std::filesystem::path model(path);
    const uint32_t id = uint32_t(std::stoul(model.stem().string()));
    uint32_t error = 0;
    HFile source = FileOpen(model.wstring().c_str(), FILE_OPEN_READ, &error);
    const std::vector<uint8_t> image = source ? ReadAll(source) : std::vector<uint8_t>{};
    const std::filesystem::path archivePath = std::filesystem::temp_directory_path() / L"ov_bench_mdlbloat.dat";
    std::filesystem::remove(archivePath);
    HArchive archive = FileOpenArchive(archivePath.wstring().c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    if (image.empty() || !archive) {
        std::printf("# the model %s or the archive did not open\n", path);
        return 1;
    }
    FileSetDefaultArchive(archive);
    // Both sides write through the same archive; its commits wait for the end, as for a batch
    // of downloads.
    FileArchiveSetWriteThrough(archive, false);
    WriteStream(id, MDL_STREAM_ARCHIVE, image);
    if (!ModelBloatFile(id, uint32_t(image.size()), image.data(), nullptr)) {
        std::printf("# the model %u did not bloat\n", id);
        return 1;
    }
    const std::vector<uint8_t> bloated = ReadStream(id, MDL_STREAM_BLOATED_MODEL);
    const std::vector<uint8_t> collision = ReadStream(id, MDL_STREAM_COLLISION);
    std::printf("# model %u: stream 0 %zu bytes, stream 2 %zu, stream 11 %zu\n", id, image.size(), bloated.size(),
                collision.size());
    auto ours = [&] {
        const std::vector<uint8_t> packed = ReadStream(id, MDL_STREAM_ARCHIVE);
        ModelBloatFile(id, uint32_t(packed.size()), packed.data(), nullptr);
    };
    auto ref = [&] {
        ReadStream(id, MDL_STREAM_ARCHIVE);
        WriteStream(id, MDL_STREAM_BLOATED_MODEL, bloated);
        WriteStream(id, MDL_STREAM_COLLISION, collision);
    };
    // One run a repeat: the runs write into one archive whose commit waits for the end.
    const std::vector<BenchSide> sides = BenchInterleaved({ours, ref}, 101, 0);
    BenchPrintRate("MdlBloatLargest", double(image.size()) / 1e6, "MB/s", sides[0], sides[1]);
    FileSetDefaultArchive(nullptr);
    HandleClose(archive);
    // The archive's last request closes the file after the handle goes: the removal waits for it.
    std::error_code removal;
    for (int tries = 0; tries < 500 && !std::filesystem::remove(archivePath, removal) && removal; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return 0;
}
