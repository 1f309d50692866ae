// The cards' models inside a chooser: the face's texture coordinates, the shared frame's life, the
// label's colour by selectability, the ring's scroll, the highlight spot's texels and the frame
// mesh's corner groups.
#include "UiCardsSupport.h"

#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrModel.h"
#include "Text/TextEncode.h"
#include "Ui/Cards/UiCardFrameMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

class UiCardTest : public CUiCardsTest {};

// Filled by memcpy from the geoset's vertex buffer, so the five floats must match the face's
// vertex layout byte for byte. Its size, 20 bytes, is also the stride from one vertex to the next.
struct QuadVertex {
    float x, y, z, u, v;
};

TEST_F(UiCardTest, TheWholePictureStandsUprightOnTheFace) {
    Open(1);
    const auto * geoset =
        static_cast<const CIGrGeoset *>(GrModelObjectGetPartGeometry(Panel().Card(0).Face(), 0));
    ASSERT_TRUE(geoset);
    // Stops the test on a wrong count, since the loop below reads exactly four vertices out of the
    // raw buffer.
    ASSERT_EQ(geoset->data->vertexCount, 4u);
    // The card is 0.6 square: the face is 0.875 of it; v runs from 1 at the bottom to 0 at the top.
    const QuadVertex expected[] = {{-0.2625f, -0.2625f, -0.005f, 0, 1},
                                   {-0.2625f, 0.2625f, -0.005f, 0, 0},
                                   {0.2625f, -0.2625f, -0.005f, 1, 1},
                                   {0.2625f, 0.2625f, -0.005f, 1, 0}};
    for (uint32_t i = 0; i < 4; ++i) {
        QuadVertex v;
        std::memcpy(&v, geoset->data->vertices.get() + i * sizeof v, sizeof v);
        EXPECT_FLOAT_EQ(v.x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(v.y, expected[i].y) << i;
        EXPECT_FLOAT_EQ(v.z, expected[i].z) << i;
        EXPECT_EQ(v.u, expected[i].u) << i;
        EXPECT_EQ(v.v, expected[i].v) << i;
    }
}

// Follows the frame through three ends and beginnings: the first cards make it, clearing the last
// card releases it, and a card added to the emptied chooser makes it again. Destroying the chooser
// without clearing it first must release it too.
TEST_F(UiCardTest, TheSharedFrameLivesExactlyWhileCardsDo) {
    EXPECT_FALSE(UiCardFrameModelExists());
    Open(2);
    EXPECT_TRUE(UiCardFrameModelExists());
    Send(UI_CARD_SELECT_CLEAR);
    EXPECT_FALSE(UiCardFrameModelExists());
    const UiCardSelectCard card{1, m_material, 0, 0, 1, 1};
    Send(UI_CARD_SELECT_ADD, reinterpret_cast<uintptr_t>(&card));
    EXPECT_TRUE(UiCardFrameModelExists()) << "made again for the new first card";
    EXPECT_NE(Panel().Card(0).Frame(), nullptr);
    // Destroyed here rather than in TearDown, so that the last check sees the state without a
    // chooser. TearDown tests the frame's validity and does not destroy it twice.
    FrDestroy(m_cards);
    EXPECT_FALSE(UiCardFrameModelExists());
}

TEST_F(UiCardTest, ARefusedCardsLabelIsGreyUntilItIsEnabled) {
    Open(2, ROW, {1});
    const std::u16string text = reinterpret_cast<const char16_t *>(TextEncodeId(380));
    for (uint32_t i = 0; i < 2; ++i) {
        const UiCardSelectLabel label{i, 0, m_cards, reinterpret_cast<const uint16_t *>(text.c_str())};
        Send(UI_CARD_SELECT_SET_LABEL, reinterpret_cast<uintptr_t>(&label));
    }
    // The label's models appear only after some ticks. The assertion guards LabelModels()[0]
    // below, which needs a list that is not empty.
    ASSERT_TRUE(CCtlTextStrings::TickUntil([this] { return !Panel().Card(1).LabelModels().empty(); }));
    EXPECT_EQ(Panel().Card(0).LabelColour(), 0xFFFFFFFFu);
    EXPECT_EQ(Panel().Card(1).LabelColour(), 0xFFA0A0A0u);
    const HGrModel grey = Panel().Card(1).LabelModels()[0];
    Send(UI_CARD_SELECT_ENABLE, 1);
    EXPECT_EQ(Panel().Card(1).LabelColour(), 0xFFFFFFFFu);
    EXPECT_NE(Panel().Card(1).LabelModels()[0], grey) << "drawn again";
}

TEST_F(UiCardTest, AVerticalLabelIsTurnedAQuarter) {
    Open(2, ROW);
    const std::u16string text = reinterpret_cast<const char16_t *>(TextEncodeId(380));
    for (uint32_t i = 0; i < 2; ++i) {
        // The second field asks for the vertical label: card 0 gets 0 and stays horizontal, card 1
        // gets 1 and is turned.
        const UiCardSelectLabel label{i, i, m_cards, reinterpret_cast<const uint16_t *>(text.c_str())};
        Send(UI_CARD_SELECT_SET_LABEL, reinterpret_cast<uintptr_t>(&label));
    }
    ASSERT_TRUE(CCtlTextStrings::TickUntil([this] { return !Panel().Card(1).LabelModels().empty(); }));
    Frames(1);
    EXPECT_FALSE(Panel().Card(0).flags & UI_CARD_VERTICAL);
    EXPECT_TRUE(Panel().Card(1).flags & UI_CARD_VERTICAL);
    // The text's x axis: along the card (its face's x axis) when horizontal; turned by -pi/2 about
    // the card's z axis, as the world stack turns, it runs up the card's side.
    for (uint32_t i = 0; i < 2; ++i) {
        const GrMatrix4x3 & face = *GrModelObjectGetSlotMatrix(Panel().Card(i).Face(), 0);
        const GrMatrix4x3 & label = *GrModelObjectGetSlotMatrix(Panel().Card(i).LabelModels()[0], 0);
        // Directions are compared, not points, so where the label stands on the card does not
        // matter. The dot product with the wanted axis needs only its sign, which leaves the
        // label's scale out of the test; the product with the other axis must vanish.
        const Vec3 along = GrMatrixApplyDirection(label, {1, 0, 0});
        const Vec3 right = GrMatrixApplyDirection(face, {1, 0, 0}), up = GrMatrixApplyDirection(face, {0, 1, 0});
        const float alongRight = Vec3Dot(along, right), alongUp = Vec3Dot(along, up);
        if (i == 0) {
            EXPECT_GT(alongRight, 0) << "horizontal";
            EXPECT_NEAR(alongUp, 0, 1e-6);
        } else {
            EXPECT_GT(alongUp, 0) << "turned";
            EXPECT_NEAR(alongRight, 0, 1e-6);
        }
    }
}

// Each pair of step and count makes two seconds: 4 x 0.5, 40 x 0.05 and 125 x 0.016. The scroll
// must come out the same for coarse and fine frames, so it has to follow the time passed and not
// the number of steps.
TEST_F(UiCardTest, TheRingsScrollIsBackAtItsStartAfterTwoSeconds) {
    const float uv[4] = {0, 0, 1, 1};
    for (const auto & [step, steps] : {std::pair{0.5f, 4}, {0.05f, 40}, {0.016f, 125}}) {
        CUiCard card(m_material, {-0.25f, -0.25f, 0.25f, 0.25f}, uv);
        // A start away from 0 tells a full turn from a mere reset to 0. It also keeps the end
        // clear of the wrap, where 0.99999 and 0 are the same place in the texture but would fail
        // the comparison.
        card.ringScroll = 0.3f;
        for (int i = 0; i < steps; ++i) {
            card.Step(step);
            // After each step the scroll lies in [0, 1): it wraps as it goes and does not grow
            // with the time a card is shown.
            ASSERT_GE(card.ringScroll, 0);
            ASSERT_LT(card.ringScroll, 1);
        }
        EXPECT_NEAR(card.ringScroll, 0.3f, 1e-4) << step;
        // The ring's texture moves with it.
        const GrMatrix4x3 * transforms = nullptr;
        // The count is asserted before transforms[0] is read; the pointer stays null until the
        // call fills it.
        ASSERT_GE(GrModelObjectGetTextureTransforms(card.Ring(), &transforms), 1u);
        EXPECT_FLOAT_EQ(transforms[0].m[0][3], -card.ringScroll);
    }
}

TEST(UiCardSpot, ASoftRoundSpotBrightestInTheMiddle) {
    // The middle is texel (16, 16) itself, not the gap between 15 and 16. At (16, 24) the distance
    // is 8 / 16 = 0.5, so g = 0.5 and the channel is 200 x 0.25 = 50, or 0x32. At the corner (0,
    // 0) the distance is about 1.41 and g would be negative: it counts as 0, giving black, still
    // with full alpha.
    const std::vector<uint32_t> spot = UiCardSpotImage();
    ASSERT_EQ(spot.size(), 32u * 32u);
    struct Case {
        uint32_t row, column, argb;
    };
    // g = 1 - distance from the middle in half widths; each channel 200 g².
    for (const Case & c : {Case{16, 16, 0xFFC8C8C8}, {0, 0, 0xFF000000}, {31, 0, 0xFF000000}, {16, 24, 0xFF323232},
                           {16, 0, 0xFF000000}, {8, 16, 0xFF323232}})
        EXPECT_EQ(spot[c.row * 32 + c.column], c.argb) << c.row << " " << c.column;
}

TEST(UiCardFrameMesh, FourCornerGroupsAroundTheOrigin) {
    const UiCardFrameMesh & mesh = UiCardFrameVertices;
    ASSERT_EQ(mesh.indices.size() % 3, 0u);
    uint32_t counts[4] = {};
    for (const UiCardFrameVertex & v : mesh.vertices) {
        // An assertion and not an expectation, because the corner indexes the four counts on the
        // next line.
        ASSERT_LT(v.corner, 4u);
        ++counts[v.corner];
        // 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right; y grows upwards.
        EXPECT_EQ(v.position[0] > 0, v.corner == 1 || v.corner == 3) << v.corner;
        // Corners 0 and 1 are the upper pair, so y is positive for exactly these; the odd corners
        // are the right-hand ones.
        EXPECT_EQ(v.position[1] > 0, v.corner <= 1) << v.corner;
        for (int axis = 0; axis < 2; ++axis) {
            // Both coordinates keep at least 0.0913 from the axes, so a vertex belongs clearly to
            // one quadrant and the sign tests above cannot be decided by rounding.
            EXPECT_GE(std::fabs(v.position[axis]), 0.0913f - 1e-5f);
            EXPECT_LE(std::fabs(v.position[axis]), 0.1946f + 1e-5f);
        }
        EXPECT_NEAR(v.normal[0] * v.normal[0] + v.normal[1] * v.normal[1] + v.normal[2] * v.normal[2], 1, 1e-4);
        // The corner's region of the texture.
        EXPECT_EQ(v.uv[0] > 0.5f, v.position[0] > 0);
        // Here v grows with y, the upper corners taking the half above 0.5. The face's quad runs
        // the other way, with v = 0 at its top.
        EXPECT_EQ(v.uv[1] > 0.5f, v.position[1] > 0);
    }
    // Corner 0 serves as the measure: the other three must have as many vertices as it has.
    for (uint32_t corner = 1; corner < 4; ++corner)
        EXPECT_EQ(counts[corner], counts[0]);
    // Vertices by group, as the geoset's groups count them.
    for (size_t i = 1; i < mesh.vertices.size(); ++i)
        EXPECT_LE(mesh.vertices[i - 1].corner, mesh.vertices[i].corner);
    // Every index must name an existing vertex, or a triangle would read past the end of the
    // vertex list.
    for (uint16_t index : mesh.indices)
        EXPECT_LT(index, mesh.vertices.size());
}

} // namespace
