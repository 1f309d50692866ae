// The toggle image: a click flips its pressed state and tells the parent; its looks come from
// the background procedures of its frame.
#include "Ui/Controls/Buttons/UiCtlImagePair.h"
#include "Base/rtl/EdError.h"
#include "Ui/Controls/UiCtl.h"

#include <algorithm>

namespace IUiCtlImagePair {
namespace {

// Keeps a hover bit, a pressed bit and an image value, and asks for a redraw when one of them
// changes. Hover messages, clicks and commands all change this same state, but only a click tells
// the parent. Drawing requests backgrounds by kind, which leaves the pictures to whoever answers
// for the frame. The procedure handles its command range itself and passes the rest to
// UiCtlInstance.
constexpr uint32_t HOVER_LOOK = 0x1, PRESSED = 0x2;
constexpr float    SIDE = 24;

class CUiCtlImagePair : public CUiCtl {
public:
    void OnCreate(uintptr_t param) override {
        if (param)
            m_image = *reinterpret_cast<const uint32_t *>(param);
        if (FrTestStyle(m_frame, UI_IMAGE_PAIR_BARE))
            FrSetMouseFlags(m_frame, 0, ~0u);
    }

    void OnHover(uintptr_t on) override { Set(HOVER_LOOK, on != 0); }

    void OnMouseDown(uintptr_t data) override {
        const FrMouseRecord & record = *reinterpret_cast<const FrMouseRecord *>(data);
        // Only button 0 pressed inside the frame counts; anything else neither flips the state nor
        // notifies.
        if (record.button != 0 || !record.inside)
            return;
        // Flipped before the notification, so the code reports the new state: the first click
        // sends 7, the next one 6.
        Set(PRESSED, !(m_flags & PRESSED));
        FrNotifyParent(m_frame, (m_flags & PRESSED) ? UI_IMAGE_PAIR_PRESSED : UI_IMAGE_PAIR_RELEASED, 0, 0);
    }

    void OnMeasure(uintptr_t data) override {
        const FrMeasureRecord & record = *reinterpret_cast<const FrMeasureRecord *>(data);
        // An available side of 0 is unbounded.
        const float width = record.width > 0 ? record.width : SIDE, height = record.height > 0 ? record.height : SIDE;
        // The smallest of the three keeps the image square and no larger than 24: 40 by 18
        // available gives 18 by 18, and an unbounded width with height 30 gives 24 by 24.
        const float side = std::min({width, height, SIDE});
        *record.result = {side, side};
    }

    void OnDrawContent(uintptr_t data) override {
        const FrContentRecord & record = *reinterpret_cast<const FrContentRecord *>(data);
        const bool pressed = m_flags & PRESSED;
        if ((record.layers & 1) && !FrTestStyle(m_frame, UI_IMAGE_PAIR_BARE))
            FrDrawBackground(m_frame, pressed ? UI_IMAGE_PAIR_BACK_PRESSED : UI_IMAGE_PAIR_BACK, 0, record.client, 0,
                             nullptr);
        if (record.layers & 2)
            FrDrawBackground(m_frame, pressed ? UI_IMAGE_PAIR_IMAGE_PRESSED : UI_IMAGE_PAIR_IMAGE, m_image,
                             record.client, 1, nullptr);
        // The light follows either the hover bit or the real pointer. Being pressed hides it
        // without clearing the bit, so it can return on release.
        if ((record.layers & 4) && !pressed && ((m_flags & HOVER_LOOK) || FrIsHovered(m_frame)))
            FrDrawBackground(m_frame, UI_IMAGE_PAIR_LIGHT, 0, record.client, 2, nullptr);
    }

    void Command(uint32_t message, uintptr_t data) {
        switch (message) {
        case UI_IMAGE_PAIR_SET_HOVER: Set(HOVER_LOOK, data != 0); break;
        case UI_IMAGE_PAIR_SET_PRESSED: Set(PRESSED, data != 0); break;
        case UI_IMAGE_PAIR_SET_IMAGE:
            if (m_image != uint32_t(data)) {
                m_image = uint32_t(data);
                FrInvalidate(m_frame);
            }
            break;
        default: break;
        }
    }

    uint32_t m_flags = 0;
    uint32_t m_image = 0;

private:
    // Leaves early when the bit already has the wanted value, so repeated commands cause no
    // redraw.
    void Set(uint32_t bit, bool on) {
        const uint32_t flags = on ? (m_flags | bit) : (m_flags & ~bit);
        if (flags == m_flags)
            return;
        m_flags = flags;
        FrInvalidate(m_frame);
    }
};

} // namespace
} // namespace IUiCtlImagePair

void UiCtlImagePairProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiCtlImagePair;
    // Relies on the three command values being consecutive, 70 to 72. The object must already
    // exist, so a command sent before creation trips the assert.
    if (msg->message >= UI_IMAGE_PAIR_SET_HOVER && msg->message <= UI_IMAGE_PAIR_SET_PRESSED) {
        ASSERT(msg->param && *msg->param);
        static_cast<CUiCtlImagePair *>(UiCtlInstanceGetObject(msg))->Command(msg->message, data);
        return;
    }
    UiCtlInstance<CUiCtlImagePair>(msg, data, result);
}
