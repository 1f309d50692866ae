/*
 * Exercises materials from both ends: they are made from op lists, stage lists, in-memory images
 * or files, and the results are read back through a recorder that stands where a back end would.
 * Small builders assemble images byte by byte, so each test states exactly which field or length
 * it bends. Most checks follow one path: create a material, take its info, then use the object or
 * collage id from that info to ask the recorder for passes, textures or chunks. Log lines are
 * captured around a creation wherever the report is part of the expected behaviour. The last test
 * is driven by files on disk and writes its results there instead of comparing them with fixed
 * values.
 */
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrQmat.h"
#include "Engine/Gr/GrTexInt.h"
#include "Engine/Gr/Support/GrMatFixture.h"
#include "Engine/Gr/Support/GrRecorder.h"
#include "Engine/Gr/Support/GrTexFixture.h"
#include "Engine/Gr/GrDevInt.h"
#include "Engine/Image/ImgCalc.h"
#include "Os/OsMemGuard.h"
#include "Support/TestFolder.h"
#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The length is passed explicitly because the bytes may contain zeros, at which a plain C string
// would stop. The byte order is that of the machine running the test.
std::string U32(uint32_t value) {
    return std::string(reinterpret_cast<const char *>(&value), 4);
}

// An image of the given chunks after a version-4 header.
std::string Image(const std::vector<std::pair<std::string, std::string>> & chunks) {
    // The header takes 8 bytes, so the first chunk begins at offset 8; the lookup and file tests
    // count their offsets from this.
    std::string image = std::string("QMAT") + U32(4);
    // Each chunk is a 4-byte id, a 4-byte size and the data. The size counts the data alone, so an
    // empty chunk still takes 8 bytes.
    for (const auto & [id, data] : chunks)
        image += id + U32(uint32_t(data.size())) + data;
    return image;
}

// "GRMT" of a material expecting `textures` textures and `transforms` transforms; bit i of
// `types`: texture i must be a cube texture.
std::string Grmt(uint8_t textures, uint8_t transforms = 0, uint8_t sortIndex = 1, uint16_t flags = 0,
                 uint16_t types = 0) {
    // The result is 24 bytes: four single bytes, two 16-bit words and four 32-bit words. Tests
    // that cut it to 23 bytes or write its size by hand depend on that total.
    std::string data = {char(1), char(textures), char(transforms), char(sortIndex)};
    data += std::string(reinterpret_cast<const char *>(&flags), 2);
    data += std::string(reinterpret_cast<const char *>(&types), 2);
    // Level n gets the mask 1 << n, which gives 1, 2, 4 and 8. Each level so names one texture of
    // its own, which lets a test tell from the touched textures which level was used.
    for (int level = 0; level < 4; ++level)
        data += U32(1u << level);
    return data;
}

// Adds two shorthand makers to the shared fixture. Both take their textures from the start of
// m_textures and pass the new handle through Keep, so the cases below do not close these handles
// themselves.
class GrMaterial : public GrMatFixture {
protected:
    // Stage i uses texture i and coordinate set i. The coordinate table has seven entries, so a
    // list of ops must not be longer than that.
    HGrMaterial Ops(std::vector<uint32_t> ops, std::vector<uint32_t> flags, uint32_t sortOrder,
                    uint32_t creation = 0) {
        // Flags may be given for the first stages only, or as {}; resizing fills the rest with
        // zeros, so the callee can read one flag word per op.
        flags.resize(ops.size());
        const int32_t coords[] = {0, 1, 2, 3, 4, 5, 6};
        return Keep(GrMaterialCreate(uint32_t(ops.size()), m_textures, ops.data(), flags.data(), coords, nullptr,
                                     creation, sortOrder));
    }
    // The texture count is what the caller claims to supply, independent of the count written in
    // the image, so a mismatch can be set up on purpose. At most four transforms can be asked for,
    // as the list holds no more.
    HGrMaterial Compiled(const std::string & image, uint32_t textures, uint32_t transforms = 0) {
        const uint32_t list[] = {3, 4, 5, 6};
        return Keep(GrMaterialCreateFromData(uint32_t(image.size()), image.data(), textures, m_textures, transforms,
                                             list, 0));
    }
};

} // namespace

TEST_F(GrMaterial, EdgeCases) {
    struct Case {
        const char *          name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"equal calls share; another sort order shares collage and object only",
         [&] {
             // The first two calls are identical and must lead to one material object. The third
             // differs in its sort order alone, so whatever it still shares with the first cannot
             // depend on the sort order.
             HGrMaterial a = Ops({3, 3}, {}, 0);
             HGrMaterial b = Ops({3, 3}, {}, 0);
             HGrMaterial c = Ops({3, 3}, {}, 12);
             EXPECT_EQ(GrMaterialFromHandle(a), GrMaterialFromHandle(b));
             EXPECT_NE(GrMaterialFromHandle(a), GrMaterialFromHandle(c));
             EXPECT_EQ(Info(a).objectId, Info(c).objectId);
             EXPECT_EQ(Info(a).collageId, Info(c).collageId);
         }},
        {"{3, 0, 7} keeps the last two stages with their textures",
         [&] {
             // The op 0 at index 1 makes the stage before it drop out, so two textures remain and
             // the first id read back belongs to m_textures[1], not to m_textures[0].
             HGrMaterial m = Ops({3, 0, 7}, {}, 0);
             const uint32_t * ids = nullptr;
             ASSERT_EQ(m_recorder.Table().materialGetTextures(Info(m).collageId, &ids), 2u);
             EXPECT_EQ(ids[0], GrTestTextureId(m_textures[1]));
             EXPECT_EQ(ids[1], GrTestTextureId(m_textures[2]));
         }},
        {"sort order 0 of a translucent material is 11",
         [&] {
             // Op 3 alone makes the material translucent, and a sort order given as 0 is then
             // replaced by 11.
             GrMaterialInfo info = Info(Ops({3}, {}, 0));
             EXPECT_TRUE(info.objectFlags & GR_MATERIAL_TRANSLUCENT);
             EXPECT_EQ(info.sortOrder, 11u);
         }},
        {"sort order 5 of an opaque material is 2, with a report",
         [&] {
             // The capture has to exist before the material is created, because the report is
             // issued on the way to the info read in the next line.
             CTestLogLines log;
             EXPECT_EQ(Info(Ops({0}, {}, 5)).sortOrder, 2u);
             EXPECT_EQ(log.Lines(), std::vector<std::string>{"Sort order 5 not valid for opaque material"});
         }},
        {"sort order 2 of a translucent material is 11, with a report",
         [&] {
             // The value refused here, 2, is the very one an opaque material falls back to in the
             // case above; which orders are valid depends on the blending, not on the number
             // alone.
             CTestLogLines log;
             EXPECT_EQ(Info(Ops({13}, {}, 2)).sortOrder, 11u);
             EXPECT_EQ(log.Lines(), std::vector<std::string>{"Sort order 2 not valid for translucent material"});
         }},
        {"a compiled material with one texture more is valid after the report; one fewer is not",
         [&] {
             CTestLogLines log;
             std::string image = Image({{"GRMT", Grmt(2)}});
             // A surplus texture is reported but tolerated, while a missing one makes the material
             // invalid. Both reports have the same form, so the lines are compared in the order of
             // the two creations.
             EXPECT_TRUE(GrMaterialIsValid(GrMaterialFromHandle(Compiled(image, 3))));
             EXPECT_FALSE(GrMaterialIsValid(GrMaterialFromHandle(Compiled(image, 1))));
             EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Material expected 2 textures but got 3.",
                                                              "Material expected 2 textures but got 1."}));
         }},
        {"a pass larger than its capacity gives the default pass",
         [&] {
             // One pass with three stages is described explicitly. A pass needs one record per
             // stage and a closing one, here 3 + 1 = 4, so it cannot fit a capacity of 3 and has
             // to fit one of 4.
             const uint32_t blend[] = {3};
             const uint32_t perPass[] = {3};
             const uint32_t sources[] = {3, 3, 3};
             const uint32_t colour[] = {0, 3, 3};
             const uint32_t alpha[] = {16, 16, 16};
             HGrMaterial m = Keep(GrMaterialCreateStages(1, blend, perPass, 3, sources, m_textures, colour, alpha,
                                                         nullptr, nullptr, nullptr, 0, 0));
             auto passes = m_recorder.MaterialPasses(Info(m).objectId, 3);
             // The replacement is a single pass of two records, one stage and the closing record,
             // which fits even the smallest capacity tried in these tests. It is checked word by
             // word because nothing of the three requested stages may show in it.
             ASSERT_EQ(passes.size(), 1u);
             ASSERT_EQ(passes[0].size(), 2u);
             EXPECT_EQ(GrTestWords(passes[0][0]), (std::vector<int32_t>{0x10, 0, 16, 0, -1, -1, -1, -1, -1}));
             EXPECT_EQ(GrTestWords(passes[0][1]), (std::vector<int32_t>{0, 0, 24, 0, -1, -1, -1, -1, -1}));
             // The same material is asked again with room for four records. Getting the full pass
             // now shows that the default pass was an answer to that one capacity and did not
             // replace the stored stages.
             passes = m_recorder.MaterialPasses(Info(m).objectId, 4);
             ASSERT_EQ(passes[0].size(), 4u);
             EXPECT_EQ(GrTestWords(passes[0][3]),
                       (std::vector<int32_t>{0x7FFFFFFF, 3, 24, 0, -1, 0x7FFFFFFF, 0x7FFFFFFF, -1, -1}));
         }},
        {"programs with equal tokens and other names are one program",
         [&] {
             // Only the parameter names differ between the two programs, so the comparison of
             // objects below shows that names take no part in finding an existing program.
             const uint32_t tokens[] = {0xFFFF0101, 0x0000FFFF};
             const char * first[] = {"grModelColor"};
             const char * second[] = {"waterAbsorption"};
             HGrMaterialProgram a = GrMaterialProgramCreate(0, sizeof(tokens), tokens, 1, first);
             HGrMaterialProgram b = GrMaterialProgramCreate(0, sizeof(tokens), tokens, 1, second);
             // The handles are resolved to their objects, since two creations can return different
             // handles that lead to one object.
             auto * object = static_cast<GrIdObject *>(HandleGetObject(a, HandleKey("grmp")));
             EXPECT_EQ(object, HandleGetObject(b, HandleKey("grmp")));
             uint32_t size = 0, count = 0;
             const void * bytes = nullptr;
             const char * const * names = nullptr;
             m_recorder.Table().pixelProgramGetData(object->Id(), &size, &bytes, &count, &names);
             ASSERT_EQ(count, 1u);
             // The names of the first creation stay in force; the second caller's name is not
             // taken over.
             EXPECT_STREQ(names[0], "grModelColor");
             EXPECT_EQ(size, sizeof(tokens));
             // Each creation is matched by its own close, even though both handles lead to one
             // object. These handles do not go through Keep.
             HandleClose(a);
             HandleClose(b);
         }},
        {"an invalid material is not sent for preparation; a valid one is",
         [&] {
             // Creating the invalid material and validating it must together leave the recorder
             // without a line, so the single call counted afterwards can come only from the valid
             // material.
             EXPECT_FALSE(GrDeviceValidateMaterial(m_device, Compiled(Image({{"GRMT", Grmt(2)}}), 1)));
             EXPECT_TRUE(m_recorder.Lines().empty());
             EXPECT_TRUE(GrDeviceValidateMaterial(m_device, Ops({1}, {}, 0)));
             EXPECT_EQ(m_recorder.Calls().size(), 1u);
         }},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        // Cases run in order on one recorder. Without the clearing, the last case would count
        // calls left over from those before it.
        m_recorder.Clear();
        c.run();
    }
}

// Stage lists split at every capacity a back end offers, asked pass by pass through the table.
TEST_F(GrMaterial, PassesAtCapacities) {
    // The record that closes every pass, whatever the number of stages in front of it.
    const std::vector<int32_t> end = {0, 3, 24, 0, -1, 0x7FFFFFFF, -1, -1, -1};
    // Builds the expected record of stage n. The second word is 0 for the stage that opens a pass
    // and 3 for one that follows another stage in the same pass; n itself appears twice, as both
    // of its numbers are equal under Ops.
    auto stage = [](int32_t colour, int32_t n) { return std::vector<int32_t>{1, colour, 16, 0, n, n, -1, -1, -1}; };
    HGrMaterial m = Ops({3, 3, 3}, {}, 0);
    // A capacity of c leaves room for c - 1 stages, as the closing record takes one place. Three
    // stages therefore give passes of 1, 1 and 1 at capacity 2, of 2 and 1 at capacity 3, and a
    // single pass from 4 upwards. Two is the least that holds a stage at all.
    for (uint32_t capacity = 2; capacity <= 7; ++capacity) {
        SCOPED_TRACE(capacity);
        std::vector<std::vector<std::vector<int32_t>>> want;
        // When a stage opens a new pass, its colour word changes from 3 to 0. Stage 2 is thus
        // expected as stage(0, 2) at capacities 2 and 3, but as stage(3, 2) once everything fits
        // in one pass.
        if (capacity == 2)
            want = {{stage(0, 0), end}, {stage(0, 1), end}, {stage(0, 2), end}};
        else if (capacity == 3)
            want = {{stage(0, 0), stage(3, 1), end}, {stage(0, 2), end}};
        else
            want = {{stage(0, 0), stage(3, 1), stage(3, 2), end}};
        std::vector<std::vector<std::vector<int32_t>>> got;
        for (const auto & pass : m_recorder.MaterialPasses(Info(m).objectId, capacity)) {
            got.emplace_back();
            for (const GrStageRecord & r : pass)
                got.back().push_back(GrTestWords(r));
        }
        EXPECT_EQ(got, want);
    }
    // A frame-buffer stage after a base stage: it goes first, reading source A for its colour.
    HGrMaterial fb = Ops({1, 4}, {0, 0x2 | 0x8}, 0);
    auto passes = m_recorder.MaterialPasses(Info(fb).objectId, 7);
    ASSERT_EQ(passes.size(), 1u);
    ASSERT_EQ(passes[0].size(), 3u);
    EXPECT_EQ(GrTestWords(passes[0][0]), (std::vector<int32_t>{0x101 | 0x2, 13, 0, 0xA, 1, 1, -1, -1, -1}));
    EXPECT_EQ(GrTestWords(passes[0][1]), (std::vector<int32_t>{1, 1, 16, 0, 0, 0, -1, -1, -1}));
}

// What the material side learns from the texture layer: readiness, cube textures and copies
// made on write.
TEST_F(GrMaterial, TexturesAsTheTextureLayerReportsThem) {
    GrTextureSetImmediateWork(true);
    HGrTexture source =
        GrTextureCreate(GrTestPattern(IMG_RGB_888, {128, 128}, 1), IMG_RGB_888, {128, 128}, 8, GR_TEXTURE_TRANSFER);
    // Collects the handles this test has to close itself. They are closed only after all cases
    // have run, since the source texture serves every busy() call.
    std::vector<HandleRec *> opened = {source};
    // The handle is returned by value, so a result stays usable when a later call makes the vector
    // grow.
    auto open = [&](HandleRec * handle) { return opened.emplace_back(handle); };
    // Over the frame's budget: the seventh large blending blit waits for the next frame.
    auto busy = [&](HGrTexture target) {
        GrTextureResetBudget();
        for (int n = 0; n < 7; ++n)
            GrTextureBlt(target, 0, 0, source, IMG_BLT_BLEND);
    };
    // Unlike the fixture's Ops, this takes the textures from the caller and gives every stage op
    // 3, as these cases are about textures and not about blending.
    auto ops = [&](std::vector<HandleRec *> textures, uint32_t creation) {
        std::vector<uint32_t> codes(textures.size(), 3);
        return Keep(GrMaterialCreate(uint32_t(textures.size()), textures.data(), codes.data(), nullptr, nullptr,
                                     nullptr, creation, 0));
    };
    // Asks the table afresh at each call and copies the ids out, so that a list read before a
    // write can be compared with one read after it.
    auto ids = [&](HGrMaterial material) {
        const uint32_t * read = nullptr;
        uint32_t count = m_recorder.Table().materialGetTextures(Info(material).collageId, &read);
        return std::vector<uint32_t>(read, read + count);
    };
    struct Case {
        const char *          name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"a waiting material is ready once its textures are, and stays ready",
         [&] {
             HGrTexture target = open(GrTextureCreateEmpty(IMG_RGB_888, {128, 128}, 0, 0));
             // Leaves a blit to the target pending, which is what keeps the waiting material from
             // being ready.
             busy(target);
             HGrMaterial waiting = ops({target}, GR_MATERIAL_WAIT_READY);
             EXPECT_FALSE(GrMaterialIsReady(waiting));
             // The same unready texture does not hold back a material created without the wait
             // flag.
             EXPECT_TRUE(GrMaterialIsReady(ops({target}, 0)));
             GrDevicePresent(m_device);
             EXPECT_TRUE(GrMaterialIsReady(waiting));
             // The texture becomes unready a second time, and the check on the texture itself
             // proves it. The material still answers ready, so its readiness is not simply
             // recomputed from its textures.
             busy(target);
             EXPECT_FALSE(GrTextureIsReady(GrTextureRefFromHandle(target)));
             EXPECT_TRUE(GrMaterialIsReady(waiting));
             // Starts the next frame so that the blit left by the second busy() does not stay
             // waiting when the next case begins.
             GrDevicePresent(m_device);
         }},
        {"a cube texture's bit is in the collage's mask that a compiled material checks",
         [&] {
             ImgBuffer ** faces = ImgMemAllocLevelTable(IMG_ARGB_8888, {4, 4}, 1);
             // The cube texture is at index 1, so the collage's mask is 1 << 1 = 0x2.
             HandleRec * textures[] = {
                 m_textures[0], open(GrTextureCubeCreate(faces, IMG_ARGB_8888, {4, 4}, 1, GR_TEXTURE_TRANSFER))};
             CTestLogLines log;
             // The first value agrees with the collage and the second does not. Both materials
             // must be valid, and the single log line expected afterwards belongs to the second,
             // so agreement is silent.
             for (uint16_t types : {0x2, 0x1}) {
                 std::string image = Image({{"GRMT", Grmt(2, 0, 1, 0, types)}});
                 EXPECT_TRUE(GrMaterialIsValid(GrMaterialFromHandle(Keep(
                     GrMaterialCreateFromData(uint32_t(image.size()), image.data(), 2, textures, 0, nullptr, 0)))));
             }
             EXPECT_EQ(log.Lines(),
                       std::vector<std::string>{"Embedded material texture types 0x1 don't match collage 0x2!"});
         }},
        {"a write through a shared texture reaches the collage through the change counter",
         [&] {
             HGrTexture first = open(GrTextureCreate(GrTestPattern(IMG_ARGB_8888, {4, 4}, 2), IMG_ARGB_8888, {4, 4}, 3,
                                                     GR_TEXTURE_WRITABLE | GR_TEXTURE_TRANSFER));
             // Both handles refer to one texture, as the equal ids checked further down show, yet
             // materials made from them get different collages.
             HGrTexture second = open(GrTextureAddHandle(first));
             HGrMaterial material = ops({first}, 0);
             EXPECT_NE(Info(ops({second}, 0)).collageId, Info(material).collageId);
             uint32_t shared = GrTestTextureId(first);
             EXPECT_EQ(ids(material), std::vector<uint32_t>{shared});
             // The write goes through the first handle while the second still shares the texture.
             // The first handle moves to a new copy and the second keeps the old id.
             GrTextureAdjustColor(first, 0.1f, 1.0f, 0.0f, 1.0f, 1.0f);
             uint32_t copy = GrTestTextureId(first);
             EXPECT_NE(copy, shared);
             EXPECT_EQ(GrTestTextureId(second), shared);
             // The material was created before the write, yet its list now holds the copy's id:
             // the collage follows the handle it was made from, not the texture id of that moment.
             EXPECT_EQ(ids(material), std::vector<uint32_t>{copy});
             EXPECT_EQ(Touched(material, 0), std::vector<uint32_t>{copy});
         }},
        {"only the textures of a compiled material's level are touched",
         [&] {
             // The masks written by Grmt decide the result: level 1 has mask 2, which is texture
             // 1, and level 2 has mask 4, which is texture 2.
             std::string image = Image({{"GRMT", Grmt(3)}});
             HGrMaterial material = Keep(
                 GrMaterialCreateFromData(uint32_t(image.size()), image.data(), 3, m_textures, 0, nullptr, 0));
             EXPECT_EQ(Touched(material, 1), std::vector<uint32_t>{GrTestTextureId(m_textures[1])});
             EXPECT_EQ(Touched(material, 2), std::vector<uint32_t>{GrTestTextureId(m_textures[2])});
         }},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
    }
    for (HandleRec * handle : opened)
        HandleClose(handle);
}

// Checks the chunk search at the ends of an image, where a wrong bound would read too far or never
// stop. The result points at the chunk's id, not at its data, so a chunk directly after the header
// is found at 8.
TEST(GrQmat, ChunkLookup) {
    struct Case {
        const char * name;
        std::string  image;
        uint32_t     id;
        int          offset;  // -1: not found
    };
    const std::string head = std::string("QMAT") + U32(4);
    // After another chunk the offset is 8 + 8 + 4 = 20: header, chunk head, data. A lone id leaves
    // 4 bytes, too few for a chunk head of 8. With a size of 1 the next position is 17, not 16,
    // and only 7 of the 24 bytes remain. For the wrapping size, 8 + 8 + 0xFFFFFFF8 is 8 again in
    // 32 bits, so a search that added without a check would visit the same chunk forever.
    const Case cases[] = {
        {"one empty chunk in 16 bytes", head + "GRMT" + U32(0), GR_CHUNK_GRMT, 8},
        {"15 bytes", head + "GRMT" + U32(0).substr(0, 3), GR_CHUNK_GRMT, -1},
        {"a lone id at the end", head + "DX9S" + U32(0) + "GRMT", GR_CHUNK_GRMT, -1},
        {"the first of two", head + "GRMT" + U32(0) + "GRMT" + U32(0), GR_CHUNK_GRMT, 8},
        {"a size past the end", head + "DX9S" + U32(1) + "GRMT" + U32(0), GR_CHUNK_GRMT, -1},
        {"a size that would wrap", head + "DX9S" + U32(0xFFFFFFF8) + "GRMT" + U32(0), GR_CHUNK_GRMT, -1},
        {"after another chunk", head + "DX9S" + U32(4) + "abcd" + "GRMT" + U32(0), GR_CHUNK_GRMT, 20},
    };
    for (const Case & c : cases) {
        const uint8_t * image = reinterpret_cast<const uint8_t *>(c.image.data());
        const uint8_t * found = GrMaterialChunkFind(uint32_t(c.image.size()), image, c.id);
        EXPECT_EQ(found ? int(found - image) : -1, c.offset) << c.name;
    }
}

TEST(GrQmat, Params) {
    struct Case {
        std::string grmt;
        bool        ok;
        uint32_t    sortOrder;
        uint32_t    flags;
    };
    // Sort orders in the file are numbered differently from those used at run time: 8 becomes 11
    // and 12 becomes 2. Flags are translated to other bits as well. The last two rows are refused,
    // one for a count of nine transforms and one for being a byte short of 24.
    const Case cases[] = {
        {Grmt(1, 0, 8), true, 11, 0},
        {Grmt(1, 0, 12), true, 2, 0},
        {Grmt(1, 0, 0, 0x1 | 0x2 | 0x80), true, 1, 0x4000 | 0x80000 | 0x4000000},
        {Grmt(1, 0, 0, 0x8 | 0x200), true, 1, 0x300000},
        {Grmt(1, 9), false, 2, 0},
        {Grmt(1).substr(0, 23), false, 2, 0},
    };
    for (const Case & c : cases) {
        std::string image = Image({{"GRMT", c.grmt}});
        GrMaterialParams params;
        EXPECT_EQ(GrMaterialReadParams(uint32_t(image.size()), image.data(), &params), c.ok);
        // Compared after a refusal too: the parameters then hold sort order 2 and no flags, so a
        // caller that goes on reads defined values.
        EXPECT_EQ(params.sortOrder, c.sortOrder);
        EXPECT_EQ(params.flags, c.flags);
    }
}

TEST(GrQmat, NetworkTranslation) {
    // Stages of file operations 15, 6 and 16; flags with file bits 0 and 1 both set; a
    // transform reference past the creator's list; coordinates -7.
    std::string grsn = U32(3);
    // Each offset counts from its own position. Offset a stands at 4 + 4 * a and its array begins
    // at 24 + 12 * a. For a = 1 the value is 24 - 8 + 12 = 28, and 8 + 28 = 36 is where the second
    // array starts.
    for (int a = 0; a < 5; ++a)
        grsn += U32(uint32_t(24 - (4 + 4 * a) + 12 * a));
    auto words = [](std::vector<uint32_t> values) {
        std::string out;
        for (uint32_t v : values)
            out += U32(v);
        return out;
    };
    grsn += words({15, 6, 16}) + words({0, uint32_t(-7), uint32_t(-1)}) + words({0, 1, 2}) +
            words({0x3 | 0x4, 0x1 | 0x4, 0}) + words({0, 1, 0});
    std::string image = Image({{"GRMT", Grmt(2)}, {"GRSN", grsn}});
    GrStageNetwork network;
    ASSERT_EQ(GrMaterialReadNetwork(uint32_t(image.size()), image.data(), {7, 8}, &network), GR_NETWORK_OK);
    // The ops 15, 6 and 16 of the file become 6, 7 and 0.
    EXPECT_EQ(network.ops, (std::vector<uint32_t>{6, 7, 0}));
    EXPECT_EQ(network.coordSets, (std::vector<int32_t>{0, -2, -1}));
    // The file's references 0 and 1 select from the creator's list {7, 8}. Reference 2 has no
    // entry there and becomes -1 without failing the whole network.
    EXPECT_EQ(network.transforms, (std::vector<int32_t>{7, 8, -1}));
    // The first stage's contradictory flags come out as 0, and its bit 0x4 is gone too. In the
    // second stage 0x1 stays and 0x4 becomes 0x8.
    EXPECT_EQ(network.stageFlags, (std::vector<uint32_t>{0, 0x1 | 0x8, 0}));
    // No stages, or an array reaching past the chunk: damaged.
    std::string empty = Image({{"GRMT", Grmt(2)}, {"GRSN", U32(0) + std::string(20, '\0')}});
    EXPECT_EQ(GrMaterialReadNetwork(uint32_t(empty.size()), empty.data(), {}, &network), GR_NETWORK_BAD);
    // The last array should occupy bytes 72 to 84, but the chunk now ends at 80. Image writes the
    // shortened size, so the chunk itself is intact and only the array's end gives the damage
    // away.
    std::string cut = Image({{"GRMT", Grmt(2)}, {"GRSN", grsn.substr(0, grsn.size() - 4)}});
    EXPECT_EQ(GrMaterialReadNetwork(uint32_t(cut.size()), cut.data(), {}, &network), GR_NETWORK_BAD);
}

TEST_F(GrMaterial, FilesLoadThroughThePump) {
    CTestFolder folder("grmat");
    std::string image = Image({{"GRMT", Grmt(1, 0, 4)}, {"DX9S", U32(0) + U32(0)}});
    folder.Put(L"good.qmat", image);
    // Written by hand because Image always puts version 4 in the header. The 24 is the true length
    // of Grmt, which leaves the version as the only difference.
    folder.Put(L"old.qmat", std::string("QMAT") + U32(3) + "GRMT" + U32(24) + Grmt(1));
    folder.Put(L"junk.qmat", std::string("QMAX") + U32(4));
    CTestLogLines log;
    HGrMaterial good = Keep(GrMaterialLoad(folder.Path(L"good.qmat").c_str(), 1, m_textures, 0, nullptr, 0));
    GrMaterialFilePump();
    EXPECT_TRUE(GrMaterialIsValid(GrMaterialFromHandle(good)));
    // The 4 in the file is translated to 7 on the way in.
    EXPECT_EQ(Info(good).sortOrder, 7u);
    // The chunk is returned whole, with its id and size: 8 bytes of head and 8 of data, the last
    // 16 bytes of the image.
    EXPECT_EQ(m_recorder.MaterialChunk(Info(good).objectId, GR_CHUNK_DX9S),
              std::vector<uint8_t>(image.end() - 16, image.end()));
    // The same name again shares the image.
    HGrMaterial again = Keep(GrMaterialLoad(folder.Path(L"good.qmat").c_str(), 1, m_textures, 0, nullptr, 0));
    EXPECT_EQ(GrMaterialFromHandle(again), GrMaterialFromHandle(good));
    // Checked before the failing loads begin, so it speaks for the two good ones alone.
    EXPECT_TRUE(log.Lines().empty());
    // An archive file number that cannot be opened is left unlogged.
    wchar_t archived[FILE_NAME_CHARS];
    FileIdToName(0x12345, archived);
    for (const std::wstring & name : {folder.Path(L"old.qmat"), folder.Path(L"junk.qmat"),
                                      folder.Path(L"missing.qmat"), std::wstring(archived)}) {
        // No pump runs between the load and the question for validity, so a failed load must
        // already be known by then.
        HGrMaterial bad = Keep(GrMaterialLoad(name.c_str(), 1, m_textures, 0, nullptr, 0));
        EXPECT_FALSE(GrMaterialIsValid(GrMaterialFromHandle(bad)));
    }
    // One line per failure, at the load; first use adds none.
    const std::string path = folder.Folder().string();
    // Four names were loaded but three lines are expected, in the order of the loop; the archived
    // name adds none.
    const std::vector<std::string> expected = {
        "Failed to load material from '" + path + "\\old.qmat': Incorrect version",
        "Failed to load material from '" + path + "\\junk.qmat': Incorrect signature",
        "Material '" + path + "\\missing.qmat' file not found",
    };
    EXPECT_EQ(log.Lines(), expected);
}

// Run by tools/qmat.py with its folder in OV_QMAT_DIR: the named images as files, then the
// damaged images from memory that ends at a guard page (every 50th also as a file). Per image a
// line "name valid sort flags" or "name invalid"; the "DX9S" chunk read back as name.dx9s.
TEST(GrQmatForPython, DISABLED_Run) {
    // The DISABLED_ prefix makes GoogleTest skip this test unless disabled tests are asked for, so
    // an ordinary run does not need the variable.
    const char * env = std::getenv("OV_QMAT_DIR");
    ASSERT_TRUE(env);
    std::string folder = env;
    CGrRecorder recorder(DDI_BACKEND_DX9);
    HGrDevice device = GrDeviceCreate(DDI_BACKEND_DX9, 0, nullptr);
    GrDeviceSetDisplayMode(device, GR_DISPLAY_WINDOWED);
    ASSERT_TRUE(GrDeviceValidate(device));
    // One set of four textures serves all images. The texture counts in both input files must
    // therefore not exceed four.
    HandleRec * textures[4];
    for (HandleRec *& texture : textures)
        texture = GrTestCreateTexture();
    std::ofstream out(folder + "\\out.txt");
    std::vector<HGrMaterial> handles;
    // What a back end does with a material: every pass, and its "DX9S".
    auto use = [&](HGrMaterial material, const std::string & name) {
        CGrMaterial * object = GrMaterialFromHandle(material);
        GrMaterialInfo info = GrMaterialGetInfo(object);
        // A back end may ask for an invalid material's passes too: they must stay readable.
        recorder.MaterialPasses(info.objectId, 7);
        std::vector<uint8_t> chunk = recorder.MaterialChunk(info.objectId, GR_CHUNK_DX9S);
        if (!GrMaterialIsValid(object)) {
            out << name << " invalid\n";
            return false;
        }
        // The sort order is written in decimal and the flags in hexadecimal; std::dec restores the
        // stream for the next line.
        out << name << " valid " << info.sortOrder << ' ' << std::hex << info.objectFlags << std::dec << '\n';
        // A material without the chunk leaves no file behind. The temporary stream closes the file
        // at the end of the statement.
        if (!chunk.empty())
            std::ofstream(folder + "\\" + name + ".dx9s", std::ios::binary)
                .write(reinterpret_cast<const char *>(chunk.data()), std::streamsize(chunk.size()));
        return true;
    };
    std::ifstream cases(folder + "\\cases.txt");
    std::string line;
    while (std::getline(cases, line)) {
        std::istringstream fields(line);
        std::string name;
        uint32_t textureCount = 0, transformCount = 0;
        // A line holds the name, the two counts and then as many transforms as the second count
        // says, so the vector can be sized before the rest is read.
        fields >> name >> textureCount >> transformCount;
        std::vector<uint32_t> transforms(transformCount);
        for (uint32_t & t : transforms)
            fields >> t;
        // The characters are widened one by one, which is right only for plain ASCII folders and
        // names.
        std::wstring path(folder.begin(), folder.end());
        path += std::wstring(L"\\") + std::wstring(name.begin(), name.end()) + L".qmat";
        handles.push_back(GrMaterialLoad(path.c_str(), textureCount, textures, transformCount, transforms.data(), 0));
        use(handles.back(), name);
    }
    // The pack is a count followed by records: image size, texture count and transform count as
    // three words, then the transforms, then the image. An image of 40 bytes with two transforms
    // takes 12 + 8 + 40 = 60 bytes. Binary mode keeps line-end bytes in the images unchanged.
    std::ifstream pack(folder + "\\mutants.bin", std::ios::binary);
    // The extra parentheses round the first argument keep this from being parsed as the
    // declaration of a function.
    std::string bytes((std::istreambuf_iterator<char>(pack)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 4u);
    uint32_t count = 0;
    std::memcpy(&count, bytes.data(), 4);
    size_t pos = 4;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t head[3];
        std::memcpy(head, bytes.data() + pos, 12);
        std::vector<uint32_t> transforms(head[2]);
        std::memcpy(transforms.data(), bytes.data() + pos + 12, 4 * head[2]);
        // From here on pos stands at the image. It must stay there until the end of the loop,
        // because the copy to a file further down reads from it again.
        pos += 12 + 4 * head[2];
        // The size must be exactly that of the image, so that reading even one byte too many runs
        // into the guard page.
        void * guarded = OsGuardedAlloc(head[0]);
        std::memcpy(guarded, bytes.data() + pos, head[0]);
        // A new capture for each image, opened before the creation and still open during use(), so
        // a report made only at first use would be caught too.
        CTestLogLines log;
        HGrMaterial material = GrMaterialCreateFromData(head[0], guarded, head[1], textures, head[2],
                                                        transforms.data(), 0);
        std::string name = std::string("m") + std::to_string(i);
        bool valid = use(material, name);
        // Valid ones may carry the reports of a mismatch; invalid ones their reason, except
        // a short transform list, which is reported below the error level.
        for (const std::string & l : log.Lines()) {
            // A mismatch report is accepted for either outcome, but the line about invalid data
            // only when the material really is invalid.
            bool report = l.starts_with("Material expected") || l.starts_with("Embedded material texture types");
            EXPECT_TRUE(report || (!valid && l == "Embedded material data invalid.")) << name << ": " << l;
        }
        GrMaterialParams params;
        // The transform count is looked at only when the parameters could be read. The list is
        // short when the image wants more transforms than the record supplies.
        bool shortList = GrMaterialReadParams(head[0], guarded, &params) && params.transformCount > head[2];
        if (!valid && !shortList) {
            EXPECT_FALSE(log.Lines().empty()) << name;
        }
        // Images 0, 50, 100 and so on are also written out and loaded by name, and must get the
        // same verdict as from memory. The log has been checked by now, so lines from this second
        // load are not examined.
        if (i % 50 == 0) {
            std::string file = folder + "\\" + name + ".qmat";
            std::ofstream(file, std::ios::binary).write(bytes.data() + pos, head[0]);
            std::wstring path(file.begin(), file.end());
            HGrMaterial loaded = GrMaterialLoad(path.c_str(), head[1], textures, head[2], transforms.data(), 0);
            EXPECT_EQ(GrMaterialIsValid(GrMaterialFromHandle(loaded)), valid) << name;
            HandleClose(loaded);
        }
        // The material is closed before its memory is freed, so the order holds even if it still
        // refers to the image.
        HandleClose(material);
        OsGuardedFree(guarded);
        pos += head[0];
    }
    // Materials are closed before the textures they were made with, and the device comes last.
    for (HGrMaterial handle : handles)
        HandleClose(handle);
    for (HandleRec * texture : textures)
        HandleClose(texture);
    HandleClose(device);
}
