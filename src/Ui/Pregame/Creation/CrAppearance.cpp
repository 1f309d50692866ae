// The appearance step's group: four pickers in the screen's lower corners, hair on the left and
// face and skin on the right, each pair stacked; the picker under the pointer is the open one.
#include "Ui/Pregame/Creation/CrAppearance.h"
#include "Base/rtl/EdError.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Pregame/Creation/CrCards.h"
#include "Ui/Pregame/UiPregame.h"

#include <iterator>

namespace ICrAppearance {
namespace {

constexpr uint32_t PICK_STYLE = FR_STYLE_SIZE_LAYOUT;
constexpr float    SIDE = 20, BOTTOM = 36, GAP = 40;

// The row index is also the child id passed to FrCreate, so the rows must keep the order of the
// CR_PICK_ ids: placement and the first opening find the pickers by those ids.
struct CPickRow {
    const wchar_t * name;
    uint32_t        field;
    uint32_t        framing;
    uint32_t        label;
};
// By child id.
constexpr CPickRow PICKS[CR_PICKS] = {
    {L"HairStyle", CR_FIELD_HAIR_STYLE, 5, 419},
    {L"HairColor", CR_FIELD_HAIR_COLOR, 5, 416},
    {L"FaceType", CR_FIELD_FACE, 4, 415},
    {L"SkinColor", CR_FIELD_SKIN_COLOR, 3, 417},
};

// The label band: a 256 x 64 texture from 5 left of the label to its right edge, 8 units up.
constexpr uint32_t LABEL_LAYER = 0;
constexpr float    LABEL_TEXTURE[2] = {256, 64};
constexpr float    LABEL_LEFT = 5, LABEL_UP = 8;

// Keeps no frame ids of its pickers: placement and hover look them up again by child id and pass
// over one that is missing.
class CCrAppearance : public CUiCtl {
public:
    void OnCreate(uintptr_t param) override {
        m_context = reinterpret_cast<CCrContext *>(param);
        ASSERT(m_context);
        for (uint32_t i = 0; i < CR_PICKS; ++i) {
            // This parameter block lives for one turn of the loop, so a picker has to copy what it
            // needs while it is being created and must not keep the pointer.
            const CrPickParam pick{m_context, PICKS[i].field, PICKS[i].framing, PICKS[i].label};
            FrCreate(m_frame, PICK_STYLE, i, CrAppearancePickProc, reinterpret_cast<uintptr_t>(&pick), PICKS[i].name);
        }
        FrApplyForm(m_frame, L"CharCreate-AppearanceGroup");
        // OnMessage answers the sex and profession broadcasts; the hover one is picked out
        // earlier, in CrAppearanceProc.
        for (uint32_t message : {uint32_t(CR_MSG_SEX_CHANGED), uint32_t(CR_MSG_PROFESSION_CHANGED),
                                 uint32_t(FR_MSG_HOVER_CHANGED)})
            FrSubscribeMessage(m_frame, message);
        // Opens one picker without waiting for the pointer; hovering another picker later closes
        // it through OnHoverChanged.
        FrSendMessage(FrGetChild(m_frame, CR_PICK_HAIR_STYLE), CR_PICK_OPEN, 1, 0);
    }

    void OnLayout(uintptr_t) override {
        const Vec2 screen = FrGetRootClientSize();
        PlacePair(CR_PICK_HAIR_STYLE, CR_PICK_HAIR_COLOR, screen, false);
        PlacePair(CR_PICK_FACE, CR_PICK_SKIN_COLOR, screen, true);
    }

    void OnMessage(uint32_t message, uintptr_t, uintptr_t) {
        switch (message) {
        // The number of choices shown depends on sex and profession, so a picker's size may
        // change; the new layout measures and places all four again.
        case CR_MSG_SEX_CHANGED:
        case CR_MSG_PROFESSION_CHANGED: FrInvalidateLayout(m_frame); break;
        default: break;
        }
    }

    // The picker that is or holds the hovered frame opens; the others close.
    void OnHoverChanged(uintptr_t data) const {
        const FrameId hover = reinterpret_cast<const FrHoverChangedRecord *>(data)->hover;
        FrameId open = 0;
        // A hover of 0 skips the loop and leaves `open` at 0.
        for (uint32_t i = 0; i < CR_PICKS && hover; ++i) {
            const FrameId pick = FrGetChild(m_frame, i);
            // The equality covers the picker's own area, the ancestor test the label or a choice
            // inside it.
            if (pick && (pick == hover || FrIsAncestor(pick, hover)))
                open = pick;
        }
        // With the pointer outside the pickers nothing is sent, so the last opened picker stays
        // open.
        if (!open)
            return;
        // Pickers whose state has not changed get the message too, so a picker must accept a
        // repeated open or close.
        for (uint32_t i = 0; i < CR_PICKS; ++i)
            if (const FrameId pick = FrGetChild(m_frame, i))
                FrSendMessage(pick, CR_PICK_OPEN, pick == open ? 1 : 0, 0);
    }

private:
    CCrContext * m_context = nullptr;

    // The lower picker in the screen's corner, the upper one 40 units above it.
    void PlacePair(uint32_t lower, uint32_t upper, Vec2 screen, bool right) const {
        const FrameId a = FrGetChild(m_frame, lower), b = FrGetChild(m_frame, upper);
        // A pair is placed whole or not at all, since the second position is derived from the
        // first.
        if (!a || !b)
            return;
        const Vec2 sizeA = FrMeasure(a, screen), sizeB = FrMeasure(b, screen);
        // Each picker uses its own width, so a right-hand pair shares its right edge even if the
        // widths differ: measured 308 wide on a 1024 wide screen, x is 1024 - 308 - 20 = 696.
        const Vec2 atA{right ? screen.x - sizeA.x - SIDE : SIDE, screen.y - sizeA.y - BOTTOM};
        const Vec2 atB{right ? screen.x - sizeB.x - SIDE : SIDE, atA.y - (sizeB.y + GAP)};
        FrSetPosition(a, atA, sizeA);
        FrSetPosition(b, atB, sizeB);
    }
};

} // namespace
} // namespace ICrAppearance

// Hover changes go to the object directly, and only once its instance slot is filled; the message
// then still takes the normal path, where OnMessage ignores it.
void CrAppearanceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace ICrAppearance;
    // The hover broadcast has no operation of its own.
    if (msg->message == FR_MSG_HOVER_CHANGED && msg->param && *msg->param)
        static_cast<CCrAppearance *>(UiCtlInstanceGetObject(msg))->OnHoverChanged(data);
    CrPanelInstance<CCrAppearance>(msg, data, result);
}

void CrLabelBackProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace ICrAppearance;
    // The band is drawn before FrDefaultProc runs, and only in the pass that asks for its layer. A
    // label spanning x 100 to 180 gets a band from 95 to 180.
    if (msg->message == FR_MSG_DRAW_CONTENT && msg->frame) {
        const auto & record = *reinterpret_cast<const FrContentRecord *>(data);
        if (record.layers & 1u << LABEL_LAYER) {
            const FrRect band{record.frame.x0 - LABEL_LEFT, record.frame.y0 + LABEL_UP, record.frame.x1,
                              record.frame.y1 + LABEL_UP};
            UiArtDrawTexture(msg->frame, band, CR_ART_LABEL_BAND, LABEL_TEXTURE, CR_ART_BLEND, 0, LABEL_LAYER, nullptr);
        }
    }
    FrDefaultProc(msg, data, result);
}

// Has no object: the instance slot itself holds the pointer to the art, which is read again at
// each draw.
void CrBorderArtProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_CREATE:
        // `data` points to the creation parameter, not to the art, hence the one dereference
        // before storing.
        ASSERT(data && msg->param);
        *msg->param = *reinterpret_cast<const uintptr_t *>(data);
        break;
    case FR_MSG_DRAW_CONTENT: {
        const auto & record = *reinterpret_cast<const FrContentRecord *>(data);
        const auto * art = reinterpret_cast<const CrBorderArt *>(*msg->param);
        // A null creation parameter is allowed and draws no border.
        if ((record.layers & 1) && art)
            UiArtDrawNineGrid(msg->frame, record.frame, art->file, art->insets, art->texture, CR_ART_BLEND, 0, 0, nullptr);
        break;
    }
    case FR_MSG_HIT_TEST:
        *reinterpret_cast<const FrHitRecord *>(data)->code = FR_HIT_NONE;
        // Returns without the default procedure, so that the answer just written stands.
        return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
