// Fonts on the recorder: measuring with the built-in font, and ranges written by the content
// generator's font module (tools/content/fonts.py, a setup step of CTest) read, released and drawn;
// the drawn lines are read back from the sheet pages the device fetched.
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Engine/Gr/GrFont.h"
#include "Engine/Gr/GrFontInt.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrPerf.h"
#include "Engine/Gr/Support/GrCamera.h"
#include "Engine/Gr/Support/GrTexFixture.h"
#include "Support/TestAssert.h"
#include "Support/TestCaseFile.h"
#include "Support/TestFolder.h"

#include <cmath>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <map>

namespace {

constexpr uint32_t WHITE = 0xFFFFFFFF;
// Wide enough to cut nothing that these tests draw.
constexpr FntClip EVERYWHERE = {-1e6f, -1e6f, 1e6f, 1e6f};

// Measures at the font's own line height and up to the terminating 0, and rounds the width to
// whole pixels so that tests can compare it exactly.
uint32_t Measure(HGrFont font, const wchar_t text[], uint32_t flags = 0, float maxWidth = 1e30f,
                 uint32_t * count = nullptr) {
    uint32_t counted = 0;
    float width = 0;
    const float lineHeight = float(GrFontGetMetrics(font).lineHeight);
    GrFontMeasureText(font, text, uint32_t(std::wcslen(text)), maxWidth, lineHeight, flags, &counted, &width);
    if (count)
        *count = counted;
    return uint32_t(std::lround(width));
}

// One band as the device shows it: the texels between its quad's texture coordinates.
struct Band {
    float              xLeft;
    uint32_t           columns;
    uint32_t           rows;
    uint32_t           texelX;
    uint32_t           texelY;
    // Belongs to the recorder; a band only points at it.
    const CGrRecorder::DeviceTexture * page;
};

class GrFontFixture : public GrTextureFixture {
protected:
    ~GrFontFixture() override {
        GrDevicePresent(m_device);  // the end of the scene releases the render queue
        // Closes in the order of creation, so a font goes before the models built from it.
        for (HandleRec * handle : m_handles)
            HandleClose(handle);
    }
    // Hands the handle back so that a creation can be wrapped in place. The last entry is the
    // newest object, which one test uses to reach the model it has just built.
    HandleRec * Keep(HandleRec * handle) {
        m_handles.push_back(handle);
        return handle;
    }
    HGrModel Build(HGrFont font, const wchar_t text[], uint32_t flags = 0, const FntClip & clip = EVERYWHERE) {
        const float lineHeight = float(GrFontGetMetrics(font).lineHeight);
        HGrModel model = Keep(GrFontBuildModel(font, text, uint32_t(std::wcslen(text)), lineHeight, {0, 0, 0},
                                               clip, &WHITE, flags));
        // The model needs a camera before it can be drawn, so one is bound here for every built
        // model.
        GrTestBindCamera(1, &model, true);
        return model;
    }

    // Draws the model so that the device fetches its pages; its bands in order.
    std::vector<Band> Bands(HGrModel model) {
        GrDeviceRenderModels(m_device, 1, &model, 0);
        // The recorder has a page's texels only after the device has fetched them, so the flush
        // has to come before any texture is looked up.
        Flush();
        std::vector<Band> bands;
        for (uint32_t p = 0; p < GrModelTestPartCount(model); ++p) {
            const GrModelPart & part = GrModelTestPart(model, p);
            EXPECT_EQ(part.creationFlags, 0x3E0u);
            const uint32_t * ids = nullptr;
            EXPECT_EQ(DdiMaterialGetTextures(part.collageId, &ids), 1u);
            const CGrRecorder::DeviceTexture * page = m_recorder.Texture(ids[0]);
            EXPECT_TRUE(page);
            EXPECT_EQ(page->format, uint32_t(IMG_ARGB_4444));
            EXPECT_EQ(page->width, 256u);
            const GrGeosetTestData & geoset = GrGeosetTestGet(part.geosetId);
            EXPECT_EQ(geoset.format, GR_VERTEX_XYZ_UV);
            // A vertex is five floats, x, y, z, u and v, so a quad takes 20 floats and 6 indices.
            // The second quad must use the indices 4, 5, 6, 6, 5, 7.
            for (size_t q = 0; q * 20 < geoset.vertices.size(); ++q) {
                const float * v = &geoset.vertices[q * 20];  // top-left, top-right, bottom-left, bottom-right
                const uint16_t * index = &geoset.indices[q * 6];
                const uint16_t base = uint16_t(q * 4);
                EXPECT_EQ(std::vector<uint16_t>(index, index + 6),
                          (std::vector<uint16_t>{base, uint16_t(base + 1), uint16_t(base + 2), uint16_t(base + 2),
                                                 uint16_t(base + 1), uint16_t(base + 3)}));
                // Every corner samples the middle of a texel, one texel per pixel.
                for (int corner = 0; corner < 4; ++corner) {
                    const float * c = v + corner * 5;
                    EXPECT_NEAR(c[3] * 256 - std::floor(c[3] * 256), 0.5f, 1e-3f);
                    EXPECT_NEAR(c[4] * 256 - std::floor(c[4] * 256), 0.5f, 1e-3f);
                }
                // Across, the corners lie on the first and last column, so x from 0 to 9 means 10
                // columns and the texture span is 9 texels. Down, the difference is the row count
                // itself and the texture span equals it. The top has the larger y.
                const float columns = v[5] - v[0] + 1, rows = v[1] - v[11];
                EXPECT_NEAR((v[8] - v[3]) * 256, columns - 1, 1e-3f);
                EXPECT_NEAR((v[14] - v[4]) * 256, rows, 1e-3f);
                // The coordinates point at texel middles, so dropping the fraction gives the texel
                // itself: 12.5 becomes 12.
                bands.push_back({v[0], uint32_t(std::lround(columns)), uint32_t(std::lround(rows)),
                                 uint32_t(v[3] * 256), uint32_t(v[4] * 256), page});
            }
        }
        return bands;
    }

    // Alpha (4 bits) of every pixel of the line the bands show, by text pixel; the first band's
    // column 0 is text column -1.
    static std::vector<std::vector<uint8_t>> Picture(const std::vector<Band> & bands, uint32_t width,
                                                     uint32_t height) {
        std::vector<std::vector<uint8_t>> picture(height, std::vector<uint8_t>(width, 0));
        for (const Band & band : bands) {
            for (uint32_t row = 0; row < band.rows && row < height; ++row) {
                for (uint32_t column = 0; column < band.columns; ++column) {
                    // Signed, because column 0 of a band at 0 lands on -1 and must be skipped
                    // instead of wrapping round to a huge index.
                    const int64_t x = int64_t(std::lround(band.xLeft)) - 1 + column;
                    if (x < 0 || x >= int64_t(width))
                        continue;
                    // A page is 256 texels wide with two bytes each. The second byte holds the
                    // high half of the texel and its upper four bits are the alpha, so the bytes
                    // 0x34 0xF2 give 15. Where bands overlap, the later one wins.
                    const size_t texel = size_t(band.texelY + row) * 256 + band.texelX + column;
                    const uint8_t * bytes = band.page->levels[0].data() + texel * 2;
                    picture[row][size_t(x)] = uint8_t(bytes[1] >> 4);
                }
            }
        }
        return picture;
    }

    std::vector<HandleRec *> m_handles;
};

// An interactive context of the test's own, for its substitute clock.
class CClockContext {
public:
    CClockContext() : m_context(PropContextCreate(PROP_CONTEXT_INTERACTIVE)), m_previous(PropGetContext()) {
        // The previous context is remembered before this switch, so the destructor can put it
        // back.
        PropSetContext(m_context);
    }
    ~CClockContext() {
        // The real clock returns while this context is still current. The context is destroyed
        // last, when the thread no longer uses it.
        TimeUseRealClock();
        PropSetContext(m_previous);
        PropContextDestroy(m_context);
    }
    // A copy would destroy the same context twice.
    CClockContext(const CClockContext &) = delete;
    CClockContext & operator=(const CClockContext &) = delete;

private:
    PropContext * m_context;
    PropContext * m_previous;
};

// Takes 8-bit coverage to the 4-bit alpha of a page through the engine's own pixel conversion, so
// expected pictures round as the pages do. 255 gives 15 and 0 gives 0.
uint8_t Narrow(uint8_t coverage) {
    return uint8_t(ImgFmtConvertPixel(IMG_ARGB_4444, IMG_ARGB_8888, uint32_t(coverage) << 24 | 0xFFFFFF) >> 12);
}

} // namespace

TEST_F(GrFontFixture, BuiltInFontCoversCodesFrom33WithItsMetrics) {
    HGrFont font = Keep(GrFontCreateDefault());
    EXPECT_EQ(GrFontGetMetrics(font).maxGlyphWidth, 18u);
    EXPECT_EQ(GrFontGetMetrics(font).lineHeight, 21u);
    EXPECT_EQ(GrFontTestRangeState(font, 0), uint32_t(GR_FONT_RANGE_BUILT_IN));
    // The end is one past the last code, so the font covers up to 126, the tilde measured below.
    EXPECT_EQ(GrFontTestRangeEnd(font, 0), 127u);
    EXPECT_EQ(GR_FONT_BUILTIN_BYTES, 4295u);
    EXPECT_GT(Measure(font, L"~"), 0u);
    EXPECT_ASSERTS(GrFontGetMetrics(nullptr));
}

TEST_F(GrFontFixture, AcceleratorMarksCountButTakeNoRoomUnlessDoubled) {
    HGrFont font = Keep(GrFontCreateDefault());
    uint32_t count = 0;
    // The mark is counted, giving 3 characters, but the width is that of the two letters. Doubled,
    // it stands for one real underscore: 4 characters counted, three of them with width.
    EXPECT_EQ(Measure(font, L"A_B", GR_TEXT_ACCEL, 1e30f, &count), Measure(font, L"AB"));
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(Measure(font, L"A__B", GR_TEXT_ACCEL, 1e30f, &count), Measure(font, L"A_B"));
    EXPECT_EQ(count, 4u);
    // Without the flag a single underscore is an ordinary character with a width.
    EXPECT_GT(Measure(font, L"A_B"), Measure(font, L"AB"));
}

TEST_F(GrFontFixture, SpacesAndUncoveredCharactersAdvanceBySpaceWidth) {
    HGrFont font = Keep(GrFontCreateDefault());
    const uint32_t a = Measure(font, L"A");
    EXPECT_EQ(Measure(font, L"A "), a + 6);
    // The built-in font has no glyph for this code, so it advances by the same 6 pixels as a
    // space.
    EXPECT_EQ(Measure(font, L"A\x4E00"), a + 6);
    EXPECT_EQ(Measure(font, L" "), 6u);
    // The literal is split because B is a hexadecimal digit and would otherwise become part of the
    // escape.
    EXPECT_EQ(Measure(font, L"A B"), Measure(font, L"A\x4E00" L"B"));
    const uint32_t ab = Measure(font, L"AB");
    // A 0 ends the text.
    EXPECT_EQ(Measure(font, L"AB\0CD"), ab);
}

TEST_F(GrFontFixture, FixedDescriptionSpacingFollowsLineHeight) {
    // A description that is not automatic takes its spacing from the line height alone, here with
    // no range loaded: 21 gives 1 and 6, and 48 gives 2 and 12. Its thresholds do not change with
    // the height.
    const struct {
        uint32_t lineHeight, letterSpacing, spaceWidth;
    } cases[] = {{21, 1, 6}, {48, 2, 12}};
    for (const auto & c : cases) {
        HGrFont font = Keep(GrFontCreate(false, {18, c.lineHeight}));
        uint8_t thresholds[4];
        uint32_t letterSpacing = 0, spaceWidth = 0;
        GrFontTestStyle(font, thresholds, &letterSpacing, &spaceWidth);
        EXPECT_EQ(letterSpacing, c.letterSpacing);
        EXPECT_EQ(spaceWidth, c.spaceWidth);
        EXPECT_EQ(std::vector<uint8_t>(thresholds, thresholds + 4), (std::vector<uint8_t>{0, 255, 255, 255}));
    }
}

TEST_F(GrFontFixture, MaximumWidthStopsBeforeTheCharacterThatExceedsIt) {
    HGrFont font = Keep(GrFontCreateDefault());
    // Starts at 9 so that the 0 expected below must have been written by the call.
    uint32_t count = 9;
    EXPECT_EQ(Measure(font, L"WA", 0, 1.0f, &count), 0u);
    EXPECT_EQ(count, 0u);
    const uint32_t w = Measure(font, L"W");
    // The limit is inclusive: a width equal to one W admits that W, and the second one would
    // exceed it.
    EXPECT_EQ(Measure(font, L"WWW", 0, float(w), &count), w);
    EXPECT_EQ(count, 1u);
    // A line height of 0, a missing count and a missing text are each a misuse, with or without
    // characters that would fit.
    EXPECT_ASSERTS(GrFontMeasureText(font, L"W", 1, 10, 0, 0, &count, nullptr));
    EXPECT_ASSERTS(GrFontMeasureText(font, L"W", 1, 10, 21, 0, nullptr, nullptr));
    EXPECT_ASSERTS(GrFontMeasureText(font, nullptr, 1, 10, 21, 0, &count, nullptr));
}

TEST_F(GrFontFixture, MissingRangeFileFailsOnceAndIsNeverReadAgain) {
    CTestFolder folder("grfont");
    HGrFont font = Keep(GrFontCreate(false, {18, 21}));
    // Loading only declares the range. The file is first looked for when a character of it is
    // measured, so the missing file goes unnoticed here.
    GrFontLoadRange(font, 0x21, 0x7F, folder.Path(L"missing.bin").c_str());
    EXPECT_EQ(GrFontTestRangeState(font, 0), uint32_t(GR_FONT_RANGE_DECLARED));
    Logged();
    // Both letters fall back to the space width, 2 * 6 = 12, and this first use is what fails the
    // range.
    EXPECT_EQ(Measure(font, L"AB"), 12u);
    EXPECT_EQ(Logged(), std::vector<std::string>{"Failed to load font range 0x21 - 0x7f"});
    EXPECT_EQ(GrFontTestRangeState(font, 0), uint32_t(GR_FONT_RANGE_FAILED));
    // Puts good glyph data at the path. The width stays 12 and nothing is logged, because a failed
    // range is not tried again.
    folder.Put(L"missing.bin", std::string(GR_FONT_BUILTIN_GLYPHS, GR_FONT_BUILTIN_GLYPHS + GR_FONT_BUILTIN_BYTES));
    EXPECT_EQ(Measure(font, L"AB"), 12u);
    EXPECT_TRUE(Logged().empty());
}

TEST_F(GrFontFixture, TextOutsideTheClipHasNoBandAndNoGeometry) {
    HGrFont font = Keep(GrFontCreateDefault());
    // Sheets may already exist from earlier work, so the count is compared with this value and not
    // with 0.
    const uint32_t sheets = GrFontTestSheetCount();
    // The line starts at the origin and is 21 high, so it lies wholly outside a clip that begins
    // at 100. The model is still created, with its layer set but no parts.
    HGrModel model = Build(font, L"Hidden", 0, {100, 100, 200, 200});
    EXPECT_EQ(GrModelTestPartCount(model), 0u);
    EXPECT_EQ(GrModelTestLayer(model), 6u);
    EXPECT_EQ(GrFontTestSheetCount(), sheets);
    EXPECT_EQ(GrModelTestPartCount(Build(font, L"")), 0u);
    EXPECT_ASSERTS(GrFontBuildModel(font, L"A", 1, 0, {0, 0, 0}, EVERYWHERE, &WHITE, 0));
    EXPECT_ASSERTS(GrFontBuildModel(font, nullptr, 1, 21, {0, 0, 0}, EVERYWHERE, &WHITE, 0));
}

TEST_F(GrFontFixture, AcceleratorIsUnderlinedUnlessTheWholeLineIs) {
    HGrFont font = Keep(GrFontCreateDefault());
    // The widths of the prefixes bound the columns in which B's underline may appear.
    const uint32_t width = Measure(font, L"ABC"), a = Measure(font, L"A"), b = Measure(font, L"AB");
    auto picture = [&](const wchar_t text[], uint32_t flags) {
        return Picture(Bands(Build(font, text, flags)), width, 21);
    };
    const auto plain = picture(L"ABC", 0);
    const auto accel = picture(L"A_BC", GR_TEXT_ACCEL);
    // Only B's columns on the bottom row change: one run, after A's start and before C's end.
    EXPECT_EQ(std::vector<std::vector<uint8_t>>(accel.begin(), accel.end() - 1),
              std::vector<std::vector<uint8_t>>(plain.begin(), plain.end() - 1));
    // Gathers the columns of the bottom row that the mark changed. Each must have reached the full
    // alpha of 15.
    std::vector<uint32_t> changed;
    for (uint32_t x = 0; x < width; ++x) {
        if (accel[20][x] != plain[20][x]) {
            EXPECT_EQ(accel[20][x], 15);
            changed.push_back(x);
        }
    }
    ASSERT_FALSE(changed.empty());
    // A run without gaps: columns 12 to 19, for example, are 19 - 12 + 1 = 8 entries.
    EXPECT_EQ(changed.back() - changed.front() + 1, changed.size());
    // Half of A's width is a loose lower bound, enough to tell B's underline from one that starts
    // under A.
    EXPECT_GT(changed.front(), a / 2);
    EXPECT_LE(changed.back(), b);
    const auto underline = picture(L"ABC", GR_TEXT_UNDERLINE);
    // With the whole line underlined, the mark adds nothing to the picture.
    EXPECT_EQ(picture(L"A_BC", GR_TEXT_ACCEL | GR_TEXT_UNDERLINE), underline);
    EXPECT_EQ(underline[20], std::vector<uint8_t>(width, 15));
    EXPECT_EQ(std::vector<std::vector<uint8_t>>(underline.begin(), underline.end() - 1),
              std::vector<std::vector<uint8_t>>(plain.begin(), plain.end() - 1));
}

TEST_F(GrFontFixture, LongLineSpreadsOverBandsAndTexturesWithoutSeams) {
    // Digits are plain boxes set edge to edge, so a long line of them repeats one period.
    HGrFont font = Keep(GrFontCreateDefault());
    // The width of ten digits is the distance after which the picture must repeat. The assertion
    // on the full width makes sure that no extra spacing creeps in between the repeats.
    const uint32_t period = Measure(font, L"0123456789");
    std::wstring text;
    for (int i = 0; i < 30; ++i)
        text += L"0123456789";
    const uint32_t width = Measure(font, text.c_str());
    ASSERT_EQ(width, 30 * period);
    // The bands are kept because the next build adds another model. The part count below looks at
    // the newest handle and so has to be read before that build.
    const std::vector<Band> bands = Bands(Build(font, text.c_str()));
    EXPECT_EQ(GrModelTestPartCount(m_handles.back()), 2u);
    EXPECT_EQ(bands.size(), 13u);
    const auto one = Picture(Bands(Build(font, L"0123456789")), period, 21);
    // Each pixel is compared with the one at its column modulo the period in the short line, so a
    // gap or doubled column where two bands or two textures meet shows up as a shifted picture.
    const auto line = Picture(bands, width, 21);
    for (uint32_t row = 0; row < 21; ++row)
        for (uint32_t x = 0; x < width; ++x)
            ASSERT_EQ(line[row][x], one[row][x % period]) << x << "," << row;
}

TEST_F(GrFontFixture, FrequentBuildsAndPagesReachTheUpkeep) {
    HGrFont font = Keep(GrFontCreateDefault());
    // This model is kept open, so at least one sheet stays in use through the rest of the test.
    Build(font, L"Page");
    EXPECT_GE(GrFontTestSheetCount(), 1u);
    // Counter 3 gains the page count at every upkeep.
    GrPerfFrame();
    // Read before the upkeep, because other work may already have added to the counter.
    const uint32_t pages = GrPerfGetCounter(3, GR_PERF_PENDING);
    GrFontUpdate();
    EXPECT_EQ(GrPerfGetCounter(3, GR_PERF_PENDING), pages + GrFontTestSheetCount());
    // 20 * 60 = 1200 models, each closed as soon as it is built, with an upkeep after every 60.
    for (int frame = 0; frame < 20; ++frame) {
        for (int i = 0; i < 60; ++i)
            HandleClose(GrFontBuildModel(font, L"x", 1, 21, {0, 0, 0}, EVERYWHERE, &WHITE, 0));
        GrFontUpdate();
    }
    // Closed models give their rectangles back: one sheet serves them all.
    EXPECT_EQ(GrFontTestSheetCount(), 1u);
}

namespace {

class GrFontFiles : public GrFontFixture {
protected:
    void SetUp() override {
        // The generated files exist only in the run that sets this variable; elsewhere the tests
        // are skipped, not failed.
        m_folder = TestCaseFilePath("OV_GR_FONTS");
        if (!m_folder)
            GTEST_SKIP() << "runs as Engine_Gr_fonts";
        m_ranges = TestReadCases((std::string(m_folder) + "\\ranges.txt").c_str(), {"range"});
        // A shorter list would let the loops below pass without covering every range.
        ASSERT_EQ(m_ranges.size(), 16u);
    }
    std::string Path(const std::string & name) const { return std::string(m_folder) + "\\" + name; }
    // Widens character by character, which is enough for plain ASCII names only.
    static std::wstring Wide(const std::string & text) { return std::wstring(text.begin(), text.end()); }
    // A font of the range's metrics holding it.
    HGrFont Font(const TestCase & range, bool automatic = false) {
        const std::vector<TestCase> metrics = TestReadCases(Path(range[1] + ".txt").c_str(), {"metrics"});
        EXPECT_EQ(metrics.size(), 1u);
        HGrFont font = Keep(GrFontCreate(automatic, {uint32_t(std::stoul(metrics[0][1])),
                                                     uint32_t(std::stoul(metrics[0][2]))}));
        // The list gives the last code of a range while the loader wants one past it, hence the +
        // 1. The file is read at the first use of one of its characters.
        GrFontLoadRange(font, std::stoul(range[2]), std::stoul(range[3]) + 1, Wide(Path(range[1] + ".bin")).c_str());
        return font;
    }

    const char *          m_folder = nullptr;
    std::vector<TestCase> m_ranges;
};

// Two digits make a byte, so "0aff" gives 10 and 255. A single digit left at the end is dropped.
std::vector<uint8_t> Hex(const std::string & text) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(uint8_t(std::stoul(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

} // namespace

TEST_F(GrFontFiles, DigitsLieWhereTheGeneratorsPenPutsThem) {
    const std::wstring digits = L"01234567890123456789";
    uint32_t lines = 0;
    for (const TestCase & range : m_ranges) {
        const std::string sidecar = Path(range[1] + ".txt");
        const std::vector<TestCase> pens = TestReadCases(sidecar.c_str(), {"digits"});
        // Ranges whose side file has no line of digits are passed over; the count at the end makes
        // sure that eight were compared.
        if (pens.empty())
            continue;
        SCOPED_TRACE(range[1]);
        ++lines;
        // The record is its keyword, 20 pen positions and the total width, 22 fields in all.
        ASSERT_EQ(pens[0].size(), digits.size() + 2);
        const uint32_t width = uint32_t(std::stoul(pens[0].back()));
        HGrFont font = Font(range);
        const uint32_t lineHeight = GrFontGetMetrics(font).lineHeight;
        EXPECT_EQ(Measure(font, digits.c_str()), width);

        // The line as the generator drew it: each digit's pixels at its pen position.
        std::vector<std::vector<uint8_t>> expected(lineHeight, std::vector<uint8_t>(width, 0));
        std::map<uint32_t, TestCase> glyphs;
        for (const TestCase & glyph : TestReadCases(sidecar.c_str(), {"glyph"}))
            glyphs[uint32_t(std::stoul(glyph[1]))] = glyph;
        for (size_t i = 0; i < digits.size(); ++i) {
            // Throws if the side file lacks a digit, so a missing glyph cannot pass as a blank
            // one.
            const TestCase & glyph = glyphs.at(uint32_t(digits[i]));
            const uint32_t x = uint32_t(std::stoul(pens[0][i + 1])), top = uint32_t(std::stoul(glyph[2]));
            const uint32_t w = uint32_t(std::stoul(glyph[3])), h = uint32_t(std::stoul(glyph[4]));
            const std::vector<uint8_t> pixels = Hex(glyph[5]);
            for (uint32_t row = 0; row < h && top + row < lineHeight; ++row)
                for (uint32_t column = 0; column < w; ++column) {
                    // Neighbouring glyph boxes may share columns, so the stronger alpha is kept
                    // instead of the later one. Rows below the line height are cut off, as they
                    // are in the picture read back.
                    uint8_t & at = expected[top + row][x + column];
                    at = std::max(at, Narrow(pixels[size_t(row) * w + column]));
                }
        }
        const std::vector<Band> bands = Bands(Build(font, digits.c_str()));
        // Twenty digits at a line height of 48 are too wide for one band; the smaller sizes fit in
        // one.
        EXPECT_EQ(bands.size(), lineHeight == 48 ? 2u : 1u);
        EXPECT_EQ(Picture(bands, width, lineHeight), expected);
    }
    EXPECT_EQ(lines, 8u);
}

TEST_F(GrFontFiles, IdleRangeIsReleasedByTheFlushAndReadAgain) {
    // Local to the test body, so the real clock and the earlier context are back before the
    // fixture closes its handles.
    CClockContext context;
    TimeSetThreadClock(1000, TIME_EPOCH_FILETIME);
    TimeUseThreadClocks();
    GrFontUpdate();
    HGrFont font = Font(m_ranges[0]);
    // This use loads the range and is the one from which its idle time counts.
    const uint32_t width = Measure(font, L"0");
    EXPECT_EQ(GrFontTestRangeState(font, 0), uint32_t(GR_FONT_RANGE_LOADED));
    // Idle for exactly 300000, the range must survive upkeep and flush. One more step of the clock
    // takes it past the limit, and the same two calls then release it.
    TimeAdvanceThreadClock(300000);
    GrFontUpdate();
    GrFontFlushCache();
    EXPECT_EQ(GrFontTestRangeState(font, 0), uint32_t(GR_FONT_RANGE_LOADED));
    TimeAdvanceThreadClock(1);
    GrFontUpdate();
    GrFontFlushCache();
    EXPECT_EQ(GrFontTestRangeState(font, 0), uint32_t(GR_FONT_RANGE_RELEASED));
    // Unlike a failed range, a released one is read again when it is next used, and it must give
    // the same width.
    EXPECT_EQ(Measure(font, L"0"), width);
    EXPECT_EQ(GrFontTestRangeState(font, 0), uint32_t(GR_FONT_RANGE_LOADED));
}

TEST_F(GrFontFiles, AutomaticDescriptionTakesThresholdsFromTheRanges) {
    for (const TestCase & range : m_ranges) {
        SCOPED_TRACE(range[1]);
        HGrFont font = Font(range, true);
        // Ranges are read on use, so the text is measured before the style is asked for.
        Measure(font, L"\xA0" L"!");
        uint8_t t[4];
        uint32_t letterSpacing = 0, spaceWidth = 0;
        GrFontTestStyle(font, t, &letterSpacing, &spaceWidth);
        // Anti-aliased ranges end their ramp at the peak of their upper intensities; others at 255.
        EXPECT_EQ(t[0], 0);
        // The thresholds may be equal but never fall, and the third is at least 1, so the upper
        // end of the ramp lies above its start at 0.
        EXPECT_LE(t[1], t[2]);
        EXPECT_LE(t[2], t[3]);
        EXPECT_GE(t[2], 1);
        // An automatic font has no fixed space width to expect, so the measured space is held to
        // the style's own value.
        EXPECT_EQ(Measure(font, L" "), spaceWidth);
    }
}
