// For tools/content/models.py --load: the catalogue packed into OV_MODEL_DIR/models.dat with
// stream 0 only. Write: every file id of load.txt created as an instance (bloated on first
// load), its records dumped into load_out.txt for the generator's expectations. Mutation: the
// stream-2 images of those models damaged by seed, each parsed from a buffer that ends at an
// inaccessible page, created as an instance and advanced a few frames: it loads, or fails with its
// line; never an assertion or a read past the image.
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Engine/Gr/GrClothInt.h"
#include "Engine/Gr/GrCloudInt.h"
#include "Engine/Gr/GrDyn.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrLightning.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModelInt.h"
#include "Engine/Gr/GrStreak.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Model/MdlAnimBones.h"
#include "Engine/Model/MdlAnimEffects.h"
#include "Engine/Model/MdlAnimParts.h"
#include "Engine/Model/MdlAnimTex.h"
#include "Engine/Model/MdlFormat.h"
#include "Engine/Model/MdlImpostorInt.h"
#include "Engine/Model/MdlInstance.h"
#include "Engine/Model/MdlMatSet.h"
#include "Engine/Model/MdlSeq.h"
#include "Engine/Model/MdlLoad.h"
#include "Engine/Model/MdlView.h"
#include "Os/OsMemGuard.h"
#include "Support/TestAssert.h"
#include "Support/TestLog.h"
#include "Engine/Model/MdlTestPack.h"
#include "Engine/Model/MdlLoadForCheck.h"
#include "Engine/Model/MdlTestDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>

namespace {

void DumpFile(std::FILE * out, uint32_t id, const ModelFile & f) {
    std::fprintf(out, "F %u %zu %zu %zu %u %u %.4f", id, f.sequences.size(), f.boneTracks.size(), f.events.size(),
                 f.recordFlags, f.animFlags, f.fadeDistance);
    for (const MdlVec3 & s : f.sizes)
        std::fprintf(out, " %g %g %g", s.x, s.y, s.z);
    std::fprintf(out, "\n");
}

void DumpGeometry(std::FILE * out, uint32_t id, const ModelGeometry & g) {
    std::fprintf(out, "G %u %zu %zu %zu %zu %zu %zu %u %zu %zu %u %u %zu %u %u %u %u %u %u\n", id, g.textures.size(),
                 g.materials.size(), g.stageFlags.size(), g.lights.size(), g.lightAnims.size(), g.cloth.size(),
                 g.lightningCount, g.meshes.size(), g.collisionMeshes.size(), g.streakCount, g.streakPointCount,
                 g.visGroups.size(), g.cloudCount, g.emitterCount, g.obstacleCount, g.boneCount, g.recordFlags,
                 g.geometryFlags);
    for (size_t i = 0; i < g.textures.size(); ++i) {
        const ModelTexture & t = g.textures[i];
        std::fprintf(out, "T %u %zu %u %u %u %u\n", id, i, t.flags, t.aux, t.stageCount, t.sortOrder);
    }
    for (size_t i = 0; i < g.stageFlags.size(); ++i)
        std::fprintf(out, "S %u %zu %u %d %u %u %u\n", id, i, g.stageFlags[i], g.stageSources[i], g.stageOps[i],
                     g.stageNames[i], g.stageSlots[i]);
    for (size_t i = 0; i < g.materials.size(); ++i) {
        const ModelMaterial & m = g.materials[i];
        std::fprintf(out, "M %u %zu %u %u %u %u %u %u\n", id, i, m.flags, m.aux, m.nameIndex, m.stageRefCount,
                     m.endConstant - m.firstConstant, m.vectorCount);
    }
}

void PrintFloats(std::FILE * out, const float values[], size_t count) {
    for (size_t i = 0; i < count; ++i)
        std::fprintf(out, " %g", double(values[i]));
    std::fprintf(out, "\n");
}

// The effect parts' values as their objects hold them: clouds, cloth, lightning and the streak
// points' trails.
void DumpEffects(std::FILE * out, uint32_t id, const ModelInstance & m) {
    for (size_t i = 0; i < m.clouds.size(); ++i) {
        const IGrCloud::CIGrCloud * c = IGrCloud::Cloud(m.clouds[i]);
        std::fprintf(out, "C %u %zu %u %zu %zu", id, i, c->flags, c->emitters.size(), c->planes.size());
        const float values[] = {c->size, c->lifeMinimum, c->MaxLife(), c->force.x, c->force.y, c->force.z,
                                c->acceleration.x, c->acceleration.y, c->acceleration.z, c->drag};
        PrintFloats(out, values, std::size(values));
    }
    for (size_t i = 0; i < m.cloth.size(); ++i) {
        const CIGrCloth * c = GrClothFromHandle(m.cloth[i]);
        const uint32_t flags = c->flags & (GR_CLOTH_DOUBLE_SIDED | GR_CLOTH_GROUP_PER_PARTICLE);
        std::fprintf(out, "W %u %zu %u %u %zu %zu %u %zu\n", id, i, flags, c->texSets, c->rest.size(),
                     c->indices[0].size(), c->pinned, c->colliders.size());
    }
    for (size_t i = 0; i < m.lightning.size(); ++i) {
        float values[7];
        uint32_t segments = 0;
        const uint32_t options = GrLightningTestValues(m.lightning[i], values, &segments);
        std::fprintf(out, "N %u %zu %u %u", id, i, segments, options);
        PrintFloats(out, values, std::size(values));
    }
    const ModelGeometry * g = m.geometry;
    for (size_t i = 0; i < m.streakTrails.size(); ++i) {
        MdlStreakPoint p;
        std::memcpy(&p, g->data.data() + g->streakPoints + i * sizeof(p), sizeof(p));
        float values[3];
        const uint32_t flags = GrStreakTestSetup(m.streaks.at(p.streak), m.streakTrails[i], values);
        std::fprintf(out, "K %u %zu %u %u", id, i, p.streak, flags);
        PrintFloats(out, values, std::size(values));
    }
}

// A built instance's render model: its user id and part count, each part's kind (geoset or
// dynamic source with its first slot), material index and colour, and the lights.
void DumpRender(std::FILE * out, uint32_t id, const ModelInstance & m) {
    if (!(m.flags & MODEL_FLAG_BUILT))
        return;
    const uint32_t parts = GrModelTestPartCount(m.renderModel);
    std::fprintf(out, "R %u %#x %u\n", id, GrModelObjectGetUserId(m.renderModel), parts);
    const std::vector<uint32_t> indexes = ModelPartMaterialIndexes(m.geometry);
    EXPECT_EQ(indexes.size(), parts);
    for (uint32_t i = 0; i < parts && i < indexes.size(); ++i) {
        const GrModelPart & part = GrModelTestPart(m.renderModel, i);
        EXPECT_EQ(part.materialObjectId, GrMaterialGetInfo(GrMaterialFromHandle(m.opaqueSet->materials[indexes[i]])).objectId);
        if (part.geosetId != GR_ID_NONE) {
            std::fprintf(out, "P %u %u g %u %#x\n", id, i, indexes[i], part.argb);
        } else {
            const auto * source = static_cast<const CIGrDynGeometry *>(GrModelObjectGetPartGeometry(m.renderModel, i));
            std::fprintf(out, "P %u %u d%u %u %#x\n", id, i, source->Slots()[0], indexes[i], part.argb);
        }
    }
    for (size_t i = 0; i < m.lights.size(); ++i) {
        const auto * light = static_cast<const CIGrLight *>(HandleGetObject(m.lights[i], HandleKey("grlt")));
        std::fprintf(out, "L %u %zu %u %g\n", id, i, light->type, double(light->farRange));
    }
    DumpEffects(out, id, m);
}

TEST_F(CMdlLoadForCheck, DISABLED_Write) {
    ModelSetKeepCache(1);
    std::FILE * out = std::fopen((m_base + "load_out.txt").c_str(), "w");
    ASSERT_NE(out, nullptr);
    for (uint32_t id : m_ids) {
        HModel model = ModelCreateSimple(Name(id).c_str(), {});
        const ModelInstance * m = ModelFromHandle(model);
        DumpFile(out, id, *m->file);
        DumpGeometry(out, id, *m->geometry);
        DumpRender(out, id, *m);
        HandleClose(model);
    }
    std::fclose(out);
}

// The models of placed.txt are drawn where they are placed: each slot the bone pass writes, for an
// instance away from the origin, is that slot of an instance at the origin moved by the placement.
TEST_F(CMdlLoadForCheck, DISABLED_Placement) {
    std::vector<uint32_t> ids;
    std::ifstream list(m_base + "placed.txt");
    for (uint32_t id = 0; list >> id;)
        ids.push_back(id);
    if (ids.empty())
        GTEST_SKIP() << "run by tools/content/models.py --load";
    ModelSetKeepCache(1);
    ModelViewChanged(0, -20, 0, 0, 1, 0);
    GrTransformPush(GR_TRANSFORM_WORLD);
    const Vec3 at{30, -40, 5};
    const float away[3] = {at.x, at.y, at.z};
    uint32_t checked = 0;  // slots compared, so that a catalogue that never builds fails
    for (uint32_t id : ids) {
        HModel models[2] = {ModelCreate(Name(id).c_str(), {}, MODEL_CREATE_TEXTURES_READY, nullptr),
                            ModelCreate(Name(id).c_str(), at, MODEL_CREATE_TEXTURES_READY, nullptr)};
        ModelRenderList list;
        for (int frame = 0; frame < 2; ++frame)
            for (HModel model : models)
                ModelAnimate(model, &list, 0.01f, 0);
        const ModelInstance * home = ModelFromHandle(models[0]);
        const ModelInstance * placed = ModelFromHandle(models[1]);
        const uint32_t slots = std::min(home->geometry->RootSlot(), GrModelObjectGetSlotCount(home->renderModel));
        for (uint32_t slot = 0; (home->flags & MODEL_FLAG_BUILT) && !home->placeholder && slot < slots; ++slot) {
            const GrMatrix4x3 & a = *GrModelObjectGetSlotMatrix(home->renderModel, slot);
            const GrMatrix4x3 & b = *GrModelObjectGetSlotMatrix(placed->renderModel, slot);
            ++checked;
            for (int r = 0; r < 3; ++r) {
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(b.m[r][k], a.m[r][k], 1e-4f) << "model " << id << " slot " << slot;
                EXPECT_NEAR(b.m[r][3], a.m[r][3] + away[r], 1e-3f) << "model " << id << " slot " << slot << " row " << r;
            }
        }
        for (HModel model : models)
            HandleClose(model);
    }
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    EXPECT_GT(checked, 0u);
}

// Damaged images per catalogue model: each keeps its share as the catalogue grows.
constexpr size_t RUNS_PER_MODEL = 400;

// Values aimed at the checks: counts and indices one off, light numbers 0 and past the count,
// kinds 6 and 8, cloth steps 0 and 32, source -4, single keys, 0x400 records, the edges.
constexpr uint32_t VALUES[] = {0, 1, 2, 3, 4, 5, 6, 8, 15, 16, 31, 32, 0x400, 0xfc, 0xff, 0x100, 0xffff, 0x10000,
                               0x7fffffff, 0x80000000, 0xfffffffc, 0xffffffff};

struct MdlDamageTarget {
    uint32_t                                id;
    std::vector<uint8_t>                    image;
    std::vector<std::pair<size_t, size_t>>  chunks;  // offset and size of each chunk's data
    std::vector<size_t>                     aims;    // header words and the starts of records
    size_t                                  animHeader = SIZE_MAX;  // where chunk 4001 starts
};

// Where to damage: at or just behind an aim (a count, a record's head), inside a chunk (half of
// those near its end, where the short sections lie), or anywhere.
size_t DamageAt(const MdlDamageTarget & target, std::mt19937 & rng) {
    auto pick = [&](size_t n) { return size_t(rng() % n); };
    const size_t size = target.image.size();
    const size_t way = pick(8);
    if (way < 4 && !target.aims.empty())
        return target.aims[pick(target.aims.size())] + (pick(2) ? 0 : pick(16));
    if (way == 7 || target.chunks.empty())
        return 8 + pick(size - 8);
    const auto & [offset, length] = target.chunks[pick(target.chunks.size())];
    if (pick(2))
        return offset + pick(length);
    const double reach = std::exp(std::uniform_real_distribution<double>(0, std::log(double(length)))(rng));
    return offset + length - std::min(length, size_t(reach));
}

// The aims of one undamaged image: its two chunks' header words and the offsets its records keep.
void Aim(MdlDamageTarget & target, HRiff riff, const wchar_t * name) {
    auto chunkAt = [&](uint32_t chunk) -> size_t {
        size_t length = 0;
        const auto * data = static_cast<const uint8_t *>(RiffFindChunk(riff, chunk, &length));
        if (!data)
            return SIZE_MAX;
        RiffReleaseChunk(riff, chunk);
        return size_t(data - target.image.data());
    };
    ModelFile file(name);
    ModelGeometry geometry(name);
    MdlParseFile(&file, riff);
    MdlParseGeometry(&geometry, riff);
    std::vector<uint32_t> offsets;
    for (const auto & t : file.boneTracks)
        offsets.push_back(t.keys);
    for (const auto & t : file.texAnims)
        offsets.push_back(t.keys);
    for (const auto * list : {&file.visTracks, &file.deformers, &file.colorTracks, &file.scalarTracks,
                              &file.framedTracks, &file.byteTracks, &file.float4Tracks})
        offsets.insert(offsets.end(), list->begin(), list->end());
    for (uint32_t at = 0; at < sizeof(MdlAnimHeader) && !file.data.empty(); at += 2)
        offsets.push_back(at);
    if (const size_t base = chunkAt(MDL_CHUNK_ANIM); base != SIZE_MAX) {
        for (uint32_t at : offsets)
            target.aims.push_back(base + at);
        if (!file.data.empty())
            target.animHeader = base;
    }
    offsets.clear();
    for (const auto * list : {&geometry.lightAnims, &geometry.cloth, &geometry.meshes, &geometry.collisionMeshes,
                              &geometry.visGroups})
        offsets.insert(offsets.end(), list->begin(), list->end());
    for (uint32_t at : {geometry.lightningRecords, geometry.lightningStarts, geometry.streaks, geometry.streakPoints,
                        geometry.clouds})
        if (at)
            offsets.push_back(at);
    for (uint32_t at = 0; at < sizeof(MdlGeoHeader) && !geometry.data.empty(); at += 2)
        offsets.push_back(at);
    if (const size_t base = chunkAt(MDL_CHUNK_GEOMETRY); base != SIZE_MAX)
        for (uint32_t at : offsets)
            target.aims.push_back(base + at);
}

std::vector<uint8_t> Damage(const MdlDamageTarget & target, std::mt19937 & rng) {
    auto pick = [&](size_t n) { return size_t(rng() % n); };
    std::vector<uint8_t> image = target.image;
    const size_t at = std::min(DamageAt(target, rng), image.size() - 1);
    switch (pick(6)) {
    case 0:  // a byte set to an aimed value
        image[at] = uint8_t(VALUES[pick(std::size(VALUES))]);
        break;
    case 1: {  // a word set to an aimed value
        const uint32_t v = VALUES[pick(std::size(VALUES))];
        std::memcpy(image.data() + std::min(at, image.size() - 4), &v, 4);
        break;
    }
    case 2:  // a word one up or down
        MdlNudgeWord(image, at, pick(2));
        break;
    case 3:  // a byte one up or down
        image[at] = uint8_t(image[at] + (pick(2) ? 1 : -1));
        break;
    case 4:  // bytes flipped
        for (int i = 0, n = 1 + int(pick(3)); i < n; ++i)
            image[8 + pick(image.size() - 8)] ^= uint8_t(1 + pick(255));
        break;
    default:  // cut short
        image.resize(at);
        break;
    }
    return image;
}

// Half-word `half` of the image's 4001 header (its counts are 8, 16 and 32 bits wide) all ones:
// each section's count check is met however many models share the random runs.
std::vector<uint8_t> HeaderHalfPastData(const MdlDamageTarget & target, size_t half) {
    std::vector<uint8_t> image = target.image;
    const size_t at = target.animHeader + 2 * half;
    if (target.animHeader != SIZE_MAX && at + 2 <= image.size())
        std::memset(image.data() + at, 0xff, 2);
    return image;
}

std::vector<uint8_t> Stream2(uint32_t id) {
    uint32_t error = 0, size = 0;
    HFile file = FileOpenStream(nullptr, id, MDL_STREAM_BLOATED_MODEL, FILE_OPEN_READ, &error);
    std::vector<uint8_t> out;
    if (!file)
        return out;
    if (const uint8_t * data = FileRead(file, &size)) {
        out.assign(data, data + size);
        FileFreeData(file, data);
    }
    HandleClose(file);
    return out;
}

TEST_F(CMdlLoadForCheck, DISABLED_Mutation) {
    std::vector<MdlDamageTarget> images;
    for (uint32_t id : m_ids) {
        MdlDamageTarget target{id, Stream2(id), {}};
        if (target.image.size() <= 16)
            continue;
        HRiff riff = RiffOpen(RIFF_OPEN_BORROW, target.image.size(), target.image.data());
        ASSERT_NE(riff, nullptr);
        for (uint32_t chunk : {MDL_CHUNK_GEOMETRY, MDL_CHUNK_ANIM, MDL_CHUNK_TEXTURE_NAMES, MDL_CHUNK_SOUND_NAMES,
                               MDL_CHUNK_ANIM_FILE_NAMES, MDL_CHUNK_MATERIAL_NAMES, MDL_CHUNK_SPAWN_NAMES}) {
            size_t length = 0;
            if (const auto * data = static_cast<const uint8_t *>(RiffFindChunk(riff, chunk, &length))) {
                if (length)
                    target.chunks.push_back({size_t(data - target.image.data()), length});
                RiffReleaseChunk(riff, chunk);
            }
        }
        Aim(target, riff, Name(id).c_str());
        HandleClose(riff);
        images.push_back(std::move(target));
    }
    ASSERT_FALSE(images.empty());
    // Impostors on, the camera far away: every other run fades its instance into a picture.
    CGrRecorder recorder{DDI_BACKEND_DX9};
    HGrDevice device = MdlTestDevice(recorder, MODEL_IMPOSTOR_CAP | MODEL_IMPOSTOR_CAP_EFFECT);
    ModelImpostorsCreate();
    ASSERT_EQ(ModelImpostorsEnabled(), 1u);
    ModelViewChanged(0, -5000, 0, 0, 1, 0);
    std::mt19937 rng(106);
    std::map<uint32_t, int> results;
    const size_t randomRuns = RUNS_PER_MODEL * images.size();
    for (size_t run = 0; run < randomRuns + images.size() * sizeof(MdlAnimHeader) / 2; ++run) {
        SCOPED_TRACE(run);
        const MdlDamageTarget & target = images[run % images.size()];
        const uint32_t id = target.id;
        const std::vector<uint8_t> image = run < randomRuns ? Damage(target, rng)
                                                            : HeaderHalfPastData(target, (run - randomRuns) / images.size());
        auto * guarded = static_cast<uint8_t *>(OsGuardedAlloc(image.size()));
        std::memcpy(guarded, image.data(), image.size());
        CTestLogLines log;
        uint32_t fileResult = 0, geometryResult = 0;
        try {
            CTestAssertCatcher catcher;
            auto * file = new ModelFile(Name(id).c_str());
            auto * geometry = new ModelGeometry(Name(id).c_str());
            if (HRiff riff = RiffOpen(RIFF_OPEN_BORROW, image.size(), guarded)) {
                fileResult = MdlParseFile(file, riff);
                geometryResult = MdlParseGeometry(geometry, riff);
                HandleClose(riff);
            }
            // Built, then a few frames of its sequences (the loops, events and sounds) and of
            // the animation they drive.
            if (run % 2) {
                file->recordFlags |= MDL_FILE_DISTANCE_FADE;
                file->fadeDistance = 100;
            }
            HModel model = ModelCreateInstance(file, geometry, 0, {}, nullptr);
            ModelPlaySequenceIndex(model, 0, 0);
            ModelSetOpacity(model, 128);
            GrTransformPush(GR_TRANSFORM_WORLD);
            for (float seconds : {0.4f, 0.4f, 0.003f, 0.4f}) {
                ModelRenderList list;
                ModelAdvanceTime(seconds);
                ModelAnimate(model, &list, seconds, 0);
            }
            GrTransformPop(GR_TRANSFORM_WORLD, 1);
            HandleClose(model);
        } catch (const TestAssertion & a) {
            FAIL() << "assertion " << a.expression.c_str() << " at " << a.file.c_str() << ":" << a.line;
        }
        OsGuardedFree(guarded);
        for (uint32_t result : {fileResult, geometryResult}) {
            ++results[result];
            if (result) {
                char line[16];
                std::snprintf(line, sizeof line, "(%u)", result);
                bool logged = false;
                for (const std::string & text : log.Lines())
                    logged = logged || (text.rfind("Model: load failed on", 0) == 0 && text.find(line) != std::string::npos);
                EXPECT_TRUE(logged) << "result " << result;
            }
        }
    }
    ModelImpostorsDestroy();
    ModelImpostorState().lastUpdate = 0;
    ModelViewChanged(0, 0, 0, 0, 1, 0);
    HandleClose(device);
    std::string seen;
    for (const auto & [result, count] : results) {
        char entry[32];
        std::snprintf(entry, sizeof entry, " %u:%d", result, count);
        seen += entry;
    }
    std::printf("results (count):%s\n", seen.c_str());
    // Damage reaches the checks of every section the catalogue carries.
    for (uint32_t result : {4u, 6u, 8u, 9u, 11u, 12u, 13u, 14u, 15u, 16u, 17u, 18u, 19u, 20u, 23u, 25u, 27u, 28u,
                            29u, 31u, 32u, 33u, 34u})
        EXPECT_TRUE(results.count(result)) << "no damage reached result " << result;
}

// A line of `what`, `i` and the twelve values of the matrix.
void WriteRows(std::FILE * out, const char * what, uint32_t i, const GrMatrix4x3 & t) {
    std::fprintf(out, "%s %u", what, i);
    for (const auto & row : t.m)
        for (float v : row)
            std::fprintf(out, " %.9g", double(v));
    std::fprintf(out, "\n");
}

}  // namespace

// The animated rig of the catalogue (its id in rig.txt) evaluated at 20 settings of sequence
// times, weights, layers, opacity and clock: each case's settings, then the slot matrices, the
// file's texture transforms, part 0's colour, keyed constants and visibility.
TEST_F(CMdlLoadForCheck, DISABLED_AnimDump) {
    const uint32_t id = ListedId("rig.txt");
    if (!id)
        GTEST_SKIP() << "run by tools/model_anim_check.py";
    HModel model = ModelCreateSimple(Name(id).c_str(), {});
    ModelInstance * m = Built(model);
    ASSERT_EQ(m->file->sequences.size(), 3u);
    std::FILE * out = std::fopen((m_base + "anim_out.txt").c_str(), "w");
    ASSERT_NE(out, nullptr);
    const ModelSequence * seqs = m->file->sequences.data();
    const struct {
        int32_t  ta, tb;
        float    w;
        int32_t  layerTime;  // -1: no layer
        uint32_t opacity;
        int64_t  clock;
    } cases[] = {
        {0, 0, 0, -1, 255, 0},          {20000, 0, 0, -1, 255, 4500},     {41000, 0, 0, -1, 100, 8999},
        {55555, 0, 0, -1, 255, 9000},   {99999, 0, 0, -1, 255, 123456},   {100000, 0, 0, -1, 255, -2500},
        {150000, 0, 0, -1, 40, 70000},  {200000, 0, 0, -1, 255, 1},       {250000, 0, 0, -1, 255, 3},
        {120000, 60000, 0.3f, -1, 255, 100}, {100000, 99000, 0.3f, -1, 255, 200},
        {180000, 10000, 0.3f, -1, 200, 300}, {30000, 0, 0, 160000, 255, 400}, {70000, 0, 0, 190000, 255, 500},
        {110000, 50000, 0.3f, 175000, 255, 600},
    };
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    const auto dump = [&](float w, int64_t clock) {
        ModelAnimateBones(m, w);
        ModelAnimateTextures(m, w, clock);
        m->flags |= MODEL_FLAG_COLORS;
        ModelAnimateColors(m, clock);
        ModelAnimateMaterialParams(m, clock);
        ModelAnimateVisibility(m);
        const ModelLayeredSequence * layer = m->layered.empty() ? nullptr : &m->layered[0];
        std::fprintf(out, "case %d %d %.9g %d %.9g %u %lld %zu\n", m->primary.time, m->secondary.time, double(w),
                     layer ? layer->state.time : -1, layer ? double(layer->weight) : 0.0, m->currentOpacity,
                     static_cast<long long>(clock), m->layered.empty() ? 0 : size_t(layer->bone));
        for (uint32_t s = 0; s < m->file->boneTracks.size(); ++s)
            WriteRows(out, "slot", s, *GrModelObjectGetSlotMatrix(m->renderModel, s));
        const GrMatrix4x3 * transforms = nullptr;
        const uint32_t count = GrModelObjectGetTextureTransforms(m->renderModel, &transforms);
        for (uint32_t k = 0; k < m->file->texAnims.size() && k < count; ++k)
            WriteRows(out, "tex", k, transforms[k]);
        const GrModelPart & part = GrModelTestPart(m->renderModel, 0);
        std::fprintf(out, "color %#x\n", part.argb);
        for (const GrModelConstant & c : IGrModel::Model(m->renderModel)->parts[0].constants)
            std::fprintf(out, "const %u %.9g %.9g %.9g %.9g\n", c.key, double(c.value[0]), double(c.value[1]),
                         double(c.value[2]), double(c.value[3]));
        std::fprintf(out, "visible %u %u\n", IGrModel::Model(m->renderModel)->parts[0].visible, m->groupsOn & 1);
    };
    for (const auto & c : cases) {
        m->primary = {0, c.ta, &seqs[0]};
        m->secondary = {0, c.tb, &seqs[1]};
        m->layered.clear();
        if (c.layerTime >= 0)
            m->layered.push_back({{0, c.layerTime, &seqs[2]}, uint32_t(m->file->boneTracks.size() - 1), 0.6f});
        m->currentOpacity = c.opacity;
        dump(c.w, c.clock);
    }
    // Across the loop seam of 0x700 as the sequences advance it, with whatever weight they give.
    m->layered.clear();
    m->currentOpacity = 255;
    ModelPlaySequence(model, 0x700, 0);
    m->primary.time = 96000;
    for (int frame = 0; frame < 5; ++frame)
        dump(ModelAdvanceSequences(m, 1500), 1000 * frame);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    for (const ModelConstant & c : m->geometry->constants)
        std::fprintf(out, "register %s %u\n", c.name.c_str(), c.key);
    std::fclose(out);
    HandleClose(model);
}

// Children of the linked rig (ids in link.txt: the rig, then three models without sequences): a
// plain child scaled 1.5 at the first link location, one whose animation flag word says it takes
// the parent's placement and one placed by position only at the second. For each sequence time:
// the placement, the link records, the key points and what the children hold after the frame.
TEST_F(CMdlLoadForCheck, DISABLED_LinkDump) {
    std::ifstream list(m_base + "link.txt");
    uint32_t ids[4] = {};
    for (uint32_t & id : ids)
        if (!(list >> id))
            GTEST_SKIP() << "run by tools/model_anim_check.py";
    ModelViewChanged(0, 0, 0, 0, 1, 0);
    HModel parent = ModelCreateSimple(Name(ids[0]).c_str(), {});
    ModelInstance * m = ModelFromHandle(parent);
    ASSERT_TRUE(m->flags & MODEL_FLAG_BUILT);
    ASSERT_EQ(m->file->links.size(), 2u);
    const Vec3 position = {3, -2, 5}, forward = {0.6f, 0.8f, 0}, up = {0, 0, -1};
    ModelSetPosition(parent, position, forward, up);
    ModelSetScale(parent, 1.25f);
    HModel children[3];
    for (int i = 0; i < 3; ++i)
        children[i] = ModelCreateSimple(Name(ids[i + 1]).c_str(), {});
    ModelFromHandle(children[1])->file->animFlags = 0x80;
    ModelSetScale(children[0], 1.5f);
    const uint32_t keys[2] = {m->file->links[0].key, m->file->links[1].key};
    ModelLinkByHandle(parent, keys[0], children[0], MODEL_LINK_OWN_SEQUENCE);
    ModelLinkByHandle(parent, keys[1], children[1], MODEL_LINK_OWN_SEQUENCE);
    ModelLinkByHandle(parent, keys[1], children[2], MODEL_LINK_OWN_SEQUENCE | MODEL_LINK_POSITION_ONLY);
    std::FILE * out = std::fopen((m_base + "link_out.txt").c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::fprintf(out, "placement %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", double(position.x),
                 double(position.y), double(position.z), double(forward.x), double(forward.y), double(forward.z),
                 double(up.x), double(up.y), double(up.z), double(m->scale));
    const auto vec = [&](const char * what, uint32_t i, const Vec3 & v) {
        std::fprintf(out, "%s %u %.9g %.9g %.9g\n", what, i, double(v.x), double(v.y), double(v.z));
    };
    GrTransformPush(GR_TRANSFORM_WORLD);
    for (int32_t time : {0, 25000, 41000, 77777, 99000}) {
        m->primary = {MODEL_PLAY_NO_FADE, time, &m->file->sequences[0]};
        m->flags |= MODEL_FLAG_DIRTY;
        ModelRenderList models;
        ModelAnimate(parent, &models, 0, 0);
        std::fprintf(out, "case %d\n", m->primary.time);
        for (uint32_t l = 0; l < 2; ++l) {
            vec("link", l, m->links[l].position);
            vec("direction", l, m->links[l].direction);
            std::vector<Vec3> points, directions;
            ModelFindKeyPoints(parent, keys[l], &points, &directions);
            for (size_t k = 0; k < points.size(); ++k) {
                vec("point", l, points[k]);
                vec("pointdir", l, directions[k]);
            }
        }
        for (uint32_t c = 0; c < 2; ++c)
            WriteRows(out, "child", c, *GrModelObjectGetSlotMatrix(ModelFromHandle(children[c])->renderModel, 0));
        const ModelInstance * placed = ModelFromHandle(children[2]);
        vec("placed", 0, placed->position);
        vec("placed", 1, placed->forward);
        vec("placed", 2, placed->up);
    }
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    std::fclose(out);
    for (HModel child : children)
        HandleClose(child);
    HandleClose(parent);
}
