// Fixed-function stage programs on a device record over the scripted Direct3D: the blocks built
// from stage records, the retries with fewer stages, and applying passes.
#include "Engine/Dx9/Dx9Draw.h"
#include "Engine/Dx9/Dx9Shader.h"
#include "Engine/Dx9/Support/Dx9Batch.h"
#include "Engine/Gr/GrId.h"

#include <cstdio>
#include <map>
#include <random>

namespace {

using namespace IDx9;
using States = std::map<uint32_t, uint32_t>;

// Builds fixed-function stage programs from hand-written stage records, decodes their packed
// blocks and checks the states, the retries and what applying a pass does to the scripted device.
// Records go into the fake core as a material, the program is created from that material's id, and
// the tests either read its blocks back or apply its passes. Blocks carry only states that differ
// from a default, so an absent state is as much a result as a present one. The fake core also logs
// how many records were asked for, and the adapter limits on the device record steer the retries.
GrStageRecord Stage(int32_t args, int32_t colourOp, int32_t alphaOp = GR_ALPHA_NOP, int32_t flags = 0,
                    int32_t texture = 0, int32_t coord = 0, int32_t transform = -1) {
    return {args, colourOp, alphaOp, flags, texture, coord, transform, -1, -1};
}

// The record that ends a pass. Its blend mode sits in the slot where a stage keeps its colour
// operation, and -1 marks the texture, coordinate, transform and programs as absent.
GrStageRecord Final(int32_t mode, int32_t flags = 0) {
    return {0, mode, GR_ALPHA_NOP, flags, -1, -1, -1, -1, -1};
}

// One pass's block read back into its parts.
struct Pass {
    uint32_t mode = 0, flags = 0, vertexColour = 0;
    // One entry for each record of the pass, the final one included, so a pass with one texture
    // stage has two.
    std::vector<int32_t> sources, textures, transforms;
    std::vector<States> stages, samplers;
    States render;
};

// Reads the mask words, then one value for each set bit in ascending order; bit b of mask m stands
// for state 32 * m + b. A single mask of 0x5 is followed by two values, for states 0 and 2, and at
// moves on by three words. In the two-mask render block D3DRS_STENCILPASS (55) is bit 23 of the
// second mask.
States ReadBlock(const uint32_t *& at, uint32_t masks) {
    States states;
    const uint32_t * values = at + masks;
    for (uint32_t m = 0; m < masks; ++m) {
        for (uint32_t bit = 0; bit < 32; ++bit) {
            if (at[m] >> bit & 1)
                states[32 * m + bit] = *values++;
        }
    }
    // Leaves the cursor on the next block; ReadPass depends on this because blocks have no stored
    // length.
    at = values;
    return states;
}

// Reading order is the format: three header words, then all sources, all textures and all
// transforms, then a stage block and a sampler block for each record, and the render block last.
// With two records the first state block starts at word 3 + 3 * 2 = 9. The pass must exist, since
// records and offsets are indexed unchecked.
Pass ReadPass(const DxStageProgram * program, uint32_t pass) {
    Pass out;
    const uint32_t n = program->records[pass];
    const uint32_t * at = program->blocks.data() + program->offsets[pass];
    out.mode = at[0];
    out.flags = at[1];
    out.vertexColour = at[2];
    at += 3;
    for (std::vector<int32_t> * words : {&out.sources, &out.textures, &out.transforms}) {
        for (uint32_t i = 0; i < n; ++i)
            words->push_back(int32_t(*at++));
    }
    for (uint32_t i = 0; i < n; ++i) {
        out.stages.push_back(ReadBlock(at, 1));
        out.samplers.push_back(ReadBlock(at, 1));
    }
    out.render = ReadBlock(at, 2);
    return out;
}

class Dx9Stage : public CDx9RecordTest {
protected:
    // A material of one pass; its program, built.
    DxStageProgram * Build(std::vector<std::vector<GrStageRecord>> passes, uint32_t flags = 0x4) {
        // Ids start at 1 and are not reused within a test, so each build gets its own material and
        // its own slot.
        const uint32_t id = ++m_nextId;
        m_core.materials[id] = {flags, std::move(passes)};
        // The slot for this id must exist before creation, so the table grows with null entries up
        // to it.
        if (m_record.shaderStates.size() <= id)
            m_record.shaderStates.resize(id + 1, nullptr);
        return Dx9ShaderStageCreate(&m_record, id);
    }
    // Also the id of the program built last, which the random test uses to draw it.
    uint32_t m_nextId = 0;
};

// A stage that takes its texture as first colour argument and uses operation 13 (D3DTOP_MODULATE)
// for colour and alpha.
const GrStageRecord TEXTURED = Stage(0x1 | 0x2, 13, 13);

TEST_F(Dx9Stage, BlendModesCullingAndStencilGiveTheRenderStatesThatDifferFromTheDefaults) {
    struct Case {
        int32_t mode;
        // 0x4 leaves the cull mode at its default, 0x8 gives D3DCULL_CW and neither gives
        // D3DCULL_NONE. The three high bits in the last cases change the stencil operation or
        // comparison.
        uint32_t programFlags;
        // Set on the texture record, not on the final one. Mark 0x40000 affects the alpha
        // reference by mode: mode 8 expects 63 with the comparison reversed (255 - 192 = 63),
        // where mode 1 gets 192 in a later test.
        int32_t stageFlags;
        States render;
    };
    const uint32_t REPLACE = D3DSTENCILOP_REPLACE;
    // The maps are compared whole, so a state too many fails as well. Mode 3, for example, lists
    // no D3DRS_SRCBLEND because D3DBLEND_ONE is already the default.
    const Case cases[] = {
        {0, 0x4, 0, {{D3DRS_STENCILPASS, REPLACE}}},
        {1, 0x4, 0,
         {{D3DRS_ALPHATESTENABLE, 1}, {D3DRS_ALPHAREF, 128}, {D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL},
          {D3DRS_ALPHABLENDENABLE, 1}, {D3DRS_STENCILPASS, REPLACE}}},
        {8, 0x4, 0x40000,
         {{D3DRS_ALPHATESTENABLE, 1}, {D3DRS_SRCBLEND, D3DBLEND_INVSRCALPHA}, {D3DRS_DESTBLEND, D3DBLEND_SRCALPHA},
          {D3DRS_ALPHAREF, 63}, {D3DRS_ALPHAFUNC, D3DCMP_LESSEQUAL}, {D3DRS_ALPHABLENDENABLE, 1},
          {D3DRS_STENCILPASS, REPLACE}}},
        {5, 0x4, 0x40000,
         {{D3DRS_ALPHATESTENABLE, 1}, {D3DRS_DESTBLEND, D3DBLEND_SRCALPHA}, {D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL},
          {D3DRS_ALPHABLENDENABLE, 1}, {D3DRS_STENCILPASS, REPLACE}}},
        {3, 0x4, 0, {{D3DRS_DESTBLEND, D3DBLEND_ONE}, {D3DRS_ALPHABLENDENABLE, 1}, {D3DRS_STENCILPASS, REPLACE}}},
        {7, 0x4, 0,
         {{D3DRS_ALPHATESTENABLE, 1}, {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA}, {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
          {D3DRS_ALPHAREF, 1}, {D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL}, {D3DRS_ALPHABLENDENABLE, 1},
          {D3DRS_STENCILPASS, REPLACE}}},
        {0, 0x0, 0, {{D3DRS_CULLMODE, D3DCULL_NONE}, {D3DRS_STENCILPASS, REPLACE}}},
        {0, 0x8, 0, {{D3DRS_CULLMODE, D3DCULL_CW}, {D3DRS_STENCILPASS, REPLACE}}},
        {0, 0x4 | 0x800000, 0, {{D3DRS_STENCILPASS, D3DSTENCILOP_INCRSAT}}},
        {0, 0x4 | 0x1000000, 0, {{D3DRS_STENCILPASS, D3DSTENCILOP_DECRSAT}}},
        {0, 0x4 | 0x2000000, 0, {{D3DRS_STENCILFUNC, D3DCMP_LESS}}},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " flags 0x" << std::hex << c.programFlags);
        GrStageRecord stage = TEXTURED;
        stage.stageFlags = c.stageFlags;
        DxStageProgram * program = Build({{stage, Final(c.mode)}}, c.programFlags);
        ASSERT_TRUE(program->IsValid());
        EXPECT_EQ(ReadPass(program, 0).render, c.render);
    }
    // The wire-frame mark of the final record.
    DxStageProgram * wire = Build({{TEXTURED, Final(0, 0x400000)}});
    EXPECT_EQ(ReadPass(wire, 0).render.at(D3DRS_FILLMODE), uint32_t(D3DFILL_WIREFRAME));
    // A blend mode beyond the table fails the pass at every size.
    EXPECT_FALSE(Build({{TEXTURED, Final(24)}})->IsValid());
}

TEST_F(Dx9Stage, EachOperationMapsThroughTheTableAndDisabledOnesFailThePass) {
    // Operation to Direct3D operation, with true where the two colour arguments change places.
    // Operations from 0 to 24 that are missing here, such as 1, 12 and 24, must make the program
    // invalid.
    const std::map<int, std::pair<uint32_t, bool>> mapped = {
        {0, {D3DTOP_SELECTARG1, false}},  {3, {D3DTOP_ADD, false}},
        {5, {D3DTOP_MODULATEALPHA_ADDCOLOR, false}}, {6, {D3DTOP_ADDSMOOTH, false}},
        {7, {D3DTOP_BLENDTEXTUREALPHA, false}},      {11, {D3DTOP_BLENDTEXTUREALPHAPM, false}},
        {13, {D3DTOP_MODULATE, false}},   {14, {D3DTOP_MODULATE2X, false}},
        {15, {D3DTOP_MODULATE, false}},   {16, {D3DTOP_SELECTARG2, false}},
        {19, {D3DTOP_MODULATEALPHA_ADDCOLOR, true}}, {21, {D3DTOP_BLENDCURRENTALPHA, false}},
        {22, {D3DTOP_BLENDCURRENTALPHA, true}},      {23, {D3DTOP_BUMPENVMAP, false}},
    };
    for (int op = 0; op <= 24; ++op) {
        SCOPED_TRACE(op);
        DxStageProgram * program = Build({{Stage(0x1, op), Final(0)}});
        const auto found = mapped.find(op);
        ASSERT_EQ(program->IsValid() != 0, found != mapped.end());
        if (found == mapped.end())
            continue;
        const States stage = ReadPass(program, 0).stages[0];
        // D3DTOP_MODULATE is the default the block leaves out, so operations 13 and 15 are
        // recognised by absence.
        const uint32_t colourOp = stage.count(D3DTSS_COLOROP) ? stage.at(D3DTSS_COLOROP) : uint32_t(D3DTOP_MODULATE);
        EXPECT_EQ(colourOp, found->second.first);
        // Operations 13 and 15 share D3DTOP_MODULATE; the complemented texture argument is what
        // tells them apart.
        const uint32_t primary = op == 15 ? (D3DTA_TEXTURE | D3DTA_COMPLEMENT) : D3DTA_TEXTURE;
        auto value = [&](uint32_t state, uint32_t fallback) {
            return stage.count(state) ? stage.at(state) : fallback;
        };
        // For operations 19 and 22 the texture is expected in the second argument and the current
        // colour in the first.
        EXPECT_EQ(value(found->second.second ? D3DTSS_COLORARG2 : D3DTSS_COLORARG1, D3DTA_TEXTURE), primary);
        EXPECT_EQ(value(found->second.second ? D3DTSS_COLORARG1 : D3DTSS_COLORARG2, D3DTA_CURRENT),
                  uint32_t(D3DTA_CURRENT));
    }
    // Bump mapping on an adapter that cannot do it; stage 0 reading the current colour.
    m_record.adapter.compat |= DX_COMPAT_NO_BUMP;
    EXPECT_FALSE(Build({{Stage(0x1, 23), Final(0)}})->IsValid());
    // Operation 13 does not depend on bump support, so this failure comes from the argument flags:
    // without 0x1 the stage reads the current colour, and stage 0 has no earlier stage to supply
    // it.
    EXPECT_FALSE(Build({{Stage(0x0, 13), Final(0)}})->IsValid());
}

TEST_F(Dx9Stage, ArgumentsAlphaAndFilteringFollowTheRecordsFlags) {
    // Diffuse first, texture factor second complemented; alpha from the texture factor.
    DxStageProgram * program =
        Build({{Stage(0x10 | 0x100 | 0x1000 | 0x8, 13, 13, 0x2000 | 0x8000 | 0x80 | 0x1000000 | 0x1000, 2, -1, 0),
                Final(0)}});
    ASSERT_TRUE(program->IsValid());
    Pass pass = ReadPass(program, 0);
    // No D3DTSS_COLOROP appears because modulate is the colour default, while the alpha operation
    // has a different default and must be written even for the same value.
    EXPECT_EQ(pass.stages[0], (States{{D3DTSS_COLORARG1, D3DTA_DIFFUSE},
                                      {D3DTSS_COLORARG2, D3DTA_TFACTOR | D3DTA_COMPLEMENT},
                                      {D3DTSS_ALPHAOP, D3DTOP_MODULATE},
                                      {D3DTSS_ALPHAARG1, D3DTA_TFACTOR},
                                      {D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_PROJECTED}}));
    // Sampler values are raw words: the mip bias 0xBF000000 is the bit pattern of the float -0.5.
    EXPECT_EQ(pass.samplers[0], (States{{D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP},
                                        {D3DSAMP_MAGFILTER, D3DTEXF_LINEAR},
                                        {D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC},
                                        {D3DSAMP_MIPFILTER, D3DTEXF_POINT},
                                        {D3DSAMP_MIPMAPLODBIAS, 0xBF000000},
                                        {D3DSAMP_MAXANISOTROPY, 16}}));
    // This pass reads the diffuse colour as an argument, and the block reports that the vertices
    // have to supply it.
    EXPECT_EQ(pass.vertexColour, 1u);
    EXPECT_EQ(pass.flags, uint32_t(DX_PASS_TRANSFORMS)) << "program flag 0x4 is not one of the culling pass flags";
    EXPECT_TRUE(pass.stages[1].empty() && pass.samplers[1].empty()) << "the last stage returns to its defaults";

    // Alpha operation 16 keeps the alpha arguments and leaves the alpha-192 mark alone.
    program = Build({{Stage(0x1 | 0x2, 13, 13, 0x40000), Stage(0x1, 13, 16, 0, 1), Final(1)}});
    pass = ReadPass(program, 0);
    EXPECT_EQ(pass.stages[1].at(D3DTSS_ALPHAOP), uint32_t(D3DTOP_SELECTARG2));
    EXPECT_FALSE(pass.stages[1].count(D3DTSS_ALPHAARG1) || pass.stages[1].count(D3DTSS_ALPHAARG2));
    // The mark sits on stage 0 and must survive stage 1's alpha operation 16; mode 1 without the
    // mark would give 128.
    EXPECT_EQ(pass.render.at(D3DRS_ALPHAREF), 192u);

    // Linear mip filtering by flag, point winning over it; the filter option turns it on.
    program = Build({{Stage(0x1, 13, 16, 0x20000), Stage(0x1, 13, 16, 0x30000, 1), Final(0)}});
    pass = ReadPass(program, 0);
    EXPECT_EQ(pass.samplers[0].at(D3DSAMP_MIPFILTER), uint32_t(D3DTEXF_LINEAR));
    // 0x30000 holds the linear bit 0x20000 and the point bit 0x10000 together, which is how the
    // precedence is tested.
    EXPECT_EQ(pass.samplers[1].at(D3DSAMP_MIPFILTER), uint32_t(D3DTEXF_POINT));
}

TEST_F(Dx9Stage, CoordinateSourceWordsMapTheNegativeSourcesAndAddTheirBits) {
    struct Case {
        // Inputs of one stage record; a texture of -1 also switches the arguments to ones that
        // read no texture, so the stage still builds.
        int32_t coord, transform, flags, texture;
        // Expected source word. A negative source without a transform adds 0x200; a transform adds
        // 0x8000, or 0x10000 with flag 0x1000000. For source -3 with both 0x1000000 and 0x1000 the
        // sum is 0x2028 + 0x100 + 0x10000 = 0x12128.
        int32_t word;
        // Expected transform word: the transform's number, -1 for none, with 0x100 added under
        // flag 0x800000, so transform 4 becomes 0x104.
        int32_t transformWord;
    };
    const Case cases[] = {
        {3, -1, 0, 0, 3, -1},
        {-1, -1, 0, 0, 0x2C + 0x200, -1},
        {-2, -1, 0, 0, 0x2B + 0x200, -1},
        {-3, -1, 0, 0, 0x2028 + 0x200, -1},
        {-1, 2, 0, 0, 0x2C + 0x8000, 2},
        {-1, 2, 0x1000000, 0, 0x2C + 0x10000, 2},
        {-3, 1, 0x1000000 | 0x1000, 0, 0x2028 + 0x100 + 0x10000, 1},
        {0, 4, 0x800000, 0, 0x8000, 4 + 0x100},
        {5, -1, 0, -1, -1, -1},  // no texture
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.coord);
        DxStageProgram * program =
            Build({{Stage(c.texture == -1 ? 0x10 : 0x1, 13, 16, c.flags, c.texture, c.coord, c.transform), Final(0)}});
        ASSERT_TRUE(program->IsValid());
        const Pass pass = ReadPass(program, 0);
        // Record 0 is the stage under test; record 1 is the final one and must carry no source.
        EXPECT_EQ(pass.sources[0], c.word);
        EXPECT_EQ(pass.transforms[0], c.transformWord);
        EXPECT_EQ(pass.sources[1], -1) << "the final record has no texture";
    }
    // Sources and projections the mapping cannot take fail the stage.
    // So do sources the vertex-shader generator has no vector for (model files carry any).
    for (const GrStageRecord & record : {Stage(0x1, 13, 16, 0, 0, -4), Stage(0x1, 13, 16, 0x1000, 0, -1),
                                         Stage(0x1, 13, 16, 0x1000 | 0x1000000, 0, 2), Stage(0x1, 13, 16, 0, 0, 14),
                                         Stage(0x1, 13, 16, 0, 0, 15), Stage(0x1, 13, 16, 0, 0, 30),
                                         Stage(0x1, 13, 16, 0, 0, 13, 1)})
        EXPECT_FALSE(Build({{record, Final(0)}})->IsValid());
}

TEST_F(Dx9Stage, PassesTooLargeForTheAdapterAreAskedAgainWithFewerStages) {
    // The limit counts texture stages while the core is asked for records, so two stages become a
    // request for 2 + 1 = 3.
    m_record.adapter.stages = 2;
    DxStageProgram * program = Build({{TEXTURED, TEXTURED, TEXTURED, TEXTURED, Final(0)}});
    ASSERT_TRUE(program->IsValid());
    EXPECT_EQ(m_core.passAsks, std::vector<uint32_t>({3})) << "two texture stages and the final record";
    EXPECT_EQ(program->records[0], 3u);

    // A disabled operation at stage 1 fails three records; two build.
    m_core.passAsks.clear();
    m_record.adapter.stages = 8;
    program = Build({{TEXTURED, Stage(0x1, 12, 16, 0, 1), Final(0)}});
    ASSERT_TRUE(program->IsValid());
    // The material has only three records, so every request from 7 down to 3 still brings in
    // operation 12 and fails. At 2 there is room for the first stage and the final record alone,
    // and the pass builds.
    EXPECT_EQ(m_core.passAsks, std::vector<uint32_t>({7, 6, 5, 4, 3, 2})) << "one stage fewer each time";
    EXPECT_EQ(program->records[0], 2u);

    // Two passes; the later-pass flag cleared by a record that keeps it. The second pass is
    // asked with the records the first one took: the core's split depends on them.
    m_core.earlierRooms.clear();
    program = Build({{TEXTURED, TEXTURED, Final(0)}, {TEXTURED, Final(3)}}, 0x20 | 0x4000000);
    ASSERT_EQ(program->GetPassCount(), 2u);
    // One entry for two passes: the first pass has nothing before it, and the second passes on the
    // three records the first one used.
    EXPECT_EQ(m_core.earlierRooms, std::vector<uint32_t>({3}));
    EXPECT_TRUE(ReadPass(program, 0).flags & DX_PASS_NO_COLOUR);
    EXPECT_FALSE(ReadPass(program, 0).flags & DX_PASS_LATER);
    EXPECT_TRUE(ReadPass(program, 1).flags & DX_PASS_LATER);
    GrStageRecord keeps = TEXTURED;
    // Bit 0x80000 on a stage record of the second pass is enough to withhold DX_PASS_LATER there,
    // although the program flag 0x4000000 is set as before.
    keeps.stageFlags = 0x80000;
    program = Build({{TEXTURED, Final(0)}, {keeps, Final(3)}}, 0x4 | 0x4000000);
    EXPECT_FALSE(ReadPass(program, 1).flags & DX_PASS_LATER);
}

// Later passes are asked with the room the earlier ones took, as the core's packer requires.
TEST_F(Dx9Stage, MaterialsThePackerSplitsBuildEveryPass) {
    // Each pass spends one record on its end, so the stage counts add up: three operations on a
    // two-stage adapter give {3, 2}, that is 2 + 1 stages.
    const struct {
        std::vector<uint32_t> ops;
        uint32_t adapterStages;
        std::vector<uint32_t> records;  // per pass, the pass end included
    } cases[] = {
        {{4, 5}, 8, {2, 2}},        // operations that cannot share a pass
        {{3, 3, 3}, 1, {2, 2, 2}},  // one stage a pass
        {{3, 3, 3}, 2, {3, 2}},
        {{3, 3, 3}, 8, {4}},
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(testing::Message() << "stages " << c.ops.size() << " adapter " << c.adapterStages);
        m_record.adapter.stages = c.adapterStages;
        const uint32_t id = ++m_nextId;
        // The pass list stays empty and the operations are given instead, which leaves the split
        // to the fake core. Build cannot be used here because it always supplies finished passes.
        m_core.materials[id] = {0x4, {}, c.ops};
        if (m_record.shaderStates.size() <= id)
            m_record.shaderStates.resize(id + 1, nullptr);
        DxStageProgram * program = Dx9ShaderStageCreate(&m_record, id);
        ASSERT_EQ(program->GetPassCount(), c.records.size());
        for (uint32_t pass = 0; pass < c.records.size(); ++pass)
            EXPECT_EQ(program->records[pass], c.records[pass]) << "pass " << pass;
    }
}

TEST_F(Dx9Stage, MaterialsMadeFromProgramsBuildNoPassAndPrepareAnswersSeven) {
    // A final record that names a pixel and a vertex program. Material 40 consists of it alone and
    // material 41 has an ordinary stage before it; neither may produce a fixed-function pass.
    GrStageRecord programs = Final(0);
    programs.pixelProgram = 3;
    programs.vertexProgram = 4;
    m_core.materials[40] = {0, {{programs}}};
    m_core.materials[41] = {0, {{TEXTURED, programs}}};
    for (uint32_t id : {40u, 41u}) {
        auto command = Dx9Record<DdiCmdId>(DDI_CMD_PREPARE_MATERIAL);
        command.id = id;
        EXPECT_EQ(Dx9ShaderPrepareMaterial(&m_record, &command), DDI_FAILED);
        // The failed program is still kept in its slot, with zero passes, rather than leaving the
        // slot null.
        ASSERT_TRUE(m_record.shaderStates[id]);
        EXPECT_EQ(m_record.shaderStates[id]->GetPassCount(), 0u);
    }
    m_core.materials[42] = {0x4, {{TEXTURED, Final(0)}}};
    auto command = Dx9Record<DdiCmdId>(DDI_CMD_PREPARE_MATERIAL);
    command.id = 42;
    EXPECT_EQ(Dx9ShaderPrepareMaterial(&m_record, &command), DDI_OK);
    // A successful prepare also reports the material to the core as resident, under its kind and
    // id.
    EXPECT_EQ(m_core.resident.back(), std::make_pair(uint32_t(GR_KIND_MATERIAL_OBJECT), 42u));
    Dx9ShaderRelease(&m_record, 42);
    EXPECT_FALSE(m_record.shaderStates[42]);
    // Releasing 42 takes it off the list as well as out of its slot; the two left are the failed
    // materials 40 and 41.
    EXPECT_EQ(m_record.shaderList.size(), 2u);
}

TEST_F(Dx9Stage, ApplyingAPassSetsItsStatesAndReturnsThoseOfTheLastPassToTheirDefaults) {
    // Pass 0 sets more than pass 1 does: a second stage, clamped addressing and blend mode 7.
    // Whatever pass 1 does not mention has to be undone when it is applied.
    DxStageProgram * program = Build({{Stage(0x1 | 0x2, 13, 13, 0x80, 0), TEXTURED, Final(7)}, {TEXTURED, Final(0)}});
    ASSERT_EQ(program->GetPassCount(), 2u);
    m_record.fogOn = 1;
    m_record.fogArgb = 0xFF102030;
    DxPassOutputs out{};
    EXPECT_EQ(program->ApplyPass(0, &out), 1u);
    // Texture stages only; the pass has three records with the final one.
    EXPECT_EQ(out.stageCount, 2u);
    EXPECT_EQ(out.textures[0], 0);
    CFakeD3d9Device & d3d = *m_d3d;
    EXPECT_EQ(d3d.renderStates[D3DRS_SRCBLEND], DWORD(D3DBLEND_SRCALPHA));
    EXPECT_EQ(d3d.renderStates[D3DRS_FOGCOLOR], 0xFF102030u) << "mode 7 takes the device's fog colour";
    EXPECT_EQ(d3d.samplerStates[std::make_pair(DWORD(0), DWORD(D3DSAMP_ADDRESSU))], DWORD(D3DTADDRESS_CLAMP));
    // Modulate is left out of the block as a default, yet the device must really hold it once the
    // stage is in use.
    EXPECT_EQ(d3d.stageStates[std::make_pair(DWORD(1), DWORD(D3DTSS_COLOROP))], DWORD(D3DTOP_MODULATE));

    // Must follow pass 0 on the same device: the expectations below are about states that pass 0
    // changed and pass 1's block does not contain.
    EXPECT_EQ(program->ApplyPass(1, &out), 1u);
    EXPECT_EQ(d3d.renderStates[D3DRS_SRCBLEND], DWORD(D3DBLEND_ONE)) << "back to its default";
    EXPECT_EQ(d3d.renderStates[D3DRS_ALPHABLENDENABLE], 0u);
    EXPECT_EQ(d3d.samplerStates[std::make_pair(DWORD(0), DWORD(D3DSAMP_ADDRESSU))], DWORD(D3DTADDRESS_WRAP));
    EXPECT_EQ(d3d.stageStates[std::make_pair(DWORD(1), DWORD(D3DTSS_COLOROP))], DWORD(D3DTOP_DISABLE)) << "stage 1 ends the cascade";
    int32_t shader = 0;
    // Starts at 9, and shader at 0, so the expected 0 and -1 can only come from the call writing
    // its outputs.
    uint32_t flags = 9, coords = 0;
    const int32_t * sources = nullptr;
    program->GetVertexInfo(1, &shader, &flags, &coords, &sources);
    EXPECT_EQ(shader, -1);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(coords, 1u);
    EXPECT_EQ(sources[0], 0);

    // Mode 3 takes black fog.
    DxStageProgram * additive = Build({{TEXTURED, Final(3)}});
    additive->ApplyPass(0, &out);
    // The record's fog colour is still 0xFF102030 at this point, so the zero comes from the blend
    // mode.
    EXPECT_EQ(d3d.renderStates[D3DRS_FOGCOLOR], 0u);
}

TEST_F(Dx9Stage, MutatedRecordSetsBuildOrFailWithoutAssertions) {
    // A fixed seed repeats the same records on each run with the same standard library. The
    // distribution's algorithm is left to the implementation, so another library may draw
    // different ones.
    const uint32_t seed = 78120;
    std::printf("seed %u\n", seed);
    std::mt19937 random(seed);
    auto pick = [&](int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(random); };
    // Each program that builds is drawn too, through a generated vertex shader.
    Dx9ShaderResetStates(&m_record);
    m_record.adapter.caps |= DX_CAP_VS_11;
    m_record.bonePalette = 20;
    Dx9BatchScene(&m_core, {0x305u});
    // Sixteen floats for each stage's texture matrix and four for its bump matrix, sized for the
    // largest stage count so that drawing any random pass finds its data.
    m_core.textureMatrices.assign(16 * DX_MAX_STAGES, 0.0f);
    m_core.bumpMatrices.assign(4 * DX_MAX_STAGES, 0.0f);
    uint32_t valid = 0;
    for (int round = 0; round < 2000; ++round) {
        std::vector<std::vector<GrStageRecord>> passes(size_t(pick(1, 3)));
        for (auto & pass : passes) {
            pass.resize(size_t(pick(1, 8)));
            for (GrStageRecord & record : pass) {
                // The ranges run past both ends of what the tests above accept, for instance
                // operations -2 to 26 and sources -6 to 40, so rejected and accepted values both
                // turn up.
                record = {pick(0, 0x3FFF), pick(-2, 26), pick(-2, 26), pick(0, 0x1FFFFFF), pick(-2, 6),
                          pick(-6, 40), pick(-2, 8), pick(-2, 1) < 0 ? -1 : 0, pick(-2, 1) < 0 ? -1 : 0};
                // Three records in four lose both program numbers. The rest keep at least one with
                // chance 3/4, about 3 records in 16 overall; a material with programs may build no
                // pass, so more would leave few to draw.
                if (pick(0, 3))
                    record.pixelProgram = record.vertexProgram = -1;
            }
        }
        // Limits change between rounds, so the retries with fewer stages are exercised as well as
        // the record decoding.
        m_record.adapter.stages = uint32_t(pick(1, 8));
        m_record.adapter.compat = pick(0, 1) ? uint32_t(DX_COMPAT_NO_BUMP) : 0u;
        DxStageProgram * program = Build(passes, uint32_t(pick(0, 0x7FFFFFFF)));
        // An invalid program is an accepted outcome here; only valid ones can be applied and
        // drawn.
        if (!program->IsValid())
            continue;
        ++valid;
        DxPassOutputs out{};
        for (uint32_t pass = 0; pass < program->GetPassCount(); ++pass)
            EXPECT_EQ(program->ApplyPass(pass, &out), 1u);
        CDx9Batch batch;
        // Build has just advanced m_nextId, so it names this round's program. Item 0x305 is the
        // one put into the scene before the loop.
        batch.Program(m_nextId, 0).Material(1).Item(0x305);
        EXPECT_EQ(Dx9DrawBatch(&m_record, batch.Command()), DDI_OK);
    }
    std::printf("%u of 2000 built\n", valid);
    // Without this the test would pass even if every program were rejected and nothing had been
    // applied or drawn.
    EXPECT_GT(valid, 0u);
}

} // namespace
