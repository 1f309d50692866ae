// Model rendering: GrDeviceRenderModels over 10,000 parts of 200 models into a back end that
// discards what it is sent, against std::sort of the same part records by the same keys plus
// writing one 48-byte record per part.
#include "BenchUtil.h"
#include "GrBenchDevice.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Gr/GrTexture.h"

#include <cstring>
#include <vector>

namespace {

constexpr uint32_t MODELS = 200;
constexpr uint32_t PARTS = 50;  // per model
constexpr uint32_t MATERIALS = 40;
constexpr uint32_t TEXTURES = 20;
constexpr int      CALLS = 20;  // per timing

bool DepthSorted(uint32_t sortClass) {
    return !(sortClass <= 3 || (sortClass >= 12 && sortClass <= 14));
}

// The reference's order: class, depth (farthest first) in depth-sorted classes, then state.
bool RefBefore(const GrModelPart * a, const GrModelPart * b) {
    if (a->sortClass != b->sortClass)
        return a->sortClass < b->sortClass;
    if (DepthSorted(a->sortClass) && a->depth != b->depth)
        return a->depth > b->depth;
    if (a->materialObjectId != b->materialObjectId)
        return a->materialObjectId < b->materialObjectId;
    if (a->collageId != b->collageId)
        return a->collageId < b->collageId;
    return a->viewId < b->viewId;
}

struct Record48 {
    uint32_t words[10];
    uint64_t constants;
};
static_assert(sizeof(Record48) == 48);

} // namespace

int main() {
    HGrDevice device = BenchCreateCountingDevice();
    if (!device)
        return std::printf("no device\n"), 1;

    // Opaque materials of state-sorted and grouped classes, translucent ones of depth-sorted classes.
    std::vector<HandleRec *> textures(TEXTURES);
    for (HandleRec *& texture : textures)
        texture = GrTextureCreateEmpty(IMG_ARGB_8888, {4, 4}, 1, GR_TEXTURE_LEVEL_COUNT);
    std::vector<HGrMaterial> handles(MATERIALS);
    for (uint32_t m = 0; m < MATERIALS; ++m) {
        HandleRec * pair[] = {textures[m % TEXTURES], textures[(m * 7 + 3) % TEXTURES]};
        const uint32_t opaque[] = {0, 1};
        const uint32_t translucent[] = {3, 3};
        uint32_t kind = m % 4;
        uint32_t sortOrder = kind == 0 ? 4 + m % 8 : kind == 1 ? 12 + m % 3 : 1 + m % 3;
        handles[m] = GrMaterialCreate(2, pair, kind == 0 ? translucent : opaque, nullptr, nullptr, nullptr, 0, sortOrder);
    }
    // Triangles at 256 depths in front of a camera looking down +z; the models are bound to
    // eight cameras a little apart.
    std::vector<HandleRec *> triangles(256);
    for (uint32_t t = 0; t < triangles.size(); ++t) {
        const float z = 10.0f + 3.5f * float(t);
        const float vertices[3][5] = {{0, 0, z, 0, 0}, {1, 0, z, 1, 0}, {0, 1, z, 0, 1}};
        const uint16_t indices[3] = {0, 1, 2};
        triangles[t] = GrGeosetCreate(3, GR_VERTEX_XYZ_UV, vertices, 3, indices, 0);
    }
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformFrustum(GR_TRANSFORM_PROJECTION, {-1000, -1000, 1000, 1000}, 1000);
    std::vector<HGrModel> models(MODELS);
    std::vector<GrModelPart *> records;
    uint32_t state = 12345;
    for (uint32_t i = 0; i < MODELS; ++i) {
        HandleRec * geometry[PARTS];
        HandleRec * used[PARTS];
        for (uint32_t p = 0; p < PARTS; ++p) {
            state = state * 1103515245u + 12345u;
            geometry[p] = triangles[state >> 8 & 0xFF];
            used[p] = handles[(i * 7 + p) % MATERIALS];
        }
        models[i] = GrModelCreate(PARTS, geometry, used, nullptr, nullptr);
        GrModelObjectResetTransform(models[i], 0);
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
        GrTransformTranslate(GR_TRANSFORM_VIEW, {0.01f * float(i % 8), 0, 0});
        GrModelBindView(models[i]);
        for (uint32_t p = 0; p < PARTS; ++p)
            records.push_back(&GrModelTestPart(models[i], p));
    }
    // The parts' depths and views as the queue writes them, for the reference.
    GrDeviceRenderModels(device, MODELS, models.data(), 0);
    GrDeviceEndScene(device);

    auto ours = [&] {
        for (int n = 0; n < CALLS; ++n) {
            GrDeviceRenderModels(device, MODELS, models.data(), 0);
            GrDeviceEndScene(device);
        }
    };
    std::vector<GrModelPart *> order;
    std::vector<uint8_t> out(records.size() * sizeof(Record48));
    auto ref = [&] {
        for (int n = 0; n < CALLS; ++n) {
            order = records;
            std::sort(order.begin(), order.end(), RefBefore);
            uint8_t * at = out.data();
            uint32_t group = 0;
            for (const GrModelPart * part : order) {
                Record48 record = {{part->modelId, part->part, part->geosetId, part->viewId, part->creationFlags,
                                    part->argb, ++group, part->lightMask, part->constantCount, part->materialObjectId},
                                   uint64_t(reinterpret_cast<uintptr_t>(part->constants))};
                std::memcpy(at, &record, sizeof(record));
                at += sizeof(record);
            }
        }
    };
    std::vector<double> oursTimes, refTimes;
    for (int i = 0; i < 15; ++i) {
        oursTimes.push_back(BenchMedianSeconds(1, ours));
        refTimes.push_back(BenchMedianSeconds(1, ref));
    }
    // Every part reached the back end as a record of at least 48 bytes.
    if (g_benchReceived < uint64_t(15) * CALLS * records.size() * sizeof(Record48))
        return std::printf("the back end received %llu bytes\n", static_cast<unsigned long long>(g_benchReceived)), 1;
    std::sort(oursTimes.begin(), oursTimes.end());
    std::sort(refTimes.begin(), refTimes.end());
    const double parts = double(CALLS) * double(records.size());
    BenchPrint("GrDeviceRenderModels", parts / oursTimes[7], parts / refTimes[7], "parts/s",
               refTimes[7] / oursTimes[7]);

    for (HGrModel model : models)
        HandleClose(model);
    for (HandleRec * triangle : triangles)
        HandleClose(triangle);
    for (HGrMaterial handle : handles)
        HandleClose(handle);
    for (HandleRec * texture : textures)
        HandleClose(texture);
    HandleClose(device);
    GrDdiSetTestBackEnd(DDI_BACKEND_DX9, nullptr);
    return 0;
}
