// A temporary archive, an interactive property context (geosets need one) with its own clock,
// and an empty model cache around each test; packers of small loadable models.
#pragma once
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Engine/Model/MdlBloatFixture.h"
#include "Engine/Model/MdlInstance.h"
#include "Engine/Model/MdlLoad.h"

class CMdlLoadFixture : public CMdlBloatFixture {
public:
    void SetUp() override {
        CMdlBloatFixture::SetUp();
        m_previous = PropGetContext();
        m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropSetContext(m_context);
        TimeSetThreadClock(5000, TIME_EPOCH_FILETIME);
        TimeUseThreadClocks();
        ModelSetKeepCache(0);
        ModelFlushCaches();
    }
    void TearDown() override {
        ModelSetKeepCache(0);
        ModelFlushCaches();
        EXPECT_EQ(ModelCacheCount(), 0u);
        TimeUseRealClock();
        PropSetContext(m_previous);
        PropContextDestroy(m_context);
        CMdlBloatFixture::TearDown();
    }

    // A geometry chunk of `textures` texture entries of one stage each (no texture names
    // needed) and the given packed meshes.
    static MdlBytes Geometry(uint8_t textures, const std::vector<MdlBytes> & meshes) {
        MdlBytes body;
        for (uint8_t i = 0; i < textures; ++i)
            MdlPut(body, MdlTextureEntry{0, 1, 0x40000u + i, 0, 1});
        for (uint8_t i = 0; i < textures; ++i)
            MdlPut(body, uint16_t(0x0010));  // no texture name
        body.insert(body.end(), textures * (1 + 4 + 1 + 1), 0);
        if (!meshes.empty()) {
            const MdlBytes section = MdlMeshSection(meshes);
            body.insert(body.end(), section.begin(), section.end());
        }
        MdlBytes out = MdlPackGeometry(meshes.empty() ? 0u : uint32_t(MDL_GEO_MESHES), body);
        out[24] = textures;  // texture count
        out[28] = textures;  // stage count
        return out;
    }
    // One bone track and two sequences, with the given size records.
    static MdlTestAnim Anim(std::vector<MdlSizeRecord> sizes = {}) {
        MdlTestAnim anim;
        anim.sizes = std::move(sizes);
        anim.tracks.resize(1);
        anim.tracks[0].rotTimes = {0, 10};
        anim.tracks[0].angles = {{1, 2, 3}, {40000, 2, 60000}};
        anim.sequences = {MdlTestSequence(5), MdlTestSequence(6)};
        return anim;
    }
    static MdlBytes Model(const MdlTestAnim & anim, uint8_t textures = 8) {
        return MdlPackContainer(2, {{MDL_CHUNK_GEOMETRY_PACKED, Geometry(textures, {MdlPackMesh(MdlTestMeshGrid(3))})},
                                    {MDL_CHUNK_ANIM_PACKED, MdlPackAnim(anim)}});
    }
    // The same with a sound-name table of the two archive files (the packed sounds play name 1).
    static MdlBytes ModelWithSounds(const MdlTestAnim & anim, uint32_t firstSoundId) {
        return MdlPackContainer(
            2, {{MDL_CHUNK_GEOMETRY_PACKED, Geometry(8, {MdlPackMesh(MdlTestMeshGrid(3))})},
                {MDL_CHUNK_ANIM_PACKED, MdlPackAnim(anim)},
                {MDL_CHUNK_SOUND_NAMES_V, MdlPackNames({Name(firstSoundId), Name(firstSoundId + 1)})}});
    }

    // One cloud on no bone whose one emitter sits at link location `key` with attach kind
    // `kind`, appended to the data of a geometry not built yet.
    static void AddCloud(ModelGeometry * g, uint32_t key, uint32_t kind) {
        MdlCloud cloud{};
        cloud.bone = -1;
        cloud.size = 1;
        cloud.lifeMinimum = cloud.lifeMaximum = 1;
        cloud.emitterCount = 1;
        MdlEmitter emitter{};
        emitter.linkKey = key;
        emitter.word5 = kind;
        emitter.interval = 1;
        emitter.mass[0] = emitter.mass[1] = 1;
        g->clouds = uint32_t(g->data.size());
        MdlPut(g->data, cloud);
        MdlPut(g->data, emitter);
        g->cloudCount = g->emitterCount = 1;
        g->emitterClouds = {0};
        g->emitterOrdinals = {0};
    }

private:
    PropContext * m_context = nullptr;
    PropContext * m_previous = nullptr;
};
