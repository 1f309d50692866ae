// The state caches over the scripted Direct3D: blocks cost calls only for states that change,
// defaults come back when a block leaves a state out, shader states by id and command 32.
#include "Engine/Dx9/Dx9Shader.h"
#include "Engine/Dx9/Dx9ShaderCache.h"
#include "Engine/Dx9/Support/Dx9Fixture.h"
#include "Engine/Gr/GrId.h"
#include "Support/TestAssert.h"

#include <d3d9.h>

namespace {

using namespace IDx9;

// The base fixture supplies the device record and the scripted Direct3D, which logs calls by name
// and keeps the last value of each state in maps. Tests can therefore check both what the device
// ends up holding and how many calls it took to get there.
class Dx9State : public CDx9RecordTest {
protected:
    void SetUp() override {
        // The base has to run first, because the reset below works on the record it sets up. The
        // reset makes device calls of its own, so the tests take a count beforehand and compare
        // against that rather than against zero.
        CDx9RecordTest::SetUp();
        Dx9ShaderResetStates(&m_record);
    }
    uint32_t Calls(const char name[]) const { return m_d3d->Calls(name); }
    // Indexing the map adds a zero for a state that was never set, so a missing state reads as 0
    // here. A test that must tell the two apart asks the map with count instead.
    DWORD Stage(DWORD stage, DWORD state) { return m_d3d->stageStates[{stage, state}]; }
};

TEST_F(Dx9State, TheSameRenderBlockTwiceMakesNoCallsTheSecondTime) {
    // A render block is two mask words, for states 0-31 and 32-63, followed by one value per set
    // bit in ascending state order. Here states 19, 27 and 56 (bit 24 of the second word) take
    // three values, so the size passed is 2 + 3 = 5.
    const uint32_t block[] = {1u << D3DRS_SRCBLEND | 1u << D3DRS_ALPHABLENDENABLE, 1u << (D3DRS_STENCILFUNC - 32),
                              D3DBLEND_SRCALPHA, 1, D3DCMP_LESS};
    const uint32_t before = Calls("SetRenderState");
    Dx9ShaderApplyRenderBlock(&m_record, 5, block);
    EXPECT_EQ(Calls("SetRenderState"), before + 3);
    Dx9ShaderApplyRenderBlock(&m_record, 5, block);
    EXPECT_EQ(Calls("SetRenderState"), before + 3);
    // A block that changes one value and drops another: one call each.
    const uint32_t next[] = {1u << D3DRS_SRCBLEND | 1u << D3DRS_ALPHABLENDENABLE, 0, D3DBLEND_INVSRCALPHA, 1};
    Dx9ShaderApplyRenderBlock(&m_record, 4, next);
    // Source blend changes (one call), alpha blending keeps its value (none) and the stencil
    // function is dropped and goes back to its default (one), so the count moves from 3 to 5.
    EXPECT_EQ(Calls("SetRenderState"), before + 5);
    EXPECT_EQ(m_d3d->renderStates[D3DRS_STENCILFUNC], DWORD(D3DCMP_ALWAYS));
    EXPECT_EQ(m_d3d->renderStates[D3DRS_SRCBLEND], DWORD(D3DBLEND_INVSRCALPHA));
}

TEST_F(Dx9State, ABlockThatOmitsCullModeRestoresTheDefault) {
    Dx9ShaderSetRenderState(&m_record, D3DRS_CULLMODE, D3DCULL_NONE);
    EXPECT_EQ(m_d3d->renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_NONE));
    // Both mask words must be present even when no state is set, so the smallest render block has
    // size 2.
    const uint32_t empty[] = {0, 0};
    Dx9ShaderApplyRenderBlock(&m_record, 2, empty);
    EXPECT_EQ(m_d3d->renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_CCW));
    // The single-state call above had raised the cull mode's bit in the mask. The empty block has
    // to lower it along with restoring the value, or a later block would restore the default
    // again.
    EXPECT_EQ(m_record.renderMask[0], 0u);
    // A single state equal to what the device holds costs nothing; its default clears the bit.
    const uint32_t before = Calls("SetRenderState");
    Dx9ShaderSetRenderState(&m_record, D3DRS_CULLMODE, D3DCULL_CCW);
    EXPECT_EQ(Calls("SetRenderState"), before);
    // Going away from the default and back costs two calls, and the mask bit is raised by the
    // first and cleared by the second.
    Dx9ShaderSetRenderState(&m_record, D3DRS_CULLMODE, D3DCULL_CW);
    Dx9ShaderSetRenderState(&m_record, D3DRS_CULLMODE, D3DCULL_CCW);
    EXPECT_EQ(Calls("SetRenderState"), before + 2);
    EXPECT_EQ(m_record.renderMask[0], 0u);
}

TEST_F(Dx9State, AStageBlockThatOmitsTheCoordinateIndexSetsItBackToTheStageNumber) {
    // Stage blocks have a single mask word, so one state makes size 2 and an empty block size 1.
    // The default of this state differs by stage: stage 3 goes back to 3, which is why the test
    // sets 0 to see a change.
    const uint32_t set[] = {1u << D3DTSS_TEXCOORDINDEX, 0};
    Dx9ShaderApplyStageBlock(&m_record, 3, 2, set);
    EXPECT_EQ(Stage(3, D3DTSS_TEXCOORDINDEX), 0u);
    EXPECT_EQ(m_record.stageMask[3], 1u << D3DTSS_TEXCOORDINDEX);
    const uint32_t empty[] = {0};
    Dx9ShaderApplyStageBlock(&m_record, 3, 1, empty);
    EXPECT_EQ(Stage(3, D3DTSS_TEXCOORDINDEX), 3u);
    EXPECT_EQ(m_record.stageMask[3], 0u);
}

TEST_F(Dx9State, MalformedBlocksAndStatesWithoutDefaultsAreFatal) {
    // One mask bit calls for 2 + 1 = 3 words, but the size passed is 4.
    const uint32_t wrongSize[] = {1u << D3DRS_SRCBLEND, 0, 5, 6};
    EXPECT_ASSERTS(Dx9ShaderApplyRenderBlock(&m_record, 4, wrongSize));
    // One mask bit calls for 1 + 1 = 2 words, but 3 are announced. The array holds only the mask,
    // so the size has to be checked before any value is read.
    const uint32_t wrongStage[] = {1u << D3DSAMP_MAGFILTER};
    EXPECT_ASSERTS(Dx9ShaderApplySamplerBlock(&m_record, 0, 3, wrongStage));
    // D3DRS_ZENABLE has no default: a block may set it but never leave it out afterwards.
    const uint32_t zenable[] = {1u << D3DRS_ZENABLE, 0, 0};
    // This block is well formed and must go through, since it puts the state in the mask that the
    // empty block below then leaves out.
    Dx9ShaderApplyRenderBlock(&m_record, 3, zenable);
    const uint32_t empty[] = {0, 0};
    EXPECT_ASSERTS(Dx9ShaderApplyRenderBlock(&m_record, 2, empty));
    // Two mask words cover states 0 to 63, so 64 is the first number with no bit to record it.
    EXPECT_ASSERTS(Dx9ShaderSetRenderState(&m_record, 64, 0));
}

TEST_F(Dx9State, ResetPutsEveryManagedStateBackAndForgetsTheCaches) {
    const uint32_t render[] = {1u << D3DRS_ALPHATESTENABLE, 0, 1};
    Dx9ShaderApplyRenderBlock(&m_record, 3, render);
    const uint32_t sampler[] = {1u << D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP};
    Dx9ShaderApplySamplerBlock(&m_record, 2, 2, sampler);
    // Emptying the device's maps means that whatever they hold afterwards was written by the reset
    // itself, so the sizes below count exactly the states it touches.
    m_d3d->renderStates.clear();
    m_d3d->samplerStates.clear();
    m_d3d->stageStates.clear();
    Dx9ShaderResetStates(&m_record);
    EXPECT_EQ(m_record.renderMask[0] | m_record.renderMask[1] | m_record.samplerMask[2], 0u);
    EXPECT_EQ(m_d3d->renderStates.size(), 11u);
    EXPECT_EQ(m_d3d->renderStates[D3DRS_ALPHATESTENABLE], 0u);
    EXPECT_EQ(m_d3d->renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_CCW));
    EXPECT_EQ(m_d3d->samplerStates.size(), 8u * 7u) << "stages 0-7, seven sampler states each";
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ((m_d3d->samplerStates[{2, D3DSAMP_ADDRESSU}]), DWORD(D3DTADDRESS_WRAP));
    EXPECT_EQ(Stage(0, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
    EXPECT_EQ(Stage(7, D3DTSS_ALPHAOP), DWORD(D3DTOP_DISABLE));
    // Uses count because Stage() would add the very entry whose absence is being checked.
    EXPECT_FALSE(m_d3d->stageStates.count({1, D3DTSS_TEXCOORDINDEX})) << "the coordinate index is left alone";
    // The same block again after the reset is set again: the device no longer holds it.
    const uint32_t before = Calls("SetRenderState");
    Dx9ShaderApplyRenderBlock(&m_record, 3, render);
    // Only the alpha test is in the block, and the reset left no other bits in the mask to
    // restore, so a single call is enough.
    EXPECT_EQ(Calls("SetRenderState"), before + 1);
}

TEST_F(Dx9State, ThePlainStateBlendsBySourceAlphaAndModulatesStageZero) {
    Dx9ShaderPlainState(&m_record);
    EXPECT_EQ(m_d3d->renderStates[D3DRS_SRCBLEND], DWORD(D3DBLEND_SRCALPHA));
    EXPECT_EQ(m_d3d->renderStates[D3DRS_DESTBLEND], DWORD(D3DBLEND_INVSRCALPHA));
    EXPECT_EQ(m_d3d->renderStates[D3DRS_ALPHABLENDENABLE], 1u);
    EXPECT_EQ(Stage(0, D3DTSS_COLORARG2), DWORD(D3DTA_DIFFUSE));
    EXPECT_EQ(Stage(0, D3DTSS_ALPHAOP), DWORD(D3DTOP_MODULATE));
}

TEST_F(Dx9State, ConstantKindsByName) {
    // Indexed names count up from a base: grLightDirDiffuse0-7 are 7-14, and grLightPtDiffuse3 is
    // 23 + 3 = 26. The answer 54 means no known constant, one past the last kind. It covers an
    // index beyond 7 (grTexTrans8), a bare prefix of longer names (grHaze) and the empty name.
    const std::pair<const char *, uint32_t> cases[] = {
        {"grProjection", 0},      {"grWorldViewProj", 5},  {"grLightAmbient", 6},    {"grLightDirDiffuse0", 7},
        {"grLightDirDiffuse7", 14}, {"grLightDirDir0", 15}, {"grLightPtDiffuse3", 26}, {"grLightPtPos7", 38},
        {"grTexTrans0", 39},      {"grTexTrans7", 46},     {"grCameraPosition", 47}, {"grModelColor", 48},
        {"grTime", 49},           {"grHazeColor", 50},     {"grHazeHeight", 51},     {"grHazeParams", 52},
        {"grBones", 53},          {"grHaze", 54},          {"view", 54},             {"grTexTrans8", 54},
        {"", 54},                 {"gr", 54},
    };
    for (const auto & [name, kind] : cases)
        EXPECT_EQ(Dx9ShaderConstantKind(name), kind) << name;
}

TEST_F(Dx9State, StatesAreMadeByIdAnsweredByCommand32AndReleasedByKind7) {
    const GrStageRecord textured{0x1 | 0x2, 13, 13, 0, 0, 0, -1, -1, -1};
    const GrStageRecord final{0, 0, GR_ALPHA_NOP, 0, -1, -1, -1, -1, -1};
    GrStageRecord programs = final;
    // This record differs from the plain final one only in its pixel program, and the material
    // built from it is the one expected to fail below.
    programs.pixelProgram = 3;
    m_core.materials[70] = {0x4, {{textured, final}, {textured, final}}};
    m_core.materials[130] = {0, {{programs}}};
    struct Case {
        uint32_t id;
        DdiResult result;
        uint32_t passes;
    };
    for (const Case & c : {Case{70, DDI_OK, 2}, Case{130, DDI_FAILED, 0}}) {
        auto command = Dx9Record<DdiCmdId>(DDI_CMD_PREPARE_MATERIAL);
        command.id = c.id;
        uint32_t size = 0;
        EXPECT_EQ(Dx9DdiRunCommand(0, &m_record, &command.hdr, &size), c.result) << c.id;
        // The state object exists even when the command reports failure; it then has no passes.
        // The assert stops the test before the next line follows a null pointer.
        ASSERT_TRUE(m_record.shaderStates[c.id]);
        EXPECT_EQ(m_record.shaderStates[c.id]->GetPassCount(), c.passes);
    }
    // Id 130 needs 131 slots, which rounds up to 3 * 64 = 192.
    EXPECT_EQ(m_record.shaderStates.size(), 192u) << "the array grows in steps of 64";
    EXPECT_EQ(Dx9ShaderGetState(&m_record, 70), m_record.shaderStates[70]) << "made once";
    DxPassOutputs out{};
    bool last = true;
    EXPECT_TRUE(Dx9ShaderGetPass(&m_record, 70, 0, &out, &last));
    EXPECT_FALSE(last);
    EXPECT_TRUE(Dx9ShaderGetPass(&m_record, 70, 1, &out, &last));
    EXPECT_TRUE(last);
    // A state that failed to build has no pass 0, so a caller asking for its first pass is told
    // there is nothing to draw with.
    EXPECT_FALSE(Dx9ShaderGetPass(&m_record, 130, 0, &out, &last));

    auto release = Dx9Record<DdiCmdReleaseResource>(DDI_CMD_RELEASE_RESOURCE);
    release.kind = GR_KIND_MATERIAL_OBJECT;
    release.id = 70;
    uint32_t size = 0;
    EXPECT_EQ(Dx9DdiRunCommand(0, &m_record, &release.hdr, &size), DDI_OK);
    EXPECT_FALSE(m_record.shaderStates[70]);
    // Release empties the slot and also takes the state off the list, leaving only the one for
    // material 130.
    EXPECT_EQ(m_record.shaderList.size(), 1u);
    release.id = 5000;  // beyond the array: ignored
    EXPECT_EQ(Dx9DdiRunCommand(0, &m_record, &release.hdr, &size), DDI_OK);
}

TEST_F(Dx9State, TheVertexShaderKeyFollowsFogLightsAndTheItemsHalving) {
    const GrStageRecord textured{0x1 | 0x2, 13, 13, 0, 0, 0, -1, -1, -1};
    const GrStageRecord final{0, 0, GR_ALPHA_NOP, 0, -1, -1, -1, -1, -1};
    m_core.materials[3] = {0x4, {{textured, final}}};
    ASSERT_TRUE(Dx9ShaderGetState(&m_record, 3)->IsValid());
    struct Case {
        uint32_t itemFlags, fogOn, fogRange, directional, points;
        uint32_t key;  // the vertex-processing flags the shader was made from
    };
    // The key adds up the directional count, the point count times 8, and fog: 0x80 for none, 0x40
    // for range fog, 0 for plain fog. Two directional and one point light with plain fog give 2 +
    // 8 = 0x0A. Item flag 0x100 turns fog off although the record has it on, so three point lights
    // give 0x18 + 0x80 = 0x98. Item flag 0x800 passes into the key: 0x800 + 0x80 + 0x10 + 3 =
    // 0x893.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0x80},       {0, 1, 0, 2, 1, 0x0A},      {0, 1, 1, 1, 0, 0x41},
        {0x100, 1, 1, 0, 3, 0x98},  {0x800, 0, 0, 3, 2, 0x893},
    };
    std::vector<IDirect3DVertexShader9 *> made;
    for (const Case & c : cases) {
        m_record.fogOn = c.fogOn;
        m_record.fogRangeOn = c.fogRange;
        // One entry per constant kind 0-53, numbered as in the name table tested above.
        int32_t registers[54];
        Dx9ShaderSetVertexShader(&m_record, 3, c.itemFlags, 0, 0x112, c.directional, c.points, nullptr, 0, registers);
        ASSERT_TRUE(m_d3d->vertexShader);
        made.push_back(m_d3d->vertexShader);
        bool found = false;
        // The cache is searched by the shader now set on the device, so the key checked belongs to
        // the shader in use and not merely to one that was generated.
        for (const auto & [hash, entry] : m_record.shaderCache->generated)
            found = found || (entry->shader == m_d3d->vertexShader && entry->key.flags == c.key);
        EXPECT_TRUE(found) << std::hex << c.key;
        // An entry packs the first register in the low 16 bits and the register count above it:
        // register 0 and four registers. An entry of -1 marks a constant the shader does not use.
        EXPECT_EQ(registers[5], 0 | 4 << 16) << "grWorldViewProj at c0";
        EXPECT_EQ(registers[DX_FIRST_KEYED_CONSTANT - 1], -1) << "no bones without skinning";
    }
    // The same description again sets nothing.
    const uint32_t calls = Calls("SetVertexShader");
    int32_t registers[54];
    // With fog off these arguments repeat the last case of the loop, so the shader already set on
    // the device is the right one.
    m_record.fogOn = 0;
    Dx9ShaderSetVertexShader(&m_record, 3, 0x800, 0, 0x112, 3, 2, nullptr, 0, registers);
    EXPECT_EQ(Calls("SetVertexShader"), calls);
    EXPECT_EQ(Calls("SetFVF"), 1u) << "the vertex format is set once";
}

} // namespace
