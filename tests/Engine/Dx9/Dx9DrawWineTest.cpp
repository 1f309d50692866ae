// Draw batches on the system's Direct3D 9, for tools/draw_check.py: a textured box lit by one
// directional light, and a skinned quad whose corners follow bones 0, 1 and 66, once through the
// vertex shader's palette and once transformed on the processor. The scene and the frames read
// back go to a text file the check recomputes with numpy.
#include "Engine/Dx9/Dx9Draw.h"
#include "Engine/Dx9/Support/Dx9Batch.h"
#include "Engine/Dx9/Support/Dx9Frames.h"
#include "Engine/Gr/GrFvf.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <string>

namespace {

using namespace IDx9;

constexpr uint32_t TEXTURE_ID = 5;
constexpr uint32_t TEXTURE_SIZE = 8;
constexpr uint32_t QUADRANTS[4] = {0xFFE04020, 0xFF20C040, 0xFF3060E0, 0xFFF0D020};
constexpr uint32_t BOX = 0x105;   // position, normal, one texture set
constexpr uint32_t QUAD = 0x103;  // position, matrix index, one texture set
constexpr uint32_t BOX_MODEL = 1;
constexpr uint32_t QUAD_MODEL = 2;
constexpr uint32_t BONES = 67;
constexpr uint32_t CLEAR = 0xFF000000;
constexpr uint32_t PROGRAM_LIGHTING = 0x80000;

const GrStageRecord TEXTURED{0x1 | 0x2, 13, 13, 0x20, 0, 0, -1, -1, -1};  // texture x the lit vertex colour
const GrStageRecord FINAL{0, 0, GR_ALPHA_NOP, 0, -1, -1, -1, -1, -1};

// A row-vector transform's palette entry: its three columns as rows of four.
std::vector<float> PaletteEntry(const float m[4][4]) {
    std::vector<float> out;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i)
            out.push_back(m[i][j]);
    return out;
}

class CWriter {
public:
    explicit CWriter(const std::string & path) : m_out(path) { m_out << std::setprecision(9); }
    template <class T>
    void Line(const char name[], const std::vector<T> & values) {
        m_out << name;
        for (const T & v : values)
            m_out << " " << v;
        m_out << "\n";
    }
    bool Ok() const { return bool(m_out); }

private:
    std::ofstream m_out;
};

class Dx9DrawWine : public Dx9Frames {
protected:
    void SetUp() override {
        Dx9Frames::SetUp();
        Dx9FakeCore::Texture texture;
        texture.size = {TEXTURE_SIZE, TEXTURE_SIZE};
        texture.candidates = {IMG_ARGB_8888};
        for (uint32_t y = 0; y < TEXTURE_SIZE; ++y)
            for (uint32_t x = 0; x < TEXTURE_SIZE; ++x)
                texture.texels.push_back(QUADRANTS[(y < TEXTURE_SIZE / 2 ? 0 : 2) + (x < TEXTURE_SIZE / 2 ? 0 : 1)]);
        m_core.textures[TEXTURE_ID] = texture;
        m_core.collages[1] = {TEXTURE_ID};
        m_core.materials[3] = {0, {{TEXTURED, FINAL}}};
        // Orthographic: x -5..5, y -3.75..3.75, z -10..10 to depth 0..1.
        Dx9FakeCore::View view{};
        const float projection[16] = {0.2f, 0, 0, 0, 0, 0.8f / 3, 0, 0, 0, 0, 0.05f, 0, 0, 0, 0.5f, 1};
        for (int i = 0; i < 16; ++i) {
            view.view[i] = i % 5 == 0 ? 1.0f : 0.0f;
            view.projection[i] = projection[i];
        }
        m_core.views[1] = view;
        BuildBox();
        BuildQuad();
        auto light = Dx9Record<DdiCmdSetLight>(DDI_CMD_SET_LIGHT);
        light.lightType = 0;
        const float direction[3] = {0.4f, -0.3f, 1.0f};
        const float length = std::sqrt(0.16f + 0.09f + 1.0f);
        for (int i = 0; i < 3; ++i)
            light.vector[i] = direction[i] / length;
        light.colour[0] = 0.7f;  // blue, green, red
        light.colour[1] = 0.8f;
        light.colour[2] = 0.9f;
        light.farRange = 100;
        EXPECT_EQ(CDx9Buffer().Add(light).Run(0), DDI_OK);
        m_light = {light.vector[0], light.vector[1], light.vector[2], 0.9f, 0.8f, 0.7f};
    }

    void BuildBox() {
        // Six faces of a cube of half-size 1.5, four corners each: position, normal, texture set.
        std::vector<float> & v = m_boxVertices;
        for (int axis = 0; axis < 3; ++axis) {
            for (float sign : {-1.0f, 1.0f}) {
                const int a = (axis + 1) % 3, b = (axis + 2) % 3;
                const uint16_t base = uint16_t(v.size() / 8);
                for (int corner = 0; corner < 4; ++corner) {
                    const float s = corner & 1 ? 1.0f : -1.0f, t = corner & 2 ? 1.0f : -1.0f;
                    float p[3], n[3] = {};
                    p[axis] = 1.5f * sign;
                    p[a] = 1.5f * s;
                    p[b] = 1.5f * t;
                    n[axis] = sign;
                    v.insert(v.end(), {p[0], p[1], p[2], n[0], n[1], n[2], (s + 1) / 2, (t + 1) / 2});
                }
                m_boxIndices.insert(m_boxIndices.end(), {base, uint16_t(base + 1), uint16_t(base + 2),
                                                         uint16_t(base + 2), uint16_t(base + 1), uint16_t(base + 3)});
            }
        }
        AddGeoset(BOX, BOX, v.data(), v.size() * 4, m_boxIndices);
        // Turned 35 degrees about y, then 25 about x, and moved left.
        const float ay = 35 * 3.14159265f / 180, ax = 25 * 3.14159265f / 180;
        const DxMatrix turnY{{std::cos(ay), 0, -std::sin(ay), 0}, {0, 1, 0, 0}, {std::sin(ay), 0, std::cos(ay), 0},
                             {0, 0, 0, 1}};
        const DxMatrix turnX{{1, 0, 0, 0}, {0, std::cos(ax), std::sin(ax), 0}, {0, -std::sin(ax), std::cos(ax), 0},
                             {-2.3f, 0.1f, 0, 1}};
        DxMatrix world;
        Dx9MatMultiply(world, turnY, turnX);
        m_core.palettes[BOX_MODEL] = PaletteEntry(world);
    }

    void BuildQuad() {
        // Corners (0, 0), (1, 0), (0, 1), (1, 1) on bones 0, 1, 66, 66: the highest index last.
        const uint32_t bones[4] = {0, 1, 66, 66};
        for (uint32_t corner = 0; corner < 4; ++corner) {
            const float x = float(corner & 1), y = float(corner >> 1);
            m_quadVertices.push_back({{x, y, 0}, bones[corner], {x, y}});
        }
        m_quadIndices = {0, 1, 2, 2, 1, 3};
        AddGeoset(QUAD, QUAD, m_quadVertices.data(), m_quadVertices.size() * sizeof(QuadVertex), m_quadIndices);
        std::vector<float> palette;
        for (uint32_t bone = 0; bone < BONES; ++bone) {
            DxMatrix m{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {50, 50, 0, 1}};  // off screen
            if (bone == 0) {
                m[3][0] = 1.0f, m[3][1] = -3.0f;
            } else if (bone == 1) {
                m[0][0] = 2.5f, m[3][0] = 1.5f, m[3][1] = -3.2f;  // (1, 0) lands at (4, -3.2)
            } else if (bone == 66) {
                m[0][0] = 1.5f, m[1][1] = 3.0f, m[3][0] = 1.8f, m[3][1] = -0.5f;  // (0, 1) at (1.8, 2.5)
            }
            const std::vector<float> entry = PaletteEntry(m);
            palette.insert(palette.end(), entry.begin(), entry.end());
            GrMatrix4x3 part{};
            std::copy(entry.begin(), entry.end(), &part.m[0][0]);
            part.flags = GR_MATRIX_SCALE | GR_MATRIX_NONUNIFORM;
            m_core.partTransforms[QUAD_MODEL].push_back(part);
        }
        m_core.palettes[QUAD_MODEL] = palette;
    }

    void AddGeoset(uint32_t id, uint32_t format, const void * bytes, size_t size, const std::vector<uint16_t> & indices) {
        Dx9FakeCore::Geoset geoset;
        geoset.format = format;
        geoset.count = uint32_t(size / GrFvfGetVertexSize(format));
        geoset.vertices.assign(static_cast<const uint8_t *>(bytes), static_cast<const uint8_t *>(bytes) + size);
        geoset.indices = indices;
        geoset.inUse = geoset.count;
        m_core.geosets[id] = geoset;
    }

    std::vector<uint32_t> Frame(uint32_t program, uint32_t geoset, uint32_t model, uint32_t lights) {
        EXPECT_EQ(Clear(CLEAR, 3), DDI_OK);
        CDx9Batch batch;
        batch.Program(3, program).Material(1).Item(geoset, 0, lights, 0, 1, model);
        EXPECT_EQ(Dx9DrawBatch(m_device, batch.Command()), DDI_OK);
        return ReadBack(DX9_FRAMES_WIDTH, DX9_FRAMES_HEIGHT);
    }

    std::vector<float> m_boxVertices;
    std::vector<uint16_t> m_boxIndices;
    struct QuadVertex {
        float position[3];
        uint32_t bone;
        float uv[2];
    };
    static_assert(sizeof(QuadVertex) == 24);
    std::vector<QuadVertex> m_quadVertices;
    std::vector<uint16_t> m_quadIndices;
    std::vector<float> m_light;
};

// Run by tools/draw_check.py with its folder in OV_DRAW_CHECK_DIR. Each line of draw.txt is a
// name and its values: the texture, the projection, the light, each geoset's vertices, indices
// and palette, and the frames read back (ARGB words, rows from the top).
TEST_F(Dx9DrawWine, DISABLED_Write) {
    const char * folder = std::getenv("OV_DRAW_CHECK_DIR");
    ASSERT_TRUE(folder);
    CWriter out(std::string(folder) + "\\draw.txt");
    out.Line("size", std::vector<uint32_t>{DX9_FRAMES_WIDTH, DX9_FRAMES_HEIGHT, CLEAR});
    out.Line("texture", m_core.textures[TEXTURE_ID].texels);
    out.Line("projection", std::vector<float>(m_core.views[1].projection, m_core.views[1].projection + 16));
    out.Line("light", m_light);
    out.Line("box_vertices", m_boxVertices);
    out.Line("box_indices", m_boxIndices);
    out.Line("box_palette", m_core.palettes[BOX_MODEL]);
    std::vector<float> quad;
    for (const QuadVertex & v : m_quadVertices)
        quad.insert(quad.end(), {v.position[0], v.position[1], v.position[2], float(v.bone), v.uv[0], v.uv[1]});
    out.Line("quad_vertices", quad);
    out.Line("quad_indices", m_quadIndices);
    out.Line("quad_palette", m_core.palettes[QUAD_MODEL]);
    out.Line("frame_box", Frame(PROGRAM_LIGHTING, BOX, BOX_MODEL, 1));
    ASSERT_GT(m_device->bonePalette, 66u) << "bone 66 fits the shader's palette";
    out.Line("frame_quad_shader", Frame(0, QUAD, QUAD_MODEL, 0));
    // The processor's path: the adapter asks for skinning before the vertices reach the device.
    m_device->adapter.compat |= DX_COMPAT_PRETRANSFORM_SKIN;
    m_core.geosets[QUAD + 0x10000] = m_core.geosets[QUAD];
    out.Line("frame_quad_processor", Frame(0, QUAD + 0x10000, QUAD_MODEL, 0));
    EXPECT_TRUE(out.Ok());
}

} // namespace
