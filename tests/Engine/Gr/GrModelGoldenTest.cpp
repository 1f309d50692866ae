// Built shapes, a batch, a dynaset and a skinned two-part model drawn with two cameras on two
// layers in both passes; then every drawn part is fetched through the callback table as a back
// end fetches it, and the fetched values join the dump.
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/Support/GrGolden.h"
#include "Engine/Gr/Support/GrModelFixture.h"

#include <cstdio>
#include <map>
#include <regex>
#include <string>

namespace {

// Turns a render pass into text that can be compared between runs. Pass records the command stream
// and calls Fetch for each drawn part; both replace model ids through Name. The maps live as long
// as the fixture object, so a model keeps its number from the first pass to the second.
class GrModelGolden : public GrModelFixture {
protected:
    // The numbers a back end reads for one drawn part.
    std::string Fetch(const DdiCmdBatchPart & part, bool dynamic) {
        const DdiCallbacks & table = m_recorder.Table();
        std::string out = "  part model=" + Name(m_models, part.modelId) + " part=" + std::to_string(part.part);
        char text[256];
        if (dynamic) {
            // The counts and the format come first because the caller provides the buffers that
            // geometryOutputVertices fills.
            const uint32_t vertices = table.geometryGetVertexCount(part.geometryId);
            const uint32_t indices = table.geometryGetIndexCount(part.geometryId);
            const uint32_t format = table.geometryGetVertexFormat(part.geometryId);
            std::vector<uint8_t> bytes(size_t(vertices) * GrFvfGetVertexSize(format));
            std::vector<uint16_t> written(indices);
            // Starts at 5 so that a callback that leaves it alone shows up in the dump.
            uint32_t transformed = 5;
            table.geometryOutputVertices(vertices, bytes.data(), format, indices, written.data(), part.geometryId,
                                         part.viewId, nullptr, &transformed, 0);
            std::snprintf(text, sizeof(text), " dynamic vertices=%u indices=%u format=0x%x transformed=%u", vertices,
                          indices, format, transformed);
        } else {
            // A geoset hands out pointers to its own data instead of filling a buffer. Only the
            // counts and the format are printed, since addresses would differ from run to run.
            uint32_t vertices = 0, indices = 0, used = 0;
            const void * data = nullptr;
            const uint16_t * list = nullptr;
            GrFvfCode format = 0;
            table.geosetGetData(part.geometryId, &vertices, &data, &format);
            table.geosetGetIndices(part.geometryId, &indices, &list, &used);
            std::snprintf(text, sizeof(text), " geoset vertices=%u indices=%u format=0x%x", vertices, indices, format);
        }
        out += text;
        float view[16], projection[16], camera[3];
        table.viewGetMatrices(part.viewId, view, projection, camera);
        out += "\n    view " + Floats(view, 16) + "\n    projection " + Floats(projection, 16) + "\n    camera " +
               Floats(camera, 3);
        // Each query below overwrites count with its own number of items: a plane has 4 floats, a
        // bone matrix 12.
        uint32_t count = 0;
        const float * planes = table.modelGetDepthPlanes(part.viewId, part.modelId, part.part, &count);
        out += "\n    planes " + Floats(planes, 4 * count);
        const float * bones = table.modelGetBoneMatrices(part.modelId, part.part, &count);
        out += "\n    bones " + Floats(bones, 12 * count);
        out += "\n    transform " + Floats(&table.modelGetPartTransform(part.modelId, part.part)->m[0][0], 12);
        const GrMatrix4x3 * first = nullptr;
        // The callbacks work with ids but this query needs the handle, so the test must have
        // filled m_handles before Pass runs. Models with fewer than two texture transforms get no
        // stage or bump lines.
        if (GrModelObjectGetTextureTransforms(m_handles[part.modelId], &first) >= 2) {
            const int32_t codes[] = {0x0101, -1, 0};
            const uint32_t threeD[] = {0, 0, 1};
            // Three stages of 16 floats come back; the first and the third (offset 32) are
            // printed, and the one with code -1 is passed over. Both calls take the same
            // arguments, so the order in which they are evaluated does not matter.
            out += "\n    stages " + Floats(table.modelGetStageTextureMatrices(part.modelId, 3, codes, threeD), 16) +
                   " / " + Floats(table.modelGetStageTextureMatrices(part.modelId, 3, codes, threeD) + 32, 16);
            out += "\n    bump " + Floats(table.modelGetStageBumpMatrices(part.modelId, 1, codes + 2), 4);
        }
        return out + "\n";
    }

    static std::string Floats(const float values[], uint32_t count) {
        std::string out;
        char text[32];
        for (uint32_t i = 0; i < count; ++i) {
            // Adding 0.0 turns a negative zero into a plain one, which would otherwise print as
            // -0. Six digits keep small rounding differences out of the text.
            std::snprintf(text, sizeof(text), "%s%.6g", i ? " " : "", double(values[i]) + 0.0);
            out += text;
        }
        return out;
    }

    // Ids by order of appearance: what earlier tests left allocated does not matter.
    static std::string Name(std::map<uint32_t, std::string> & names, uint32_t id) {
        // The new name is the map's size before the insertion, so ids 41, 12, 41 give 0, 1, 0.
        auto found = names.find(id);
        if (found == names.end())
            found = names.emplace(id, std::to_string(names.size())).first;
        return found->second;
    }

    // The stream's lines with ids named, then the fetches of every drawn part.
    std::string Pass(const char title[], const std::vector<HGrModel> & models, uint32_t flags) {
        // Drops what was recorded before, so that the text holds this pass alone.
        m_recorder.Clear();
        GrDeviceRenderModels(m_device, uint32_t(models.size()), models.data(), flags);
        Flush();
        std::string fetched;
        for (const CGrRecorder::Call & call : m_recorder.Calls()) {
            const uint8_t * bytes = call.bytes.data();
            // Steps from command to command by the size each one states; a size of 0 would never
            // end the loop.
            for (size_t at = 0; at + sizeof(DdiCommand) <= call.bytes.size();) {
                const auto * command = reinterpret_cast<const DdiCommand *>(bytes + at);
                if (command->type != DDI_CMD_DRAW_BATCH) {
                    at += command->size;
                    continue;
                }
                // For a batch, size covers the command itself and total also its nested records.
                // With a batch at 100, size 24 and total 88, the records run from 124 to 188 and
                // the outer walk goes on at 188.
                const size_t end = at + reinterpret_cast<const DdiCmdDrawBatch *>(command)->total;
                for (size_t inner = at + command->size; inner < end;) {
                    const auto * record = reinterpret_cast<const DdiCommand *>(bytes + inner);
                    if (record->type == DDI_CMD_BATCH_GEOSET_PART || record->type == DDI_CMD_BATCH_GEOMETRY_PART)
                        fetched += Fetch(*reinterpret_cast<const DdiCmdBatchPart *>(record),
                                         record->type == DDI_CMD_BATCH_GEOMETRY_PART);
                    inner += record->size;
                }
                at = end;
            }
        }
        // Model and view ids by order of appearance; the others by place only.
        std::string text = m_recorder.Text(), named;
        std::smatch found;
        const std::regex ids("(model|view|geometry|material|collage|id)=([0-9]+)");
        // Moves the text piece by piece into named: if id 57 is the first model met, "model=57
        // geometry=212" becomes "model=0 geometry=#".
        while (std::regex_search(text, found, ids)) {
            const std::string field = found[1];
            const uint32_t id = uint32_t(std::stoul(found[2]));
            named += found.prefix().str() + field + "=" +
                     (field == "model" ? Name(m_models, id) : field == "view" ? Name(m_views, id) : "#");
            // Must come last in the loop, because found refers to characters of the old text.
            text = found.suffix();
        }
        text = named + text;
        // Touched textures depend on earlier tests' ids as well.
        for (size_t at; (at = text.find("TOUCH_TEXTURES words=")) != std::string::npos;)
            text.replace(at, text.find('\n', at) - at, "TOUCH_TEXTURES");
        // The fetched lines are added only now: their model numbers are names already and the
        // search above would take them for ids.
        return std::string("# ") + title + "\n" + text + fetched;
    }

    std::map<uint32_t, std::string> m_models;
    std::map<uint32_t, std::string> m_views;
    std::map<uint32_t, HGrModel>    m_handles;  // by model id
};

} // namespace

TEST_F(GrModelGolden, ShapesBatchDynasetAndSkinnedModel) {
    const uint32_t grey = 0xFF808080;
    HGrMaterial solid = Open(GrBuildSolidMaterial(grey));
    HGrMaterial last = Material(16, 3);
    const float rect[4] = {-1, -1, 1, 1};
    // Each array holds one matrix row for all three copies. Read across, the copies are moved by
    // (-3, 1, 0), (0, 2, 0) and (3, 3, 0).
    const float row0[3][4] = {{1, 0, 0, -3}, {1, 0, 0, 0}, {1, 0, 0, 3}};
    const float row1[3][4] = {{0, 1, 0, 1}, {0, 1, 0, 2}, {0, 1, 0, 3}};
    const float row2[3][4] = {{0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}};
    const float uRow[3][3] = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
    const float vRow[3][3] = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    HGrGeoset small = Open(GrBuildBox({-0.5f, -0.5f, 0}, {0.5f, 0.5f, 1}));
    HandleRec * copies[3] = {small, small, small};
    // Vertices of the second part: group 0 on slot 1, group 1 on slots 1 and 2.
    struct Skinned {
        float    p[3];
        uint32_t group;
        float    uv[2];
    };
    const Skinned skinned[4] = {{{0, 0, 0}, 0, {0, 0}}, {{1, 0, 0}, 0, {1, 0}}, {{0, 1, 0}, 1, {0, 1}},
                                {{1, 1, 0}, 1, {1, 1}}};
    // Both triangles share the edge 1-2 and wind the same way.
    const uint16_t quad[6] = {0, 2, 1, 1, 2, 3};
    // The groups take their slots from the list in turn: the first takes one entry, {1}, the
    // second the next two, {1, 2}. The sizes must add up to the 3 slots passed below.
    const uint32_t sizes[2] = {1, 2}, slots[3] = {1, 1, 2};
    HandleRec * twoGroups = Open(GrGeosetCreateEx(4, 0x103, skinned, 6, quad, 2, sizes, 3, slots, 0));
    HGrDynaset dynaset = Open(GrDynasetCreate(0x105, 0));
    auto * written = static_cast<float *>(GrDynasetLockVertices(dynaset, 3));
    // Eight floats a vertex: position, normal and texture coordinates. The copy fills exactly the
    // 3 vertices locked.
    const float triangle[24] = {0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, -1, 1, 0, 0, 1, 0, 0, 0, -1, 0, 1};
    std::copy(triangle, triangle + 24, written);
    GrDynasetSetBounds(dynaset, {0, 0, 0}, {1, 1, 0});

    HGrModel box = Open(GrModelCreate(1, &small, &solid, nullptr, nullptr));
    HGrModel fan = Open(GrBuildFan({0, 0, 0}, 6, 2, 1, solid));
    HGrModel plate = Open(GrBuildRectModel(rect, 1, 0, last));
    HGrModel batch = Open(GrModelCreateBatch(3, copies, solid, row0, row1, row2, uRow, vRow, 0x21));
    HGrModel dynamic = Model({dynaset}, solid);
    HGrModel skin = Model({Grouped({0}), twoGroups}, solid);
    const std::vector<HGrModel> models = {box, fan, plate, batch, dynamic, skin};
    // Part 0 stands for the whole model, as its parts share one model id.
    for (HGrModel model : models)
        m_handles[GrModelTestPart(model, 0).modelId] = model;

    // Placements: a slot each, the skinned model's three slots apart.
    const Vec3 at[] = {{0, 0, 20}, {4, 0, 30}, {0, 3, 25}, {0, -4, 40}, {-3, 0, 15}};
    // Stops before skin, the sixth model, which has three slots to place.
    for (size_t i = 0; i < 5; ++i)
        Place(models[i], 0, at[i]);
    Place(skin, 0, {0, 0, 12});
    // The second group of the skinned part averages slots 1 and 2, so its matrix moves by (3, 1,
    // 15).
    Place(skin, 1, {2, 0, 14});
    Place(skin, 2, {4, 2, 16});
    // The pushes and the matching pops keep the texture matrices set here from reaching later
    // tests.
    GrTransformPush(GR_TRANSFORM_TEXTURE);
    GrTransformPush(GR_TRANSFORM_TEXTURE2);
    for (uint32_t slot = 0; slot < 2; ++slot) {
        GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
        // The x offset is 0.25 for slot 0 and 0.5 for slot 1, so mixed-up slots would change the
        // dump.
        GrTransformScaleTranslate(GR_TRANSFORM_TEXTURE, {2, 0.5f, 1}, {0.25f * float(slot + 1), 0.5f, 0});
        GrModelSetTextureTransform(skin, slot);
    }
    GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE2);
    GrTransformRotate(GR_TRANSFORM_TEXTURE2, {0, 0, 1}, 0.5f);
    GrModelSetTextureTransform2(skin, 0);
    GrTransformPop(GR_TRANSFORM_TEXTURE2, 1);
    GrTransformPop(GR_TRANSFORM_TEXTURE, 1);

    // Two cameras: a perspective one looking along +z from behind the origin for layer 0 and a
    // parallel one for layer 1.
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, GR_FOV_VERTICAL, 1.0f, 200, 1.5f);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, {1, -2, -5}, {0, 0, 20}, {0, 1, 0});
    const HGrModel near[] = {box, fan, dynamic, skin};
    // Binds the camera now on the stacks, so it has to happen before the parallel one replaces it
    // below.
    GrModelsBindView(4, near);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformOrtho(GR_TRANSFORM_PROJECTION, {-20, -20, 20, 20}, 100);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    const HGrModel far[] = {plate, batch};
    GrModelsBindView(2, far);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
    GrModelSetLayer(plate, 1);
    GrModelSetLayer(batch, 1);

    // The passes are separate statements because names are given in the order of the calls. The
    // plate, with its material in bucket 16, is left for the second pass.
    std::string text = Pass("first pass", models, 0);
    text += Pass("second pass: bucket 16", models, GR_RENDER_CLASS_16);
    // The scene ends only after both passes have done their fetches.
    GrDeviceEndScene(m_device);
    GrExpectGolden("model_parts", text);
}
