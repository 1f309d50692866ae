// Stored shaders on the scripted Direct3D: technique choice by quality and shader versions,
// generated vertex shaders for passes without their own, anisotropic filtering raised where a
// block does not pin its own, and damaged chunks refused with their message.
#include "Engine/Dx9/Dx9Draw.h"
#include "Engine/Dx9/Dx9Shader.h"
#include "Engine/Dx9/Dx9ShaderCache.h"
#include "Engine/Dx9/Support/Dx9Batch.h"
#include "Engine/Gr/GrDevice.h"
#include "Os/OsMemGuard.h"
#include "Support/TestLog.h"

#include <d3d9.h>

// Declared outside the unnamed namespace, where it would name another symbol and not link. The
// array has no bound here, so its length comes as a separate count of words.
extern const uint32_t g_testShaderTide[];
extern const uint32_t g_testShaderTideCount;

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>

extern const uint8_t g_mdlMatGlowA[], g_mdlMatGlowA1[], g_mdlMatGlowB[], g_mdlMatGlowB1[], g_mdlMatGlowC1[];
extern const uint32_t g_mdlMatGlowASize, g_mdlMatGlowA1Size, g_mdlMatGlowBSize, g_mdlMatGlowB1Size,
    g_mdlMatGlowC1Size;
// Material images made from Shaders/StoredCases.json by the material tool at build time.
extern const uint8_t g_testMatHighMediumLow[], g_testMatHighMedium[], g_testMatOtherLetter[], g_testMatNewVertex[],
    g_testMatNoneFits[], g_testMatGenerated[], g_testMatAniso[];
extern const uint32_t g_testMatHighMediumLowSize, g_testMatHighMediumSize, g_testMatOtherLetterSize,
    g_testMatNewVertexSize, g_testMatNoneFitsSize, g_testMatGeneratedSize, g_testMatAnisoSize;

namespace {

using namespace IDx9;

// Bytes with self-relative offsets resolved once every label is placed.
class CBlob {
public:
    // Numbers go in as they lie in memory, which on the little-endian machines Direct3D 9 runs on
    // is the order the chunk is read in.
    void U32(uint32_t v) { Raw(&v, 4); }
    void U16(uint16_t v) { Raw(&v, 2); }
    // Writes a zero as a placeholder and notes its place. The label may be placed earlier or
    // later, because Done fills the offset in at the end.
    void Off(const std::string & label) {
        m_fixups.emplace_back(m_data.size(), label);
        U32(0);
    }
    // Marks the current end of the data. A name used twice would move the label for every offset
    // that refers to it, so repeated parts carry their number in the name.
    void Label(const std::string & name) { m_labels[name] = m_data.size(); }
    void Raw(const void * p, size_t n) {
        const auto * b = static_cast<const uint8_t *>(p);
        m_data.insert(m_data.end(), b, b + n);
    }
    // Writes the closing zero and then fills up to a multiple of four, so that the words that
    // follow stay aligned: "high" takes 5 bytes and is filled up to 8.
    void Str(const std::string & s) {
        Raw(s.c_str(), s.size() + 1);
        while (m_data.size() % 4)
            m_data.push_back(0);
    }
    // Resolves the offsets, then writes the size into the second word, so the data must start with
    // a head of two words. A label that was never placed makes at() throw.
    std::vector<uint8_t> Done() {
        for (const auto & [pos, label] : m_fixups) {
            // Counted from the field itself, not from the start of the chunk. In a chunk made by
            // Chunk, the samplers' offset sits at byte 12 and its table at 32, so 20 is stored. A
            // label before its field would give a negative number.
            const int32_t rel = int32_t(int64_t(m_labels.at(label)) - int64_t(pos));
            std::memcpy(&m_data[pos], &rel, 4);
        }
        // The size leaves out the 8 bytes of the head, as in the chunks StoredChunk walks over.
        const uint32_t size = uint32_t(m_data.size() - 8);
        std::memcpy(&m_data[4], &size, 4);
        return m_data;
    }

private:
    std::vector<uint8_t> m_data;
    std::map<std::string, size_t> m_labels;
    // Positions, not pointers, because the data moves in memory as it grows.
    std::vector<std::pair<size_t, std::string>> m_fixups;
};

// What a test can vary per technique; by default the shader versions are 1.1, which the fixture's
// adapter meets, and the pass uses the stored vertex shader.
struct Technique {
    std::string name;
    uint16_t minPixel = 0x101, minVertex = 0x101;
    uint32_t vertex = 1;  // shader index of the pass's vertex shader (1 = stored, 2 = generated)
};

// Shaders: 0 pixel (mov r0, v0), 1 vertex (mov oPos, v0). Sampler blocks as given, one pass per
// technique reading every sampler block in order.
const std::vector<uint32_t> MOV_PIXEL = {0xFFFF0101, 1, 0x800F0000, 0x90E40000, 0xFFFF};

// Builds a whole chunk in which the counts, offsets and tables agree; a test then changes the one
// part it is about. The two words at the end give the registers of each shader's named constant,
// first register in the low half and count in the high half: 4 | 1 << 16 is register 4 alone.
std::vector<uint8_t> Chunk(const std::vector<Technique> & techniques,
                           const std::vector<std::vector<uint32_t>> & samplerBlocks = {{0}},
                           const std::vector<uint32_t> & pixel = MOV_PIXEL,
                           const std::string & vertexConstant = "grWorldViewProj",
                           uint32_t vertexWord = 4 | 1u << 16, uint32_t pixelWord = 0 | 1u << 16) {
    CBlob b;
    // The letters "DX9S", lowest byte first, which StoredChunk looks for in an image.
    b.U32(0x53395844);
    // Room for the size, which Done writes here.
    b.U32(0);
    b.U32(uint32_t(samplerBlocks.size()));
    b.Off("samplers");
    // There are two shaders in every chunk, so a vertex shader index of 2 equals the count and
    // asks for a generated shader.
    b.U32(2);
    b.Off("shaders");
    b.U32(uint32_t(techniques.size()));
    b.Off("techs");
    b.Label("samplers");
    // First a table with one offset per block, then the blocks themselves, since their lengths
    // differ. The shaders and techniques further down are laid out in the same way.
    for (size_t i = 0; i < samplerBlocks.size(); ++i)
        b.Off("sampler" + std::to_string(i));
    for (size_t i = 0; i < samplerBlocks.size(); ++i) {
        b.Label("sampler" + std::to_string(i));
        b.U32(uint32_t(i));
        b.U32(uint32_t(samplerBlocks[i].size()));
        b.Off("block" + std::to_string(i));
        b.Label("block" + std::to_string(i));
        // A block's first word is a mask with one bit per sampler state, followed by a value for
        // each set bit. {0} therefore sets nothing, and {1 << D3DSAMP_ADDRESSU, 3} sets one state
        // to 3.
        for (uint32_t w : samplerBlocks[i])
            b.U32(w);
    }
    b.Label("shaders");
    b.Off("shader0");
    b.Off("shader1");
    // The first word tells the kind and version: 0xFFFF for pixel and 0xFFFE for vertex shaders,
    // both 1.1 here. 0xFFFF at the end closes the shader and is part of the count written below.
    const std::vector<uint32_t> tokens[2] = {pixel, {0xFFFE0101, 1, 0xC00F0000, 0x90E40000, 0xFFFF}};
    for (int s = 0; s < 2; ++s) {
        const std::string n = std::to_string(s);
        b.Label("shader" + n);
        b.U32(0);
        b.U32(20);
        b.U32(uint32_t(tokens[s].size()));
        b.Off("tokens" + n);
        // One named constant per shader, so one register word and one name follow.
        b.U32(1);
        b.Off("regs" + n);
        b.Off("names" + n);
        b.Label("tokens" + n);
        for (uint32_t t : tokens[s])
            b.U32(t);
        b.Label("regs" + n);
        b.U32(s ? vertexWord : pixelWord);
        b.Label("names" + n);
        // The names are reached through a table of offsets too, so there is one step more than for
        // the register words.
        b.Off("name" + n);
        b.Label("name" + n);
        b.Str(s ? vertexConstant : "tideColour");
    }
    b.Label("techs");
    for (size_t t = 0; t < techniques.size(); ++t)
        b.Off("tech" + std::to_string(t));
    for (size_t t = 0; t < techniques.size(); ++t) {
        const std::string n = std::to_string(t);
        const Technique & technique = techniques[t];
        b.Label("tech" + n);
        b.U32(0x48434554);
        b.U32(0);
        b.Off("tname" + n);
        b.U32(0);
        b.U32(1);
        b.Off("passes" + n);
        // The two versions share one word, pixel first; swapping them would exchange the demands
        // on the two kinds of shader.
        b.U16(technique.minPixel);
        b.U16(technique.minVertex);
        b.Label("passes" + n);
        b.Off("pass" + n);
        b.Label("pass" + n);
        b.U32(0x53534150);
        b.U32(0);
        b.U32(3);
        b.Off("render" + n);
        b.U32(uint32_t(samplerBlocks.size()));
        b.Off("indices" + n);
        b.U32(0);
        b.U32(technique.vertex);
        b.U32(1);
        b.Off("coords" + n);
        b.Off("transforms" + n);
        b.U32(0x1);
        b.U32(0x1 | 0x100);
        b.Label("render" + n);
        // These are the three words counted in the pass above. Once the pass is applied, alpha
        // blending is expected to be 1.
        b.U32(1u << D3DRS_ALPHABLENDENABLE);
        b.U32(0);
        b.U32(1);
        b.Label("indices" + n);
        for (size_t i = 0; i < samplerBlocks.size(); ++i)
            b.U32(uint32_t(i));
        b.Label("coords" + n);
        b.U32(0x100);
        b.Label("transforms" + n);
        for (size_t i = 0; i < samplerBlocks.size(); ++i)
            b.U32(i ? 0x100 : 0xFFFFFFFF);
        b.Label("tname" + n);
        b.Str(technique.name);
    }
    return b.Done();
}

// The "DX9S" chunk (head included) of a compiled material image, found by walking its chunks.
std::vector<uint8_t> StoredChunk(const uint8_t * data, uint32_t size) {
    // Starts behind the image's own head of 8 bytes. Each chunk has a tag of four letters and a
    // length, and the walk ends when fewer than 8 bytes are left. The subtraction is unsigned, so
    // the image must have at least its head.
    for (uint32_t at = 8; size - at >= 8;) {
        uint32_t length = 0;
        std::memcpy(&length, data + at + 4, 4);
        // A length beyond the rest of the image ends the walk. This check also keeps the position
        // from passing the size, which would make the subtraction above wrap around.
        if (length > size - at - 8)
            break;
        if (std::memcmp(data + at, "DX9S", 4) == 0)
            return std::vector<uint8_t>(data + at, data + at + 8 + length);
        at += 8 + length;
    }
    // Marks the test as failed but goes on, because the fatal checks cannot be used in a function
    // that returns a value. The caller gets an empty chunk.
    ADD_FAILURE() << "no DX9S chunk";
    return {};
}

// Looks for the text anywhere in a line, so tests can name the message without the material it
// goes on to mention.
bool Logged(const CTestLogLines & log, const std::string & text) {
    for (const std::string & line : log.Lines()) {
        if (line.find(text) != std::string::npos)
            return true;
    }
    return false;
}

// Gives the scripted device shader versions that tell the cases apart, and turns chunks into
// shader states through the fake core. Chosen keeps the state it made, and the other helpers work
// on that one.
class Dx9Binary : public CDx9RecordTest {
protected:
    void SetUp() override {
        CDx9RecordTest::SetUp();
        // Pixel shaders up to 1.4 but vertex shaders up to 1.1 only, so a technique can be refused
        // for its vertex shader alone.
        m_record.adapter.pixelShaderVersion = 0xFFFF0104;
        m_record.adapter.vertexShaderVersion = 0xFFFE0101;
        m_record.adapter.vertexConstants = 96;
        m_record.adapter.caps |= DX_CAP_VS_11;
        m_record.bonePalette = 14;
        // The same limit on the scripted device as in the adapter's data, so both agree on 95 as
        // the last register.
        m_d3d->vertexConstantLimit = 96;
        Dx9ShaderResetStates(&m_record);
        Dx9BatchScene(&m_core, {0x305u});
        // A full set of matrices for every stage, 16 floats each here and 4 each for the bump
        // ones, so that reading any stage stays inside the arrays.
        m_core.textureMatrices.assign(16 * DX_MAX_STAGES, 0.0f);
        m_core.bumpMatrices.assign(4 * DX_MAX_STAGES, 0.0f);
    }
    // One triangle drawn with the program, as the batch of a frame does.
    DdiResult Draw(uint32_t program) {
        CDx9Batch batch;
        // The item has to be the one SetUp put into the scene.
        batch.Program(program, 0).Material(1).Item(0x305);
        return Dx9DrawBatch(&m_record, batch.Command());
    }
    // The technique index the stored state chose, -1 when the fixed-function form serves.
    int32_t Chosen(std::vector<uint8_t> chunk, uint32_t quality, uint32_t flags = 0x4,
                   const uint8_t * data = nullptr) {
        // A new id for each call, so that a state made for an earlier chunk cannot be handed back.
        const uint32_t id = ++m_nextId;
        // Setting the option alone is not enough: the record takes the level over in the call
        // below, which must come before the state is made.
        m_core.Set(m_core.mode, GR_OPT_SHADER_LEVEL, quality);
        Dx9DevReadShaderQuality(&m_record);
        // With data given, the chunk may be empty; the damage test uses this to hand over memory
        // it has laid out itself.
        m_core.stored[id] = {std::move(chunk), flags, {7, 9}, data};
        // The material's ordinary stages, needed because a refused chunk falls back to the
        // fixed-function form. The second stage's GR_ALPHA_NOP leaves one stage in use.
        m_core.materials[id] = {flags, {{GrStageRecord{0x3, 13, 13, 0, 0, 0, -1, -1, -1},
                                         GrStageRecord{0, 0, GR_ALPHA_NOP, 0, -1, -1, -1, -1, -1}}}};
        DxShaderState * state = Dx9ShaderGetState(&m_record, id);
        m_last = state;
        // The cast gives null when the state is of another kind, which is how the fallback is
        // recognised. A chosen technique is an index from 0 on, so -1 cannot be mistaken for one.
        auto * binary = dynamic_cast<DxBinaryProgram *>(state);
        return binary ? binary->technique : -1;
    }
    struct VertexInfo {
        int32_t vertex = 0;
        uint32_t flags = 0, count = 0;
        const int32_t * words = nullptr;
    };
    // Asks the state Chosen made last, so Chosen must have run before.
    VertexInfo FirstPassVertexInfo() {
        VertexInfo info;
        m_last->GetVertexInfo(0, &info.vertex, &info.flags, &info.count, &info.words);
        return info;
    }
    // Counted up before use, so after Chosen it is the id of the program just made, and the tests
    // pass it on as such.
    uint32_t m_nextId = 0;
    DxShaderState * m_last = nullptr;
};

TEST_F(Dx9Binary, TheTechniqueFollowsTheQualityAndTheShaderVersions) {
    struct Case {
        const uint8_t * image;
        uint32_t size;
        uint32_t quality;
        int32_t chosen;
    };
    // With three techniques, levels 3, 2 and 1 take index 0, 1 and 2, and level 0 takes no stored
    // shader. Where no technique is made for level 1, the last one that fits serves, index 1 of
    // two.
    const Case cases[] = {
        {g_testMatHighMediumLow, g_testMatHighMediumLowSize, 3, 0},
        {g_testMatHighMediumLow, g_testMatHighMediumLowSize, 2, 1},
        {g_testMatHighMediumLow, g_testMatHighMediumLowSize, 1, 2},
        {g_testMatHighMediumLow, g_testMatHighMediumLowSize, 0, -1},
        {g_testMatHighMedium, g_testMatHighMediumSize, 1, 1},  // last fitting
        {g_testMatNewVertex, g_testMatNewVertexSize, 3, 1},    // vertex shaders too new: skipped
        {g_testMatNoneFits, g_testMatNoneFitsSize, 3, -1},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << "quality " << c.quality << " expects " << c.chosen);
        EXPECT_EQ(Chosen(StoredChunk(c.image, c.size), c.quality), c.chosen);
    }
    // Opened after the loop, so the message found must come from the chunk below.
    CTestLogLines log;
    EXPECT_EQ(Chosen(StoredChunk(g_testMatOtherLetter, g_testMatOtherLetterSize), 3), 0)
        << "another letter is taken at once";
    EXPECT_TRUE(Logged(log, "Invalid shader technique name for"));
}

TEST_F(Dx9Binary, AVertexShaderIndexAtTheShaderCountMeansAGeneratedShader) {
    ASSERT_EQ(Chosen(StoredChunk(g_testMatGenerated, g_testMatGeneratedSize), 3), 0);
    const VertexInfo info = FirstPassVertexInfo();
    // -1 stands for no stored shader; the count and words then tell the generator which texture
    // coordinates to pass on.
    EXPECT_EQ(info.vertex, -1);
    ASSERT_EQ(info.count, 1u);
    EXPECT_EQ(info.words[0], 0) << "vertex coordinate set 0";
}

TEST_F(Dx9Binary, APassWithoutItsOwnVertexShaderUsesAGeneratedOneAndCommand32AnswersZero) {
    ASSERT_EQ(Chosen(Chunk({{"high", 0x101, 0x101, 2}}), 3), 0);
    const VertexInfo info = FirstPassVertexInfo();
    EXPECT_EQ(info.vertex, -1);
    EXPECT_EQ(info.flags, 0x1u);
    EXPECT_EQ(info.count, 1u);
    auto command = Dx9Record<DdiCmdId>(DDI_CMD_PREPARE_MATERIAL);
    command.id = m_nextId;
    EXPECT_EQ(Dx9ShaderPrepareMaterial(&m_record, &command), DDI_OK);
    DxPassOutputs out{};
    // Returns 1 for a pass that exists. Asking for pass 1 further down gives 0, which ends a loop
    // over the passes.
    ASSERT_EQ(m_last->ApplyPass(0, &out), 1u);
    EXPECT_EQ(m_d3d->Calls("SetPixelShader"), 1u);
    ASSERT_TRUE(out.pixelConstants);
    // A pair per constant: its key, then the register word exactly as Chunk wrote it, register 0
    // and one register.
    EXPECT_EQ(*out.pixelConstants, (std::vector<uint32_t>{54, 0 | 1 << 16}));
    EXPECT_EQ(m_d3d->renderStates[D3DRS_ALPHABLENDENABLE], 1u);
    EXPECT_EQ((m_d3d->stageStates[{0, D3DTSS_TEXTURETRANSFORMFLAGS}]), DWORD(D3DTTFF_PROJECTED));
    EXPECT_EQ(m_last->ApplyPass(1, &out), 0u);
    // A stored vertex shader keeps its handle.
    ASSERT_EQ(Chosen(Chunk({{"high"}}), 3), 0);
    // The counterpart to -1: the default technique names shader 1, which has a handle of its own.
    EXPECT_GE(FirstPassVertexInfo().vertex, 0);
}

TEST_F(Dx9Binary, AShaderAssembledAtBuildTimeReachesTheDeviceUnchanged) {
    const std::vector<uint32_t> tide(g_testShaderTide, g_testShaderTide + g_testShaderTideCount);
    // The vertex shader is left to be generated, so the tokens under test are the pixel shader's
    // alone.
    ASSERT_EQ(Chosen(Chunk({{"high", 0x101, 0x101, 2}}, {{0}}, tide), 3), 0);
    auto command = Dx9Record<DdiCmdId>(DDI_CMD_PREPARE_MATERIAL);
    command.id = m_nextId;
    EXPECT_EQ(Dx9ShaderPrepareMaterial(&m_record, &command), DDI_OK);
    DxPassOutputs out{};
    ASSERT_EQ(m_last->ApplyPass(0, &out), 1u);
    ASSERT_EQ(m_d3d->pixelShaders.size(), 1u);
    EXPECT_EQ(std::vector<uint32_t>(m_d3d->pixelShaders[0]->tokens.begin(), m_d3d->pixelShaders[0]->tokens.end()),
              tide);
}

TEST_F(Dx9Binary, KeyedConstantsComeFromTheItemElseTheDeviceAndAreWrittenOnlyWhenTheyChange) {
    // A name's place in this list is its key: foamLevel has key 1. The chunk below gives its
    // vertex constant that name, in the default register 4.
    m_core.constantNames = {"swellHeight", "foamLevel"};
    ASSERT_EQ(Chosen(Chunk({{"high"}}, {{0}}, MOV_PIXEL, "foamLevel"), 3), 0);
    const uint32_t id = m_nextId;
    // Four floats per key, so key 1 starts at index 4 and holds 5, 6, 7, 8.
    m_core.shaderConstants = {0, 0, 0, 0, 5, 6, 7, 8};  // key 1 = foamLevel
    int32_t registers[54];
    // Counted from here, because earlier steps may have written constants already.
    const uint32_t before = m_d3d->Calls("SetVertexShaderConstantF");
    Dx9ShaderSetVertexShader(&m_record, id, 0, 0, 0x112, 0, 0, nullptr, 0, registers);
    EXPECT_EQ(m_d3d->Calls("SetVertexShaderConstantF"), before + 1);
    EXPECT_EQ(m_d3d->vertexConstants[4], (std::vector<float>{5, 6, 7, 8})) << "from the device's constants";
    Dx9ShaderSetVertexShader(&m_record, id, 0, 0, 0x112, 0, 0, nullptr, 0, registers);
    EXPECT_EQ(m_d3d->Calls("SetVertexShaderConstantF"), before + 1) << "unchanged: not written again";
    // Key 1 alone is used by the shader. The neighbours 0 and 4 show that the right entry is
    // picked by its key and not by its place.
    const DxKeyedConstant keyed[] = {{0, {1, 1, 1, 1}}, {1, {9, 9, 9, 9}}, {4, {2, 2, 2, 2}}};
    Dx9ShaderSetVertexShader(&m_record, id, 0, 0, 0x112, 0, 0, keyed, 3, registers);
    EXPECT_EQ(m_d3d->vertexConstants[4], (std::vector<float>{9, 9, 9, 9})) << "the item's own wins";
    // The array has a slot per well-known constant, and -1 marks those the shader does not read.
    // foamLevel is reached by its key instead and so fills none.
    for (int32_t r : registers)
        EXPECT_EQ(r, -1) << "no well-known constant in this shader";
}

TEST_F(Dx9Binary, AnisotropyIsRaisedUnlessABlockPinsItsOwnFiltering) {
    m_core.Set(m_core.mode, GR_OPT_FILTER, 1);
    // Both degrees are offered, and the higher one, 8, is what raised blocks get.
    m_core.Set(m_core.mode, GR_OPT_CAPS, DX_CAP_ANISO_4 | DX_CAP_ANISO_8);
    const uint32_t ANISO = 1u << D3DSAMP_MAXANISOTROPY, MIP = 1u << D3DSAMP_MIPFILTER;
    // The image's blocks: point mip filtering, nothing, anisotropy 4, anisotropy 16.
    const std::vector<std::vector<uint32_t>> blocks = {
        {MIP, D3DTEXF_POINT}, {0}, {ANISO, 4}, {ANISO, 16}};
    ASSERT_EQ(Chosen(StoredChunk(g_testMatAniso, g_testMatAnisoSize), 3), 0);
    // The static cast holds because Chosen returned 0, which it does just for a state of this
    // type.
    const auto & passes = static_cast<DxBinaryProgram *>(m_last)->passes;
    ASSERT_EQ(passes.size(), 1u);
    // The values after the mask follow the order of its bits: the minifying filter, the mip
    // filter, then the degree. The second block had no states and the third asked for 4; both end
    // up the same. Point mip filtering and a degree of 16 are left as they are.
    const uint32_t RAISED = 1u << D3DSAMP_MINFILTER | MIP | ANISO;
    EXPECT_EQ(passes[0].samplers[0], blocks[0]);
    EXPECT_EQ(passes[0].samplers[1], (std::vector<uint32_t>{RAISED, D3DTEXF_ANISOTROPIC, D3DTEXF_LINEAR, 8}));
    EXPECT_EQ(passes[0].samplers[2], (std::vector<uint32_t>{RAISED, D3DTEXF_ANISOTROPIC, D3DTEXF_LINEAR, 8}));
    EXPECT_EQ(passes[0].samplers[3], blocks[3]);
    // The 7 is the first of the two numbers Chosen stores with the chunk, and 0x100 stays set
    // beside it. -1 passes through unchanged.
    EXPECT_EQ(passes[0].transforms, (std::vector<int32_t>{-1, 7 | 0x100, 7 | 0x100, 7 | 0x100}));
}

// Named constants are checked against the registers their shader can address when the chunk is
// read; one that runs past the registers the back end caches draws.
TEST_F(Dx9Binary, NamedConstantsBeyondTheRegistersRefuseTheChunk) {
    struct Case {
        const char * what;
        uint32_t vertexWord, pixelWord;
        bool valid;
    };
    // The first register plus the count may reach the limit but not pass it. Of 96 vertex
    // registers, 95 with a count of 1 ends at 96 and is valid, with 2 it ends at 97 and is
    // refused. A 1.x pixel shader has 8, so 7 with a count of 2 is refused.
    const Case cases[] = {
        {"across the cached registers", 52 | 2u << 16, 0 | 1u << 16, true},
        {"the device's last register", 95 | 1u << 16, 0 | 1u << 16, true},
        {"past the device's registers", 95 | 2u << 16, 0 | 1u << 16, false},
        {"far past them", 0xFFFF | 0x7FFFu << 16, 0 | 1u << 16, false},
        {"a 1.x pixel shader's last register", 4 | 1u << 16, 7 | 1u << 16, true},
        {"past a 1.x pixel shader's eight", 4 | 1u << 16, 7 | 2u << 16, false},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.what);
        CTestLogLines log;
        const int32_t chosen = Chosen(Chunk({{"high"}}, {{0}}, MOV_PIXEL, "grWorldViewProj", c.vertexWord, c.pixelWord), 3);
        EXPECT_EQ(chosen, c.valid ? 0 : -1);
        EXPECT_EQ(Logged(log, "Invalid shader data for"), !c.valid);
        // Drawn for refused chunks as well, where the fixed-function form has to serve.
        EXPECT_EQ(Draw(m_nextId), DDI_OK);
    }
    // Left by the first case, whose constant covers registers 52 and 53. The entry would be empty
    // if the second one had been skipped.
    EXPECT_EQ(m_d3d->vertexConstants[53].size(), 4u) << "the register past the cached ones written";
}

TEST_F(Dx9Binary, AStoredVertexShaderTheDeviceRefusesGivesWayToAGeneratedOne) {
    ASSERT_EQ(Chosen(Chunk({{"high"}}), 3), 0);
    // The results are used up in the order the shaders are created, so this works only while the
    // pixel shader is made first.
    m_d3d->shaderResults = {D3D_OK, D3DERR_INVALIDCALL};  // the pixel shader, then the stored vertex one
    CTestLogLines log;
    EXPECT_EQ(Draw(m_nextId), DDI_OK);
    EXPECT_TRUE(Logged(log, "Failed to create stored vertex shader"));
    EXPECT_EQ(m_d3d->draws.size(), 1u);
    ASSERT_EQ(m_d3d->vertexShaders.size(), 1u);
    // The stored vertex shader has five tokens, so another length tells that this one was
    // generated.
    EXPECT_NE(m_d3d->vertexShaders[0]->tokens.size(), 5u) << "a generated shader, not the stored one";
    EXPECT_EQ(m_d3d->vertexShader, nullptr) << "unbound after the batch";
}

// Damaged chunks: valid, or refused with the message and the fixed-function form in its place;
// never an assertion or a read outside the chunk (each copy sits at the end of its allocation).
TEST_F(Dx9Binary, DamagedChunksAreRefusedWithTheirMessage) {
    // Fixed and printed, so that a failing run number can be repeated exactly.
    const uint32_t seed = 79123;
    std::printf("seed %u\n", seed);
    std::mt19937 rng(seed);
    // Has two techniques, one with a generated vertex shader, and a sampler block that holds a
    // value, so that the damage can hit each of these forms.
    const std::vector<uint8_t> good = Chunk({{"high"}, {"low", 0x101, 0x101, 2}}, {{0}, {1u << D3DSAMP_ADDRESSU, 3}});
    uint32_t refused = 0;
    for (uint32_t i = 0; i < 5000; ++i) {
        std::vector<uint8_t> bad = good;
        // About a quarter of the runs cut the chunk, a quarter replace a whole word with a telling
        // value, and half change single bytes.
        const uint32_t mode = rng() % 4;
        if (mode == 0) {
            // Keeps the head of 8 bytes and loses at least one byte of the rest.
            bad.resize(8 + rng() % (bad.size() - 8));
        } else if (mode == 1) {
            // Rounded to a word, because counts, offsets and register words all lie on multiples
            // of four. The values aim at them: ends before the chunk, far behind it, or exactly at
            // its size.
            const size_t at = (rng() % (bad.size() / 4)) * 4;
            // Among them register words: across the cached registers, past the device's.
            const int32_t values[] = {-1, -4, -0x7FFFFFFF - 1, 0x7FFFFFFF, int32_t(bad.size()), 0x10000, 7, 0,
                                      52 | 2 << 16, 95 | 2 << 16};
            std::memcpy(&bad[at], &values[rng() % std::size(values)], 4);
        } else {
            // One to four bytes, which may hit the same place twice or keep their value, so some
            // chunks stay valid.
            for (uint32_t n = 1 + rng() % 4; n; --n)
                bad[rng() % bad.size()] = uint8_t(rng());
        }
        // The core hands over only chunks whose size fits the image.
        const uint32_t size = uint32_t(bad.size() - 8);
        // Written after the damage, which may have hit the size word itself, and copied to the
        // guarded memory after that.
        std::memcpy(&bad[4], &size, 4);
        // The copy ends where its allocation does: a read past it faults.
        auto * guarded = static_cast<uint8_t *>(OsGuardedAlloc(bad.size()));
        std::memcpy(guarded, bad.data(), bad.size());
        CTestLogLines log;
        const int32_t chosen = Chosen({}, 3, 0x4, guarded);
        // Whatever was made of it draws.
        EXPECT_EQ(Draw(m_nextId), DDI_OK) << i;
        if (chosen < 0) {
            ++refused;
            // A cut chunk always loses something it refers to; damaged bytes may instead leave
            // no technique that fits, which is no fault of the data's form.
            if (mode == 0) {
                EXPECT_TRUE(Logged(log, "Invalid shader data for")) << i;
            }
        }
        // The state has to go before its memory does, as it may still refer to the chunk.
        Dx9ShaderRelease(&m_record, m_nextId);
        OsGuardedFree(guarded);
    }
    // Cuts alone make up about 1250 of the 5000 runs. A much lower number would mean that the
    // damage no longer reaches what the reader checks.
    EXPECT_GT(refused, 1000u);
}

// On the system's Direct3D: the assembled pixel shader with a generated vertex shader prepares,
// and both shaders are made by the device.
class Dx9StoredWine : public CDx9FakeTest {
protected:
    // Opens a small device on the system's Direct3D. If that fails, the check stops the test
    // before its body uses the null pointer.
    void SetUp() override {
        CDx9FakeTest::SetUp();
        m_device = OpenOnSystem(320, 240);
        ASSERT_TRUE(m_device);
    }
    void TearDown() override {
        // The device is closed while the base fixture still stands, the reverse of the order in
        // SetUp.
        CloseOnSystem();
        CDx9FakeTest::TearDown();
    }
    DxDevice * m_device = nullptr;
};

TEST_F(Dx9StoredWine, AStoredPixelShaderWithAGeneratedVertexShaderPrepares) {
    const std::vector<uint32_t> tide(g_testShaderTide, g_testShaderTide + g_testShaderTideCount);
    // Put into the core before the command runs, because the state is made while the material is
    // being prepared. No extra numbers are stored, as this chunk's one transform entry is -1.
    m_core.stored[5] = {Chunk({{"high", 0x101, 0x101, 2}}, {{0}}, tide), 0x4, {}};
    m_core.materials[5] = {0x4, {}};
    auto command = Dx9Record<DdiCmdId>(DDI_CMD_PREPARE_MATERIAL);
    command.id = 5;
    // Goes through a command buffer, as a renderer's commands do, and not through the direct call
    // the scripted tests use.
    ASSERT_EQ(CDx9Buffer().Add(command).Run(0), DDI_OK);
    DxShaderState * state = m_device->shaderStates[5];
    // The fixed-function form would prepare as well, so the type has to be checked before the
    // shaders say anything about the chunk.
    ASSERT_TRUE(dynamic_cast<DxBinaryProgram *>(state));
    DxPassOutputs out{};
    ASSERT_EQ(state->ApplyPass(0, &out), 1u);
    EXPECT_TRUE(m_device->pixelShader) << "the device made the pixel shader";
    int32_t registers[54];
    Dx9ShaderSetVertexShader(m_device, 5, 0, 0, 0x112, 1, 1, nullptr, 0, registers);
    EXPECT_TRUE(m_device->vertexShader) << "and the generated vertex shader";
    // First register 0 and count 4, packed like the chunk's own register words: the four rows of a
    // matrix.
    EXPECT_EQ(registers[5], 0 | 4 << 16);
}

// The model's built-in glow materials (made from their shader sources at build time): each one's
// pixel shader and generated vertex shader are made by the device.
TEST_F(Dx9StoredWine, TheModelGlowMaterialsPrepare) {
    const std::pair<const uint8_t *, uint32_t> images[] = {
        {g_mdlMatGlowA, g_mdlMatGlowASize},   {g_mdlMatGlowA1, g_mdlMatGlowA1Size}, {g_mdlMatGlowB, g_mdlMatGlowBSize},
        {g_mdlMatGlowB1, g_mdlMatGlowB1Size}, {g_mdlMatGlowC1, g_mdlMatGlowC1Size},
    };
    // One id per material, counted up at the end of the loop, so each image gets a state of its
    // own. The trace names the id, so 22 in a failure means the third image.
    uint32_t id = 20;
    for (const auto & [data, size] : images) {
        SCOPED_TRACE(id);
        m_core.stored[id] = {StoredChunk(data, size), 0x4, {}};
        m_core.materials[id] = {0x4, {}};
        auto command = Dx9Record<DdiCmdId>(DDI_CMD_PREPARE_MATERIAL);
        command.id = id;
        ASSERT_EQ(CDx9Buffer().Add(command).Run(0), DDI_OK);
        DxShaderState * state = m_device->shaderStates[id];
        ASSERT_TRUE(dynamic_cast<DxBinaryProgram *>(state));
        DxPassOutputs out{};
        ASSERT_EQ(state->ApplyPass(0, &out), 1u);
        EXPECT_TRUE(m_device->pixelShader);
        int32_t registers[54];
        // None of these states is bound to a batch here; this call makes and sets the vertex
        // shader for pass 0, with no keyed constants given.
        Dx9ShaderSetVertexShader(m_device, id, 0, 0, 0x112, 1, 1, nullptr, 0, registers);
        EXPECT_TRUE(m_device->vertexShader);
        ++id;
    }
}

} // namespace
