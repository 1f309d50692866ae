// Debug views of instances: texture modes (mip tinting, part-count colours) with their material
// sets, the tint of compressed levels, textures refused for their size or format, and overlay
// kinds on the recording back end.
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Model/MdlDebug.h"
#include "Engine/Model/MdlDebugFixture.h"
#include "Engine/Model/MdlMatSet.h"
#include "Engine/Model/MdlSound.h"

#include "Support/TestFolder.h"
#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Adds a folder for the texture files that the tests write; the models come from the base fixture.
class MdlDebug : public CMdlDebugFixture {
protected:
    CTestFolder m_files{"mdldebug"};
};

uint32_t MaterialId(HandleRec * material) {
    return GrMaterialGetInfo(GrMaterialFromHandle(material)).objectId;
}

// `at` counts bytes from the start of the level. The word is copied out because the buffer is
// addressed in bytes; a block's first endpoint is at 0 and its second at 2.
uint16_t Word(const ImgBuffer * image, uint32_t level, size_t at) {
    uint16_t word;
    std::memcpy(&word, image[level] + at, 2);
    return word;
}

// Each part moves one channel by 51, a fifth of 255. One part takes red and blue from 255 to 204
// (0xCC), five leave pure green, ten add full red, and 14 have green down at 51 (0x33). From 15 on
// the colour stays red.
TEST(MdlDebugColours, ComplexityGradesFromWhiteThroughGreenAndYellowToRed) {
    const struct {
        uint32_t parts, argb;
    } cases[] = {{0, 0xFFFFFFFF}, {1, 0xFFCCFFCC}, {5, 0xFF00FF00}, {10, 0xFFFFFF00},
                 {14, 0xFFFF3300}, {15, 0xFFFF0000}, {20, 0xFFFF0000}};
    for (const auto & c : cases)
        EXPECT_EQ(ModelComplexityColor(c.parts), c.argb) << c.parts << " parts";
}

TEST(MdlDebugTint, LevelsOfAtLeastOneBlockGetRedGreenAndBlueEndpoints) {
    // 8 x 8 DXT1: level 1 (4 x 4) is one block; levels 2 and 3 hold fewer than 16 texels.
    ImgBuffer * small = GrImageAlloc(IMG_DXT1, {8, 8}, 4, nullptr);
    // Level 0 has four blocks and the smaller levels one each, so every block starts from the same
    // known bytes.
    for (uint32_t level = 0; level < 4; ++level) {
        const uint8_t block[8] = {0x34, 0x12, 0x00, 0x10, 0x1B, 0x2C, 0x3D, 0x4E};  // c0 0x1234 > c1 0x1000
        for (uint32_t b = 0; b < (level == 0 ? 4u : 1u); ++b)
            std::memcpy(small[level] + 8 * b, block, 8);
    }
    ASSERT_TRUE(ModelTintMipLevels(small, IMG_DXT1, {8, 8}, 4));
    EXPECT_EQ(Word(small, 0, 0), 0x1234) << "level 0 stays";
    // The two endpoints become shades of red, the larger one first. DXT1 reads c0 > c1 as a block
    // of four colours, so keeping that order keeps the meaning of the indices, which are not
    // rewritten.
    EXPECT_EQ(Word(small, 1, 0), 0xF800);
    EXPECT_EQ(Word(small, 1, 2), 0xF000);
    EXPECT_EQ(Word(small, 1, 4), 0x2C1B) << "indices stay";
    // These levels are 2 x 2 and 1 x 1, so they hold 4 texels and 1 and keep their colours.
    for (uint32_t level : {2u, 3u})
        EXPECT_EQ(Word(small, level, 0), 0x1234) << "level " << level;
    GrImageFree(small);

    // Three-colour DXT1 blocks keep c0 <= c1.
    ImgBuffer * wide = GrImageAlloc(IMG_DXT1, {16, 8}, 2, nullptr);
    // c0 is 0x1000 and c1 is 0x1234, the order that selects three colours and a transparent index.
    // The smaller red must therefore end up first. The block is the second of the level, at byte
    // 8.
    const uint8_t three[8] = {0x00, 0x10, 0x34, 0x12};
    std::memcpy(wide[1] + 8, three, 4);
    ASSERT_TRUE(ModelTintMipLevels(wide, IMG_DXT1, {16, 8}, 2));
    EXPECT_EQ(Word(wide, 1, 8), 0xF000);
    EXPECT_EQ(Word(wide, 1, 10), 0xF800);
    GrImageFree(wide);

    // DXT5 colour endpoints follow the alpha half; level 3 and below are blue.
    ImgBuffer * alpha = GrImageAlloc(IMG_DXT5, {32, 32}, 4, nullptr);
    // Clears just the first block of each level, enough for the checks at offsets below 16.
    for (uint32_t level = 0; level < 4; ++level)
        std::memset(alpha[level], 0, 16);
    ASSERT_TRUE(ModelTintMipLevels(alpha, IMG_DXT5, {32, 32}, 4));
    // Block 3 of level 1, past its 8 alpha bytes: the tint has to reach blocks beyond the first.
    // Level 1 turns red, level 2 green and level 3 blue.
    EXPECT_EQ(Word(alpha, 1, 16 * 3 + 8), 0xF800);
    EXPECT_EQ(Word(alpha, 2, 8), 0x07E0);
    EXPECT_EQ(Word(alpha, 2, 10), 0x07D0);
    EXPECT_EQ(Word(alpha, 3, 8), 0x001F);
    EXPECT_EQ(Word(alpha, 3, 0), 0u) << "alpha half untouched";
    GrImageFree(alpha);

    // DXT2 blocks are not tinted; the function reports this with false, and the texture loader
    // then has to show something else.
    ImgBuffer * other = GrImageAlloc(IMG_DXT2, {8, 8}, 2, nullptr);
    EXPECT_FALSE(ModelTintMipLevels(other, IMG_DXT2, {8, 8}, 2));
    GrImageFree(other);
}

TEST_F(MdlDebug, TexturesOfOddSizeOrOtherFormatsAreShownWhite) {
    ImgBuffer * image = GrImageAlloc(IMG_ARGB_8888, {100, 64}, 1, nullptr);
    ASSERT_TRUE(GrImageSaveFile(m_files.Path(L"odd.tga").c_str(), image, nullptr, IMG_ARGB_8888, {100, 64}, 1));
    GrImageFree(image);
    // A DDS file of DXT2 blocks.
    std::string dds(128 + 64, '\0');
    // The 128 bytes are the four of the magic word and the 124 of the DDS header. An 8 x 8 image
    // has four blocks of 16 bytes, hence the 64 after them.
    const uint32_t header[] = {0x20534444, 124, 0x1007, 8, 8, 64, 0, 0};
    std::memcpy(dds.data(), header, sizeof(header));
    // The pixel format starts at byte 76 of the file. Its third word spells DXT2 when its bytes
    // are read in memory order.
    const uint32_t pixelFormat[] = {32, 0x4, 0x32545844};
    std::memcpy(dds.data() + 76, pixelFormat, sizeof(pixelFormat));
    const uint32_t caps = 0x1000;
    std::memcpy(dds.data() + 108, &caps, 4);
    m_files.Put(L"premultiplied.dds", dds);
    const std::wstring model = m_files.Path(L"thing.mdl");
    const struct {
        const wchar_t * name;
        // Null means that nothing is logged: the DXT2 file loads, but its format cannot be tinted,
        // so it turns white silently.
        const char *    logged;
    } cases[] = {
        {L"odd.tga", "MdlTex: Invalid texture dimensions for '"},
        {L"premultiplied.dds", nullptr},
        {L"absent.dds", "MdlTex: can't load texture '"},
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(testing::Message() << c.name);
        CTestLogLines log(true);
        HGrTexture texture = ModelLoadTintedTexture(model.c_str(), c.name);
        // Compared by texture id, because the loader may hand out a different handle to the same
        // white texture.
        EXPECT_EQ(GrTextureGetId(GrTextureRefFromHandle(texture)),
                  GrTextureGetId(GrTextureRefFromHandle(ModelDefaultTexture(MDL_TEX_WHITE))));
        const size_t lines = size_t(std::count_if(log.Lines().begin(), log.Lines().end(), [](const std::string & l) {
            return l.find("MdlTex: ") != std::string::npos;
        }));
        EXPECT_EQ(lines, c.logged ? 1u : 0u);
        if (c.logged && lines) {
            EXPECT_NE(log.Lines().back().find(c.logged), std::string::npos) << log.Lines().back();
        }
        HandleClose(texture);
    }
}

TEST_F(MdlDebug, TextureModesSwapTheOpaqueSetAndPaintByPartCount) {
    // Run once without and once with the opaque-only flag at creation, since leaving the
    // complexity mode has to bring back whichever state was there before.
    for (uint32_t flags : {0u, uint32_t(MODEL_CREATE_OPAQUE_ONLY)}) {
        SCOPED_TRACE(flags);
        HModel model = Create(0x5b01, flags);
        ModelInstance * m = ModelFromHandle(model);
        const ModelMaterialSet * plain = m->opaqueSet;
        ModelSetTextureMode(model, MODEL_TEXTURE_COMPLEXITY);
        EXPECT_EQ(m->opaqueSet->key, MDL_KEY_COMPLEXITY);
        EXPECT_EQ(m->textureMode, MODEL_TEXTURE_COMPLEXITY);
        // The complexity mode turns this flag on even for a model created without it.
        EXPECT_TRUE(m->flags & MODEL_CREATE_OPAQUE_ONLY);
        const GrModelPart & part = GrModelTestPart(m->renderModel, 0);
        EXPECT_EQ(part.argb, ModelComplexityColor(1)) << "one mesh";
        EXPECT_EQ(part.materialObjectId, MaterialId(ModelDefaultMaterial(MDL_MAT_COMPLEXITY)));

        ModelSetTextureMode(model, 3);
        EXPECT_EQ(m->textureMode, MODEL_TEXTURE_COMPLEXITY) << "mode 3 changes nothing";
        EXPECT_EQ(m->opaqueSet->key, MDL_KEY_COMPLEXITY);

        ModelSetTextureMode(model, MODEL_TEXTURE_NORMAL);
        // Compares the pointers: the model must get back the very set it had, not an equal copy.
        EXPECT_EQ(m->opaqueSet, plain) << "back to the effect key's set";
        EXPECT_EQ(m->flags & MODEL_CREATE_OPAQUE_ONLY, flags) << "the flag as before mode 2";

        ModelSetTextureMode(model, MODEL_TEXTURE_MIP_TINT);
        EXPECT_EQ(m->opaqueSet->key, MDL_KEY_MIP_TINT);
        for (HGrMaterial material : m->opaqueSet->materials)
            EXPECT_TRUE(material);
        // One entry for each texture name of the geometry. They belong to the geometry and not to
        // the instance.
        EXPECT_EQ(m->geometry->debug.tintedTextures.size(), m->geometry->textureNames.size());
        HandleClose(model);
    }
}

TEST_F(MdlDebug, OverlayKindsMakeTheirModels) {
    HModel model = Create(0x5b02);
    ModelInstance * m = ModelFromHandle(model);
    const struct {
        int32_t  kind;
        // 1 for a known kind, even if the model has nothing to show for it, as with lights and
        // sounds here; 0 for no overlay and for the unknown kind 11.
        uint32_t result;
        bool     made;
        bool     transforms;  // the overlay receives the bone transforms
    } cases[] = {
        {MODEL_OVERLAY_NORMALS, 1, true, true}, {MODEL_OVERLAY_NONE, 0, false, false},
        {MODEL_OVERLAY_BONE_GROUPS, 1, true, true}, {11, 0, false, false},
        {MODEL_OVERLAY_SIZE_0, 1, true, false}, {MODEL_OVERLAY_SIZE_1, 1, true, false},
        {MODEL_OVERLAY_LIGHTS, 1, false, false}, {MODEL_OVERLAY_SOUNDS, 1, false, false},
    };
    // The rows run on one instance, so each also shows that the overlay and the transform flag of
    // the row before are gone. The kind is stored even when it is unknown.
    for (const auto & c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(ModelSetDebugOverlayKind(model, c.kind), c.result);
        EXPECT_EQ(m->overlayKind, c.kind);
        EXPECT_EQ(m->overlayModel != nullptr, c.made);
        EXPECT_EQ((m->flags & 0x400) != 0, c.transforms);
        if (m->overlayModel) {
            EXPECT_EQ(GrModelObjectGetUserId(m->overlayModel), 0xD0005b02u);
        }
    }
    // A refresh (as after a render build) makes a new model of the stored kind.
    ModelSetDebugOverlayKind(model, MODEL_OVERLAY_SIZE_0);
    // Without this second handle the old model could be freed and its id given to the new one, and
    // the comparison of ids would then prove nothing.
    HGrModel before = HandleDuplicate(m->overlayModel);  // keeps its id taken
    ModelRefreshDebugOverlay(m);
    ASSERT_TRUE(m->overlayModel);
    EXPECT_NE(GrModelTestPart(m->overlayModel, 0).modelId, GrModelTestPart(before, 0).modelId);
    HandleClose(before);
    HandleClose(model);
}

TEST_F(MdlDebug, NormalLinesAndGroupColoursAreMadeOncePerGeometry) {
    HModel a = Create(0x5b03);
    HModel b = ModelCreateSimple(Name(0x5b03).c_str(), {});
    ModelInstance * m = ModelFromHandle(a);
    ModelSetDebugOverlayKind(a, MODEL_OVERLAY_NORMALS);
    ModelSetDebugOverlayKind(b, MODEL_OVERLAY_NORMALS);
    ASSERT_EQ(m->geometry->debug.normalGeosets.size(), 1u);
    const uint32_t lines = GrModelTestPart(m->overlayModel, 0).geosetId;
    EXPECT_EQ(GrModelTestPart(ModelFromHandle(b)->overlayModel, 0).geosetId, lines) << "shared";
    const CIGrGeosetData & source = MdlTestGeosetData(GrModelTestPart(m->renderModel, 0).geosetId);
    const CIGrGeosetData & d = MdlTestGeosetData(lines);
    // Each source vertex gets a line for its normal and one more for a tangent and a binormal if
    // the format has them. A line takes two vertices and three indices.
    const uint32_t perVertex =
        1 + ((source.format & GR_FVF_TANGENT) ? 1 : 0) + ((source.format & GR_FVF_BINORMAL) ? 1 : 0);
    ASSERT_EQ(d.vertexCount, 2 * perVertex * source.vertexCount);
    EXPECT_EQ(d.indexCount, 3 * perVertex * source.vertexCount);
    EXPECT_EQ(d.format, source.format);
    for (uint32_t v = 0; v < source.vertexCount; ++v) {
        // The lines of the normals come first, so vertex v has its base at 2v and its tip at 2v +
        // 1. A base lies on its source vertex and the tip 4 units away.
        const Vec3 p = MdlTestPosition(source, v), base = MdlTestPosition(d, 2 * v),
                   tip = MdlTestPosition(d, 2 * v + 1);
        EXPECT_EQ(base.x, p.x);
        const float length = std::sqrt((tip.x - p.x) * (tip.x - p.x) + (tip.y - p.y) * (tip.y - p.y) +
                                       (tip.z - p.z) * (tip.z - p.z));
        EXPECT_NEAR(length, 4.0f, 0.05f) << "vertex " << v;
    }
    ModelSetDebugOverlayKind(a, MODEL_OVERLAY_BONE_GROUPS);
    const CIGrGeosetData & groups = MdlTestGeosetData(GrModelTestPart(m->overlayModel, 0).geosetId);
    EXPECT_EQ(groups.format, 0x0Bu);
    ASSERT_EQ(groups.vertexSize, 20u);
    EXPECT_EQ(groups.indexCount, source.indexCount);
    for (uint32_t v = 0; v < groups.vertexCount; ++v) {
        uint32_t colour;
        std::memcpy(&colour, groups.vertices.get() + v * 20 + 16, 4);
        // The colour is the last four bytes of the 20-byte vertex. With one bone in each group it
        // stays white.
        EXPECT_EQ(colour, 0xFFFFFFFFu) << "one bone per group";
    }
    HandleClose(a);
    HandleClose(b);
}

TEST_F(MdlDebug, LightsAndSoundsGetMarkers) {
    MdlTestAnim anim = Anim();
    // A single sound, so that exactly one box and one cylinder are expected.
    anim.sounds = {{0, MDL_SOUND_ANY_SEQUENCE_ID, 0}};
    ASSERT_TRUE(Store(0x5b04, ModelWithSounds(anim, 0x5b10)));
    HModel model = ModelCreate(Name(0x5b04).c_str(), {}, MODEL_CREATE_NO_SOUNDS, nullptr);
    ModelInstance * m = ModelFromHandle(model);
    ASSERT_EQ(m->file->soundBodies.size(), 1u);
    m->file->soundBodies[0].c = 0;  // no radius given
    EXPECT_EQ(ModelSetDebugOverlayKind(model, MODEL_OVERLAY_SOUNDS), 1u);
    ASSERT_TRUE(m->overlayModel);
    ASSERT_EQ(GrModelTestPartCount(m->overlayModel), 2u) << "a box and a cylinder";
    const Vec3 at = ModelSoundOffset(m->file->soundBodies[0]);
    const CIGrGeosetData & cylinder = MdlTestGeosetData(GrModelTestPart(m->overlayModel, 1).geosetId);
    float reach = 0;
    for (uint32_t v = 0; v < cylinder.vertexCount; ++v) {
        const Vec3 p = MdlTestPosition(cylinder, v);
        // Only x and y count, because the cylinder stands along z. Distances are taken from the
        // sound's own offset, which need not be the origin.
        reach = std::max(reach, std::hypot(p.x - at.x, p.y - at.y));
    }
    // With no radius given the marker falls back to 1080 units.
    EXPECT_NEAR(reach, 1080.0f, 0.5f);
    // The light is put straight into the geometry, as no stored model with lights is needed: the
    // overlay is built from this list when the kind is set. The list is emptied again before the
    // model closes.
    m->geometry->lights.push_back({});
    EXPECT_EQ(ModelSetDebugOverlayKind(model, MODEL_OVERLAY_LIGHTS), 1u);
    EXPECT_TRUE(m->overlayModel) << "a pole";
    m->geometry->lights.clear();
    HandleClose(model);
}

}  // namespace
