#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrDevInt.h"
#include "Engine/Gr/GrDyn.h"
#include "Engine/Gr/Support/GrCamera.h"
#include "Engine/Gr/Support/GrGolden.h"
#include "Engine/Gr/Support/GrRecorder.h"
#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

class GrRenderModels : public testing::Test {
protected:
    GrRenderModels() {
        m_device = GrDeviceCreate(DDI_BACKEND_DX9, 0, nullptr);
        GrDeviceSetDisplayMode(m_device, GR_DISPLAY_WINDOWED);
        EXPECT_TRUE(GrDeviceValidate(m_device));
        for (HandleRec *& texture : m_textures)
            texture = Keep(GrTestCreateTexture());
        m_recorder.Clear();
    }
    ~GrRenderModels() override {
        GrDevicePresent(m_device);  // the end of the scene drops the queue's references
        for (auto it = m_handles.rbegin(); it != m_handles.rend(); ++it)
            HandleClose(*it);
        HandleClose(m_device);
    }

    HandleRec * Keep(HandleRec * handle) {
        m_handles.push_back(handle);
        return handle;
    }
    HGrMaterial Material(uint32_t op, uint32_t texture, uint32_t stageFlags, uint32_t creation, uint32_t sort) {
        return Keep(GrMaterialCreate(1, &m_textures[texture], &op, &stageFlags, nullptr, nullptr, creation, sort));
    }
    // A triangle nearer the camera the higher its rank.
    HandleRec * Triangle(float rank) {
        const float z = 1000 - 30 * rank;
        const float vertices[3][5] = {{0, 0, z, 0, 0}, {1, 0, z, 1, 0}, {0, 1, z, 0, 1}};
        const uint16_t indices[3] = {0, 1, 2};
        return Keep(GrGeosetCreate(3, GR_VERTEX_XYZ_UV, vertices, 3, indices, 0));
    }
    // A model of one part per material, with the depth ranks given (0 when missing), bound to
    // the test camera with slot 0 at identity.
    HGrModel Model(const std::vector<HGrMaterial> & materials, const std::vector<float> & ranks,
                   HandleRec * lastGeometry = nullptr) {
        std::vector<HandleRec *> geometry;
        for (size_t i = 0; i < materials.size(); ++i)
            geometry.push_back(Triangle(i < ranks.size() ? ranks[i] : 0));
        if (lastGeometry)
            geometry.back() = lastGeometry;
        HGrModel model = Keep(GrModelCreate(uint32_t(materials.size()), geometry.data(), materials.data(), nullptr,
                                            nullptr));
        GrModelObjectResetTransform(model, 0);
        GrTestBindCamera(1, &model);
        return model;
    }

    // Touched-texture masks as the test's texture numbers: the ids themselves depend on what
    // earlier tests left allocated.
    std::string NameTextures(const std::string & text) const {
        std::string out;
        std::vector<std::string> views;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            const size_t at = line.find("TOUCH_TEXTURES words=");
            if (at != std::string::npos) {
                std::istringstream fields(line.substr(at + 21));
                uint32_t count = 0;
                fields >> count;
                std::vector<uint32_t> words(count);
                for (uint32_t & word : words) {
                    std::string hex;
                    fields >> hex;
                    word = uint32_t(std::stoul(hex, nullptr, 16));
                }
                std::string named;
                for (uint32_t t = 0; t < 3; ++t) {
                    const uint32_t id = GrTestTextureId(m_textures[t]);
                    if (id / 32 < count && (words[id / 32] >> (id % 32) & 1))
                        named += " t" + std::to_string(t);
                }
                line = line.substr(0, at) + "TOUCH_TEXTURES" + named;
            }
            // View ids too depend on earlier tests: named in order of appearance.
            std::smatch found;
            std::string named;
            while (std::regex_search(line, found, std::regex("view=([0-9]+)"))) {
                const std::string id = found[1];
                auto at = std::find(views.begin(), views.end(), id);
                if (at == views.end())
                    at = views.insert(views.end(), id);
                named += found.prefix().str() + "view=v" + std::to_string(at - views.begin());
                line = found.suffix();
            }
            out += named + line + "\n";
        }
        return out;
    }

    CGrRecorder              m_recorder{DDI_BACKEND_DX9};
    HGrDevice                m_device = nullptr;
    HandleRec *              m_textures[3] = {};
    std::vector<HandleRec *> m_handles;
};

} // namespace

// Five models: opaque parts of one material and texture set (rule 1), translucent parts sorted
// by depth (rule 2), a class-16 part, a halved colour and dynamic geometry, and lit parts whose
// lights fill the batch's slots.
TEST_F(GrRenderModels, GoldenBatches) {
    HGrMaterial opaque = Material(0, 0, 0, 0, 2);
    HGrMaterial other = Material(1, 1, 0, 0, 2);
    HGrMaterial translucent = Material(3, 0, 0, 0, 0);
    HGrMaterial last = Material(3, 1, 0, 0, 16);
    HGrMaterial halved = Material(0, 2, 0, 0x2000, 2);
    HGrMaterial lit = Material(0, 2, 0x1 | 0x20, 0, 2);
    // Dynamic geometry with normals may be lit.
    HGrDynaset dynaset = Keep(GrDynasetCreate(0x105, 0));
    GrDynasetLockVertices(dynaset, 3);
    GrDynasetSetBounds(dynaset, {0, 0, 500}, {1, 1, 500});
    HGrModel models[] = {
        Model({opaque, opaque, other}, {5, 3, 1}),
        Model({translucent, translucent, translucent}, {10, 30, 20}),
        Model({last}, {1}),
        Model({halved, halved}, {2, 2}, dynaset),
        Model({lit}, {}),
        Model({lit}, {}),
        Model({lit}, {}),
        Model({lit}, {}),
        Model({lit}, {}),
    };
    // Each lit part has a zone of eight lights: four parts fill the 32 slots.
    for (uint32_t part = 0; part < 5; ++part) {
        HGrLightZone zone = Keep(GrLightZoneCreate(0));
        const uint8_t white[3] = {255, 255, 255};
        for (int i = 0; i < 8; ++i)
            Keep(GrLightCreateInZone(zone, GR_LIGHT_DIRECTIONAL, white, 1));
        GrModelsSetLightZone(1, &models[4 + part], zone);
    }
    std::string text;
    GrDeviceRenderModels(m_device, 0, nullptr, 0);
    GrDeviceFlush(m_device);
    text += "# no models\n" + m_recorder.Text();
    m_recorder.Clear();
    GrDeviceRenderModels(m_device, 9, models, 0);
    GrDeviceFlush(m_device);
    text += "# every class but 16\n" + m_recorder.Text();
    m_recorder.Clear();
    GrDeviceRenderModels(m_device, 9, models, GR_RENDER_CLASS_16 | GR_RENDER_KEEP_DEPTHS);
    GrDeviceFlush(m_device);
    text += "# class 16 only\n" + m_recorder.Text();
    m_recorder.Clear();
    // The lights' own records are the light module's: left out.
    text = std::regex_replace(text, std::regex("b2 SET_LIGHT[^\n]*\n"), "");
    GrExpectGolden("render_models", NameTextures(text));
}

// A source grown past what 16-bit indices address.
class CHugeSource : public CIGrDynGeometry {
public:
    CHugeSource() : CIGrDynGeometry(0) { GrBoundSetBox(&bounds, {0, 0, 990}, {1, 1, 1000}); }
    GrFvfCode VertexFormat() const override { return GR_VERTEX_XYZ_UV; }
    uint32_t  VertexCount() const override { return GR_MAX_INDEXED_VERTICES + 4; }
    uint32_t  IndexCount() const override { return 6; }
    void      OutputVertices(uint32_t, void *, GrFvfCode, uint32_t, uint16_t[], const GrMatrix4x3 *,
                             const CIGrView *, uint32_t *, uint32_t) override {
        ADD_FAILURE() << "asked for its vertices";
    }
};

// Such a part is not filed, and says so once; the model's other parts draw.
TEST_F(GrRenderModels, ADynamicPartPastSixteenBitIndicesIsNotQueued) {
    HandleRec * source = Keep(HandleCreate(new CHugeSource, "CHugeSource", HandleKey("grgm"), nullptr, nullptr));
    HGrModel model = Model({Material(0, 0, 0, 0, 2), Material(0, 0, 0, 0, 2)}, {}, source);
    const float * tallies = IGrDev::Resolve(m_device)->modelContext;
    CTestLogLines log(true);  // the rate-limited error log writes at level 1
    GrDeviceRenderModels(m_device, 1, &model, 0);
    GrDeviceFlush(m_device);
    EXPECT_EQ(tallies[0], 1.0f) << "the triangle part only";
    const auto & lines = log.Lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string & line) { return line.find("past 16-bit indices") != std::string::npos; }),
              1);
}

// The device's model render context: a triangle tally per render layer, zero at creation, to
// which every queued model adds the triangles of its queued parts.
TEST_F(GrRenderModels, TrianglesTalliedPerLayer) {
    const float * tallies = IGrDev::Resolve(m_device)->modelContext;
    for (uint32_t layer = 0; layer < GR_RENDER_LAYERS; ++layer)
        EXPECT_EQ(tallies[layer], 0.0f) << layer;
    const float vertices[4 * 5] = {0, 0, 10, 0, 0, 1, 0, 10, 0, 0, 0, 1, 10, 0, 0, 1, 1, 10, 0, 0};
    const uint16_t two[6] = {0, 1, 2, 0, 2, 3};
    const uint16_t one[3] = {0, 1, 2};
    GrIdObject * geosets[] = {GrGeosetAllocObject(4, GR_VERTEX_XYZ_UV, vertices, 6, two, 0),
                              GrGeosetAllocObject(4, GR_VERTEX_XYZ_UV, vertices, 3, one, 0)};
    CGrMaterial * opaque = GrMaterialFromHandle(Material(0, 0, 0, 0, 2));
    CGrMaterial * last = GrMaterialFromHandle(Material(3, 1, 0, 0, 16));
    const uint32_t ids[] = {geosets[0]->Id(), geosets[1]->Id()};
    CGrMaterial * const materials[] = {opaque, last};
    HGrModel models[] = {Keep(GrModelAllocObject(2, ids, materials, 0, 0)),
                         Keep(GrModelAllocObject(1, ids + 1, materials, 0, 0))};
    GrTestBindCamera(2, models);
    GrModelObjectSetLayer(models[0], 3);
    GrModelObjectSetLayer(models[1], 8);
    // The first pass queues all but class 16, the second only class 16.
    GrDeviceRenderModels(m_device, 2, models, 0);
    EXPECT_EQ(tallies[3], 2.0f);
    EXPECT_EQ(tallies[8], 1.0f);
    GrDeviceRenderModels(m_device, 2, models, GR_RENDER_CLASS_16);
    EXPECT_EQ(tallies[3], 3.0f);
    EXPECT_EQ(tallies[8], 1.0f);
    for (uint32_t layer : {0u, 1u, 2u, 4u, 5u, 6u, 7u})
        EXPECT_EQ(tallies[layer], 0.0f) << layer;
    GrDeviceFlush(m_device);
    for (GrIdObject * geoset : geosets)
        geoset->Release();
}
