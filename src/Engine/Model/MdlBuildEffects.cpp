// The effect parts of an instance, made anew for each one from the geometry's records: particle
// clouds with their emitters and collision planes, cloth, lightning and streaks.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrCloth.h"
#include "Engine/Gr/GrCloud.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrLightning.h"
#include "Engine/Gr/GrStreak.h"
#include "Engine/Model/MdlBuild.h"
#include "Engine/Model/MdlConvert.h"
#include "Engine/Model/MdlDecompAnim.h"
#include "Engine/Model/MdlLoadRead.h"

#include <cstring>
#include <string>

namespace IMdlBuildEffects {

constexpr uint32_t CLOUD_FLAGS = GR_CLOUD_QUADS | GR_CLOUD_FLAT;
constexpr uint32_t CAPS_RAW_NORMALS = 0x100;
constexpr Vec3     LIGHTNING_SOURCE = {-100.0f, 0, 0};
constexpr Vec3     LIGHTNING_TARGET = {100.0f, 0, 0};

// `count` items copied out of the geometry's data (which keeps no alignment).
template <typename T>
std::vector<T> Items(const uint8_t * at, size_t count) {
    std::vector<T> items(count);
    if (count)
        std::memcpy(items.data(), at, count * sizeof(T));
    return items;
}

// Reads consecutive arrays of a record.
class CReader {
public:
    explicit CReader(const uint8_t * at) : m_at(at) {}
    template <typename T>
    std::vector<T> Take(size_t count) {
        std::vector<T> items = Items<T>(m_at, count);
        m_at += count * sizeof(T);
        return items;
    }
    const uint8_t * Skip(size_t bytes) {
        const uint8_t * at = m_at;
        m_at += bytes;
        return at;
    }

private:
    const uint8_t * m_at;
};

uint32_t BoneSlot(const ModelGeometry * g, int32_t bone) {
    return bone < 0 ? g->RootSlot() : uint32_t(bone);
}

// The keys of the colour track of an effect's texture or material entry when it asks for one
// (auxiliary bit 0x1, always set on material entries); false without.
bool EntryColourKeys(const ModelInstance * m, uint32_t entry, std::vector<float> * times,
                     std::vector<uint32_t> * colours) {
    uint32_t aux = 0, track = 0;
    if (!m->geometry->EntryColorTrack(entry, &aux, &track) || !(aux & 0x1) || !track)
        return false;
    ModelTrackKeys(m->file, m->file->colorTracks, track, times, colours);
    return true;
}

Vec3 ToVec3(const float v[3]) {
    return {v[0], v[1], v[2]};
}

void SetCloudScale(const ModelInstance * m, HGrCloud cloud, uint32_t key) {
    const ModelFile * f = m->file;
    const uint32_t track = ModelFindTrack(f, f->scalarTracks, key);
    if (!track) {
        // Every instance of the model builds its clouds: one line per ten seconds is enough.
        const std::wstring text = MdlShowName(f->name.c_str()) + L": missing cloud scale anim";
        if (!LogCheckRepeat(__FILE__, __LINE__, text.c_str()))
            LogPrintW(LOG_LEVEL_ERROR, L"%ls", text.c_str());
        return;
    }
    std::vector<float> times;
    std::vector<uint32_t> words;
    ModelTrackKeys(f, f->scalarTracks, track, &times, &words);
    std::vector<float> sizes(words.size());
    std::memcpy(sizes.data(), words.data(), words.size() * 4);
    GrCloudSetKeyTable2(cloud, uint32_t(times.size()), times.data(), sizes.data());
}

}  // namespace IMdlBuildEffects

void ModelBuildClouds(ModelInstance * m, std::vector<HandleRec *> * parts) {
    using namespace IMdlBuildEffects;
    const ModelGeometry * g = m->geometry;
    if (!g->cloudCount)
        return;
    const uint8_t * base = g->data.data() + g->clouds;
    const std::vector<MdlCloud> records = Items<MdlCloud>(base, g->cloudCount);
    const uint8_t * emitters = base + records.size() * sizeof(MdlCloud);
    const uint8_t * planes = emitters + size_t(g->emitterCount) * sizeof(MdlEmitter);
    const uint8_t * factors = planes + size_t(g->obstacleCount) * sizeof(MdlObstaclePlane);
    const uint8_t * kinds = factors + size_t(g->obstacleCount) * 4;
    uint32_t firstObstacle = 0;
    for (const MdlCloud & c : records) {
        ASSERT(c.lifeMinimum >= 0);
        HGrCloud cloud = GrCloudCreate(BoneSlot(g, c.bone), ToVec3(c.force), c.size, ToVec3(c.acceleration), c.drag,
                                       c.lifeMinimum, c.lifeMaximum, 0, nullptr, c.flags & CLOUD_FLAGS);
        ASSERT(cloud);
        if (c.scaleKey)
            SetCloudScale(m, cloud, c.scaleKey);
        const uint32_t n = c.obstacleCount;
        ASSERT(firstObstacle + n <= g->obstacleCount);
        const auto cloudPlanes = Items<GrCloudPlane>(planes + firstObstacle * sizeof(MdlObstaclePlane), n);
        const auto cloudKinds = Items<uint32_t>(kinds + firstObstacle * 4, n);
        const auto cloudFactors = Items<float>(factors + firstObstacle * 4, n);
        GrCloudSetPlanes(cloud, n, cloudPlanes.data(), cloudKinds.data(), cloudFactors.data());
        firstObstacle += n;
        if (c.columns) {
            GrCloudSetTextureCells(cloud, c.columns, c.rows, c.firstCell, c.cellCount, c.cellsPerSecond);
        } else {
            ASSERT(!c.rows && !c.firstCell && !c.cellCount && c.cellsPerSecond == 0);
        }
        std::vector<float> times;
        std::vector<uint32_t> colours;
        if (EntryColourKeys(m, c.material, &times, &colours))
            GrCloudSetKeyTable(cloud, uint32_t(times.size()), times.data(), colours.data());
        m->clouds.push_back(cloud);
        parts->push_back(cloud);
    }
    for (uint32_t e = 0; e < g->emitterCount; ++e) {
        MdlEmitter r;
        std::memcpy(&r, emitters + e * sizeof(MdlEmitter), sizeof(r));
        ASSERT(g->emitterClouds[e] < m->clouds.size());
        GrCloudSetEmitter(m->clouds[g->emitterClouds[e]], GrCloudShape(ModelConvertEmitterShape(r.word5)), r.interval,
                          {r.radius[0], r.radius[1]}, ToVec3(r.velocity), {r.inherit[0], r.inherit[1]},
                          {r.radialSpeed[0], r.radialSpeed[1]}, {r.randomVelocity[0], r.randomVelocity[1]},
                          {r.mass[0], r.mass[1]});
    }
}

void ModelBuildCloth(ModelInstance * m, std::vector<HandleRec *> * parts) {
    using namespace IMdlBuildEffects;
    const ModelGeometry * g = m->geometry;
    const bool rawNormals = GrDeviceExists() && (GrDeviceGetOption(nullptr, GR_OPT_CAPS) & CAPS_RAW_NORMALS);
    for (uint32_t offset : g->cloth) {
        MdlClothHead h;
        std::memcpy(&h, g->data.data() + offset, sizeof(h));
        const MdlClothHeadCommon & c = h.common;
        const uint32_t v = c.vertexCount, sim = h.simVertexCount;
        const uint32_t bindings = (c.flags & MDL_CLOTH_ALL_BINDINGS) ? v : h.pinnedCount;
        uint32_t flags = rawNormals ? 0u : uint32_t(GR_CLOTH_NORMALIZE);
        if (c.flags & MDL_CLOTH_DOUBLE_SIDED)
            flags |= GR_CLOTH_DOUBLE_SIDED;
        if (c.flags & MDL_CLOTH_ALL_BINDINGS)
            flags |= GR_CLOTH_GROUP_PER_PARTICLE;
        CReader in(g->data.data() + offset + sizeof(h));
        const auto groupSizes = in.Take<uint32_t>(c.words1);
        const auto slotList = in.Take<uint32_t>(c.words2);
        const auto groups = in.Take<uint32_t>(bindings);
        const auto particles = in.Take<uint8_t>(size_t(v) * (12 + 8 * c.texSets));
        const auto indices = in.Take<uint16_t>(c.indexCount);
        const auto colliders = in.Take<MdlClothCollider>(h.colliderCount);
        const auto weights = in.Take<float>(h.weightCount);
        const auto fullPairs = in.Take<uint16_t>(2 * size_t(h.fullConstraintCount));
        const auto fullLengths = in.Take<float>(h.fullConstraintCount);
        const auto simPairs = in.Take<uint16_t>(2 * size_t(h.simConstraintCount));
        const auto simLengths = in.Take<float>(h.simConstraintCount);
        const auto simIndices = in.Take<uint16_t>(h.simIndexCount);
        const uint32_t attached = sim ? v - sim : 0;
        const auto attachWeights = in.Take<float>(3 * size_t(attached));
        const auto triangles = in.Take<uint16_t>(3 * size_t(attached));
        HGrCloth cloth = GrClothCreate(c.texSets, v, particles.data(), c.indexCount, indices.data(), h.pinnedCount,
                                       groups.data(), c.words1, c.words1 ? groupSizes.data() : nullptr, c.words2,
                                       c.words2 ? slotList.data() : nullptr, flags);
        ASSERT(cloth);
        GrClothSetConstraints(cloth, 0, h.fullConstraintCount, fullPairs.data(), fullLengths.data());
        if (!(c.flags & MDL_CLOTH_FULL_MESH)) {
            GrClothSetReducedLevel(cloth, sim, h.simIndexCount, simIndices.data(), attachWeights.data(),
                                   triangles.data());
            GrClothSetConstraints(cloth, 1, h.simConstraintCount, simPairs.data(), simLengths.data());
        }
        for (const MdlClothCollider & k : colliders)
            GrClothAddCollider(cloth, GrClothColliderKind(k.kind), k.slot, ToVec3(k.point), ToVec3(k.vector), k.radius);
        if ((c.flags & MDL_CLOTH_ALL_BINDINGS) && h.weightCount) {
            ASSERT(h.weightCount == v - h.pinnedCount);
            GrClothSetVertexData(cloth, h.weightCount, weights.data());
        }
        m->cloth.push_back(cloth);
        parts->push_back(cloth);
    }
}

void ModelBuildLightning(ModelInstance * m, std::vector<HandleRec *> * parts) {
    using namespace IMdlBuildEffects;
    const ModelGeometry * g = m->geometry;
    const auto records = Items<MdlLightning>(g->data.data() + g->lightningRecords, g->lightningCount);
    const uint8_t * starts = g->data.data() + g->lightningStarts;
    const uint8_t * ends = g->data.data() + g->lightningEnds;
    for (const MdlLightning & r : records) {
        HGrLightning effect = GrLightningCreate(BoneSlot(g, r.bone), r.lifeMinimum, r.lifeMaximum, r.flicker,
                                                r.segments, r.scroll, r.textureLength, r.halfWidth, r.displacement,
                                                (r.flags & MDL_LIGHTNING_PHASE) ? GR_LIGHTNING_BOLT_PHASE : 0);
        ASSERT(effect);
        for (const MdlLightningStart & p : Items<MdlLightningStart>(starts, r.startCount))
            GrLightningAddSource(effect, GrLightningKind(ModelConvertEndpointShape(p.shape)), p.interval,
                                 {p.spread[0], p.spread[1]}, LIGHTNING_SOURCE, p.targetMask);
        starts += size_t(r.startCount) * sizeof(MdlLightningStart);
        for (const MdlLightningEnd & p : Items<MdlLightningEnd>(ends, r.endCount))
            GrLightningAddTarget(effect, GrLightningKind(ModelConvertEndpointShape(p.shape)), {p.spread[0], p.spread[1]},
                                 LIGHTNING_TARGET);
        ends += size_t(r.endCount) * sizeof(MdlLightningEnd);
        std::vector<float> times;
        std::vector<uint32_t> colours;
        if (EntryColourKeys(m, r.material, &times, &colours))
            GrLightningSetKeyTable(effect, uint32_t(times.size()), times.data(), colours.data());
        m->lightning.push_back(effect);
        parts->push_back(effect);
    }
}

void ModelBuildStreaks(ModelInstance * m, std::vector<HandleRec *> * parts) {
    using namespace IMdlBuildEffects;
    const ModelGeometry * g = m->geometry;
    for (const MdlStreak & s : Items<MdlStreak>(g->data.data() + g->streaks, g->streakCount)) {
        HGrStreak streak = GrStreakCreate(BoneSlot(g, s.bone));
        ASSERT(streak);
        m->streaks.push_back(streak);
        parts->push_back(streak);
    }
    const ModelFile * f = m->file;
    for (const MdlStreakPoint & p : Items<MdlStreakPoint>(g->data.data() + g->streakPoints, g->streakPointCount)) {
        ASSERT(p.streak < m->streaks.size());
        m->streakTrails.push_back(GrStreakSetup(m->streaks[p.streak], p.flags & 7, p.duration, p.spacing,
                                                p.textureScale));
        m->streakColorTracks.push_back(ModelFindTrack(f, f->colorTracks, p.colorKey));
        ModelStreakVectors v;
        std::memcpy(&v, p.directions, sizeof(v));
        m->streakVectors.push_back(v);
    }
}
