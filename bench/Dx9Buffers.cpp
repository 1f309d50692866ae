// The Direct3D back end on the system's Direct3D 9 (needs a display): filling a dynamic vertex
// range through the geoset path (skinned 0x107 into a pretransformed 0x105 range) against memcpy
// of the same bytes into the same kind of locked range; freeing a frame's many dynamic ranges
// against freeing few, per range; creating a 1024 x 1024 DXT1 texture with its chain against
// CreateTexture, LockRect and memcpy of the same blocks.
#include "BenchUtil.h"
#include "Engine/Dx9/Dx9Buffer.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Image/ImgFmt.h"

#include <d3d9.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t VERTICES = 20000;
constexpr uint32_t TEXTURE_SIZE = 1024;
constexpr uint32_t TEXTURE_LEVELS = 11;

std::vector<uint8_t> s_vertices;
std::vector<uint16_t> s_indices;
std::vector<std::vector<uint8_t>> s_levels;  // DXT1 blocks of each level

bool GetOption(uint32_t, uint32_t option, uint32_t * value) {
    if (option != GR_OPT_WIDTH && option != GR_OPT_HEIGHT)
        return false;
    *value = option == GR_OPT_WIDTH ? 320 : 240;
    return true;
}
bool GetMode(uint32_t, uint32_t * mode) {
    *mode = GR_DISPLAY_WINDOWED;
    return true;
}
OsWindow NoHost(uint32_t) {
    return nullptr;
}
const char * Title(uint32_t) {
    return "Dx9 benchmark";
}
void SetOption(uint32_t, uint32_t, uint32_t, uint32_t, bool) {}
void SetMode(uint32_t, uint32_t, bool) {}
void NotifyReset(uint32_t) {}
void SetResident(uint32_t, uint32_t, uint32_t) {}
void GeosetData(uint32_t, uint32_t * count, const void ** vertices, uint32_t * format) {
    *count = VERTICES;
    *vertices = s_vertices.data();
    *format = 0x107;
}
void GeosetIndices(uint32_t, uint32_t * count, const uint16_t ** indices, uint32_t * inUse) {
    *count = uint32_t(s_indices.size());
    *indices = s_indices.data();
    *inUse = VERTICES;
}
uint32_t TextureKind(uint32_t) {
    return 0;
}
void TextureData(uint32_t, DdiSize * size, uint32_t * levels, uint32_t * flags) {
    *size = {TEXTURE_SIZE, TEXTURE_SIZE};
    *levels = TEXTURE_LEVELS;
    *flags = 0;
}
bool TextureFormat(uint32_t, uint32_t attempt, uint32_t * format, uint32_t * bits) {
    *format = IMG_DXT1;
    *bits = 4;
    return attempt == 0;
}
// Rows of blocks copied at the destination's pitch, as the core's copy of a stored level does.
void CopyLevel(void * dst, uint32_t pitch, uint32_t level) {
    const uint32_t blocks = std::max((TEXTURE_SIZE >> level) / 4, 1u);
    const uint8_t * src = s_levels[level].data();
    for (uint32_t row = 0; row < blocks; ++row)
        std::memcpy(static_cast<uint8_t *>(dst) + size_t(row) * pitch, src + size_t(row) * blocks * 8, blocks * 8);
}
void TextureBltAll(uint32_t, void * dst, uint32_t, uint32_t pitch, uint32_t level) {
    CopyLevel(dst, pitch, level);
}

// Waits until Direct3D has done the work asked so far (a runtime may hand it to a thread of its
// own), so that each side of a comparison is timed with all of its own work and none of the other's.
void WaitIdle(IDirect3DDevice9 * device) {
    IDirect3DQuery9 * query = nullptr;
    if (FAILED(device->CreateQuery(D3DQUERYTYPE_EVENT, &query)))
        return;
    query->Issue(D3DISSUE_END);
    while (query->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE)
        std::this_thread::yield();
    query->Release();
}

DdiCallbacks Callbacks() {
    DdiCallbacks callbacks{};
    callbacks.deviceGetOption = GetOption;
    callbacks.deviceGetDisplayMode = GetMode;
    callbacks.deviceGetWindowHandle = NoHost;
    callbacks.deviceGetTitle = Title;
    callbacks.deviceSetOption = SetOption;
    callbacks.deviceSetDisplayMode = SetMode;
    callbacks.deviceNotifyReset = NotifyReset;
    callbacks.idSetResident = SetResident;
    callbacks.geosetGetData = GeosetData;
    callbacks.geosetGetIndices = GeosetIndices;
    callbacks.fvfConvertVertices = GrFvfConvertVertices;
    callbacks.fvfTransformVertices = GrFvfTransformVertices;
    callbacks.textureGetKind = TextureKind;
    callbacks.textureGetData = TextureData;
    callbacks.textureGetFormat = TextureFormat;
    callbacks.textureBltAll = TextureBltAll;
    return callbacks;
}

} // namespace

int main() {
    const DdiCallbacks callbacks = Callbacks();
    IDx9::DxDevice device{};
    DdiCmdCreateDevice create{{uint32_t(sizeof create), DDI_CMD_CREATE_DEVICE}, 0, &callbacks};
    if (Dx9DevOpen(&device, &create) != DDI_OK || !Dx9DevApplyChanges(&device, ~0x80000u) || !device.device) {
        std::printf("BENCH Dx9GeosetFill ours=- ref=- unit=- ratio=- (no Direct3D device: no display?)\n");
        return 0;
    }
    // Skinned vertices with indices inside a 16-matrix palette the device cannot hold.
    const uint32_t srcSize = GrFvfGetVertexSize(0x107);
    s_vertices.assign(size_t(VERTICES) * srcSize, 0);
    for (uint32_t v = 0; v < VERTICES; ++v) {
        const float values[3] = {float(v % 97), float(v % 89), float(v % 83)};
        std::memcpy(&s_vertices[size_t(v) * srcSize], values, sizeof values);
        s_vertices[size_t(v) * srcSize + 12] = uint8_t(v % 16);
    }
    s_indices.resize(3);
    device.bonePalette = 0;
    GrMatrix4x3 palette[16];
    for (GrMatrix4x3 & matrix : palette)
        GrMatrixSetIdentity(&matrix);
    const IDx9::DxGeosetPart part{palette, nullptr};
    DdiCmdBatchPart record{};
    record.hdr = {uint32_t(sizeof record), DDI_CMD_BATCH_GEOSET_PART};
    const uint32_t dstSize = GrFvfGetVertexSize(0x105);
    std::vector<uint8_t> converted(size_t(VERTICES) * dstSize, 1);
    IDx9::DxBufferManager * manager = Dx9BufManager(&device);
    const double bytes = double(converted.size());
    BenchCompareRate(
        "Dx9GeosetFill", bytes / 1e6, "MB/s",
        [&] {
            IDx9::DxDrawRanges ranges{};
            Dx9BufDrawGeoset(&device, 0, &record, part, &ranges);
            Dx9BufEndFrame(&device);
        },
        [&] {
            IDx9::DxBufferAlloc * alloc =
                Dx9BufAllocVertices(manager, &device, D3DFVF_XYZ, dstSize, VERTICES, true);
            if (void * bits = Dx9BufLock(manager, &device, alloc)) {
                std::memcpy(bits, converted.data(), converted.size());
                Dx9BufUnlock(alloc);
            }
            Dx9BufEndFrame(&device);
        });

    // The end of a frame frees its dynamic ranges: the time per range with MANY_RANGES of them
    // (in many blocks) against FEW_RANGES (in one). Equal (ratio 1) when a range is freed in the
    // same time however many others there are. Repeats of the two alternate.
    constexpr uint32_t FEW_RANGES = 250, MANY_RANGES = 8000;
    constexpr int FREE_REPEATS = 41;
    std::vector<double> freeTimes[2];
    for (int repeat = 0; repeat < FREE_REPEATS; ++repeat) {
        for (int side = 0; side < 2; ++side) {
            const uint32_t ranges = side ? FEW_RANGES : MANY_RANGES;
            for (uint32_t i = 0; i < ranges; ++i)
                Dx9BufAllocVertices(manager, &device, D3DFVF_XYZ, 12, 64, true);
            const auto start = std::chrono::steady_clock::now();
            Dx9BufEndFrame(&device);
            freeTimes[side].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                                      ranges);
        }
    }
    const BenchSide many = BenchSideOf(freeTimes[0]), few = BenchSideOf(freeTimes[1]);
    BenchPrintSides("Dx9BufferRangesFreed", many.best * 1e6, few.best * 1e6, "us/range", few.best / many.best, many,
                    few);

    // DXT1 levels of 1024 x 1024 down to 1 x 1.
    for (uint32_t level = 0; level < TEXTURE_LEVELS; ++level) {
        const uint32_t blocks = std::max((TEXTURE_SIZE >> level) / 4, 1u);
        std::vector<uint8_t> data(size_t(blocks) * blocks * 8);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = uint8_t(i * 31 + level);
        s_levels.push_back(std::move(data));
    }
    // Each sample is short and the machine's load only ever adds to it: many turns, best of each.
    constexpr int TEXTURE_REPEATS = 41;
    uint32_t id = 0;
    const std::vector<BenchSide> sides = BenchInterleaved(
        {[&] {
             Dx9TexCreate(new IDx9::DxTexture{}, &device, id);
             Dx9TexRelease(&device, id++);
             WaitIdle(device.device);
         },
         [&] {
             IDirect3DTexture9 * texture = nullptr;
             if (FAILED(device.device->CreateTexture(TEXTURE_SIZE, TEXTURE_SIZE, TEXTURE_LEVELS, 0, D3DFMT_DXT1,
                                                     D3DPOOL_MANAGED, &texture, nullptr)))
                 return;
             for (uint32_t level = 0; level < TEXTURE_LEVELS; ++level) {
                 D3DLOCKED_RECT locked{};
                 if (SUCCEEDED(texture->LockRect(level, &locked, nullptr, 0))) {
                     CopyLevel(locked.pBits, uint32_t(locked.Pitch), level);
                     texture->UnlockRect(level);
                 }
             }
             texture->Release();
             WaitIdle(device.device);
         }},
        TEXTURE_REPEATS, 0);
    BenchPrintRate("Dx9TextureCreateDxt1", 1, "textures/s", sides[0], sides[1]);
    Dx9DevTeardown(&device);
    return 0;
}
