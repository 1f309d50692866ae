#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrTexInt.h"
#include "Engine/Gr/GrTexSheet.h"
#include "Engine/Gr/Support/GrTexFixture.h"
#include "Engine/Image/ImgCalc.h"
#include "Support/TestAssert.h"

#include <cstring>

namespace {

using GrTexSheet = GrTextureFixture;

enum Op { ALLOC, ROOM, FULL, CLOSE, CLOSE_SHEET };

// One step on a 256 x 256 sheet and what follows: the rectangle (ALLOC; all zero for none),
// the answer (ROOM, FULL), the tree's node count and free area after it. CLOSE closes the
// texture of the `w`-th allocation of the scenario.
struct Step {
    Op       op;
    uint32_t w, h;
    ImgRect  rect;
    uint32_t answer;
    uint32_t nodes;
    uint32_t freeArea;
};

struct Scenario {
    const char *      name;
    std::vector<Step> steps;
};

constexpr uint32_t ALL = 65536;

const Scenario SCENARIOS[] = {
    {"a row per height, freed space merges back",
     {
         {ALLOC, 64, 32, {0, 0, 64, 32}, 0, 5, ALL - 2048},
         {ALLOC, 64, 32, {64, 0, 128, 32}, 0, 7, ALL - 4096},
         {ALLOC, 32, 64, {0, 32, 32, 96}, 0, 11, ALL - 6144},
         {ROOM, 64, 64, {}, 1, 11, ALL - 6144},
         {ROOM, 300, 2, {}, 0, 11, ALL - 6144},
         {CLOSE, 1, 0, {}, 0, 9, ALL - 4096},
         {CLOSE, 0, 0, {}, 0, 7, ALL - 2048},
         {CLOSE, 2, 0, {}, 0, 1, ALL},
         {ALLOC, 64, 32, {0, 0, 64, 32}, 0, 5, ALL - 2048},
     }},
    {"the whole sheet is the root",
     {
         {ALLOC, 256, 256, {0, 0, 256, 256}, 0, 1, 0},
         {FULL, 0, 0, {}, 1, 1, 0},
         {ALLOC, 4, 4, {}, 0, 1, 0},
         {ROOM, 4, 4, {}, 0, 1, 0},
         {CLOSE, 0, 0, {}, 0, 1, ALL},
         {FULL, 0, 0, {}, 0, 1, ALL},
     }},
    {"large requests are answered from the free area",
     {
         {ALLOC, 256, 64, {0, 0, 256, 64}, 0, 3, ALL - 16384},
         {ALLOC, 256, 64, {0, 64, 256, 128}, 0, 5, ALL - 32768},
         {ALLOC, 256, 64, {0, 128, 256, 192}, 0, 7, ALL - 49152},
         // Only a 256 x 64 row is left: no search, so the answer is yes though it does not fit.
         {ROOM, 128, 128, {}, 1, 7, 16384},
         {ALLOC, 128, 128, {}, 0, 7, 16384},
         {ROOM, 64, 64, {}, 1, 7, 16384},
         {ROOM, 64, 65, {}, 0, 7, 16384},
         {ALLOC, 64, 64, {0, 192, 64, 256}, 0, 9, 12288},
         {ROOM, 128, 128, {}, 0, 9, 12288},
     }},
    {"a rectangle closed after its sheet frees only its record",
     {
         {ALLOC, 64, 32, {0, 0, 64, 32}, 0, 5, ALL - 2048},
         {ALLOC, 16, 16, {0, 32, 16, 48}, 0, 9, ALL - 2304},
         {CLOSE, 1, 0, {}, 0, 5, ALL - 2048},
         {CLOSE_SHEET, 0, 0, {}, 0, 0, 0},
         {CLOSE, 0, 0, {}, 0, 0, 0},
     }},
};

bool SameRect(const ImgRect & a, const ImgRect & b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Rows of a rectangle of an "ARGB 8888" level of `width` texels.
std::vector<uint8_t> Cut(const std::vector<uint8_t> & level, uint32_t width, const ImgRect & rect) {
    std::vector<uint8_t> out;
    for (uint32_t y = rect.top; y < rect.bottom; ++y) {
        const uint8_t * row = level.data() + (size_t(y) * width + rect.left) * 4;
        out.insert(out.end(), row, row + (rect.right - rect.left) * 4);
    }
    return out;
}

std::vector<uint8_t> SheetLevel(CIGrTextureRef * ref, uint32_t width, uint32_t level) {
    width >>= level;
    std::vector<uint8_t> out(size_t(width) * width * 4);
    DdiTextureBltAll(GrTextureGetId(ref), out.data(), IMG_ARGB_8888, width * 4, level);
    return out;
}

} // namespace

TEST_F(GrTexSheet, PacksHandsOutAndTakesBackRectangles) {
    for (const Scenario & scenario : SCENARIOS) {
        SCOPED_TRACE(scenario.name);
        HGrTextureSheet sheet = GrTextureSheetCreate({256, 256});
        HGrTexture whole = GrTextureSheetGetTexture(sheet);
        std::vector<HGrTexture> handed;
        for (size_t n = 0; n < scenario.steps.size(); ++n) {
            const Step & step = scenario.steps[n];
            SCOPED_TRACE(n);
            switch (step.op) {
            case ALLOC: {
                ImgRect rect{};
                HGrTexture texture = GrTextureSheetAlloc(sheet, {step.w, step.h}, &rect);
                ASSERT_EQ(texture != nullptr, step.rect.right != 0);
                if (texture) {
                    EXPECT_TRUE(SameRect(rect, step.rect));
                    // A texture on the whole sheet, one record per handle.
                    EXPECT_EQ(Id(texture), Id(whole));
                    EXPECT_NE(GrTextureRefFromHandle(texture), GrTextureRefFromHandle(whole));
                    handed.push_back(texture);
                }
                break;
            }
            case ROOM:
                EXPECT_EQ(GrTextureSheetHasRoom(sheet, {step.w, step.h}), step.answer != 0);
                break;
            case FULL:
                EXPECT_EQ(GrTextureSheetIsFull(sheet), step.answer != 0);
                break;
            case CLOSE:
                HandleClose(handed[step.w]);
                break;
            case CLOSE_SHEET:
                HandleClose(sheet);
                sheet = nullptr;
                break;
            }
            if (sheet) {
                EXPECT_EQ(GrTextureSheetTestNodeCount(sheet), step.nodes);
                EXPECT_EQ(GrTextureSheetTestFreeArea(sheet), step.freeArea);
            }
        }
        // The sheet's texture outlives the sheet while a handle holds it.
        EXPECT_NE(Id(whole), 0u);
        HandleClose(whole);
        if (sheet)
            HandleClose(sheet);
    }
    // A texture handle is not a sheet.
    HGrTexture texture = Keep(GrTextureCreateEmpty(IMG_ARGB_8888, {16, 16}, 0, 0));
    EXPECT_ASSERTS(GrTextureSheetIsFull(texture));
}

// Render-target sheets are exempt from the power-of-two rule, like every render target.
TEST_F(GrTexSheet, ARenderTargetSheetMayHaveAnySize) {
    HGrTextureSheet sheet = GrTextureSheetCreate({96, 48});
    HGrTexture whole = GrTextureSheetGetTexture(sheet);
    ImgRect rect{};
    HGrTexture part = GrTextureSheetAlloc(sheet, {40, 20}, &rect);
    ASSERT_NE(part, nullptr);
    EXPECT_TRUE(SameRect(rect, {0, 0, 40, 20}));
    EXPECT_EQ(Id(part), Id(whole));
    for (HGrTexture handle : {part, whole, HGrTexture(sheet)})
        HandleClose(handle);
}

TEST_F(GrTexSheet, PlacedImagesLandInTheirRectanglesOnly) {
    // Neither a render target nor without mips: the sheet texture has the full chain.
    CIGrTextureSheet * sheet = GrTextureSheetNew({64, 64}, IMG_ARGB_8888, 0);
    ImgBuffer * first = GrTestPattern(IMG_ARGB_8888, {32, 32}, 1);
    ImgBuffer * second = GrTestPattern(IMG_ARGB_8888, {32, 32}, 2);
    ImgRect rect{};
    CIGrTextureRef * placed = GrTextureSheetPlace(sheet, {32, 32}, first, IMG_ARGB_8888, {32, 32}, 6, &rect);
    ASSERT_TRUE(placed);
    EXPECT_TRUE(SameRect(rect, {0, 0, 32, 32}));
    DdiSize size{};
    uint32_t levels = 0;
    uint32_t flags = 0;
    DdiTextureGetData(GrTextureGetId(placed), &size, &levels, &flags);
    EXPECT_EQ(size.width, 64u);
    EXPECT_EQ(levels, ImgCalcMaxLevels({64, 64}));
    EXPECT_TRUE(flags & GR_TEXTURE_WRITABLE);
    // Giving it back merges the tree, so the next image lands in the same place; only its
    // one level is written there, the levels below keep the first image.
    placed->Release();
    placed = GrTextureSheetPlace(sheet, {32, 32}, second, IMG_ARGB_8888, {32, 32}, 1, &rect);
    ASSERT_TRUE(placed);
    EXPECT_TRUE(SameRect(rect, {0, 0, 32, 32}));
    EXPECT_EQ(Cut(SheetLevel(placed, 64, 0), 64, rect), GrTestLevel(second, IMG_ARGB_8888, {32, 32}, 0));
    EXPECT_EQ(Cut(SheetLevel(placed, 64, 1), 32, {0, 0, 16, 16}), GrTestLevel(first, IMG_ARGB_8888, {32, 32}, 1));
    // A smaller part of a larger image: its top-left corner, at the rectangle's corner.
    CIGrTextureRef * corner = GrTextureSheetPlace(sheet, {8, 4}, second, IMG_ARGB_8888, {32, 32}, 1, &rect);
    ASSERT_TRUE(corner);
    std::vector<uint8_t> expected = Cut(GrTestLevel(second, IMG_ARGB_8888, {32, 32}, 0), 32, {0, 0, 8, 4});
    EXPECT_EQ(Cut(SheetLevel(corner, 64, 0), 64, rect), expected);
    // Too small an image, and mips offered to a sheet without them, are the caller's faults.
    EXPECT_ASSERTS(GrTextureSheetPlace(sheet, {32, 33}, second, IMG_ARGB_8888, {32, 32}, 1, &rect));
    CIGrTextureSheet * flat = GrTextureSheetNew({64, 64}, IMG_ARGB_4444, GR_TEXTURE_NO_MIPS);
    EXPECT_ASSERTS(GrTextureSheetPlace(flat, {32, 32}, second, IMG_ARGB_8888, {32, 32}, 2, &rect));
    GrTextureSheetDelete(flat);
    // The records outlive the sheet.
    GrTextureSheetDelete(sheet);
    EXPECT_EQ(Cut(SheetLevel(placed, 64, 0), 64, {0, 0, 32, 32}), GrTestLevel(second, IMG_ARGB_8888, {32, 32}, 0));
    placed->Release();
    corner->Release();
    ImgMemFree(first);
    ImgMemFree(second);
}
