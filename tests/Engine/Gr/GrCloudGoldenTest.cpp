// One render model with a cloud, a lightning bolt and a streak, drawn on the recorder with the
// test camera; the dump holds the batch's records and what the back end pulls of every dynamic
// part through the callback table (vertices, indices, transformed flag).
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrCloud.h"
#include "Engine/Gr/GrCloudPull.h"
#include "Engine/Gr/GrLightning.h"
#include "Engine/Gr/GrStreak.h"
#include "Engine/Gr/Support/GrGolden.h"
#include "Engine/Gr/Support/GrModelFixture.h"

#include <cstdio>
#include <regex>

namespace {

// Dump pairs part numbers with m_geometry by index, so a test fills that list, in the order the
// model was built from, before it calls Dump.
class GrCloudGolden : public GrModelFixture {
protected:
    // The parts of the batch records with their ids as '#', then what is pulled for each.
    std::string Dump(HGrModel model) {
        std::string text;
        // Ids depend on what was created earlier in the process, so they would break a comparison
        // with stored text. Only the digits go: "material=12" becomes "material=#".
        const std::regex ids("(model|view|geometry|material|collage|id)=[0-9]+");
        for (const std::string & line : m_recorder.Lines()) {
            text += std::regex_replace(line, ids, "$1=#");
            text += '\n';
        }
        const DdiCallbacks & table = m_recorder.Table();
        for (uint32_t part = 0; part < GrModelTestPartCount(model); ++part) {
            const GrModelPart & p = GrModelTestPart(model, part);
            // The part's own view id and transform go into the pull, so the vertices belong to the
            // view and placement the model holds for that part.
            const GrPulled pulled =
                GrTestPull(table, m_geometry[part], p.viewId, table.modelGetPartTransform(p.modelId, part));
            char line[160];
            std::snprintf(line, sizeof(line), "part %u format=0x%x vertices=%zu indices=%zu transformed=%u\n", part,
                          pulled.format, pulled.vertices.size(), pulled.indices.size(), pulled.transformed);
            text += line;
            for (const IGrCloud::Vertex & v : pulled.vertices) {
                // Positions and texture coordinates are rounded to four decimals, which hides tiny
                // floating-point differences; the colour is written exactly, in hex.
                std::snprintf(line, sizeof(line), "  %.4f %.4f %.4f %08X %.4f %.4f\n", double(v.position.x),
                              double(v.position.y), double(v.position.z), v.colour, double(v.u), double(v.v));
                text += line;
            }
            // With the blank before each number this indents the list by two; a part without
            // indices still gets its own line.
            text += ' ';
            for (uint16_t index : pulled.indices) {
                std::snprintf(line, sizeof(line), " %u", unsigned(index));
                text += line;
            }
            text += '\n';
        }
        return text;
    }

    // Entry i is the geometry of the model's part i.
    std::vector<HandleRec *> m_geometry;
};

} // namespace

TEST_F(GrCloudGolden, CloudBoltAndStreak) {
    HGrCloud cloud = Open(GrCloudCreate(0, {0, 0, 0}, 0.5f, {0, -2, 0}, 0.1f, 1, 1.5f, 0, nullptr, GR_CLOUD_QUADS));
    // The text can only match a stored one if each run repeats the last, hence fixed seeds here
    // and for the bolt.
    GrCloudSeed(cloud, 3);
    GrCloudSetEmitter(cloud, GR_CLOUD_RING, 0.2f, {0.5f, 1}, {0, 2, 0}, {0, 0}, {0.5f, 0.5f}, {0, 0.3f}, {1, 2});
    const float times[] = {0, 1.5f};
    const uint32_t colours[] = {0xFFFFC080, 0x00FF2000};
    GrCloudSetKeyTable(cloud, 2, times, colours);
    GrCloudSetTextureCells(cloud, 2, 2, 0, 4, 4);
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    // The emitter call takes no matrix: it reads the top of the world stack, so it has to stand
    // between the push and the pop.
    GrTransformTranslate(GR_TRANSFORM_WORLD, {-2, 0, 20});
    GrCloudSetEmitterTransform(cloud, 0);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    const uint32_t emit = 1;
    // Four updates of 0.125 make 0.5 seconds, less than the shortest life of 1, so no particle
    // dies of age before the dump.
    for (int i = 0; i < 4; ++i)
        GrCloudUpdate(cloud, {0, 0, 0}, 0.125f, 1, &emit);

    HGrLightning bolt = Open(GrLightningCreate(0, 2, 2, 0, 3, 0.5f, 2, 0.25f, 0.3f, 0));
    GrLightningSeed(bolt, 5);
    GrLightningAddTarget(bolt, GR_LIGHTNING_BALL, {0, 0}, {4, 3, 22});
    GrLightningAddSource(bolt, GR_LIGHTNING_BALL, 0.5f, {0, 0}, {2, -3, 18}, 1);
    for (int i = 0; i < 3; ++i)
        GrLightningAdvance(bolt, 1, 0.3f, 1);
    GrLightningAdvance(bolt, 0, 0.01f, 1);  // bounds the bolts struck so far

    HGrStreak streak = Open(GrStreakCreate(0));
    const uint32_t trail = GrStreakSetup(streak, 0, 0.4f, 0.1f, 1);
    GrStreakSetColors(streak, trail, 0xC080FF40);
    // x runs from -4 to -1.5 in steps of 0.5, with the two edges at y = 2 and y = 3: a straight
    // band one unit wide.
    for (int i = 0; i < 6; ++i) {
        const float x = -4 + 0.5f * float(i);
        GrStreakAddPoint(streak, trail, 0.07f, {x, 2, 19}, {1, 0, 0}, {x, 3, 19}, {1, 0, 0});
    }
    GrStreakUpdateBounds(streak);

    m_geometry = {cloud, bolt, streak};
    HGrModel model = Model(m_geometry, Open(GrBuildSolidMaterial(0xFF808080)));
    Identity(model, 1);
    GrTestBindCamera(1, &model);
    // Drops what was recorded during setup, so the dump starts with this render.
    m_recorder.Clear();
    GrDeviceRenderModels(m_device, 1, &model, 0);
    Flush();
    // Dump reads the recorder's lines, so it comes after the flush. The loop below ends because
    // its replacement no longer contains " words=".
    std::string text = Dump(model);
    // Touched textures depend on earlier tests' ids as well.
    for (size_t at; (at = text.find("TOUCH_TEXTURES words=")) != std::string::npos;)
        text.replace(at, text.find('\n', at) - at, "TOUCH_TEXTURES");
    GrDeviceEndScene(m_device);
    GrExpectGolden("cloud_bolt_streak", text);
}
