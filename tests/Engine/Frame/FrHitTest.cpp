// The hit test, coordinate conversions and the drawing transforms.
#include "FrLayoutSupport.h"
#include "Engine/Frame/FrProjection.h"
#include "Engine/Gr/GrTrans.h"

#include <cmath>

namespace {

// Hit tests, conversions and transforms all work from the rectangles that layout leaves behind.
// Each test therefore places its frames, sets their margins and runs Pass before it asks anything;
// a position changed later needs another Pass.
class FrameHit : public CFrameLayoutTest {};

TEST_F(FrameHit, CodesAndTheirMessages) {
    // A clipping parent shows only (0, 0)-(150, 150) of its child at (100, 100)-(200, 150).
    const FrameId parent = Make(0, FR_STYLE_CLIP);
    FrSetPosition(parent, {0, 0}, {150, 150});
    const FrameId frame = Make(parent);
    FrSetPosition(frame, {100, 100}, {100, 50});
    // The order is left, lower, right, upper. The client is therefore 100 - 5 - 5 = 90 wide and 50
    // - 10 - 10 = 30 high.
    Answers(frame).margins = {5, 10, 5, 10};
    Pass();
    struct HitCase {
        Vec2     point;
        uint32_t answer;  // the code FR_MSG_HIT_TEST sets, 0xFF to leave it
        uint32_t code;
        bool     tested, client;
        Vec2     clientPoint;
    };
    // Client points are taken from the client's lower left corner and may be negative inside the
    // margins: 100 - 100 - 5 = -5. Upper bounds are exclusive, so x = 150 lies outside the visible
    // region and the frame is not even asked. At x = 99.9 it is asked, because the parent's clip
    // still covers that point, and the default answer is none.
    const HitCase cases[] = {
        {{100, 100}, 0xFF, FR_HIT_CLIENT, true, true, {-5, -10}},
        {{149.5f, 149.5f}, 0xFF, FR_HIT_CLIENT, true, true, {44.5f, 39.5f}},
        {{99.9f, 120}, 0xFF, FR_HIT_NONE, true, false, {}},
        {{150, 120}, 0xFF, FR_HIT_NONE, false, false, {}},  // past the visible region
        {{120, 149}, 7, 7, true, false, {}},                 // a non-client code
        {{120, 120}, FR_HIT_NONE, FR_HIT_NONE, true, false, {}},
    };
    for (const HitCase & c : cases) {
        SCOPED_TRACE(testing::Message() << "point " << c.point.x << ", " << c.point.y);
        std::vector<FrHitRecord> tests, clients;
        // The handler captures this round's vectors and case by reference, so the procedure is
        // detached again before the round ends.
        FrTestSetup(1).onCall = [&](const FrameMsg * msg, uintptr_t data, uintptr_t) {
            const auto * hit = reinterpret_cast<const FrHitRecord *>(data);
            if (msg->message == FR_MSG_HIT_TEST) {
                tests.push_back(*hit);
                if (c.answer != 0xFF)
                    *hit->code = c.answer;
            } else if (msg->message == FR_MSG_HIT_TEST_CLIENT) {
                clients.push_back(*hit);
            } else {
                // Other messages must still get their default handling, or the frame would stop
                // answering while the handler is attached.
                FrDefaultProc(msg, data, 0);
            }
        };
        const uint32_t index = FrAttachProc(frame, FrTestProc(1), 0);
        EXPECT_EQ(IFrame::HitTest(FrMsgGetFrame(frame), c.point), c.code);
        FrDetachProc(frame, index);
        ASSERT_EQ(tests.size(), c.tested ? 1u : 0u);
        ASSERT_EQ(clients.size(), c.client ? 1u : 0u);
        if (c.tested) {
            // The first message measures from the frame's outer corner, with the margins still
            // inside; the client message further down has them taken off.
            EXPECT_EQ(tests[0].x, c.point.x - 100);
            EXPECT_EQ(tests[0].width, 100.0f);
        }
        if (c.client) {
            EXPECT_FLOAT_EQ(clients[0].x, c.clientPoint.x);
            EXPECT_FLOAT_EQ(clients[0].y, c.clientPoint.y);
            EXPECT_EQ(clients[0].width, 90.0f);
            EXPECT_EQ(clients[0].height, 30.0f);
        }
    }
}

TEST_F(FrameHit, ConversionsRoundTrip) {
    const FrameId a = Make(0);
    FrSetPosition(a, {100, 50}, {400, 200});
    Answers(a).margins = {10, 20, 30, 40};
    const FrameId b = Make(a);
    FrSetPosition(b, {-30, 70}, {20, 20});
    Pass();
    const Vec2 p{12.5f, -7.25f};
    // b has no margins, so its position inside a's client is the whole difference: 12.5 - 30 and
    // -7.25 + 70.
    const Vec2 inA = FrMapPoint(b, p, a);
    EXPECT_FLOAT_EQ(inA.x, 12.5f - 30);
    EXPECT_FLOAT_EQ(inA.y, -7.25f + 70);
    const Vec2 back = FrMapPoint(a, inA, b);
    EXPECT_FLOAT_EQ(back.x, p.x);
    EXPECT_FLOAT_EQ(back.y, p.y);
    // Target 0 means the screen. a's client starts at its position plus the left and lower
    // margins: 100 + 10 and 50 + 20.
    const Vec2 onScreen = FrMapPoint(a, {0, 0}, 0);
    EXPECT_FLOAT_EQ(onScreen.x, 110);
    EXPECT_FLOAT_EQ(onScreen.y, 70);

    // The client is 360 x 140.
    const Vec2 corner = FrNdcToClient(a, {1, -1});
    EXPECT_FLOAT_EQ(corner.x, 360);
    // y grows upwards in both systems, so -1 is the lower edge at 0.
    EXPECT_FLOAT_EQ(corner.y, 0);
    for (const Vec2 ndc : {Vec2{-1, 1}, Vec2{0.25f, -0.5f}, Vec2{0, 0}}) {
        const Vec2 there = FrClientToNdc(a, FrNdcToClient(a, ndc));
        EXPECT_NEAR(there.x, ndc.x, 1e-6f);
        EXPECT_NEAR(there.y, ndc.y, 1e-6f);
    }
    const FrMargins m = FrGetMargins(a);
    EXPECT_EQ(m.upper, 40.0f);
}

// Sends one point through the current top matrix of a transform stack. The vector is changed in
// place, hence the copy.
Vec3 Through(uint32_t stack, Vec3 p) {
    float v[3] = {p.x, p.y, p.z};
    GrTransformVectors(stack, false, 1, v);
    return {v[0], v[1], v[2]};
}

TEST_F(FrameHit, DrawingTransformsMapTheAreaOntoTheUnitSquare) {
    const FrameId parent = Make(0, FR_STYLE_CLIP);
    // The fractions make the snapping visible: the parent spans 10.3 to 110.5 and 20.6 to 80.7,
    // which goes outwards to 10, 20, 111 and 81.
    FrSetPosition(parent, {10.3f, 20.6f}, {100.2f, 60.1f});
    const FrameId frame = Make(parent);
    FrSetPosition(frame, {5.4f, 5.5f}, {30, 30});
    Pass();
    // Children: the clip snapped outwards; the frame itself: its parent's clip snapped outwards.
    struct AreaCase {
        const FrameId     frame;
        IFrame::DrawArea  area;
        FrRect            snapped;
    };
    const AreaCase cases[] = {
        {parent, IFrame::DrawArea::Children, {10, 20, 111, 81}},
        {frame, IFrame::DrawArea::Self, {10, 20, 111, 81}},
        {parent, IFrame::DrawArea::Self, {0, 0, 1024, 768}},
    };
    for (const AreaCase & c : cases) {
        // This call leaves its matrices on the stacks that Through reads, so it has to come first
        // in each round.
        ASSERT_TRUE(IFrame::DrawTransforms(FrMsgGetFrame(c.frame), c.area));
        // Client coordinates from the pixel-snapped client origin.
        const FrRect client = Client(c.frame);
        const Vec2 origin{std::round(client.x0), std::round(client.y0)};
        // Stack 1 is applied first and stack 0 to its result. The area's corners are given
        // relative to the rounded client origin, because the transforms start from that and not
        // from the fractional one.
        const Vec3 low = Through(0, Through(1, {c.snapped.x0 - origin.x, c.snapped.y0 - origin.y, 0}));
        const Vec3 high = Through(0, Through(1, {c.snapped.x1 - origin.x, c.snapped.y1 - origin.y, 0}));
        EXPECT_NEAR(low.x, -1, 1e-5f);
        EXPECT_NEAR(low.y, -1, 1e-5f);
        EXPECT_NEAR(high.x, 1, 1e-5f);
        EXPECT_NEAR(high.y, 1, 1e-5f);
    }
    const FrameId hidden = Make(0, FR_STYLE_CLIP);
    FrSetPosition(hidden, {0, 0}, {0, 10});
    // With a width of 0 in the position and nothing measured either, the clip is empty and there
    // is no area to map.
    Answers(hidden).measure = {0, 0};
    Pass();
    EXPECT_FALSE(IFrame::DrawTransforms(FrMsgGetFrame(hidden), IFrame::DrawArea::Children));
}

TEST_F(FrameHit, ProjectionTakesTheClipAspectAndA43FieldOfView) {
    const FrameId view = Make(0, FR_STYLE_CLIP);
    FrSetPosition(view, {0, 0}, {200, 100});
    Pass();
    const float fov = 1.2f;
    FrSetProjection(view, fov, 1, 500);
    const GrMatrix4x3 & top = GrTransformGetTop(GR_TRANSFORM_PROJECTION);
    // The frustum's half-extents over its distance: tan of the half-angles. A 4:3 diagonal of
    // tan t has a vertical half-extent of t / (5 / 3).
    const float tanVertical = top.m[2][2] / top.m[1][1];
    const float tanHorizontal = top.m[2][2] / top.m[0][0];
    // 0.6 is 3 / 5: in a 4:3 rectangle the diagonal is 5 where the height is 3. The view's own 2:1
    // shape only enters the horizontal angle.
    EXPECT_NEAR(tanVertical, std::tan(fov / 2) * 0.6f, 1e-5f);
    EXPECT_NEAR(tanHorizontal / tanVertical, 2.0f, 1e-5f);
    EXPECT_NEAR(top.m[2][2], 1.0f / 500, 1e-8f);

    FrSetProjection(view, 0, 1, 500);
    // An angle of 0 has no frustum to build; the horizontal scale is then exactly 1.
    EXPECT_EQ(GrTransformGetTop(GR_TRANSFORM_PROJECTION).m[0][0], 1.0f);
}

TEST_F(FrameHit, ProjectionOfAVerticalAngleTakesItAsItStands) {
    const FrameId view = Make(0, FR_STYLE_CLIP);
    FrSetPosition(view, {0, 0}, {200, 100});
    Pass();
    const float fov = 1.2f;
    FrSetProjectionKind(view, GR_FOV_VERTICAL, fov, 1, 500);
    const GrMatrix4x3 & top = GrTransformGetTop(GR_TRANSFORM_PROJECTION);
    // The angle is used directly, so the factor 0.6 of the diagonal kind is absent: tan(0.6) is
    // about 0.684.
    EXPECT_NEAR(top.m[2][2] / top.m[1][1], std::tan(fov / 2), 1e-5f);
    EXPECT_NEAR(top.m[1][1] / top.m[0][0], 2.0f, 1e-5f);
    // The diagonal kind is the plain call's.
    FrSetProjectionKind(view, GR_FOV_DIAGONAL, fov, 1, 500);
    // top is a reference to the top matrix, so it shows the new projection without being fetched
    // again.
    EXPECT_NEAR(top.m[2][2] / top.m[1][1], std::tan(fov / 2) * 0.6f, 1e-5f);
}

} // namespace
