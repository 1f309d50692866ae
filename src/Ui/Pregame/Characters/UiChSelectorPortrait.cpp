// The portraits: the ring of render targets, and each frame every visible character drawn
// head-on into the next slot of the ring in front of its backdrop, which its card then shows.
#include "Ui/Pregame/Characters/UiChSelectorPanel.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/HandleArray.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"
#include "Ui/Cards/UiCardSelect.h"
#include "Ui/Pregame/Characters/UiChModel.h"
#include "Ui/Shell/ModelViews/UiCharModel.h"

#include <cmath>

namespace IUiChSelectorPortrait {
namespace {

constexpr uint32_t TARGET_STAGE = 384;
constexpr uint32_t HEAD_KEY = 39456;
constexpr Vec3 NO_HEAD{0, 0, -60};
constexpr Vec3 EYE_OFFSET{0, 77.07708f, 27.727728f};
constexpr float FIELD_OF_VIEW = 0.21055f, FAR_PLANE = 1000;
constexpr float SIDE = float(UI_CH_SELECTOR_PORTRAIT_TEXELS);

} // namespace
} // namespace IUiChSelectorPortrait

using namespace IUiChSelectorPortrait;

void CUiChSelector::MakeRing() {
    if (!(GrDeviceGetOption(nullptr, GR_OPT_CAPS) & GR_CAP_RENDER_TARGETS))
        return;
    const uint32_t op = 0, stage = TARGET_STAGE;
    for (UiChSelectorTarget & target : m_ring) {
        target.texture = GrTextureCreateRenderTarget({UI_CH_SELECTOR_PORTRAIT_TEXELS, UI_CH_SELECTOR_PORTRAIT_TEXELS},
                                                     false);
        if (!target.texture) {
            ReleaseRing();
            return;
        }
        target.material = GrMaterialCreate(1, &target.texture, &op, &stage, nullptr, nullptr, 0, 0);
    }
    m_portraits = 1;
}

void CUiChSelector::ReleaseRing() {
    for (UiChSelectorTarget & target : m_ring) {
        HandleCloseSafe(target.material);
        HandleCloseSafe(target.texture);
    }
    m_portraits = 0;
}

void CUiChSelector::OnRender(uintptr_t) {
    if (!FrIsEnabledInTree(m_frame) || !m_portraits || m_entries.empty())
        return;
    for (uint32_t i = 0; i < Count(); ++i) {
        if (!m_entries[i])
            continue;
        uint32_t visible = 0;
        FrSendMessage(Cards(), UI_CARD_SELECT_IS_ON_SCREEN, i, reinterpret_cast<uintptr_t>(&visible));
        if (visible)
            DrawPortrait(i, *m_entries[i]);
    }
}

// Later cards than eight visible ones take the slots again within the frame: each is drawn and
// handed to its card before the next one overwrites the slot.
void CUiChSelector::DrawPortrait(uint32_t index, CharCardEntry & entry) {
    m_ringSlot = (m_ringSlot + 1) % UI_CH_SELECTOR_RING;
    const UiChSelectorTarget & target = m_ring[m_ringSlot];

    Vec3 head = NO_HEAD;
    if (entry.model) {
        entry.keyPoints.clear();
        UiChModelFindKeyPoints(entry.model, HEAD_KEY, &entry.keyPoints);
        if (!entry.keyPoints.empty())
            head = entry.keyPoints[0];
    }
    UiCharModelPushCamera({SIDE, SIDE}, FIELD_OF_VIEW, FAR_PLANE, Vec3Add(head, EYE_OFFSET), head);
    // The model's handles are duplicates of its own: closed after drawing.
    if (entry.model)
        UiChModelGetHandles(entry.model, &entry.handles);
    const uint32_t owned = uint32_t(entry.handles.size());
    entry.handles.push_back(entry.backdrop);
    UiCharModelDrawInto(target.texture, GR_CLEAR_DEPTH, owned, uint32_t(entry.handles.size()), entry.handles.data());
    UiCharModelPopCamera();

    HandleArrayClose(owned, entry.handles.data());
    entry.handles.clear();
    const UiCardSelectMaterial face{index, target.material};
    FrSendMessage(Cards(), UI_CARD_SELECT_SET_MATERIAL, reinterpret_cast<uintptr_t>(&face), 0);
}
