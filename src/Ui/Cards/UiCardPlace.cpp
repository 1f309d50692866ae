// A card each frame: its size and ring scroll, its parts placed under the card's world transform,
// the ray test on its face and the models it draws.
#include "Ui/Cards/UiCard.h"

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

void WithWorld(const auto & change) {
    GrTransformPush(GR_TRANSFORM_WORLD);
    change();
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
}

} // namespace
} // namespace IUiCardPlace

void CUiCard::Step(float dt) {
    using namespace IUiCardPlace;
    size.target = flags & UI_CARD_CHOSEN ? SIZE_CHOSEN : flags & UI_CARD_HIGHLIGHTED ? SIZE_HIGHLIGHTED : SIZE_REST;
    MathSmoothDamp(&size, dt);
    ringScroll = std::fmod(ringScroll + RING_SCROLL_SPEED * dt, 1.0f);
    GrTransformPush(GR_TRANSFORM_TEXTURE);
    GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
    GrTransformTranslate(GR_TRANSFORM_TEXTURE, {-ringScroll, 0, 0});
    GrModelSetTextureTransform(m_ring, 0);
    GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
}

void CUiCard::Place(const Vec3 & labelScale) {
    using namespace IUiCardPlace;
    // The spot's coordinates are the normals' x and y: the texture's middle faces the eye.
    GrTransformPush(GR_TRANSFORM_TEXTURE);
    GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
    GrTransformTranslate(GR_TRANSFORM_TEXTURE, {0.5f, 0.5f, 0});
    GrTransformScale(GR_TRANSFORM_TEXTURE, {0.5f, -0.5f, 1});
    GrModelSetTextureTransform(m_frame, 0);
    GrTransformPop(GR_TRANSFORM_TEXTURE, 1);

    WithWorld([&] {
        GrTransformScaleUniform(GR_TRANSFORM_WORLD, size.current);
        const float k = UI_CARD_FRAME_K;
        const Vec3 corners[UI_CARD_FRAME_CORNERS] = {{m_inner.x0 + k, m_inner.y1 - k, 0},
                                                     {m_inner.x1 - k, m_inner.y1 - k, 0},
                                                     {m_inner.x0 + k, m_inner.y0 + k, 0},
                                                     {m_inner.x1 - k, m_inner.y0 + k, 0}};
        for (uint32_t slot = 0; slot < UI_CARD_FRAME_CORNERS; ++slot) {
            WithWorld([&] {
                GrTransformTranslate(GR_TRANSFORM_WORLD, corners[slot]);
                GrModelSetTransform(m_frame, slot);
            });
        }
    });
    WithWorld([&] {
        GrTransformScaleUniform(GR_TRANSFORM_WORLD, size.current);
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
                for (size_t i = 0; i < m_labels.size(); ++i) {
                    GrTransformTranslate(GR_TRANSFORM_WORLD, {0, -(m_glyphBoxes[i].y1 - m_glyphBoxes[i].y0), 0});
                    GrModelSetTransform(m_labels[i], 0);
                }
                return;
            }
            GrTransformRotate(GR_TRANSFORM_WORLD, {0, 0, 1}, -std::numbers::pi_v<float> / 2);
        }
        GrTransformTranslate(GR_TRANSFORM_WORLD, m_labelOffset);
        for (HGrModel label : m_labels)
            GrModelSetTransform(label, 0);
    });
}

bool CUiCard::RayTest(const Vec3 & origin, const Vec3 & direction) {
    using namespace IUiCardPlace;
    GrModelBindView(m_face);
    float distance = std::numeric_limits<float>::max();
    return GrModelIntersectRay(m_face, origin, direction, PICK_SPREAD, &distance, 0);
}

void CUiCard::Collect(std::vector<HGrModel> * list, bool chosen) const {
    list->push_back(m_face);
    list->insert(list->end(), m_labels.begin(), m_labels.end());
    if (chosen)
        list->push_back(m_ring);
    list->push_back(m_frame);
}
