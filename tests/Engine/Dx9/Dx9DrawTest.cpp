// The draw batch over the scripted Direct3D: the entry chains, the pass walk, lights, depth
// rules, the emulated clip plane, dynamic items, pixel constants, stage matrices and the calls a
// second identical frame leaves out.
#include "Engine/Dx9/Dx9Draw.h"
#include "Engine/Dx9/Dx9Shader.h"
#include "Engine/Dx9/Support/Dx9Batch.h"
#include "Engine/Gr/GrFvf.h"
#include "Support/TestAssert.h"

#include <d3d9.h>

#include <cstring>
#include <vector>

namespace {

using namespace IDx9;

const float IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const GrStageRecord TEXTURED{0x1 | 0x2, 13, 13, 0, 0, 0, -1, -1, -1};
const GrStageRecord FINAL{0, 0, GR_ALPHA_NOP, 0, -1, -1, -1, -1, -1};

using CBatch = CDx9Batch;

// The base SetUp must run first, because the rest of the setup writes into m_record and m_core.
// Program ids in the tests are the material keys set here: 3 has one pass, 4 has two and 5 has
// three.
class Dx9Draw : public CDx9RecordTest {
protected:
    void SetUp() override {
        CDx9RecordTest::SetUp();
        Dx9ShaderResetStates(&m_record);
        m_record.adapter.caps |= DX_CAP_VS_11;
        m_record.bonePalette = 20;
        m_core.materials[3] = {0, {{TEXTURED, FINAL}}};
        m_core.materials[4] = {0, {{TEXTURED, FINAL}, {TEXTURED, FINAL}}};
        m_core.materials[5] = {0, {{TEXTURED, FINAL}, {TEXTURED, FINAL}, {TEXTURED, FINAL}}};
        // Here a geoset's id equals its vertex format, so Item(0x105) names both. A second geoset
        // of the same format needs its own id through AddGeoset, such as 0x1105 with format 0x105.
        Dx9BatchScene(&m_core, {0x1u, 0x5u, 0x101u, 0x105u, 0x9u, 0x305u});
    }
    void AddGeoset(uint32_t id, uint32_t format) { Dx9BatchGeoset(&m_core, id, format); }
    DdiResult Run(CBatch & batch) { return Dx9DrawBatch(&m_record, batch.Command()); }
    uint32_t Calls(const char name[]) const { return m_d3d->Calls(name); }
    // The geosets of the built entries in drawing order.
    std::vector<uint32_t> Order(CBatch & batch) {
        // Entries form a linked list inside a vector: start at first, follow next, and stop at a
        // negative index. Vector order is therefore not drawing order. Nothing is drawn here,
        // which lets the chain tests check the builder alone.
        DxDrawEntries entries;
        Dx9DrawBuildEntries(&m_record, batch.Command(), &entries);
        std::vector<uint32_t> order;
        for (int32_t i = entries.first; i >= 0; i = entries.entries[size_t(i)].next)
            order.push_back(entries.entries[size_t(i)].record->geometryId);
        return order;
    }
    // Sends the light through the real command path rather than writing the record. Type 0 is
    // directional and 1 is a point light; the vector is (0, 0, -1). The ASSERT inside leaves only
    // this helper, so a failed command marks the test as failed but does not stop it.
    void SetLight(uint32_t slot, uint32_t type, float ambientRed) {
        auto command = Dx9Record<DdiCmdSetLight>(DDI_CMD_SET_LIGHT);
        command.slot = slot;
        command.lightType = type;
        command.colour[0] = 0.25f;  // blue
        command.colour[2] = 0.75f;  // red
        command.colour2[2] = ambientRed;
        command.vector[2] = -1;
        command.farRange = 64;
        uint32_t size = 0;
        ASSERT_EQ(Dx9DdiRunCommand(0, &m_record, &command.hdr, &size), DDI_OK);
    }
};

// A program or material needs an item after it. Both batches hold a valid item first, so it is the
// trailing entry that trips the assertion, already while the entries are built.
TEST_F(Dx9Draw, ABatchEndingWithAProgramOrMaterialIsFatal) {
    CBatch program;
    program.Program(3, 0).Material(1).Item(0x1).Program(3, 0);
    EXPECT_ASSERTS(Order(program));
    CBatch material;
    material.Program(3, 0).Material(1).Item(0x1).Material(1);
    EXPECT_ASSERTS(Order(material));
}

// In layer 7 the formats 0x1, 0x5 and 0x101 open three chains of their own. 0x105 comes fourth and
// shares a chain with 0x9, so those items keep their submitted order 0x105, 0x9, 0x105. Layer 8
// starts new chains, so 0x9, 0x1, 0x9 becomes 0x9, 0x9, 0x1 and stays behind all of layer 7.
TEST_F(Dx9Draw, LayersKeepTheirOrderAndFormatsGroupWithTheFourthAndLaterSharingTheLastChain) {
    CBatch batch;
    batch.Program(3, 0).Material(1);
    for (uint32_t format : {0x1u, 0x5u, 0x1u, 0x101u, 0x105u, 0x9u, 0x5u, 0x105u})
        batch.Item(format, 7);
    batch.Item(0x9, 8).Item(0x1, 8).Item(0x9, 8);
    const std::vector<uint32_t> expected = {0x1, 0x1, 0x5, 0x5, 0x101, 0x105, 0x9, 0x105, 0x9, 0x9, 0x1};
    EXPECT_EQ(Order(batch), expected);
}

// Program 4 draws both its items at pass 0 and then both again at pass 1, and program 3 adds one
// draw: 2 x 2 + 1 = 5. The material is set for passes 0 and 1 of program 4 and pass 0 of program
// 3, giving three changes, two of them at pass 0.
TEST_F(Dx9Draw, AMultiPassProgramDrawsItsRunAtEachPassWithDepthEqualAfterTheFirst) {
    std::vector<DWORD> functions;
    // The depth function is sampled at the moment of each draw, since after the batch only the
    // last value could be read. The count check comes first because a state that was never set has
    // no entry to read.
    m_d3d->onCall = [&](const char name[]) {
        if (std::strcmp(name, "DrawIndexedPrimitive") == 0)
            functions.push_back(m_d3d->renderStates.count(D3DRS_ZFUNC) ? m_d3d->renderStates[D3DRS_ZFUNC]
                                                                        : DWORD(D3DCMP_LESSEQUAL));  // the default
    };
    CBatch batch;
    batch.Program(4, 0).Material(1).Item(0x1).Item(0x5).Program(3, 0).Material(1).Item(0x1, 1);
    EXPECT_EQ(Run(batch), DDI_OK);
    // The hook captures a local vector by reference, and the device belongs to the fixture, which
    // outlives this body. Left in place, it could write to a dead vector during teardown.
    m_d3d->onCall = nullptr;
    const std::vector<DWORD> expected = {D3DCMP_LESSEQUAL, D3DCMP_LESSEQUAL, D3DCMP_EQUAL, D3DCMP_EQUAL,
                                         D3DCMP_LESSEQUAL};
    EXPECT_EQ(functions, expected);
    EXPECT_EQ(m_core.counters[2], 5u) << "draws";
    EXPECT_EQ(m_core.counters[7], 3u) << "material changes: each pass and program";
    EXPECT_EQ(m_core.counters[6], 2u) << "those at pass 0";
    EXPECT_EQ(m_d3d->draws.size(), 5u);
    EXPECT_EQ(m_d3d->draws[0].triangles, 1u);
    EXPECT_FALSE(m_d3d->stream) << "the stream is unbound after the batch";
    EXPECT_FALSE(m_d3d->vertexShader);
    EXPECT_EQ(m_record.draw.viewId, DX_NO_ID);
    EXPECT_EQ(m_record.inDrawBatch, 0u);
}

// With flag 0x40000000 the bias is minus the pass index over 65535, so three passes end at
// -2/65535 and a single pass stays at 0. The second case runs on the same device straight after
// the first, so it also shows that the bias returns to 0 without the flag.
TEST_F(Dx9Draw, DepthBiasStepsDownByPassWithTheBiasFlag) {
    struct Case {
        uint32_t program, flags;
        float bias;  // of the last pass drawn
    };
    const Case cases[] = {{5, 0x40000000, -2.0f / 65535}, {5, 0, 0}, {3, 0x40000000, 0}, {4, 0x40000000, -1.0f / 65535}};
    for (const Case & c : cases) {
        SCOPED_TRACE(c.program);
        CBatch batch;
        batch.Program(c.program, c.flags).Material(1).Item(0x1);
        EXPECT_EQ(Run(batch), DDI_OK);
        float bias = 0;
        // Direct3D takes this float state as the raw bits of a DWORD, so the bytes are copied back
        // rather than converted.
        std::memcpy(&bias, &m_d3d->renderStates[D3DRS_DEPTHBIAS], 4);
        EXPECT_EQ(bias, c.bias);
    }
}

// Mask 0x1FF selects lights 0 to 8; slots go from the highest index down, so 8 to 2 get one and 1
// and 0 do not. Their ambient still counts: 9 x 0.125 = 1.125. Flag 0x1000 drops the directional
// slots but not their ambient, so the third case still sums six lights.
TEST_F(Dx9Draw, TheSevenHighestLightsOfEachKindGetSlotsAndEveryLightAddsItsAmbient) {
    struct Case {
        uint32_t directional, points;  // masks of lights set to each kind
        uint32_t itemFlags;
        std::vector<int32_t> dirSlots, pointSlots;
    };
    const Case cases[] = {
        {0x1FF, 0, 0, {8, 7, 6, 5, 4, 3, 2}, {}},
        {0x0F, 0xF0, 0, {3, 2, 1, 0}, {7, 6, 5, 4}},
        {0x0F, 0x30, 0x1000, {}, {5, 4}},
    };
    for (const Case & c : cases) {
        // Only lights in the case's masks are set again. Others keep their kind from an earlier
        // case, which does no harm because the selection looks at the mask.
        for (uint32_t i = 0; i < 32; ++i) {
            if ((c.directional | c.points) >> i & 1)
                SetLight(i, (c.points >> i & 1) ? 1 : 0, 0.125f);
        }
        const uint32_t mask = c.directional | c.points;
        Dx9DrawSelectLights(&m_record, mask, c.itemFlags & 0x1000);
        const DxDrawState & draw = m_record.draw;
        EXPECT_EQ(std::vector<int32_t>(draw.directional, draw.directional + draw.directionalCount), c.dirSlots);
        EXPECT_EQ(std::vector<int32_t>(draw.points, draw.points + draw.pointCount), c.pointSlots);
        EXPECT_FLOAT_EQ(draw.ambient[0], 0.125f * float(std::popcount(mask))) << "every light of the mask";
        EXPECT_EQ(draw.ambient[3], 0.0f);
    }
    // The command's colours come in blue, green, red order.
    const DxLight & light = m_record.lights[0];
    EXPECT_EQ(light.diffuse[0], 0.75f);
    EXPECT_EQ(light.diffuse[2], 0.25f);
    EXPECT_EQ(light.range, 64.0f);
    // The type is written straight into the record, and mask 0x200 selects just light 9. A
    // selected light that is neither directional nor point asserts.
    m_record.lights[9].type = 2;
    EXPECT_ASSERTS(Dx9DrawSelectLights(&m_record, 0x200, false));
}

// The plane's distance takes the place of the projected z in the combined matrix. For z = 10 that
// is 10 - 5 = 5, and for z = 2 it is -3, which falls outside Direct3D's clip volume since z must
// not be below 0. The x result still follows view and projection: (3 + 1) x 2 = 8.
TEST_F(Dx9Draw, OneEmulatedClipPlaneTurnsClipDepthIntoTheDistanceToThePlane) {
    m_record.adapter.compat |= DX_COMPAT_CLIP_EMULATED;
    m_record.clipPlanes = {{0, 0, 1, -5}};  // keeps z >= 5
    m_record.clipCount = 1;
    Dx9FakeCore::View & view = m_core.views[2];
    std::copy(IDENTITY, IDENTITY + 16, view.view);
    std::copy(IDENTITY, IDENTITY + 16, view.projection);
    view.view[12] = 1;  // moves x by one
    view.projection[0] = 2;
    Dx9DrawSetView(&m_record, 2);
    struct Case {
        float z, depth;
    };
    for (const Case & c : {Case{10, 5}, Case{2, -3}, Case{5, 0}}) {
        const float point[4] = {3, 0, c.z, 1};
        float clip[4] = {};
        // The point is a row vector multiplied from the left, so its translation sits in the last
        // matrix row, matching view[12] above.
        for (int j = 0; j < 4; ++j) {
            for (int k = 0; k < 4; ++k)
                clip[j] += point[k] * m_record.draw.viewProjection[k][j];
        }
        EXPECT_NEAR(clip[2], c.depth, 1e-5) << c.z;
        EXPECT_NEAR(clip[0], 8, 1e-5) << "x and w keep the projection's";
        EXPECT_NEAR(clip[3], 1, 1e-5);
    }
    EXPECT_EQ(Calls("SetClipPlane"), 0u);
    // One depth column can hold only one plane, so a second one asserts under emulation.
    m_record.clipPlanes.push_back({1, 0, 0, 0});
    m_record.clipCount = 2;
    EXPECT_ASSERTS(Dx9DrawSetView(&m_record, 1));
}

// Calls are counted per name as differences, first against the setup's calls and then against the
// first frame's. The expected list runs parallel to names, so a name added or moved there must be
// matched here by position.
TEST_F(Dx9Draw, TheSameFrameTwiceSetsOnlyWhatTheBatchUnbinds) {
    for (uint32_t i = 0; i < 3; ++i)
        SetLight(i, i == 2 ? 1 : 0, 0.1f);
    m_core.shaderConstants = {1, 2, 3, 4};
    AddGeoset(0x1105, 0x105);
    auto frame = [&] {
        CBatch batch(0xFF202020);
        batch.Program(3, 0xA0000).Material(1).Item(0x105, 0, 0x7).Item(0x1105, 0, 0x7);
        EXPECT_EQ(Run(batch), DDI_OK);
    };
    const char * const names[] = {"SetRenderState", "SetVertexShaderConstantF", "SetPixelShaderConstantF",
                                  "SetTextureStageState", "SetSamplerState", "SetTexture", "SetFVF",
                                  "SetVertexDeclaration", "CreateVertexShader", "SetStreamSource", "SetIndices",
                                  "SetVertexShader", "SetPixelShader", "DrawIndexedPrimitive"};
    std::vector<uint32_t> before;
    for (const char * name : names)
        before.push_back(Calls(name));
    frame();
    std::vector<uint32_t> first;
    for (size_t i = 0; i < std::size(names); ++i)
        first.push_back(Calls(names[i]) - before[i]);
    frame();
    std::vector<uint32_t> second;
    for (size_t i = 0; i < std::size(names); ++i)
        second.push_back(Calls(names[i]) - before[i] - first[i]);
    // Without these two checks, a frame that set nothing at all would also pass the zeros expected
    // of the second.
    EXPECT_GT(first[0], 0u);
    EXPECT_GT(first[1], 0u);
    // Streams, indices and shaders are unbound after every batch; the rest is cached.
    const std::vector<uint32_t> expected = {0, 0, 0, 0, 0, 0, 0, 0, 0, first[9], first[10], first[11], first[12],
                                            first[13]};
    EXPECT_EQ(second, expected);
    EXPECT_EQ(first[13], 2u);
    EXPECT_EQ(m_record.draw.directionalCount, 2u);
    EXPECT_EQ(m_record.draw.pointCount, 1u);
}

// The low 16 bits of the word are the register, so 10 | 1 << 16 still compares against register
// 10. Cases run in order on one cache: the first fills registers 10 and 11, and the third sends
// only 5 to 8, which register 11 already holds, so nothing is written.
TEST_F(Dx9Draw, CachedVertexRegistersAreWrittenOnlyWhenARangeDiffers) {
    const float a[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        uint32_t word, count;
        bool written;
    };
    const Case cases[] = {
        {10, 2, true}, {10, 2, false}, {11, 1, false}, {10 | 1u << 16, 1, false}, {52, 1, true}, {52, 1, false},
        {53, 2, true}, {53, 2, true},  // the bone palette is never cached
        {52, 2, true}, {52, 2, true},  // a stored shader's range across both: always written
        {52, 1, false},                // its cached part kept
    };
    for (const Case & c : cases) {
        const uint32_t calls = Calls("SetVertexShaderConstantF");
        Dx9DrawSetVsConstants(&m_record, c.word, c.word == 11 ? a + 4 : a, c.count);
        EXPECT_EQ(Calls("SetVertexShaderConstantF") - calls, c.written ? 1u : 0u) << c.word;
    }
}

// Source 1 takes the palette's x offset of 5, source 2 is flagged as already transformed and gets
// 0, and source 3 produces neither a draw nor an output. Two draws remain, of two triangles and
// one.
TEST_F(Dx9Draw, DynamicItemsDrawWhatTheirSourceWritesAndTransformedOnesTakeNoWorld) {
    m_core.palettes[1] = {1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0};  // x moved by 5
    m_core.dynamics[1] = {0x1, 6, 6, 0};
    m_core.dynamics[2] = {0x1, 3, 3, 1};  // the source applied the palette itself
    m_core.dynamics[3] = {0x1, 0, 0, 0};  // nothing to draw: skipped
    std::vector<float> moved;
    m_d3d->onCall = [&](const char name[]) {
        if (std::strcmp(name, "DrawIndexedPrimitive") != 0)
            return;
        // The world-view-projection matrix is stored transposed, so the x translation is the
        // fourth value of its first register. The sign check must precede the mask, which would
        // turn -1 into register 0xFFFF.
        const int32_t word = m_record.draw.registers[DX_K_WORLD_VIEW_PROJECTION];
        ASSERT_GE(word, 0);
        moved.push_back(m_d3d->vertexConstants[uint32_t(word) & 0xFFFF][3]);
    };
    CBatch batch;
    batch.Program(3, 0).Material(1);
    for (uint32_t source : {1u, 3u, 2u})
        batch.Item(source, 0, 0, 0, 1, 1, DDI_CMD_BATCH_GEOMETRY_PART);
    EXPECT_EQ(Run(batch), DDI_OK);
    m_d3d->onCall = nullptr;
    EXPECT_EQ(m_core.dynamicOutputs, 2u);
    ASSERT_EQ(m_d3d->draws.size(), 2u);
    EXPECT_EQ(m_d3d->draws[0].triangles, 2u);
    EXPECT_EQ(m_d3d->draws[1].triangles, 1u);
    EXPECT_EQ(moved, (std::vector<float>{5, 0})) << "world x view x projection: the palette's, then identity";
}

// Kinds 6, 7 and 15 take the selected light's ambient, diffuse and direction, 48 the item's colour
// and 50 the fog colour. Kinds from 54 up look up keys from 0: 54 finds the device's key 0, 55
// finds the item's own key 1 ahead of the device's, and 61 finds nothing and gets zeros.
TEST_F(Dx9Draw, PixelConstantsTakeTheirKindsValuesAndAreWrittenWhenTheyChange) {
    SetLight(4, 0, 0.125f);
    Dx9DrawSelectLights(&m_record, 0x10, false);
    m_core.shaderConstants = {1, 2, 3, 4, 5, 6, 7, 8};  // the device's keys 0 and 1
    m_record.fogColour[0] = 0.5f;
    const DxKeyedConstant keyed[] = {{1, {9, 9, 9, 9}}};
    auto record = Dx9Record<DdiCmdBatchPart>(DDI_CMD_BATCH_GEOSET_PART);
    record.argb = 0xFF336699;
    record.constants = keyed;
    record.constantCount = 1;
    // (kind, register) pairs; kind 3 has no pixel value, register 9 lies beyond the cache.
    const std::vector<uint32_t> pairs = {6, 0, 7, 1, 15, 2, 48, 3, 50, 4, 55, 5, 54, 6, 61, 7, 3, 7, 48, 9};
    DxPassOutputs pass{};
    pass.pixelConstants = &pairs;
    Dx9DrawSetPixelConstants(&m_record, pass, &record);
    struct Case {
        uint32_t reg;
        std::vector<float> value;
    };
    const float r = 0x33 / 255.0f, g = 0x66 / 255.0f, b = 0x99 / 255.0f;
    const Case cases[] = {
        {0, {0.125f, 0, 0, 0}}, {1, {0.75f, 0, 0.25f, 0}}, {2, {0, 0, -1, 0}}, {3, {r, g, b, 1}},
        {4, {0.5f, 0, 0, 0}},   {5, {9, 9, 9, 9}},         {6, {1, 2, 3, 4}},  {7, {0, 0, 0, 0}},
        {9, {r, g, b, 1}},
    };
    for (const Case & c : cases)
        EXPECT_EQ(m_d3d->pixelConstants[c.reg], c.value) << c.reg;
    uint32_t calls = Calls("SetPixelShaderConstantF");
    Dx9DrawSetPixelConstants(&m_record, pass, &record);
    EXPECT_EQ(Calls("SetPixelShaderConstantF") - calls, 1u) << "only the uncached register";
    // The flag removes the directional light, so registers 1 and 2 change to zero. With uncached
    // register 9 that makes three writes; the ambient in register 0 is unchanged and is not sent.
    record.materialFlags = 0x1000;
    calls = Calls("SetPixelShaderConstantF");
    Dx9DrawSetPixelConstants(&m_record, pass, &record);
    EXPECT_EQ(Calls("SetPixelShaderConstantF") - calls, 3u);
    EXPECT_EQ(m_d3d->pixelConstants[1], (std::vector<float>{0, 0, 0, 0})) << "no directional light";
    EXPECT_EQ(m_d3d->pixelConstants[2], (std::vector<float>{0, 0, 0, 0}));
}

// The low byte of a transform is the stage's code, 0x100 marks a bump matrix, and -1 means no
// code. So 0x102 gives code 2 plus bump, and the coordinate source 0x10000 sets the 3D mark for
// stage 0.
TEST_F(Dx9Draw, StageMatricesReachTheStagesWithACode) {
    const int32_t transforms[3] = {0x1, -1, 0x102};
    const int32_t coords[3] = {0x10000, 0, 0};
    DxPassOutputs pass{};
    pass.stageCount = 3;
    pass.transforms = transforms;
    pass.coordCount = 3;
    pass.coordSources = coords;
    // Three 4 x 4 matrices hold the numbers 0 to 47, so each value tells its stage and place.
    // Stage 2 starts at 32, and its first register gets the column 32, 36, 40, 44.
    for (int i = 0; i < 48; ++i)
        m_core.textureMatrices.push_back(float(i));
    m_record.draw.registers[DX_K_TEXTURE_MATRIX] = 60;
    m_record.draw.registers[DX_K_TEXTURE_MATRIX + 1] = 70;
    m_record.draw.registers[DX_K_TEXTURE_MATRIX + 2] = 64;
    Dx9DrawSetTextureMatrices(&m_record, pass, 1);
    EXPECT_EQ(m_core.textureCodes, (std::vector<int32_t>{1, -1, 2}));
    EXPECT_EQ(m_core.threeD, (std::vector<uint32_t>{1, 0, 0}));
    for (uint32_t row = 0; row < 4; ++row) {
        const float r = float(row);
        EXPECT_EQ(m_d3d->vertexConstants[60 + row], (std::vector<float>{r, r + 4, r + 8, r + 12})) << "transposed";
        EXPECT_EQ(m_d3d->vertexConstants[64 + row], (std::vector<float>{r + 32, r + 36, r + 40, r + 44}));
        EXPECT_FALSE(m_d3d->vertexConstants.count(70 + row)) << "a stage without a code";
    }
    pass.stageCount = 8;
    EXPECT_ASSERTS(Dx9DrawSetTextureMatrices(&m_record, pass, 1));

    // Bump matrices: only the stage whose code has 0x100, written once.
    pass.stageCount = 3;
    // Each stage has four values. Stage 0's 0.9s are there to be skipped, as its transform lacks
    // 0x100; stage 2 starts at index 8.
    m_core.bumpMatrices = {0.9f, 0.9f, 0.9f, 0.9f, 0, 0, 0, 0, 0.5f, -0.25f, 0.125f, 1};
    uint32_t calls = Calls("SetTextureStageState");
    Dx9DrawSetBumpMatrices(&m_record, pass, 1);
    EXPECT_EQ(Calls("SetTextureStageState") - calls, 4u);
    const D3DTEXTURESTAGESTATETYPE states[] = {D3DTSS_BUMPENVMAT00, D3DTSS_BUMPENVMAT01, D3DTSS_BUMPENVMAT10,
                                               D3DTSS_BUMPENVMAT11};
    for (int e = 0; e < 4; ++e) {
        float value = 0;
        std::memcpy(&value, &m_d3d->stageStates[{2, DWORD(states[e])}], 4);
        EXPECT_EQ(value, m_core.bumpMatrices[size_t(8 + e)]) << e;
    }
    calls = Calls("SetTextureStageState");
    Dx9DrawSetBumpMatrices(&m_record, pass, 1);
    EXPECT_EQ(Calls("SetTextureStageState"), calls) << "cached";
    // Changing stage 2's second value gets past the cache, and -1.5 is out of the accepted range,
    // whereas 1 and -0.25 passed above.
    m_core.bumpMatrices[9] = -1.5f;
    EXPECT_ASSERTS(Dx9DrawSetBumpMatrices(&m_record, pass, 1));
}

} // namespace
