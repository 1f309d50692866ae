// Vertex codes and declarations, the frame commands' stored values and texture sizes, on a
// device record over the scripted Direct3D.
#include "Engine/Dx9/Support/Dx9Fixture.h"
#include "Base/rtl/Log.h"
#include "Engine/Image/ImgFmt.h"

#include <cwchar>

namespace {

using namespace IDx9;

// Sends commands to a record whose device is the scripted one, then checks both what the record
// stored and what reached Direct3D.
class Dx9Layout : public CDx9RecordTest {
protected:
    // Takes any record that starts with the command header, since the cast hands on just its
    // address. Data that follows the command must lie directly behind it and be counted in the
    // header's size, as the clip planes do.
    template <class Record>
    DdiResult Run(const Record & record) {
        return Dx9DevFrameCommand(&m_record, reinterpret_cast<const DdiCommand *>(&record));
    }
};

TEST_F(Dx9Layout, RendererFormatsTranslateToVertexCodes) {
    struct Case {
        uint32_t format, code;
    };
    // A vertex code holds a count of texture sets, not a choice of them, so the highest set used
    // decides. 0x501 has bits 8 and 10, sets 0 and 2, and gives 3 in the code's bits from 8 on
    // (0x302). 0x8009 has bit 15, set 7, and gives 8 (0x842).
    const Case cases[] = {
        {0x103, 0x8106},   // position, matrix index, one texture set
        {0x343, 0x48206},  // and the packed frame, two sets
        {0x501, 0x302},    // sets 0 and 2 count as three
        {0x10D, 0x152},
        {0x3D, 0x30052},
        {0x1, D3DFVF_XYZ},
        {0x8009, 0x842},
    };
    for (const Case & c : cases)
        EXPECT_EQ(Dx9FvfFromGrFvf(c.format), c.code) << std::hex << c.format;
}

// Packs each element into two numbers, so that a whole layout compares in one check with readable
// output. The usage index is left out and needs a check of its own where a usage occurs twice.
std::vector<std::pair<uint32_t, uint32_t>> Layout(const std::vector<D3DVERTEXELEMENT9> & elements) {
    std::vector<std::pair<uint32_t, uint32_t>> out;  // (offset, usage << 8 | type)
    for (const D3DVERTEXELEMENT9 & element : elements)
        out.emplace_back(element.Offset, uint32_t(element.Usage) << 8 | element.Type);
    return out;
}

TEST_F(Dx9Layout, CodesWithPrivateBitsGetOneCachedDeclarationOthersTheFlexibleFormat) {
    Dx9FvfApply(&m_record, 0x8106);
    EXPECT_EQ(m_d3d->fvf, 0x8106u);
    EXPECT_EQ(m_d3d->Calls("CreateVertexDeclaration"), 0u);

    // The second call must find the declaration made by the first. It still sets it again, hence
    // one declaration built but two calls to set it.
    Dx9FvfApply(&m_record, 0x48206);
    Dx9FvfApply(&m_record, 0x48206);
    ASSERT_EQ(m_d3d->declarations.size(), 1u) << "built once";
    EXPECT_EQ(m_d3d->Calls("SetVertexDeclaration"), 2u);
    using P = std::pair<uint32_t, uint32_t>;
    // Packs in the same way as Layout: a normal (usage 3) stored as D3DCOLOR (type 4) becomes
    // 0x304.
    auto entry = [](uint32_t offset, uint32_t usage, uint32_t type) { return P{offset, usage << 8 | type}; };
    // The offsets follow from the sizes: 12 bytes of position, four packed entries of 4 bytes up
    // to 28, then two texture sets of 8 bytes each, which makes 44 bytes per vertex.
    EXPECT_EQ(Layout(m_d3d->declarations[0]),
              (std::vector<P>{entry(0, D3DDECLUSAGE_POSITION, D3DDECLTYPE_FLOAT3),
                              entry(12, D3DDECLUSAGE_BLENDINDICES, D3DDECLTYPE_D3DCOLOR),
                              entry(16, D3DDECLUSAGE_NORMAL, D3DDECLTYPE_D3DCOLOR),
                              entry(20, D3DDECLUSAGE_TANGENT, D3DDECLTYPE_D3DCOLOR),
                              entry(24, D3DDECLUSAGE_BINORMAL, D3DDECLTYPE_D3DCOLOR),
                              entry(28, D3DDECLUSAGE_TEXCOORD, D3DDECLTYPE_FLOAT2),
                              entry(36, D3DDECLUSAGE_TEXCOORD, D3DDECLTYPE_FLOAT2)}));
    // Both texture sets have the same usage, so the index alone tells them apart.
    EXPECT_EQ(m_d3d->declarations[0][6].UsageIndex, 1u);

    // The colour stays before an unpacked tangent, as the vertex data holds it.
    Dx9FvfApply(&m_record, Dx9FvfFromGrFvf(0x1D));
    ASSERT_EQ(m_d3d->declarations.size(), 2u);
    // Unpacked, the normal and the tangent take 12 bytes each and the colour 4 between them, so
    // the tangent starts at 28 and not at 24.
    EXPECT_EQ(Layout(m_d3d->declarations[1]),
              (std::vector<P>{entry(0, D3DDECLUSAGE_POSITION, D3DDECLTYPE_FLOAT3),
                              entry(12, D3DDECLUSAGE_NORMAL, D3DDECLTYPE_FLOAT3),
                              entry(24, D3DDECLUSAGE_COLOR, D3DDECLTYPE_D3DCOLOR),
                              entry(28, D3DDECLUSAGE_TANGENT, D3DDECLTYPE_FLOAT3)}));

    // A refused declaration leaves the layout as it was and is asked for again.
    m_d3d->declarationResult = E_FAIL;
    // Kept to show that a refusal does not replace the declaration in use, for example with null.
    IDirect3DVertexDeclaration9 * before = m_d3d->declaration;
    Dx9FvfApply(&m_record, 0x20002);
    Dx9FvfApply(&m_record, 0x20002);
    EXPECT_EQ(m_d3d->declaration, before);
    // The scripted device lists refused attempts too: two from before and two now. A count of 3
    // would mean that the failure had been cached and the second call never asked.
    EXPECT_EQ(m_d3d->declarations.size(), 4u);
}

TEST_F(Dx9Layout, ClearsClipPlanesFogAndViewportsAsStored) {
    // Stencil is dropped on a D16 device.
    m_record.stencil = 0;
    auto clear = Dx9Record<DdiCmdClear>(DDI_CMD_CLEAR);
    // 7 asks for colour, depth and stencil together. Direct3D fails a clear that names a stencil
    // buffer the device does not have, so the stencil bit must go or nothing would be cleared.
    clear.flags = 7;
    clear.argb = 0xFF112233;
    EXPECT_EQ(Run(clear), DDI_OK);
    ASSERT_EQ(m_d3d->clears.size(), 1u);
    EXPECT_EQ(m_d3d->clears[0].first, DWORD(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER));
    EXPECT_TRUE(m_record.sceneOpen) << "a scene was opened";
    m_record.stencil = 1;
    clear.flags = 6;
    Run(clear);
    EXPECT_EQ(m_d3d->clears[1].first, DWORD(D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL));
    m_record.adapter.compat |= DX_COMPAT_CLEAR_TARGET;
    // Depth alone is asked for, yet with the compat bit set the colour target is cleared along
    // with it: 2 becomes 3.
    clear.flags = 2;
    Run(clear);
    EXPECT_EQ(m_d3d->clears[2].first, DWORD(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER)) << "the back buffer always";

    // Clip planes: stored and counted; passed on only where the adapter has them.
    struct Planes {
        DdiCmdSetClipPlanes command;
        float planes[2][4];
    } planes{Dx9Record<DdiCmdSetClipPlanes>(DDI_CMD_SET_CLIP_PLANES), {{1, 0, 0, 2}, {0, 1, 0, 3}}};
    // The planes are read from behind the command, so the header's size has to cover them as well:
    // two planes of four floats, 32 bytes.
    planes.command.hdr.size = sizeof planes;
    planes.command.applyNow = 1;
    planes.command.count = 2;
    EXPECT_EQ(Run(planes), DDI_OK);
    EXPECT_EQ(m_record.clipCount, 2u);
    EXPECT_EQ(m_d3d->clipPlanes[1], (std::vector<float>{0, 1, 0, 3}));
    // One bit per plane: two planes give binary 11.
    EXPECT_EQ(m_d3d->renderStates[D3DRS_CLIPPLANEENABLE], 3u);
    m_record.adapter.compat |= DX_COMPAT_CLIP_EMULATED;
    // Emptied because the run before filled it; the check below has to see this run alone.
    m_d3d->clipPlanes.clear();
    EXPECT_EQ(Run(planes), DDI_OK);
    EXPECT_EQ(m_record.clipCount, 2u);
    EXPECT_TRUE(m_d3d->clipPlanes.empty());

    // Fog: start 100 and end 50 is off; near equal to far is off.
    auto fog = Dx9Record<DdiCmdSetFog>(DDI_CMD_SET_FOG);
    fog.argb = 0xFF336699;
    fog.start = 10;
    fog.end = 110;
    Run(fog);
    EXPECT_TRUE(m_record.fogOn);
    // The colour is split into parts from 0 to 1, red first, so index 1 is the green byte 0x66,
    // 102 / 255 = 0.4.
    EXPECT_FLOAT_EQ(m_record.fogColour[1], 0x66 / 255.0f);
    // With start 10 and end 110 the scale is 1 / 100 and the offset 110 / 100. The share of
    // unfogged colour, 1.1 - 0.01 * distance, is then 1 at distance 10 and 0 at 110.
    EXPECT_FLOAT_EQ(m_record.fogConstants[2], 0.01f);
    EXPECT_FLOAT_EQ(m_record.fogConstants[3], 1.1f);
    fog.start = 100;
    fog.end = 50;
    Run(fog);
    EXPECT_FALSE(m_record.fogOn);
    auto range = Dx9Record<DdiCmdSetFogRange>(DDI_CMD_SET_FOG_RANGE);
    // Equal distances leave a range of zero width, which could not be divided by; the switch goes
    // off instead.
    range.nearDist = range.farDist = 20;
    Run(range);
    EXPECT_FALSE(m_record.fogRangeOn);
    range.farDist = 30;
    Run(range);
    EXPECT_TRUE(m_record.fogRangeOn);
    EXPECT_FLOAT_EQ(m_record.fogRange[1], 0.05f);

    // (0, 0, 0.5, 0.5) of 800 x 600: the bottom-left quarter.
    auto viewport = Dx9Record<DdiCmdSetViewport>(DDI_CMD_SET_VIEWPORT);
    // The shares count from the lower edge, whereas Direct3D counts Y from the top. A viewport
    // that reaches up to 0.5 therefore starts at 600 * (1 - 0.5) = 300 and is 300 high.
    viewport.right = viewport.bottom = 0.5f;
    viewport.applyNow = 1;
    EXPECT_EQ(Run(viewport), DDI_OK);
    ASSERT_EQ(m_d3d->viewports.size(), 1u);
    const D3DVIEWPORT9 & set = m_d3d->viewports[0];
    EXPECT_EQ(set.X, 0u);
    EXPECT_EQ(set.Y, 300u);
    EXPECT_EQ(set.Width, 400u);
    EXPECT_EQ(set.Height, 300u);
    viewport.applyNow = 0;
    Run(viewport);
    EXPECT_EQ(m_d3d->viewports.size(), 1u) << "stored only";
}

// Kept outside the test because the callback is a plain function without access to the fixture.
// The test has to set both before each use.
uint32_t s_readBacks;
const void * s_readBits;

// Notes the pointer without reading through it, so a null one is fine here.
void CountReadBack(void *, uint32_t, uint32_t, uint32_t, const void * bits, uint32_t, uint32_t, uint32_t, uint32_t) {
    ++s_readBacks;
    s_readBits = bits;
}

TEST_F(Dx9Layout, AMultisampledBackBufferWithoutATemporaryTargetStillReachesTheCallback) {
    m_d3d->modelSurfaces = true;
    m_d3d->backBuffer = m_d3d->NewSurface(800, 600, true);
    // Each attempt to create a target fails, the one after the eviction too. That is why two calls
    // to create and one to evict are expected below.
    m_d3d->renderTargetResult = D3DERR_OUTOFVIDEOMEMORY;
    m_record.multiSampleType = D3DMULTISAMPLE_4_SAMPLES;
    LogCapture * log = LogCaptureOpen(false);
    s_readBacks = 0;
    // Starts as an address that is not null, so the null checked below can have come from the
    // callback alone.
    s_readBits = &s_readBacks;
    auto read = Dx9Record<DdiCmdReadBackBuffer>(DDI_CMD_READ_BACK_BUFFER);
    read.convert = CountReadBack;
    read.format = IMG_ARGB_8888;
    // Direct3D cannot read a multisampled surface: the result tells so, and the callback gets none.
    EXPECT_EQ(Run(read), DDI_UNKNOWN);
    EXPECT_EQ(s_readBacks, 1u);
    EXPECT_EQ(s_readBits, nullptr);
    EXPECT_EQ(m_d3d->Calls("CreateRenderTarget"), 2u) << "once more after evicting";
    EXPECT_EQ(m_d3d->Calls("EvictManagedResources"), 1u);
    // Without a temporary target there is nothing to resolve into, so no copy may be tried.
    EXPECT_EQ(m_d3d->Calls("StretchRect"), 0u);
    uint32_t level = 0, lines = 0;
    // The code at the end of the text is the D3DERR_OUTOFVIDEOMEMORY set above. The message must
    // come once for both attempts together, not once per attempt.
    while (const wchar_t * line = LogCaptureNext(log, &level))
        lines += std::wcsstr(line, L"Unable to create temp resolving surface for anti-aliased back buffer. (800, 600) 22 "
                                   L"0x8876017c") != nullptr;
    LogCaptureClose(log);
    EXPECT_EQ(lines, 1u);
}

TEST_F(Dx9Layout, TextureSizesCountTheMipChainFromTheLevelInUse) {
    DxTexture texture{};
    texture.width = texture.height = 256;
    texture.levels = 9;
    texture.format = IMG_ARGB_8888;
    // The second argument is the level in use: 1 leaves out the 256 x 256 level and starts at 128
    // x 128 x 4 = 65536 bytes. The chain is taken as four thirds of that, rounded down, which
    // gives 87381.
    EXPECT_EQ(Dx9TexSizeAt(&texture, 1), 87381u);
    // Four thirds of 262144, rounded down. Adding up the nine levels would give 349524, so the
    // function estimates the chain and does not sum it.
    EXPECT_EQ(Dx9TexSizeAt(&texture, 0), 349525u);
    texture.levels = 1;
    // Without a chain there is no extra third either: 256 * 256 * 4.
    EXPECT_EQ(Dx9TexSizeAt(&texture, 1), 262144u) << "a single level ignores the level of detail";
    texture.format = IMG_DXT1;
    texture.width = 8;
    texture.height = 4;
    // DXT1 stores each block of 4 x 4 pixels in 8 bytes, and 8 x 4 pixels are two blocks.
    EXPECT_EQ(Dx9TexSizeAt(&texture, 0), 16u);
    EXPECT_EQ(Dx9TexFormatBits(D3DFMT_R8G8B8), 24u);
    EXPECT_EQ(Dx9TexFormatBits(D3DFMT_V8U8), 16u);
    EXPECT_EQ(Dx9TexFormatBits(D3DFMT_L8), 0u);
}

} // namespace
