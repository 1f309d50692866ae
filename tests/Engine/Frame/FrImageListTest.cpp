// Image lists on the recording device: entry allocation, cell addressing, page textures and
// materials, misuse, drawing an entry; and a picture ImageMagick made, copied and composed
// (tools/img_fixtures.py --frame compares those with Pillow's decode).
#include "FrContentSupport.h"
#include "Engine/Frame/FrImageList.h"
#include "Engine/Gr/GrMaterialInt.h"
#include "Engine/Image/ImgCalc.h"
#include "Support/TestAssert.h"
#include "Support/TestCaseFile.h"

#include <cstring>
#include <fstream>

namespace {

// Drives image lists on a recording device and checks what the device ends up holding: page
// textures, page materials and the quad of a drawn entry. Lists handed to Keep stay open until the
// fixture is destroyed, while source textures go through the texture fixture's own Keep. Page and
// DeviceLevel give access to the texels of one page, and Entry reduces an entry's material to its
// texture ids, so a test can compare them with the ids of the pages it expects. Cell rectangles
// are compared as exact floats, in fractions of the page size.
class FrameImageList : public CFrameDrawTest {
protected:
    // gtest calls TearDown before it destroys the fixture, so kept lists are still open during
    // TearDown and close here, in the order they were added.
    ~FrameImageList() override {
        for (HFrameImageList list : m_lists)
            HandleClose(list);
    }
    // Takes over the handle: a test must not close a kept list itself, or the destructor would
    // close it a second time. The handle is returned so that the call can wrap the creation.
    HFrameImageList Keep(HFrameImageList list) {
        m_lists.push_back(list);
        return list;
    }
    HGrTexture Source(ImgSize size, uint32_t seed) {
        ImgBuffer * image = GrTestPattern(IMG_ARGB_8888, size, seed);
        // The call is qualified because this class's Keep for image lists hides the one of the
        // same name for textures.
        return GrTextureFixture::Keep(
            GrTextureCreate(image, IMG_ARGB_8888, size, ImgCalcMaxLevels(size), GR_TEXTURE_TRANSFER));
    }
    // Gives null while the layer has no texture for that page. Tests use the result without
    // closing it, unlike the material handle of FrImageListGetEntry.
    static HandleRec * Page(HFrameImageList list, uint32_t layer, uint32_t page) {
        return IFrame::ImageListPage(IFrame::ImageListOf(list), layer, page);
    }
    // Level 0 as the device fetched it.
    std::vector<uint8_t> DeviceLevel(HGrTexture texture) {
        // The touch comes first so that the recorder holds the texture when it is looked up by id.
        Touch(texture);
        const CGrRecorder::DeviceTexture * stored = m_recorder.Texture(Id(texture));
        // An ASSERT macro returns without a value and cannot be used in this function, so a
        // missing texture is reported here and gives an empty vector.
        EXPECT_TRUE(stored);
        return stored ? stored->levels[0] : std::vector<uint8_t>();
    }
    // The ids of a material's textures.
    static std::vector<uint32_t> MaterialTextures(HGrMaterial material) {
        const uint32_t * ids = nullptr;
        const uint32_t count = DdiMaterialGetTextures(GrMaterialGetInfo(GrMaterialFromHandle(material)).collageId, &ids);
        // Copies the ids, so the result stays usable after the material is closed.
        return {ids, ids + count};
    }
    // The entry's material (closed here) and its texture rectangle.
    std::vector<uint32_t> Entry(HFrameImageList list, uint32_t entry, Vec2 * size, Vec2 * origin) {
        // FrImageListGetEntry hands out a handle that the caller closes; the ids are read before
        // that happens.
        HGrMaterial material = FrImageListGetEntry(list, entry, size, origin);
        std::vector<uint32_t> textures = MaterialTextures(material);
        HandleClose(material);
        return textures;
    }
    // A w x h rectangle at (x, y) of a 32-bit image `width` pixels wide.
    static std::vector<uint8_t> Cut(const std::vector<uint8_t> & image, uint32_t width, uint32_t x, uint32_t y,
                                    uint32_t w, uint32_t h) {
        std::vector<uint8_t> out;
        for (uint32_t row = y; row < y + h; ++row) {
            // Byte offset of the row's first texel: for width 64, x 8 and row 4 it is (4 * 64 + 8)
            // * 4 = 1056. Nothing is clipped, so the rectangle must lie inside the image.
            const uint8_t * from = image.data() + (size_t(row) * width + x) * 4;
            out.insert(out.end(), from, from + size_t(w) * 4);
        }
        return out;
    }

    // Writes "ARGB 8888" texels as R, G, B, A bytes.
    static void WriteRgba(const std::string & path, const std::vector<uint8_t> & texels) {
        std::string bytes(texels.size(), 0);
        for (size_t i = 0; i + 3 < texels.size(); i += 4) {
            // The texels lie in memory as B, G, R, A, so bytes 10 20 30 FF are written as 30 20 10
            // FF.
            const char rgba[4] = {char(texels[i + 2]), char(texels[i + 1]), char(texels[i]), char(texels[i + 3])};
            bytes.replace(i, 4, rgba, 4);
        }
        // Binary mode keeps a texel byte of 0x0A from being expanded to two bytes on Windows. The
        // temporary stream closes the file at the end of the statement.
        std::ofstream(path, std::ios::binary) << bytes;
    }

    std::vector<HFrameImageList> m_lists;
};

} // namespace

TEST_F(FrameImageList, EntriesReuseTheLastFreedIndex) {
    HFrameImageList list = Keep(FrCreateImageList(IMG_ARGB_8888, 0, 0, {16, 16}));
    for (uint32_t expected : {0u, 1u, 2u})
        EXPECT_EQ(FrImageListAllocEntry(list), expected);
    // With 1 as the only free index it is handed out again; once it is taken, the next allocation
    // extends the list to 3.
    FrImageListFreeEntry(list, 1);
    EXPECT_EQ(FrImageListAllocEntry(list), 1u);
    EXPECT_EQ(FrImageListAllocEntry(list), 3u);
    // Freed indices come back last in, first out: 0 then 2 are freed, so 2 is returned before 0.
    FrImageListFreeEntry(list, 0);
    FrImageListFreeEntry(list, 2);
    EXPECT_EQ(FrImageListAllocEntry(list), 2u);
    EXPECT_EQ(FrImageListAllocEntry(list), 0u);
}

TEST_F(FrameImageList, ACreatedListGivesEveryEntryAPageOfItsOwn) {
    HFrameImageList list = Keep(FrCreateImageList(IMG_ARGB_8888, 3, 0, {24, 20}));
    // The list reports the cell size it was asked for, not the 32 x 32 size of the page texture
    // behind it.
    const Vec2 cell = FrImageListGetSize(list);
    EXPECT_EQ(cell.x, 24.0f);
    EXPECT_EQ(cell.y, 20.0f);
    HGrTexture source = Source({64, 64}, 1);
    const std::vector<uint8_t> pixels = DeviceLevel(source);
    std::vector<uint32_t> pages;
    for (uint32_t entry = 0; entry < 3; ++entry) {
        SCOPED_TRACE(entry);
        ASSERT_EQ(FrImageListAllocEntry(list), entry);
        // The source corner moves by (8, 4) per entry, so each page must hold different pixels.
        // The last cell covers x 16 to 40 and y 8 to 28, still inside the 64 x 64 source.
        FrImageListSetEntry(list, entry, source, 8 * entry, 4 * entry, 0, 0);
        HandleRec * page = Page(list, 0, entry);
        ASSERT_TRUE(page);
        Vec2 size, origin;
        EXPECT_EQ(Entry(list, entry, &size, &origin), std::vector<uint32_t>{Id(page)});
        // The rectangle is inset by half a texel on each side: it runs from 0.5 to 23.5 across and
        // from 0.5 to 19.5 down, which gives sizes of 23 and 19 texels of a 32 texel page.
        EXPECT_EQ(origin.x, 0.5f / 32);
        EXPECT_EQ(origin.y, 0.5f / 32);
        EXPECT_EQ(size.x, 23.0f / 32);
        EXPECT_EQ(size.y, 19.0f / 32);
        // The comma operator makes the touch happen before the lookup.
        const CGrRecorder::DeviceTexture * stored = (Touch(page), m_recorder.Texture(Id(page)));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->width, 32u);
        EXPECT_EQ(stored->height, 32u);
        // Only the 24 x 20 cell is compared; the rest of the 32 x 32 page is left unchecked.
        EXPECT_EQ(Cut(stored->levels[0], 32, 0, 0, 24, 20), Cut(pixels, 64, 8 * entry, 4 * entry, 24, 20));
        pages.push_back(Id(page));
    }
    EXPECT_NE(pages[0], pages[1]);
    EXPECT_NE(pages[1], pages[2]);
    // An entry never written shows an empty page of its own.
    const uint32_t blank = FrImageListAllocEntry(list);
    Vec2 size, origin;
    EXPECT_EQ(Entry(list, blank, &size, &origin).size(), 1u);
    EXPECT_TRUE(Page(list, 0, blank));
}

TEST_F(FrameImageList, AListFromAFileAddressesItsCellsInRows) {
    HFrameImageList list = Keep(FrCreateImageListFromFile(IMG_ARGB_8888, 0, 0, {32, 32}, {256, 128},
                                                          L"no-such-picture.tga", 20));
    // The missing file is the core's to report; the list keeps the placeholder as its page.
    EXPECT_FALSE(Logged().empty());
    Vec2 size, origin;
    // A 256 x 128 picture of 32 x 32 cells has 8 columns. Entry 9 is column 1, row 1, so its
    // corner is (32, 32) and the half texel inset makes that 32.5. The material's texture is page
    // 0, shared by the cells.
    EXPECT_EQ(Entry(list, 9, &size, &origin), std::vector<uint32_t>{Id(Page(list, 0, 0))});
    EXPECT_EQ(origin.x, 32.5f / 256);
    EXPECT_EQ(origin.y, 32.5f / 128);
    EXPECT_EQ(size.x, 31.0f / 256);
    EXPECT_EQ(size.y, 31.0f / 128);
    // Entry 19 is column 3, row 2: its corner is (96, 64).
    Entry(list, 19, &size, &origin);
    EXPECT_EQ(origin.x, 96.5f / 256);
    EXPECT_EQ(origin.y, 64.5f / 128);
    // The 20 cells named at creation, 0 to 19, count as allocated from the start. Index 20 is
    // refused until the allocation below returns it.
    EXPECT_ASSERTS(FrImageListGetEntry(list, 20, &size, &origin));
    EXPECT_EQ(FrImageListAllocEntry(list), 20u);
}

TEST_F(FrameImageList, WritingLayerOneRebuildsThePageMaterialWithBothLayers) {
    HFrameImageList list = Keep(FrCreateImageList(IMG_ARGB_8888, 0, 0, {16, 16}));
    FrImageListAddLayer(list, IMG_ARGB_8888, 1, 0);
    HGrTexture source = Source({16, 16}, 2);
    const uint32_t entry = FrImageListAllocEntry(list);
    FrImageListSetEntry(list, entry, source, 0, 0, 0, 0);
    Vec2 size, origin;
    // Adding a layer creates no texture for it: until layer 1 is written, the material has the
    // layer 0 page alone.
    EXPECT_EQ(Entry(list, entry, &size, &origin), std::vector<uint32_t>{Id(Page(list, 0, 0))});
    EXPECT_FALSE(Page(list, 1, 0));
    // A last argument of 2 sends the pixels to layer 1, where 0 sends them to layer 0.
    FrImageListSetEntry(list, entry, source, 0, 0, 0, 2);
    ASSERT_TRUE(Page(list, 1, 0));
    EXPECT_EQ(Entry(list, entry, &size, &origin), (std::vector<uint32_t>{Id(Page(list, 0, 0)), Id(Page(list, 1, 0))}));
    // The material is built once per page: the same object until a page texture is created.
    HGrMaterial first = FrImageListGetEntry(list, entry, &size, &origin);
    HGrMaterial second = FrImageListGetEntry(list, entry, &size, &origin);
    // Each call opens a new handle, so both must be closed, but the two lead to one shared
    // material object.
    EXPECT_NE(first, second);
    EXPECT_EQ(GrMaterialFromHandle(first), GrMaterialFromHandle(second));
    HandleClose(first);
    HandleClose(second);
}

TEST_F(FrameImageList, MisusedEntriesLayersAndFilesAreFatal) {
    HFrameImageList list = Keep(FrCreateImageList(IMG_ARGB_8888, 0, 0, {16, 16}));
    HFrameImageList other = Keep(FrCreateImageList(IMG_ARGB_8888, 0, 0, {16, 8}));
    HGrTexture source = Source({16, 16}, 3);
    const uint32_t kept = FrImageListAllocEntry(list), freed = FrImageListAllocEntry(list);
    FrImageListFreeEntry(list, freed);
    const uint32_t otherEntry = FrImageListAllocEntry(other);
    Vec2 size, origin;
    // One index was allocated and then freed, the other was never allocated; both must be refused
    // by each call that takes an entry.
    for (uint32_t entry : {freed, freed + 1}) {
        SCOPED_TRACE(entry);
        EXPECT_ASSERTS(FrImageListGetEntry(list, entry, &size, &origin));
        EXPECT_ASSERTS(FrImageListSetEntry(list, entry, source, 0, 0, 0, 0));
        EXPECT_ASSERTS(FrImageListFreeEntry(list, entry));
        EXPECT_ASSERTS(FrImageListGetComposedTexture(list, entry, &size, &origin));
    }
    EXPECT_ASSERTS(FrImageListGetEntry(list, kept, nullptr, &origin));
    EXPECT_ASSERTS(FrImageListGetComposedTexture(list, kept, &size, nullptr));
    EXPECT_ASSERTS(FrImageListSetEntry(list, kept, source, 0, 0, 0, 2));  // no layer 1
    // The cells are 16 x 16 and 16 x 8, and a copy needs equal cell sizes.
    EXPECT_ASSERTS(FrImageListCopyEntry(list, kept, other, otherEntry, 0));
    // The first added layer is accepted and the second is fatal, so a list has at most two layers.
    FrImageListAddLayer(list, IMG_ARGB_8888, 0, 0);
    EXPECT_ASSERTS(FrImageListAddLayer(list, IMG_ARGB_8888, 0, 0));
    EXPECT_ASSERTS(FrCreateImageList(IMG_ARGB_8888, 0, 0, {0, 16}));
    EXPECT_ASSERTS(FrCreateImageList(IMG_ARGB_8888, 0, 0, {513, 16}));
    EXPECT_ASSERTS(FrCreateImageListFromFile(IMG_ARGB_8888, 0, 0, {32, 32}, {256, 128}, nullptr, 1));
    EXPECT_ASSERTS(FrCreateImageListFromFile(IMG_ARGB_8888, 0, 0, {32, 0}, {256, 128}, L"a.tga", 1));
    // A cell 32 high does not fit in a picture 16 high, so not even one row of cells exists.
    EXPECT_ASSERTS(FrCreateImageListFromFile(IMG_ARGB_8888, 0, 0, {32, 32}, {256, 16}, L"a.tga", 1));
}

TEST_F(FrameImageList, AnEntryIsDrawnAsAQuadOverItsCell) {
    HFrameImageList list = Keep(FrCreateImageList(IMG_ARGB_8888, 0, 0, {24, 20}));
    FrImageListSetEntry(list, FrImageListAllocEntry(list), Source({32, 32}, 4), 0, 0, 0, 0);
    const FrameId frame = Make(0, 0, 0, {10, 10, 100, 100});
    HGrModel model = nullptr;
    // The entry is drawn from the frame's content handler, which Step runs. The lambda holds
    // references to list and model, so both must outlive that call.
    Drawn(frame).onContent = [&](FrameId id) { FrDrawImageListEntry(id, {2, 3, 26, 23}, list, 0, 4, &model); };
    Step();
    ASSERT_TRUE(model);
    EXPECT_TRUE(DrewModel(model));
    const GrModelPart part = GrModelTestPart(model, 0);
    uint32_t count = 0;
    const void * data = nullptr;
    GrFvfCode format = 0;
    DdiGeosetGetData(part.geosetId, &count, &data, &format);
    ASSERT_EQ(count, 4u);
    // Each vertex is five floats: x, y, z, u, v.
    const auto * v = static_cast<const float(*)[5]>(data);
    const float u0 = 0.5f / 32, v0 = 0.5f / 32, u1 = u0 + 23.0f / 32, v1 = v0 + 19.0f / 32;
    // The lower y, 3, takes v1 and the higher y, 23, takes v0, so the first row of the cell lands
    // at the larger y. Swapping the v values would draw the image upside down.
    const float expected[4][5] = {{2, 3, 0, u0, v1}, {26, 3, 0, u1, v1}, {2, 23, 0, u0, v0}, {26, 23, 0, u1, v0}};
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(v[i][k], expected[i][k]) << i << "," << k;
    }
    // The page's material.
    Vec2 size, origin;
    const GrMaterialInfo info = GrMaterialGetInfo(GrMaterialFromHandle(Open(FrImageListGetEntry(list, 0, &size, &origin))));
    // A fresh request for entry 0 must lead to the same material object as the drawn part, not to
    // an equal copy.
    EXPECT_EQ(part.materialObjectId, info.objectId);
    EXPECT_EQ(part.collageId, info.collageId);
}

// ImageMagick's picture of 8 x 4 cells (tools/img_fixtures.py --frame): cells 9 and 22 copied
// into both layers of a created list and composed, as the device fetches them, for the script
// to compare with Pillow's decode.
TEST_F(FrameImageList, APictureCopiedAndComposedAsTheDeviceFetchesIt) {
    const char * folder = TestCaseFilePath("OV_FRAME_IMAGES");
    if (!folder)
        GTEST_SKIP() << "runs as Engine_Frame_images";
    const std::string base = std::string(folder) + "\\";
    const std::string picture = base + "cells.tga";
    HFrameImageList cells = Keep(FrCreateImageListFromFile(IMG_ARGB_8888, 0, 0, {32, 32}, {256, 128},
                                                           std::wstring(picture.begin(), picture.end()).c_str(), 32));
    HFrameImageList list = Keep(FrCreateImageList(IMG_ARGB_8888, 0, 0, {32, 32}));
    // Layer 1 has to exist before the copy that targets it below.
    FrImageListAddLayer(list, IMG_ARGB_8888, 0, 0);
    const uint32_t entry = FrImageListAllocEntry(list);
    // With 8 cells in a row, cell 9 has its corner at (32, 32) and cell 22, column 6 of row 2, at
    // (192, 64).
    FrImageListCopyEntry(list, entry, cells, 9, 0);
    FrImageListCopyEntry(list, entry, cells, 22, 2);
    Vec2 size, origin;
    HGrTexture composed = GrTextureFixture::Keep(FrImageListGetComposedTexture(list, entry, &size, &origin));
    EXPECT_EQ(origin.x, 0.5f / 32);
    EXPECT_EQ(origin.y, 0.5f / 32);
    EXPECT_EQ(size.x, 31.0f / 32);
    EXPECT_EQ(size.y, 31.0f / 32);
    const std::vector<uint8_t> layer0 = DeviceLevel(Page(list, 0, entry)), layer1 = DeviceLevel(Page(list, 1, entry));
    const std::vector<uint8_t> both = DeviceLevel(composed);
    ASSERT_EQ(layer0.size(), 32u * 32 * 4);
    ASSERT_EQ(both.size(), layer0.size());
    // Different pixels show that the second copy did not land in layer 0 or repeat the first cell.
    EXPECT_NE(layer0, layer1);
    WriteRgba(base + "copy-9.rgba", layer0);
    WriteRgba(base + "copy-22.rgba", layer1);
    WriteRgba(base + "composed-9-22.rgba", both);
    // An empty log also shows that the picture was found, since a missing file is logged.
    EXPECT_EQ(Logged(), std::vector<std::string>{});
}
