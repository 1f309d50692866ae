// A card each frame: its size and ring scroll, its parts placed under the card's world transform,
// the ray test on its face and the models it draws.
#include "Ui/Cards/UiCard.h"

#include "Engine/Gr/GrMatrix.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Ui/Cards/UiCardFrameMesh.h"
#include "Ui/Cards/UiCardLabel.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace IUiCardPlace {
namespace {

constexpr float SIZE_CHOSEN = 1.2f, SIZE_HIGHLIGHTED = 1.1f, SIZE_REST = 1.0f;
constexpr float RING_SCROLL_SPEED = 0.5f;  // texture widths per second
constexpr float PICK_SPREAD = 0.01f;

// Runs the change on a pushed copy of the world transform. A return inside the lambda leaves only
// the lambda, so the early exits in CUiCard::Place still reach the pop.
void WithWorld(const auto & change) {
    GrTransformPush(GR_TRANSFORM_WORLD);
    change();
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
}

} // namespace
} // namespace IUiCardPlace

void CUiCard::Step(float dt) {
    using namespace IUiCardPlace;
    // The chosen mark wins over the highlight, so a chosen card under the mouse aims for 1.2 and
    // not 1.1.
    size.target = flags & UI_CARD_CHOSEN ? SIZE_CHOSEN : flags & UI_CARD_HIGHLIGHTED ? SIZE_HIGHLIGHTED : SIZE_REST;
    MathSmoothDamp(&size, dt);
    // The scroll wraps at one texture width, so it never grows large enough to lose precision: 0.9
    // after a step of 0.4 seconds is 1.1, kept as 0.1.
    ringScroll = std::fmod(ringScroll + RING_SCROLL_SPEED * dt, 1.0f);
    GrTransformPush(GR_TRANSFORM_TEXTURE);
    GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
    GrTransformTranslate(GR_TRANSFORM_TEXTURE, {-ringScroll, 0, 0});
    GrModelSetTextureTransform(m_ring, 0);
    GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
}

void CUiCard::Place(const Vec3 & labelScale) {
    using namespace IUiCardPlace;
    WithWorld([&] {
        // Uses the size that Step last worked out, so Step comes first in a frame. Everything
        // below inherits this scale.
        GrTransformScaleUniform(GR_TRANSFORM_WORLD, size.current);
        // Each corner's matrix is the scaled one moved to it: made here, not on the stack, as
        // this runs for every card in every frame.
        const GrMatrix4x3 & scaled = GrTransformGetTop(GR_TRANSFORM_WORLD);
        const float k = UI_CARD_FRAME_K;
        // The mesh's corner groups stand at K from the origin, so each is moved by the rectangle's
        // corner less that distance. With x0 = -0.25 the left groups move by -0.25 + 0.18036 =
        // -0.06964, which takes their edge from -0.18036 to -0.25. The order is that of the mesh's
        // corner indices.
        const Vec3 corners[UI_CARD_FRAME_CORNERS] = {{m_inner.x0 + k, m_inner.y1 - k, 0},
                                                     {m_inner.x1 - k, m_inner.y1 - k, 0},
                                                     {m_inner.x0 + k, m_inner.y0 + k, 0},
                                                     {m_inner.x1 - k, m_inner.y0 + k, 0}};
        // The matrices are filled before the label scale changes the stack's top, which the
        // reference above reads.
        GrMatrix4x3 placed[UI_CARD_FRAME_CORNERS];
        for (uint32_t slot = 0; slot < UI_CARD_FRAME_CORNERS; ++slot)
            GrMatrixTranslate(&placed[slot], scaled, corners[slot]);
        GrModelSetTransforms(m_frame, 0, UI_CARD_FRAME_CORNERS, placed);
        GrModelSetTransform(m_face, 0);
        GrModelSetTransform(m_ring, 0);
        if (m_labels.empty())
            return;
        GrTransformScale(GR_TRANSFORM_WORLD, labelScale);
        if (flags & UI_CARD_VERTICAL) {
            if (UiCardLabelStacked()) {
                GrTransformTranslate(GR_TRANSFORM_WORLD, m_labelOffset);
                if (!m_glyphBoxes.empty())
                    GrTransformTranslate(GR_TRANSFORM_WORLD,
                                         {(m_glyphBoxes[0].x1 - m_glyphBoxes[0].x0) / 2, 0, 0});
                // The moves add up: each glyph first goes down by its own box's height, so it
                // lands below the one before it. BuildLabel stores one box per model in its
                // stacked branch, which lets both lists share the index.
                for (size_t i = 0; i < m_labels.size(); ++i) {
                    GrTransformTranslate(GR_TRANSFORM_WORLD, {0, -(m_glyphBoxes[i].y1 - m_glyphBoxes[i].y0), 0});
                    GrModelSetTransform(m_labels[i], 0);
                }
                return;
            }
            // A quarter turn sends the text's x axis downwards. The offset is applied after it
            // because BuildLabel measured it along the text's own axes, with the box's height as
            // the line's width.
            GrTransformRotate(GR_TRANSFORM_WORLD, {0, 0, 1}, -std::numbers::pi_v<float> / 2);
        }
        GrTransformTranslate(GR_TRANSFORM_WORLD, m_labelOffset);
        for (HGrModel label : m_labels)
            GrModelSetTransform(label, 0);
    });
}

bool CUiCard::StillAt(const Pose & pose) const {
    // Exact comparison is enough: the smallest difference just answers false. A card with label
    // models never counts as still.
    return m_posed && m_labels.empty() && pose.slot == m_pose.slot && pose.rise == m_pose.rise &&
           pose.size == m_pose.size;
}

void CUiCard::Posed(const Pose & pose) {
    m_pose = pose;
    m_posed = true;
}

bool CUiCard::RayTest(const Vec3 & origin, const Vec3 & direction) {
    using namespace IUiCardPlace;
    // The face is bound to the current view before the test, so the view must be set by then. The
    // distance goes in as the largest float, and what comes back is not used.
    GrModelBindView(m_face);
    float distance = std::numeric_limits<float>::max();
    return GrModelIntersectRay(m_face, origin, direction, PICK_SPREAD, &distance, 0);
}

// Appends without clearing, so several cards can share a list. The handles stay the card's own:
// the list must not be used after the card is destroyed or its label rebuilt.
void CUiCard::Collect(std::vector<HGrModel> * list, bool chosen) const {
    list->push_back(m_face);
    list->insert(list->end(), m_labels.begin(), m_labels.end());
    if (chosen)
        list->push_back(m_ring);
    list->push_back(m_frame);
}
