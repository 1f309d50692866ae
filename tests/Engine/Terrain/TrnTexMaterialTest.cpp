// Chunk materials on the recording back end: the material a near and a far chunk get for each
// capability word, quality, shine and mode, its textures in slot order and the device validations;
// refused paths, the far build's costs and the solid shiny substitutes.
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/Support/GrRecorder.h"
#include "Engine/Map/Map.h"
#include "Engine/Model/MdlTestDevice.h"
#include "Engine/Terrain/Texture/TrnPrefs.h"
#include "Engine/Terrain/TrnTestMaterials.h"
#include "Engine/Terrain/TrnTestWindow.h"
#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

using ITerrain::Chunk;
using ITerrain::CTerrain;

namespace {

constexpr uint32_t P = 0x200, PATH = 0x8000, TRN = 0x400000, SHINE = 0x800000;
constexpr int32_t NEAR_CHUNK = 1, FAR_CHUNK = 2;  // the viewer stands over chunk 0
constexpr float GROUND = 100;  // the altitude of a created terrain; its heights are -100

void Drain(CTerrain * t) {
    while (t->tasks.total)
        TrnRunTasks(t, 5000);
}

class TrnTexMaterial : public testing::Test {
protected:
    void TearDown() override {
        m_terrain.reset();
        MapDevReleaseCubeMaps();
        for (HandleRec * handle : m_handles)
            HandleClose(handle);
        if (m_device)
            HandleClose(m_device);
    }

    void Device(uint32_t caps) {
        if (m_device)
            HandleClose(m_device);
        m_device = MdlTestDevice(m_recorder, caps);
    }

    HandleRec * Keep(HandleRec * handle) {
        EXPECT_TRUE(handle);
        m_handles.push_back(handle);
        return handle;
    }

    // A terrain with an atlas, set up by `prepare` before its first view builds every chunk.
    CTerrain * Terrain(const std::function<void(CTerrain *)> & prepare) {
        m_terrain = TrnTestMakeTerrain(10, 2);
        CTerrain * t = m_terrain.get();
        t->texSet.atlas.texture = HandleDuplicate(Atlas());
        prepare(t);
        TrnSetViewDistance(t, 3 * TRN_CHUNK_SIZE);
        m_recorder.Clear();
        TrnTestView(t, 0.5f, 0.5f, true);
        Drain(t);
        return t;
    }

    HandleRec * Atlas() {
        if (!m_atlas)
            m_atlas = Keep(GrBuildSolidTexture(0xFF406080));
        return m_atlas;
    }

    HandleRec * Debug() {
        if (!m_debug)
            m_debug = Keep(GrBuildSolidTexture(0xFF20C020));
        return m_debug;
    }

    // The colour of texel (0, 0) as 0xAARRGGBB.
    static uint32_t Texel(HandleRec * texture) {
        uint32_t pixels[16] = {};
        DdiTextureBltAll(GrTestTextureId(texture), pixels, IMG_ARGB_8888, 16, 0);
        return pixels[0];
    }

    // Runs a texture task on chunk (x, 0) up to its material step; the chunk.
    Chunk * UpToMaterial(CTerrain * t, int32_t x) {
        TrnTaskCreateChunk(&t->tasks, TRN_TASK_TEXTURE, 0, x, 0);
        auto * task = static_cast<ITerrain::TextureTask *>(TrnTaskHead(&t->tasks, TRN_TASK_TEXTURE));
        while (task->phase != 5) {
            int64_t units = 5000;
            EXPECT_EQ(TrnStepTexture(t, &units), 1);
        }
        return TrnChunkAt(&t->chunks, x, 0);
    }

    uint32_t Validations() const {
        return uint32_t(std::count_if(m_recorder.Lines().begin(), m_recorder.Lines().end(), [](const std::string & l) {
            return l.find("PREPARE_MATERIAL") != std::string::npos;
        }));
    }

    // The program a pass end names, by the tokens the back end receives.
    std::string ProgramName(bool pixel, int32_t id) const {
        if (id < 0)
            return "";
        uint32_t size = 0, names = 0;
        const void * tokens = nullptr;
        const char * const * list = nullptr;
        (pixel ? m_recorder.Table().pixelProgramGetData : m_recorder.Table().vertexProgramGetData)(
            uint32_t(id), &size, &tokens, &names, &list);
        struct Known {
            const char *     name;
            const uint32_t * tokens;
            uint32_t         count;
        };
        const Known known[] = {{"near", g_trnPsNear, g_trnPsNearCount},
                               {"far", g_trnPsFar, g_trnPsFarCount},
                               {"shine full", g_trnPsShineFull, g_trnPsShineFullCount},
                               {"shine full vs", g_trnVsShineFull, g_trnVsShineFullCount},
                               {"shine reduced", g_trnPsShineReduced, g_trnPsShineReducedCount},
                               {"shine reduced vs", g_trnVsShineReduced, g_trnVsShineReducedCount}};
        EXPECT_EQ(names, 15u);
        for (const Known & k : known) {
            if (size == 4 * k.count && std::memcmp(tokens, k.tokens, size) == 0)
                return k.name;
        }
        return "unknown program";
    }

    // What the material is: the compiled image it came from, its passes' programs, or "fixed".
    std::string Form(HandleRec * material) {
        if (!material)
            return "none";
        const GrMaterialInfo info = GrMaterialGetInfo(GrMaterialFromHandle(material));
        if (DdiMaterialIsCompiled(info.objectId)) {
            HandleRec * texture = Atlas();
            HandleRec * const textures[6] = {texture, texture, texture, texture, texture, texture};
            // Alternates share their image's content, and so its object: the first name found.
            for (const TrnTestCompiled & image : TRN_TEST_COMPILED) {
                HandleRec * other = GrMaterialCreateFromData(image.size, image.data, 6, textures, 0, nullptr, 0);
                const bool same = GrMaterialGetInfo(GrMaterialFromHandle(other)).objectId == info.objectId;
                HandleClose(other);
                if (same)
                    return std::string("compiled ") + image.name;
            }
            return "unknown compiled";
        }
        std::string form;
        for (const std::vector<GrStageRecord> & pass : m_recorder.MaterialPasses(info.objectId, 8)) {
            for (const GrStageRecord & r : pass) {
                if (r.alphaOp != GR_OP_NONE)
                    continue;
                const std::string pixel = ProgramName(true, r.pixelProgram);
                const std::string vertex = ProgramName(false, r.vertexProgram);
                // Fixed-function stages may be split into passes as the device's stages allow.
                if (pixel.empty()) {
                    form = "fixed";
                    break;
                }
                form += (form.empty() ? "" : " + ") + pixel;
                if (!vertex.empty())
                    form += " (" + vertex + ")";
                break;
            }
        }
        return form;
    }

    // The material's textures in slot order as letters: A atlas, N or F the chunk's light
    // texture, C the far colours, S the shiny texture, M the cube map, D the debug texture.
    std::string Textures(const CTerrain * t, const Chunk * chunk, HandleRec * material) {
        std::map<uint32_t, char> letters;
        letters[GrTestTextureId(Atlas())] = 'A';
        letters[GrTestTextureId(chunk->texture)] = chunk->flags & TRN_CHUNK_NEAR ? 'N' : 'F';
        if (t->texSet.blank)
            letters[GrTestTextureId(t->texSet.blank)] = 'C';
        letters[GrTestTextureId(Debug())] = 'D';
        if (t->texSet.shinyTexture)
            letters[GrTestTextureId(t->texSet.shinyTexture)] = 'S';
        letters[GrTestTextureId(MapFindCubeMap({}))] = 'M';
        const uint32_t * ids = nullptr;
        const uint32_t count =
            DdiMaterialGetTextures(GrMaterialGetInfo(GrMaterialFromHandle(material)).collageId, &ids);
        std::string out;
        // A far chunk's first texture is its own blended colour texture.
        const bool far = !(chunk->flags & TRN_CHUNK_NEAR) && !(chunk->flags & TRN_CHUNK_GEO_NEAR);
        for (uint32_t i = 0; i < count; ++i)
            out += letters.count(ids[i]) ? letters[ids[i]] : i == 0 && far ? 'C' : '?';
        return out;
    }

    CGrRecorder    m_recorder{DDI_BACKEND_DX9};
    HGrDevice      m_device = nullptr;
    TrnTestTerrain m_terrain;
    HandleRec *    m_atlas = nullptr;
    HandleRec *    m_debug = nullptr;
    std::vector<HandleRec *> m_handles;
};

} // namespace

// Every chunk of the window built under one capability word, quality, shine and mode: the near
// and far chunks' materials with their textures, and each program path validated once.
TEST_F(TrnTexMaterial, PathsByCapabilities) {
    struct Case {
        uint32_t    caps;
        uint32_t    quality;
        float       shinyHeight;  // the flat terrain lies at altitude 100: shiny from 100 up
        float       shinyStrength;
        uint32_t    mode;
        const char * nearForm;
        const char * nearTextures;
        const char * farForm;
        const char * farTextures;
        uint32_t    validations;
    };
    const Case cases[] = {
        // Without programs: the compiled materials, the shiny ones where the shine path is.
        {0, 2, GROUND, 0, 0, "compiled near", "AAAN", "compiled far", "CF", 0},
        {PATH | TRN, 2, GROUND, 1, 0, "compiled near", "AAAN", "compiled far", "CF", 0},
        {PATH | SHINE, 2, GROUND, 1, 0, "compiled shiny near reduced", "AAANM", "compiled shiny far reduced", "CFM", 0},
        {PATH | SHINE, 3, GROUND, 1, 0, "compiled shiny near", "AAANSM", "compiled shiny far", "CFSM", 0},
        {PATH | SHINE, 3, GROUND - 0.01f, 1, 0, "compiled near", "AAAN", "compiled far", "CF", 0},
        {PATH | SHINE, 3, GROUND, 0, 0, "compiled near", "AAAN", "compiled far", "CF", 0},
        // Programs: one pixel program each where the terrain path is, validated once; else the
        // near stages (validated once) and the plain far material.
        {P | PATH | TRN, 2, GROUND, 0, 0, "near", "AAAN", "far", "CF", 2},
        {P | PATH, 2, GROUND, 0, 0, "fixed", "AAAN", "fixed", "C", 1},
        {P | TRN, 2, GROUND, 0, 0, "fixed", "AAAN", "fixed", "C", 1},
        {P, 3, GROUND, 1, 0, "fixed", "AAAN", "fixed", "C", 1},
        {P | PATH | TRN | SHINE, 2, GROUND, 0, 0, "near", "AAAN", "far", "CF", 2},
        {P | PATH | TRN | SHINE, 2, GROUND, 1, 0, "near + shine reduced (shine reduced vs)", "AAANM",
         "far + shine reduced (shine reduced vs)", "CFM", 0},
        {P | PATH | TRN | SHINE, 3, GROUND, 1, 0, "near + shine full (shine full vs)", "AAANSSSM",
         "far + shine full (shine full vs)", "CFSSSM", 0},
        {P | PATH | TRN | SHINE, 3, GROUND - 0.01f, 1, 0, "near", "AAAN", "far", "CF", 2},
        {P | PATH | SHINE, 4, GROUND, 1, 0, "near + shine full (shine full vs)", "AAANSSSM",
         "far + shine full (shine full vs)", "CFSSSM", 0},
        // The debug mode: the layers or colours under the debug texture, on every device.
        {0, 2, GROUND, 1, 1, "fixed", "AAAD", "fixed", "CD", 0},
        {P | PATH | TRN | SHINE, 3, GROUND, 1, 1, "fixed", "AAAD", "fixed", "CD", 0},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << "caps " << std::hex << c.caps << std::dec << " quality " << c.quality
                                        << " shine " << c.shinyStrength << " at " << c.shinyHeight << " mode "
                                        << c.mode);
        Device(c.caps);
        CTerrain * t = Terrain([&](CTerrain * terrain) {
            TrnTexSetQuality(&terrain->texSet, c.quality);
            TrnTexSetShine(&terrain->texSet, nullptr, c.shinyStrength, 256.0f, 1.0f, c.shinyHeight);
            terrain->texSet.mode = c.mode;
            TrnTexDebugSetTexture(terrain, Debug());
        });
        EXPECT_EQ(Validations(), c.validations);
        const Chunk * nearChunk = TrnChunkAt(&t->chunks, NEAR_CHUNK, 0);
        const Chunk * farChunk = TrnChunkAt(&t->chunks, FAR_CHUNK, 0);
        ASSERT_TRUE(nearChunk && farChunk);
        ASSERT_TRUE((nearChunk->flags & TRN_CHUNK_NEAR) && !(farChunk->flags & TRN_CHUNK_NEAR));
        ASSERT_EQ(nearChunk->highest, -GROUND);
        ASSERT_EQ(farChunk->highest, -GROUND);
        for (const Chunk * chunk : {nearChunk, farChunk}) {
            const bool near = chunk == nearChunk;
            SCOPED_TRACE(near ? "near" : "far");
            ASSERT_TRUE(chunk->material && chunk->texture);
            EXPECT_EQ(Form(chunk->material), near ? c.nearForm : c.farForm);
            EXPECT_EQ(Textures(t, chunk, chunk->material), near ? c.nearTextures : c.farTextures);
        }
    }
}

// Each compiled material declares the cube map its creator passes last, so that building it
// finds the textures it expects and says nothing.
TEST_F(TrnTexMaterial, CompiledMaterialsDeclareTheirCubeMap) {
    Device(PATH | SHINE);
    CTestLogLines log;
    for (const TrnTestCompiled & image : TRN_TEST_COMPILED) {
        SCOPED_TRACE(image.name);
        std::vector<HandleRec *> textures(image.textures, Atlas());
        if (image.cube)
            textures.back() = MapFindCubeMap({});
        HandleRec * material = Keep(
            GrMaterialCreateFromData(image.size, image.data, image.textures, textures.data(), 0, nullptr, 0));
        EXPECT_TRUE(GrMaterialIsValid(GrMaterialFromHandle(material)));
    }
    EXPECT_EQ(log.Lines(), std::vector<std::string>{});
}

// A device that refuses the program paths: each is tried once (near program, near stages, far
// program) and the chunks fall to the plain materials; later builds never try them again.
TEST_F(TrnTexMaterial, RefusedPathsAreNeverTriedAgain) {
    Device(P | PATH | TRN);
    m_recorder.Answer(DDI_CMD_PREPARE_MATERIAL, DDI_FAILED);
    CTerrain * t = Terrain([](CTerrain *) {});
    EXPECT_EQ(Validations(), 3u);
    for (const uint8_t trial : t->texSet.trials)
        EXPECT_EQ(trial, 0);
    m_recorder.Answer(DDI_CMD_PREPARE_MATERIAL, DDI_OK);
    m_recorder.Clear();
    TrnTexSetLightAngle(t, 0.5f);
    Drain(t);
    EXPECT_EQ(Validations(), 0u);
    const Chunk * nearChunk = TrnChunkAt(&t->chunks, NEAR_CHUNK, 0);
    const Chunk * farChunk = TrnChunkAt(&t->chunks, FAR_CHUNK, 0);
    ASSERT_TRUE(nearChunk && farChunk && nearChunk->material && farChunk->material);
    EXPECT_EQ(Form(nearChunk->material), "fixed");
    EXPECT_EQ(Textures(t, nearChunk, nearChunk->material), "AAA");
    EXPECT_EQ(Form(farChunk->material), "fixed");
    EXPECT_EQ(Textures(t, farChunk, farChunk->material), "C");
}

// An accepted path is validated on its first build only.
TEST_F(TrnTexMaterial, AcceptedPathsAreValidatedOnce) {
    Device(P | PATH | TRN);
    CTerrain * t = Terrain([](CTerrain *) {});
    EXPECT_EQ(Validations(), 2u);
    EXPECT_EQ(t->texSet.trials[TRN_TRIAL_NEAR_PROGRAM], TRN_TRIAL_ACCEPTED);
    EXPECT_EQ(t->texSet.trials[TRN_TRIAL_NEAR_STAGES], TRN_TRIAL_UNTRIED);
    EXPECT_EQ(t->texSet.trials[TRN_TRIAL_FAR_PROGRAM], TRN_TRIAL_ACCEPTED);
    m_recorder.Clear();
    TrnTexSetLightAngle(t, 0.5f);
    Drain(t);
    EXPECT_EQ(Validations(), 0u);
}

// The material step of each far texture level costs its table's units, of which 1000 left are
// enough for level 0; a short budget leaves the step undone and the budget untouched.
TEST_F(TrnTexMaterial, FarCostsByLevel) {
    Device(0);
    CTerrain * t = Terrain([](CTerrain *) {});
    struct Case {
        int32_t level;
        int64_t needed;
        int64_t left;  // after a build with `needed` units
    };
    const Case cases[] = {{0, 1000, -300}, {1, 900, 0}, {2, 90, 0}, {3, 50, 0}};
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level);
        TrnChunkAt(&t->chunks, FAR_CHUNK, 0)->textureLevel = c.level;
        Chunk * chunk = UpToMaterial(t, FAR_CHUNK);
        ASSERT_EQ(t->texSet.lightLevel, uint32_t(c.level));
        int64_t units = c.needed - 1;
        EXPECT_EQ(TrnStepTexture(t, &units), 0);
        EXPECT_EQ(units, c.needed - 1);
        units = c.needed;
        EXPECT_EQ(TrnStepTexture(t, &units), 1);
        EXPECT_EQ(units, c.left);
        EXPECT_EQ(TrnTaskHead(&t->tasks, TRN_TASK_TEXTURE), nullptr);
        EXPECT_FALSE(t->texSet.lightImage);
        EXPECT_EQ(Form(chunk->newMaterial ? chunk->newMaterial : chunk->material), "compiled far");
    }
}

// Without a named shiny texture the first full shiny build makes the substitute both paths keep:
// opaque blue from a near chunk, the flat normal (128, 128, 255) from a far one.
TEST_F(TrnTexMaterial, ShinySubstitutes) {
    Device(PATH | SHINE);
    for (const bool nearFirst : {true, false}) {
        SCOPED_TRACE(nearFirst ? "near first" : "far first");
        CTerrain * t = Terrain([](CTerrain * terrain) { TrnTexSetQuality(&terrain->texSet, 3); });
        EXPECT_FALSE(t->texSet.shinyTexture);
        TrnTexSetShine(&t->texSet, nullptr, 1.0f, 256.0f, 1.0f, GROUND);
        const int32_t order[2] = {nearFirst ? NEAR_CHUNK : FAR_CHUNK, nearFirst ? FAR_CHUNK : NEAR_CHUNK};
        HandleRec * substitute = nullptr;
        for (const int32_t x : order) {
            UpToMaterial(t, x);
            int64_t units = 5000;
            EXPECT_EQ(TrnStepTexture(t, &units), 1);
            ASSERT_TRUE(t->texSet.shinyTexture);
            if (!substitute)
                substitute = t->texSet.shinyTexture;
            EXPECT_EQ(t->texSet.shinyTexture, substitute);
        }
        EXPECT_EQ(Texel(substitute), nearFirst ? 0xFF0000FFu : 0xFF8080FFu);
    }
}
