// Frame commands and textures on the system's Direct3D 9 (Wine's, under the virtual display),
// driven by the scripted core: what is cleared, copied and written is read back exactly. The
// screen itself is checked through Ov.exe's window (tools/ov_window_check.py).
#include "Engine/Dx9/Support/Dx9Frames.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Image/ImgFmt.h"
#include "Support/TestCaseFile.h"

#include <windows.h>

#include <algorithm>
#include <map>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace IDx9;

constexpr uint32_t WIDTH = DX9_FRAMES_WIDTH;
constexpr uint32_t HEIGHT = DX9_FRAMES_HEIGHT;

TEST_F(Dx9Frames, AClearReadsBackExactlyAndAViewportLimitsItToItsQuarter) {
    ASSERT_EQ(Clear(0xFF336699), DDI_OK);
    // Counts only the read that follows, which must reach the callback exactly once.
    s_calls = 0;
    DdiResult result = DDI_UNKNOWN;
    std::vector<uint32_t> pixels = ReadBack(WIDTH, HEIGHT, &result);
    EXPECT_EQ(result, DDI_OK);
    EXPECT_EQ(s_calls, 1u);
    EXPECT_EQ(s_srcFormat, uint32_t(IMG_ARGB_8888)) << "the desktop's X8R8G8B8 reads as ARGB 8888";
    uint32_t wrong = 0;
    // The top byte is masked off because an X8R8G8B8 back buffer gives it no defined value.
    for (uint32_t pixel : pixels)
        wrong += (pixel & 0xFFFFFF) != 0x336699;
    EXPECT_EQ(wrong, 0u) << std::hex << pixels[0];

    ASSERT_EQ(Clear(0xFF000000), DDI_OK);
    // Viewport coordinates run up from the bottom left, while the rows read back run down from the
    // top. The lower half is therefore y >= HEIGHT / 2 in the loop below.
    ASSERT_EQ(Viewport(0, 0, 0.5f, 0.5f), DDI_OK);
    ASSERT_EQ(Clear(0xFFCC2211), DDI_OK);
    pixels = ReadBack(WIDTH, HEIGHT);
    // Each counts the pixels that have the right colour for their side, so both a clear that
    // spills over and one that falls short change a total. At 320 x 240 they are 19200 and 57600.
    uint32_t inside = 0, outside = 0;
    for (uint32_t y = 0; y < HEIGHT; ++y) {
        for (uint32_t x = 0; x < WIDTH; ++x) {
            const bool bottomLeft = x < WIDTH / 2 && y >= HEIGHT / 2;
            const uint32_t rgb = pixels[size_t(y) * WIDTH + x] & 0xFFFFFF;
            (bottomLeft ? inside : outside) += rgb == (bottomLeft ? 0xCC2211u : 0u);
        }
    }
    EXPECT_EQ(inside, WIDTH * HEIGHT / 4) << "the bottom-left quarter is coloured";
    EXPECT_EQ(outside, WIDTH * HEIGHT * 3 / 4) << "the rest is not";
    ASSERT_EQ(Viewport(0, 0, 1, 1), DDI_OK);
}

TEST_F(Dx9Frames, ARenderTargetClearedAndTheBackBufferCopiedIntoATargetReadBackTheirColours) {
    AddTarget(5, {128, 64});
    ASSERT_EQ(Target(5), DDI_OK);
    EXPECT_EQ(m_device->renderTarget, 5u);
    ASSERT_EQ(Clear(0xFF10E020, 3), DDI_OK);
    std::vector<uint32_t> pixels = ReadBack(128, 64);
    // Compared with its alpha, unlike the back buffer's pixels: the clear's full ARGB value must
    // survive in a texture target.
    EXPECT_EQ(pixels[0], 0xFF10E020u);
    EXPECT_EQ(pixels[128 * 64 - 1], 0xFF10E020u);
    ASSERT_EQ(Target(DDI_NO_TEXTURE), DDI_OK);
    EXPECT_FALSE(m_device->extraDepth) << "the target fits the back buffer's depth surface";

    // A target larger than the back buffer gets the extra depth surface.
    AddTarget(6, {512, 512});
    // 512 x 512 exceeds the 320 x 240 back buffer in both directions, so its depth surface cannot
    // serve.
    ASSERT_EQ(Target(6), DDI_OK);
    EXPECT_TRUE(m_device->extraDepth);
    EXPECT_EQ(m_device->extraDepthWidth, 512u);
    // A taller one grows it to the larger of both in each direction.
    AddTarget(8, {256, 1024});
    ASSERT_EQ(Target(8), DDI_OK);
    // The new target is only 256 wide, but the width stays at 512 so that the earlier target still
    // fits: 512 x 512 and 256 x 1024 give 512 x 1024.
    EXPECT_EQ(m_device->extraDepthWidth, 512u);
    EXPECT_EQ(m_device->extraDepthHeight, 1024u);
    ASSERT_EQ(Target(DDI_NO_TEXTURE), DDI_OK);

    // The back buffer copied into a target of its size.
    AddTarget(7, {WIDTH, HEIGHT});
    ASSERT_EQ(Clear(0xFF4080C0), DDI_OK);
    auto copy = Dx9Record<DdiCmdId>(DDI_CMD_COPY_BACK_BUFFER);
    copy.id = 7;
    ASSERT_EQ(CDx9Buffer().Add(copy).Run(0), DDI_OK);
    // Target 5 is 128 x 64 and the back buffer 320 x 240; the copy is refused, not stretched.
    copy.id = 5;
    EXPECT_EQ(CDx9Buffer().Add(copy).Run(0), DDI_FAILED) << "sizes differ";
    ASSERT_EQ(Target(7, 0), DDI_OK);
    pixels = ReadBack(WIDTH, HEIGHT);
    EXPECT_EQ(pixels[0] & 0xFFFFFF, 0x4080C0u);
    EXPECT_EQ(pixels[WIDTH * HEIGHT - 1] & 0xFFFFFF, 0x4080C0u);
    ASSERT_EQ(Target(DDI_NO_TEXTURE), DDI_OK);
}

TEST_F(Dx9Frames, TexturesTakeTheFirstSupportedCandidateAndHoldEveryLevelTheCoreWrote) {
    struct Case {
        uint32_t id;
        std::vector<uint32_t> candidates;
        DdiSize size;
        // May be shorter than the full chain: 16 x 8 could have five levels but asks for four, and
        // 32 x 32 asks for one. Direct3D must report exactly this number.
        uint32_t levels;
        // The format expected to win: the first candidate, except where that is a palette format
        // and the next one is taken.
        uint32_t chosen;
    };
    const Case cases[] = {
        {1, {IMG_ARGB_8888}, {64, 32}, 7, IMG_ARGB_8888},
        {2, {IMG_P_8, IMG_ARGB_1555}, {16, 16}, 5, IMG_ARGB_1555},  // palettes have no Direct3D format
        {3, {IMG_L_8}, {32, 32}, 1, IMG_L_8},
        {4, {IMG_DXT1, IMG_DXT3}, {64, 64}, 7, IMG_DXT1},
        {5, {IMG_DXT5}, {16, 8}, 4, IMG_DXT5},
        {6, {IMG_RGB_565}, {8, 8}, 4, IMG_RGB_565},
    };
    for (const Case & c : cases) {
        Dx9FakeCore::Texture texture;
        texture.size = c.size;
        texture.levels = c.levels;
        texture.candidates = c.candidates;
        m_core.textures[c.id] = texture;
    }
    // The core only describes the textures up to here; touching them is what makes the back end
    // create and fill them.
    ASSERT_EQ(CDx9Buffer().Add(Dx9TouchRecord(0x7E)).Run(0), DDI_OK);  // ids 1-6
    for (const Case & c : cases) {
        SCOPED_TRACE(c.id);
        // The array is indexed by texture id, so its size is checked before the element is read.
        ASSERT_LT(c.id, m_device->textures.size());
        DxTexture * texture = m_device->textures[c.id];
        ASSERT_TRUE(texture && texture->texture);
        EXPECT_EQ(texture->format, c.chosen);
        auto * d3d = static_cast<IDirect3DTexture9 *>(texture->texture);
        ASSERT_EQ(d3d->GetLevelCount(), c.levels);
        for (uint32_t level = 0; level < c.levels; ++level) {
            D3DLOCKED_RECT locked{};
            ASSERT_EQ(d3d->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
            // The shape counts rows as the format stores them, which for the DXT formats means
            // rows of 4 x 4 blocks.
            const auto [rows, bytes] = Dx9FakeCore::LevelShape(c.chosen, c.size, level);
            uint32_t wrong = 0;
            for (uint32_t row = 0; row < rows; ++row) {
                // Rows are stepped by the pitch Direct3D returned, which may exceed the bytes in
                // use; padding at a row's end is not compared.
                const auto * line = static_cast<const uint8_t *>(locked.pBits) + size_t(row) * locked.Pitch;
                for (uint32_t column = 0; column < bytes; ++column)
                    wrong += line[column] != Dx9FakeCore::Pattern(c.id, level, row, column);
            }
            d3d->UnlockRect(level);
            EXPECT_EQ(wrong, 0u) << "level " << level;
        }
        // The core must also have been told that the texture is resident, under its kind and id.
        EXPECT_NE(std::find(m_core.resident.begin(), m_core.resident.end(), std::make_pair(uint32_t(GR_KIND_TEXTURE), c.id)),
                  m_core.resident.end());
    }
    EXPECT_EQ(m_device->textureList.size(), std::size(cases));
    // One bit for each image format: the palette format's bit must be clear and that of DXT1 set.
    EXPECT_EQ(m_device->textureFormats & (1u << IMG_P_8), 0u);
    EXPECT_NE(m_device->textureFormats & (1u << IMG_DXT1), 0u);
}

// Files made by ImageMagick (tools/gr_texture_files.py, a setup step of CTest) and loaded by the
// graphics core, whose own callbacks answer: each texture takes the first of the core's candidates
// that Direct3D supports, and every level holds what the core's DdiTextureBltAll wrote; a DDS
// file kept in its block format holds the file's own blocks.
TEST_F(Dx9Frames, TexturesOfImageMagickFilesTakeTheFirstSupportedCandidateAndHoldEveryLevel) {
    const char * folder = TestCaseFilePath("OV_GR_TEXTURE_FILES");
    if (!folder)
        GTEST_SKIP() << "runs as Engine_Dx9_texture_files";
    const std::string base = std::string(folder) + "\\";
    // The first candidate Wine's Direct3D takes (it has no 24-bit textures).
    const std::map<std::string, uint32_t> chosen = {
        {"logo-256x128.tga", IMG_ARGB_8888},    {"rose-64x32.tga", IMG_ARGB_8888},
        {"rose-32x16-grey.tga", IMG_L_8},       {"logo-128x64.bmp", IMG_ARGB_8888},
        {"rose-32x32.bmp", IMG_ARGB_8888},      {"logo-128x64-dxt1.dds", IMG_DXT1},
        {"rose-64x64-dxt1.dds", IMG_DXT1},      {"logo-64x64-dxt5.dds", IMG_DXT5},
        {"logo-64x32.dds", IMG_ARGB_8888},      {"rose-32x32.dds", IMG_ARGB_8888},
    };
    const std::vector<TestCase> cases = TestReadCases((base + "cases.txt").c_str(), {"file"});
    // A file added to the list without an expected format fails here, before the lookup by name
    // could throw.
    ASSERT_EQ(cases.size(), chosen.size());
    std::vector<HGrTexture> handles;
    for (const TestCase & c : cases) {
        SCOPED_TRACE(c[1]);
        const std::string path = base + c[1];
        handles.push_back(GrTextureLoad(std::wstring(path.begin(), path.end()).c_str(), GR_TEXTURE_LEVEL_COUNT));
        const uint32_t id = GrTextureGetId(GrTextureRefFromHandle(handles.back()));
        Dx9FakeCore::Texture texture;
        // Answers come from the graphics core's own callbacks instead of the fake's pattern, so
        // the bytes are checked against what was recorded in m_core.written.
        texture.core = true;
        m_core.textures[id] = texture;
        // The new record is reached through the device's array from here on and is given up with
        // Dx9TexRelease at the end of the pass.
        Dx9TexCreate(new DxTexture{}, m_device, id);
        const DxTexture * record = m_device->textures[id];
        ASSERT_TRUE(record->texture);
        EXPECT_EQ(record->format, chosen.at(c[1]));
        const uint32_t levels = std::stoul(c[4]);
        auto * d3d = static_cast<IDirect3DTexture9 *>(record->texture);
        ASSERT_EQ(d3d->GetLevelCount(), levels);
        const std::vector<std::vector<uint8_t>> & written = m_core.written[id];
        ASSERT_EQ(written.size(), levels);
        std::vector<uint8_t> all;
        for (uint32_t level = 0; level < levels; ++level) {
            D3DLOCKED_RECT locked{};
            ASSERT_EQ(d3d->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
            const auto [rows, bytes] = Dx9FakeCore::LevelShape(record->format, {record->width, record->height}, level);
            ASSERT_EQ(written[level].size(), size_t(rows) * bytes);
            uint32_t wrong = 0;
            // Compared row by row because the recorded bytes are packed while the locked rows are
            // a pitch apart.
            for (uint32_t row = 0; row < rows; ++row)
                wrong += std::memcmp(static_cast<const uint8_t *>(locked.pBits) + size_t(row) * locked.Pitch,
                                     written[level].data() + size_t(row) * bytes, bytes) != 0;
            d3d->UnlockRect(level);
            EXPECT_EQ(wrong, 0u) << "rows differ in level " << level;
            // Levels are joined from the largest down, the order in which a DDS file stores them.
            all.insert(all.end(), written[level].begin(), written[level].end());
        }
        if (record->format == IMG_DXT1 || record->format == IMG_DXT5) {
            std::ifstream in(path, std::ios::binary);
            const std::string file((std::istreambuf_iterator<char>(in)), {});
            // A DDS file starts with a 4-byte mark and a 124-byte header, so its blocks begin at
            // byte 128. The file may be longer than the levels loaded, but not shorter.
            ASSERT_GE(file.size(), 128 + all.size());
            EXPECT_EQ(std::memcmp(file.data() + 128, all.data(), all.size()), 0) << "the file's blocks";
        }
        Dx9TexRelease(m_device, id);
    }
    // The handles are closed only after the device has released its textures.
    for (HGrTexture handle : handles)
        HandleClose(handle);
}

TEST_F(Dx9Frames, TexturesAreTrimmedFourAFrameUnderTheBudgetAndRestoredOneAtATimeLater) {
    // Ids 1-8: 64 x 64 with 7 levels; 9: 4 x 4 and 10: 8 x 4, both with 3 levels.
    for (uint32_t id = 1; id <= 10; ++id) {
        Dx9FakeCore::Texture texture;
        texture.size = id <= 8 ? DdiSize{64, 64} : id == 9 ? DdiSize{4, 4} : DdiSize{8, 4};
        texture.levels = id <= 8 ? 7 : 3;
        texture.candidates = {IMG_ARGB_8888};
        m_core.textures[id] = texture;
    }
    // Stands in for the start of a frame: the counter moves on, the byte total starts from zero,
    // and the touched textures add to it again. Bit n of the mask is texture id n, so 0x7FE is ids
    // 1 to 10.
    auto frame = [&](uint32_t mask) {
        ++m_device->frameCounter;
        m_device->frameTextureBytes = 0;
        ASSERT_EQ(CDx9Buffer().Add(Dx9TouchRecord(mask)).Run(0), DDI_OK);
    };
    frame(0x7FE);
    const uint32_t full = Dx9TexSizeAt(m_device->textures[1], 0);
    // The whole chain is estimated as a third more than its top level: 16384 bytes become 21845 in
    // whole numbers.
    EXPECT_EQ(full, 64u * 64 * 4 * 4 / 3);
    EXPECT_EQ(m_device->frameTextureBytes,
              8 * full + Dx9TexSizeAt(m_device->textures[9], 0) + Dx9TexSizeAt(m_device->textures[10], 0));
    // The eight large textures alone need 174760 bytes, well over this, so there is something to
    // trim.
    m_device->textureBudget = 100000;
    // Surface bytes at 7/8 of the budget: nothing is trimmed however far over it is.
    Dx9TexEnforceBudget(m_device, 87500);
    EXPECT_EQ(m_device->trimmedCount, 0u);
    Dx9TexEnforceBudget(m_device, 0);
    EXPECT_EQ(m_device->trimmedCount, 4u) << "four a frame";
    // Nine of the ten textures can be trimmed and a call takes four, so more frames are run to let
    // the 8 x 4 one have its turn.
    frame(0x7FE);
    Dx9TexEnforceBudget(m_device, 0);
    frame(0x7FE);
    Dx9TexEnforceBudget(m_device, 0);
    EXPECT_EQ(m_device->textures[9]->lod, 0u) << "4 x 4 is never trimmed";
    EXPECT_GT(m_device->textures[10]->lod, 0u) << "8 x 4 is";
    const uint32_t trimmed = m_device->trimmedCount;
    // Far under the budget: nothing comes back until 600 frames have passed, then one a frame.
    m_device->textureBudget = 64u << 20;
    frame(0x7FE);
    Dx9TexEnforceBudget(m_device, 0);
    EXPECT_EQ(m_device->trimmedCount, trimmed);
    m_device->frameCounter += 600;
    frame(0x7FE);
    // The sum of all levels dropped shows the speed of recovery: it may fall by only one,
    // whichever texture is chosen.
    uint32_t levels = 0;
    for (uint32_t id = 1; id <= 10; ++id)
        levels += m_device->textures[id]->lod;
    Dx9TexEnforceBudget(m_device, 0);
    uint32_t after = 0;
    for (uint32_t id = 1; id <= 10; ++id)
        after += m_device->textures[id]->lod;
    EXPECT_EQ(after, levels - 1) << "one texture, one level";
    // Level of detail reaches Direct3D.
    for (uint32_t id = 1; id <= 10; ++id)
        EXPECT_EQ(m_device->textures[id]->texture->GetLOD(), m_device->textures[id]->lod);
}

TEST_F(Dx9Frames, AfterAResetRenderTargetsAreMadeAgainLargestFirstAndManagedTexturesKept) {
    AddTarget(20, {64, 64});
    AddTarget(21, {256, 256});
    Dx9FakeCore::Texture plain;
    plain.size = {32, 32};
    plain.candidates = {IMG_ARGB_8888};
    m_core.textures[22] = plain;
    ASSERT_EQ(CDx9Buffer().Add(Dx9TouchRecord(0)).Run(0), DDI_OK);
    auto touch = [&](uint32_t id) {
        DdiSize size{};
        uint32_t format = 0;
        IDirect3DSurface9 * surface = nullptr;
        // Asking for the surface is what creates the texture. The reference returned is released
        // at once, because a Direct3D 9 reset fails while a surface from the default pool is still
        // held.
        Dx9TexGetSurface(m_device, id, false, false, &format, &size, &surface);
        if (surface)
            surface->Release();
    };
    touch(20);
    touch(21);
    touch(22);
    // Kept only to compare addresses after the reset; no reference is taken.
    IDirect3DBaseTexture9 * managed = m_device->textures[22]->texture;
    // Emptied so that the list afterwards holds just what the reset itself made resident.
    m_core.resident.clear();
    ASSERT_EQ(Apply(0, DX_CHANGE_FORCE_RESET), DDI_OK);
    EXPECT_EQ(m_core.resets, 1u);
    // 256 x 256 comes before 64 x 64 although it was added second. Texture 22 is missing because
    // managed textures survive a reset and are not made again.
    EXPECT_EQ(m_core.resident, (std::vector<std::pair<uint32_t, uint32_t>>{{GR_KIND_TEXTURE, 21}, {GR_KIND_TEXTURE, 20}}));
    EXPECT_EQ(m_device->textures[22]->texture, managed);
    EXPECT_TRUE(m_device->textures[20]->texture && m_device->textures[21]->texture);
    EXPECT_EQ(m_device->textureList.size(), 3u);
}

TEST_F(Dx9Frames, StagesBindOnlyWhatChangedPalettesGetThePlaceholderAndUpdatesAreClipped) {
    for (uint32_t id : {5u, 7u, 9u}) {
        Dx9FakeCore::Texture texture;
        texture.size = {16, 16};
        texture.levels = 5;
        // Texture 9 offers nothing but a palette format, so no candidate can be taken and it falls
        // back to the placeholder.
        texture.candidates = {id == 9 ? uint32_t(IMG_P_8) : uint32_t(IMG_ARGB_8888)};
        m_core.textures[id] = texture;
    }
    const uint32_t three[] = {5, 7, 9};
    Dx9TexBindStages(m_device, 3, three, 10.0f);
    EXPECT_EQ(m_device->boundStages, 3u);
    DxTexture * placeholder = m_device->textures[9];
    EXPECT_EQ(placeholder->width, 4u) << "palettes have no Direct3D format";
    EXPECT_EQ(placeholder->levels, 1u);
    EXPECT_EQ(static_cast<IDirect3DTexture9 *>(placeholder->texture)->GetLevelCount(), 1u);
    IDirect3DBaseTexture9 * bound = nullptr;
    // GetTexture adds a reference to what it returns, hence the Release after each successful
    // call.
    ASSERT_EQ(m_device->device->GetTexture(2, &bound), D3D_OK);
    EXPECT_EQ(bound, placeholder->texture);
    bound->Release();
    // Stage 0 keeps its texture, stage 1 is emptied by DX_NO_ID, and stage 2 lies beyond the new
    // count; both of the latter must end up unbound.
    const uint32_t two[] = {5, DX_NO_ID};
    Dx9TexBindStages(m_device, 2, two, 4.0f);
    for (DWORD stage = 0; stage < 3; ++stage) {
        bound = nullptr;
        m_device->device->GetTexture(stage, &bound);
        EXPECT_EQ(bound != nullptr, stage == 0) << stage;
        if (bound)
            bound->Release();
    }
    EXPECT_EQ(m_device->textures[5]->distance, 10.0f) << "a stage left as it was is not touched";
    // With nothing bound, the next bind of texture 5 counts as a change and its distance is looked
    // at again: 2 is nearer than 10 and replaces it.
    Dx9TexUnbindAll(m_device);
    EXPECT_EQ(m_device->boundStages, 0u);
    Dx9TexBindStages(m_device, 1, two, 2.0f);
    EXPECT_EQ(m_device->textures[5]->distance, 2.0f) << "the nearest use of the frame";
    Dx9TexUnbindAll(m_device);

    // Updates: clipped to the texture; outside it, nothing.
    auto update = Dx9Record<DdiCmdUpdateTexture>(DDI_CMD_UPDATE_TEXTURE);
    update.textureId = 5;
    update.left = 8;
    update.top = 4;
    // The texture is 16 x 16, so the right edge is cut from 40 to 16 while the bottom, 12, stays.
    update.right = 40;
    update.bottom = 12;
    ASSERT_EQ(CDx9Buffer().Add(update).Run(0), DDI_OK);
    ASSERT_EQ(m_core.updates.size(), 1u);
    EXPECT_EQ(m_core.updates[0].right, 16u);
    EXPECT_EQ(m_core.updates[0].bottom, 12u);
    // From 20 to 30 lies wholly to the right of the texture: the command succeeds, but the core is
    // not asked for an update.
    update.left = 20;
    update.right = 30;
    ASSERT_EQ(CDx9Buffer().Add(update).Run(0), DDI_OK);
    EXPECT_EQ(m_core.updates.size(), 1u);

    // Released by the core: gone from the array and the list.
    auto release = Dx9Record<DdiCmdReleaseResource>(DDI_CMD_RELEASE_RESOURCE);
    release.kind = GR_KIND_TEXTURE;
    release.id = 7;
    ASSERT_EQ(CDx9Buffer().Add(release).Run(0), DDI_OK);
    // The slot is emptied and the other ids keep their places; the list drops from three entries
    // to two.
    EXPECT_FALSE(m_device->textures[7]);
    EXPECT_EQ(m_device->textureList.size(), 2u);
}

TEST_F(Dx9Frames, EveryDestinationFormatOfTheFastConvertersIsAcceptedByDirect3D) {
    std::vector<uint32_t> codes;
    for (const GrFvfTriple & triple : GrFvfFastTriples()) {
        // Several converters share a destination, so each format is kept once.
        if (std::find(codes.begin(), codes.end(), triple.dst) == codes.end())
            codes.push_back(triple.dst);
    }
    // Without this check an empty list would let the test pass without trying a single format.
    ASSERT_FALSE(codes.empty());
    for (uint32_t format : codes) {
        const uint32_t code = Dx9FvfFromGrFvf(format);
        IDirect3DVertexDeclaration9 * declaration = Dx9FvfCreateDeclaration(m_device, code);
        EXPECT_TRUE(declaration) << std::hex << format << " as " << code;
        if (declaration)
            declaration->Release();
        // Also run on the device, though only the creation of the declaration above is checked.
        Dx9FvfApply(m_device, code);
    }
    std::printf("%zu destination formats\n", codes.size());
}

} // namespace

namespace {

// Rows y-1 .. y+1 of column x: a line may fall on either side of its row on another rasteriser.
bool NearRow(const std::vector<uint32_t> & pixels, uint32_t x, uint32_t y, uint32_t rgb) {
    // Needs y of at least 1 and below the last row: at 0, y - 1 wraps round and the loop never
    // runs.
    for (uint32_t row = y - 1; row <= y + 1; ++row)
        if ((pixels[size_t(row) * WIDTH + x] & 0xFFFFFF) == rgb)
            return true;
    return false;
}

TEST_F(Dx9Frames, TheOverlayShowsItsGraphInTheReadBackOverAClearedFrame) {
    Dx9FakeCore::PerfGraph graph;
    graph.title = L"Frame";
    graph.series = {L"Time"};
    graph.colours = {0xFF00FF00};
    // The top of the range; the sample of 2.5 then lies a quarter of the way up.
    graph.range[1] = 10;
    m_core.graphs[2] = graph;
    auto enable = Dx9Record<DdiCmdWord>(DDI_CMD_ENABLE_PERF_HUD);
    enable.value = 1;
    const float sample = 2.5f;
    auto data = Dx9Record<DdiCmdPerfGraphData>(DDI_CMD_PERF_GRAPH_DATA);
    data.graphId = 2;
    // The record holds a pointer, not the value, so the sample has to outlive each Run that uses
    // it, including the 64 copies below.
    data.samples = &sample;
    ASSERT_EQ(CDx9Buffer().Add(enable).Add(data).Run(0), DDI_OK);
    ASSERT_EQ(Clear(0xFF000000), DDI_OK);
    // The pixels are dropped; the read is made only for its effect on the overlay.
    ReadBack(WIDTH, HEIGHT);  // the first page lays the graph out: 64 sample slots from here on
    CDx9Buffer samples;
    for (int i = 0; i < 64; ++i)
        samples.Add(data);
    ASSERT_EQ(samples.Run(0), DDI_OK);
    ASSERT_EQ(Clear(0xFF000000), DDI_OK);
    const std::vector<uint32_t> pixels = ReadBack(WIDTH, HEIGHT);

    // 320 x 240: the plot spans x 4 to 132 and y 48 to 192; a quarter of the range is y 156.
    uint32_t series = 0, grid = 0, legend = 0;
    for (uint32_t x = 10; x < 120; ++x) {
        // The plot is 144 rows high, so a quarter up from its bottom is 192 - 36 = 156. Each of
        // the 110 columns counts once, which makes a gap in the line visible in the total.
        series += NearRow(pixels, x, 156, 0x00FF00);
        grid += NearRow(pixels, x, 62, 0x7F7F7F) && NearRow(pixels, x, 177, 0x7F7F7F);
    }
    for (uint32_t y = 52; y < 60; ++y)
        legend += (pixels[size_t(y) * WIDTH + 196] & 0xFFFFFF) == 0xFFFFFF;
    EXPECT_EQ(series, 110u) << "the series at a quarter of its range";
    EXPECT_EQ(grid, 110u) << "the first and last grid lines";
    EXPECT_EQ(legend, 8u) << "the legend's left edge";
    // Any pixel that is not black counts, with a low threshold, so the check does not hang on the
    // exact shapes of the letters.
    uint32_t title = 0;
    for (uint32_t y = 32; y < 48; ++y)
        for (uint32_t x = 4; x < 132; ++x)
            title += (pixels[size_t(y) * WIDTH + x] & 0xFFFFFF) != 0;
    EXPECT_GT(title, 20u) << "the title's text";
    // Looks where nothing may be drawn: all rows from 200 down, and row 68 inside the plot, which
    // lies between the grid lines and away from the series.
    uint32_t stray = 0;
    for (uint32_t y = 200; y < HEIGHT; ++y)
        for (uint32_t x = 0; x < WIDTH; ++x)
            stray += (pixels[size_t(y) * WIDTH + x] & 0xFFFFFF) != 0;
    for (uint32_t x = 10; x < 120; ++x)
        stray += (pixels[size_t(68) * WIDTH + x] & 0xFFFFFF) != 0;
    EXPECT_EQ(stray, 0u) << "the cleared colour elsewhere";

    // A texture target read back holds only what was drawn into it.
    AddTarget(5, {WIDTH, HEIGHT});
    ASSERT_EQ(Target(5), DDI_OK);
    ASSERT_EQ(Clear(0xFF000000), DDI_OK);
    const std::vector<uint32_t> target = ReadBack(WIDTH, HEIGHT);
    EXPECT_EQ(std::count_if(target.begin(), target.end(), [](uint32_t p) { return (p & 0xFFFFFF) != 0; }), 0)
        << "no overlay in a texture target";
    ASSERT_EQ(Target(DDI_NO_TEXTURE), DDI_OK);
}

} // namespace
