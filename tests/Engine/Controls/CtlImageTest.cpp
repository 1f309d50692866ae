// The image-list and image controls drawn on the recording device: entries, fits with their
// texture ranges, conversions between frame positions and image coordinates, measures, misuse.
#include "CtlTestSupport.h"
#include "../Frame/FrContentSupport.h"
#include "Engine/Controls/CtlImage.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrBuild.h"
#include "Support/TestAssert.h"

namespace {

constexpr uint32_t IMAGE_LAYER = 5;
constexpr float    SLACK = 0.01f;

class CtlImage : public CFrameDrawTest {
protected:
    // The window size is set in the constructor, so it is in place before SetUp and before a test
    // makes its frames.
    CtlImage() { IFrame::DisplayTestWindowSize(1024, 768); }

    // Steps once after placing the frame, so it has been drawn when the caller gets it. Reading
    // the quad and converting points both depend on that first draw.
    FrameId Make(FrameProc proc, uint32_t style, uintptr_t param, Vec2 size = {100, 100}) {
        const FrameId frame = FrCreate(0, style, 0, proc, param, nullptr);
        FrSetPosition(frame, {10, 10}, size);
        Step();
        return frame;
    }

    // The control answers by writing through the pointer in the record, so the local point must
    // outlive the send; it does, as the result is read right after the call. FromFrame works the
    // same way, with a frame position in place of u and v.
    static Vec2 ToFrame(FrameId frame, float u, float v) {
        Vec2 point{};
        const CtlImgPoint record{u, v, &point};
        FrSendMessage(frame, CTL_IMG_TO_FRAME, reinterpret_cast<uintptr_t>(&record), 0);
        return point;
    }

    static Vec2 FromFrame(FrameId frame, float x, float y) {
        Vec2 point{};
        const CtlImgPoint record{x, y, &point};
        FrSendMessage(frame, CTL_IMG_FROM_FRAME, reinterpret_cast<uintptr_t>(&record), 0);
        return point;
    }
};

TEST_F(CtlImage, ImageListEntries) {
    HFrameImageList list = FrCreateImageList(IMG_ARGB_8888, 0, 0, {16, 8});
    // The list's single entry, index 0, which the later SET_INDEX selects.
    FrImageListAllocEntry(list);
    // An index of -1 means no entry: the control has a list but neither draws nor takes up any
    // size.
    const CtlImageListEntry none{list, uint32_t(-1)};
    const FrameId frame = Make(CtlImageListProc, 0, reinterpret_cast<uintptr_t>(&none));
    // The control keeps a handle of its own.
    HandleClose(list);
    CtlDrawnQuad quad;
    EXPECT_FALSE(CtlReadQuad(frame, IMAGE_LAYER, &quad)) << "no entry draws nothing";
    EXPECT_EQ(FrMeasure(frame, {0, 0}).x, 0);
    EXPECT_EQ(FrMeasure(frame, {0, 0}).y, 0);

    FrSendMessage(frame, CTL_IMAGE_LIST_SET_INDEX, 0, 0);
    // The new index shows in the recorded quad only after another update.
    Step();
    ASSERT_TRUE(CtlReadQuad(frame, IMAGE_LAYER, &quad));
    // The entry is stretched over the 100 wide frame, while the measure below still reports its
    // own 16 by 8.
    EXPECT_NEAR(quad.rect.x1 - quad.rect.x0, 100, 1);
    EXPECT_EQ(FrMeasure(frame, {0, 0}).x, 16);
    EXPECT_EQ(FrMeasure(frame, {0, 0}).y, 8);
    EXPECT_EQ(CtlImageListGetIndex(frame), 0u);

    HFrameImageList got = nullptr;
    // Starts at a value other than the expected 0, so that the check proves the control wrote it.
    uint32_t entry = 7;
    CtlImageListGet(frame, &got, &entry);
    EXPECT_EQ(entry, 0u);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(FrImageListGetSize(got).x, 16);
    // The list handed back is a handle of the caller's, to be closed here.
    HandleClose(got);
}

// The control is made without a list. Asserted in turn are choosing an entry with no list, setting
// a null list, and the two queries with no place for their answer.
TEST_F(CtlImage, ImageListMisuse) {
    const FrameId frame = Make(CtlImageListProc, 0, 0);
    EXPECT_ASSERTS(FrSendMessage(frame, CTL_IMAGE_LIST_SET_INDEX, 0, 0));
    const CtlImageListEntry none{nullptr, 0};
    EXPECT_ASSERTS(FrSendMessage(frame, CTL_IMAGE_LIST_SET, reinterpret_cast<uintptr_t>(&none), 0));
    EXPECT_ASSERTS(FrSendMessage(frame, CTL_IMAGE_LIST_GET, 0, 0));
    EXPECT_ASSERTS(FrSendMessage(frame, CTL_IMAGE_LIST_GET_INDEX, 0, 0));
}

// A 200 x 100 picture in a 100 x 100 frame: where it is drawn, which texture range shows, and
// where the whole picture lies for the conversions.
TEST_F(CtlImage, FitsTable) {
    HandleRec * texture = GrBuildSolidTexture(0xff20a060);
    const CtlImgRecord record{texture, {1, 1}, {0, 0}, {200, 100}};
    // The picture is twice as wide as the frame. Letterbox takes the smaller scale, 100 / 200 =
    // 0.5, giving 100 by 50 with 25 free above and below. Cover takes the larger, 100 / 100 = 1,
    // so 100 of 200 units show: centred that is u 0.25 to 0.75 with 50 cut off on each side,
    // anchored at offset 0 it is u 0 to 0.5. The last rectangle is the whole picture, including
    // what is cut off.
    const struct {
        const char * name;
        uint32_t     style;
        CtlDrawnQuad quad;
        FrRect       image;
    } cases[] = {
        {"stretch", 0, {{0, 0, 100, 100}, 0, 0, 1, 1}, {0, 0, 100, 100}},
        {"letterbox", CTL_IMG_LETTERBOX, {{0, 25, 100, 75}, 0, 0, 1, 1}, {0, 25, 100, 75}},
        {"cover: the middle half", CTL_IMG_COVER, {{0, 0, 100, 100}, 0.25f, 0, 0.75f, 1}, {-50, 0, 150, 100}},
        {"anchored cover: the half from the offset", CTL_IMG_COVER_ANCHORED, {{0, 0, 100, 100}, 0, 0, 0.5f, 1},
         {0, 0, 200, 100}},
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.name);
        const FrameId frame = Make(CtlImgProc, c.style, reinterpret_cast<uintptr_t>(&record));
        CtlDrawnQuad quad;
        ASSERT_TRUE(CtlReadQuad(frame, IMAGE_LAYER, &quad));
        // Drawn edges may be off by up to one unit, whereas texture coordinates and conversions
        // are held to SLACK.
        EXPECT_NEAR(quad.rect.x0, c.quad.rect.x0, 1);
        EXPECT_NEAR(quad.rect.y0, c.quad.rect.y0, 1);
        EXPECT_NEAR(quad.rect.x1, c.quad.rect.x1, 1);
        EXPECT_NEAR(quad.rect.y1, c.quad.rect.y1, 1);
        EXPECT_NEAR(quad.u0, c.quad.u0, SLACK);
        EXPECT_NEAR(quad.v0, c.quad.v0, SLACK);
        EXPECT_NEAR(quad.u1, c.quad.u1, SLACK);
        EXPECT_NEAR(quad.v1, c.quad.v1, SLACK);
        // The picture's upper-left corner is (0, 0) in image coordinates, its lower-right (1, 1).
        const Vec2 upperLeft = ToFrame(frame, 0, 0), lowerRight = ToFrame(frame, 1, 1);
        EXPECT_NEAR(upperLeft.x, c.image.x0, SLACK);
        // Frame y grows upwards and v downwards, so the picture's top, v = 0, is at the larger y:
        // for the letterbox v = 0 gives 75 and v = 1 gives 25.
        EXPECT_NEAR(upperLeft.y, c.image.y1, SLACK);
        EXPECT_NEAR(lowerRight.x, c.image.x1, SLACK);
        EXPECT_NEAR(lowerRight.y, c.image.y0, SLACK);
        FrDestroy(frame);
    }
    HandleClose(texture);
}

TEST_F(CtlImage, ConversionsRoundTrip) {
    HandleRec * texture = GrBuildSolidTexture(0xff20a060);
    const CtlImgRecord record{texture, {1, 1}, {0, 0}, {200, 100}};
    const FrameId frame = Make(CtlImgProc, CTL_IMG_LETTERBOX, reinterpret_cast<uintptr_t>(&record));
    // The letterboxed picture spans y 25 to 75, so (30, 40) becomes u = 0.3 and v = (75 - 40) / 50
    // = 0.7, and back 75 - 0.7 * 50 = 40. The other points are a corner, one just inside the
    // opposite corner and the centre.
    for (const Vec2 point : {Vec2{30, 40}, Vec2{0, 25}, Vec2{99, 74}, Vec2{50, 50}}) {
        const Vec2 uv = FromFrame(frame, point.x, point.y);
        const Vec2 back = ToFrame(frame, uv.x, uv.y);
        EXPECT_NEAR(back.x, point.x, SLACK);
        EXPECT_NEAR(back.y, point.y, SLACK);
    }
    EXPECT_NEAR(FromFrame(frame, 50, 75).y, 0, SLACK) << "the picture's top edge is v = 0";
    // Before any draw the picture has no place: every point is (0, 0).
    const FrameId undrawn = FrCreate(0, 0, 0, CtlImgProc, reinterpret_cast<uintptr_t>(&record), nullptr);
    EXPECT_EQ(FromFrame(undrawn, 30, 40).x, 0);
    EXPECT_EQ(FromFrame(undrawn, 30, 40).y, 0);
    HandleClose(texture);
}

TEST_F(CtlImage, MeasureScalesDownToFit) {
    const CtlImgRecord record{nullptr, {1, 1}, {0, 0}, {400, 200}};
    const FrameId frame = Make(CtlImgProc, 0, reinterpret_cast<uintptr_t>(&record));
    // The smaller ratio sets the scale, and it never exceeds 1. For 100 by 100 it is min(100 /
    // 400, 100 / 200) = 0.25, giving 100 by 50; for 1000 by 40 it is 0.2, giving 80 by 40; with
    // 1000 by 1000 the picture keeps its 400 by 200.
    const struct {
        Vec2 available, size;
    } cases[] = {{{100, 100}, {100, 50}}, {{1000, 40}, {80, 40}}, {{1000, 1000}, {400, 200}}};
    for (const auto & c : cases) {
        const Vec2 size = FrMeasure(frame, c.available);
        EXPECT_NEAR(size.x, c.size.x, SLACK) << c.available.x << " x " << c.available.y;
        EXPECT_NEAR(size.y, c.size.y, SLACK) << c.available.x << " x " << c.available.y;
    }
    CtlDrawnQuad quad;
    EXPECT_FALSE(CtlReadQuad(frame, IMAGE_LAYER, &quad)) << "no texture draws nothing";
}

} // namespace
