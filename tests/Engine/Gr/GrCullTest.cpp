#include "Engine/Gr/GrCull.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Gr/Support/GrTestDevice.h"
#include "Support/TestAssert.h"

namespace {

// A camera at (x, y, height) looking along `forward`, with a square frustum reaching `distance`.
class GrCull : public ::testing::Test {
protected:
    void Camera(const Vec3 & eye, const Vec3 & target, const Vec3 & up, float half, float distance) {
        for (uint32_t stack : {GR_TRANSFORM_PROJECTION, GR_TRANSFORM_VIEW}) {
            GrTransformPush(stack);
            GrTransformLoadIdentity(stack);
        }
        GrTransformFrustum(GR_TRANSFORM_PROJECTION, {-half, -half, half, half}, distance);
        GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, up);
    }
    void TearDown() override {
        GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
        GrTransformPop(GR_TRANSFORM_VIEW, 1);
        GrTransformReleaseView();
    }

    CGrTestDevice m_device;
};

} // namespace

TEST_F(GrCull, StraightDownSeesTheFarRectangle) {
    // From 10 above (50, 50), the far rectangle at the ground spans 40..60 on both axes.
    Camera({50, 50, 10}, {50, 50, 0}, {0, 1, 0}, 10, 10);
    GrCullRow rows[12];
    GrCullRect rect;
    ASSERT_EQ(GrCullViewGrid(4, 4, 8, 20, rows, &rect), &rect);
    EXPECT_EQ(rect.firstColumn, 10);
    EXPECT_EQ(rect.firstRow, 10);
    EXPECT_EQ(rect.endColumn, 15);
    EXPECT_EQ(rect.endRow, 15);
    for (uint32_t r = 8; r < 20; ++r) {
        const GrCullRow & row = rows[r - 8];
        if (r < 10 || r >= 15) {
            EXPECT_EQ(row.first | row.end, 0) << r;
        } else {
            EXPECT_EQ(row.first, 10) << r;
            EXPECT_EQ(row.end, 15) << r;
        }
    }
    EXPECT_ASSERTS(GrCullViewGrid(4, 4, 0, 1, nullptr, &rect));
    EXPECT_ASSERTS(GrCullViewGrid(0, 4, 0, 0, nullptr, &rect));
}

// Rows and columns below the origin are negative, and asked for as such.
TEST_F(GrCull, RowsBelowTheOriginAreAskedByTheirSignedNumbers) {
    Camera({-50, -50, 10}, {-50, -50, 0}, {0, 1, 0}, 10, 10);
    GrCullRow rows[12];
    GrCullRect rect;
    GrCullViewGrid(4, 4, -20, -8, rows, &rect);
    EXPECT_EQ(rect.firstRow, -15);
    EXPECT_EQ(rect.endRow, -10);
    for (int32_t r = -20; r < -8; ++r) {
        const GrCullRow & row = rows[r + 20];
        if (r < -15 || r >= -10) {
            EXPECT_EQ(row.first | row.end, 0) << r;
        } else {
            EXPECT_EQ(row.first, -15) << r;
            EXPECT_EQ(row.end, -10) << r;
        }
    }
}

TEST_F(GrCull, TiltedViewWidensWithDistance) {
    // Looking north and down from (0, 0, 20): the footprint is a trapezoid widening to the north.
    Camera({0, 0, 20}, {0, 40, 0}, {0, 0.4472136f, 0.8944272f}, 20, 60);
    GrCullRow rows[40];
    GrCullRect rect;
    GrCullViewGrid(2, 2, 0, 40, rows, &rect);
    int32_t previous = -1;
    int rowsSeen = 0;
    for (uint32_t r = uint32_t(std::max(rect.firstRow, 0)); r < 40 && int32_t(r) < rect.endRow; ++r) {
        const int32_t width = rows[r].end - rows[r].first;
        EXPECT_GE(width, previous) << r;
        EXPECT_LE(rows[r].first, 0) << r;
        EXPECT_GE(rows[r].end, 0) << r;
        previous = width;
        ++rowsSeen;
    }
    EXPECT_GT(rowsSeen, 5);
}

TEST_F(GrCull, LinesSharedByTwoEdgesOfAStandingSidePlaneAreUsedOnce) {
    // Looking north level from (0, 0, 10): the left and right planes stand vertical, and the
    // top and bottom edges of each (from the eye to its two far corners above each other)
    // project onto one line; the far edges project to points or are longer than the frustum.
    Camera({0, 0, 10}, {0, 50, 10}, {0, 0, 1}, 10, 50);
    float lines[8][3];
    ASSERT_EQ(GrCullTestOutline(lines), 2u);
    EXPECT_NE(lines[0][0], lines[1][0]) << "one line for each side of the wedge";
    GrCullRow rows[10];
    GrCullRect rect;
    GrCullViewGrid(1, 10, 0, 10, rows, &rect);
    EXPECT_EQ(rect.firstRow, 0);
    EXPECT_EQ(rect.endRow, 5);
    // The wedge widens northwards alike on both sides of x = 0, by y / 5 on each (cells 1 wide).
    for (int32_t r = 0; r < 5; ++r) {
        EXPECT_EQ(rows[r].first, -rows[r].end) << r;
        EXPECT_GE(rows[r].end, r ? rows[r - 1].end : 1) << r;
    }
    EXPECT_EQ(rows[0].end, 2);
    EXPECT_EQ(rows[4].end, 10);
}
