// The customise page's window list: a check box per window that exists and may be hidden, its
// child id the window's slot, checked while the window's preference is marked visible.
#include "Ui/Shell/Options/DlgCustomize.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "App/PrApi.h"
#include "Base/rtl/EdError.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Text/Text.h"

#include <algorithm>

namespace IDlgCustomizeList {
namespace {

constexpr uint32_t STYLE_CHECK_BOX = CTL_BTN_CHECK_BOX | FR_STYLE_SIZE_PARENT | FR_STYLE_SIZE_LAYOUT;
static_assert(STYLE_CHECK_BOX == 0x8300);
constexpr TextId   TEXT_LITERAL = 8;
constexpr uint32_t PLACE_STACKED = FR_DOCK_TOP | FR_DOCK_FILL_WIDTH | FR_DOCK_CUT_HEIGHT;

// Makes a box for each window that qualifies and gives it the slot as its child id. That id is the
// only link between box and preference, so no table is needed to go from one to the other.
void Create(FrameId list, const DlgCustomizeQuery & query) {
    for (uint32_t i = 0; i < query.count; ++i) {
        const FrameId window = FrGetChild(query.frame, uint32_t(query.childIds[i]));
        // Passes over windows flagged to have no box, windows that were never created and windows
        // on their way out.
        if ((query.flags[i] & DLG_CUSTOMIZE_NO_CHECK_BOX) || !window || FrIsDestroying(window))
            continue;
        const uint32_t slot = uint32_t(query.windowSlots[i]);
        // Two windows with one slot would give two boxes the same id, and lookups by slot could
        // not tell them apart.
        ASSERT(!FrGetChild(list, slot));
        const FrameId box = FrCreate(list, STYLE_CHECK_BOX, slot, UiCtlBtnProc, 0, nullptr);
        const wchar_t * caption = FrGetCaption(window);
        if (caption && caption[0]) {
            // The button takes encoded text, so the plain caption is wrapped as the string
            // parameter of a literal text.
            const uint16_t * text = TextEncodeIdParams(TEXT_LITERAL, TEXT_PARAM_STR1, caption, TEXT_PARAM_END);
            CtlBtnSetText(box, reinterpret_cast<const wchar_t *>(text));
        }
        CtlBtnSetCheck(box, PrefIsWindowVisible(slot) ? 1 : 0);
    }
    FrSubscribeMessage(list, UI_MSG_PREF_WINDOW_CHANGED);
}

// Each box cuts its height from the shared rectangle, which puts the next one below it.
void Layout(FrameId list, const FrLayoutRecord & record) {
    FrRect rect{0, 0, record.clientWidth, record.clientHeight};
    for (FrameId box = FrGetRelative(list, 1, 0); box; box = FrGetRelative(list, 5, box))
        FrPlaceInRect(box, PLACE_STACKED, &rect, nullptr);
}

// Takes the widest box and the sum of the heights: boxes of 100 by 20 and 140 by 20 give 140 by
// 40.
void Measure(FrameId list, const FrMeasureRecord & record) {
    Vec2 size{0, 0};
    for (FrameId box = FrGetRelative(list, 1, 0); box; box = FrGetRelative(list, 5, box)) {
        const Vec2 one = FrMeasureDefault(box);
        size.x = std::max(size.x, one.x);
        size.y += one.y;
    }
    *record.result = size;
}

// Keeps a box in step when the preference changes elsewhere, such as by the page's Undo. A slot
// without a box or a record without a placement changes nothing.
void WindowPref(FrameId list, const uintptr_t record[2]) {
    const FrameId box = FrGetChild(list, uint32_t(record[0]));
    if (box && record[1])
        CtlBtnSetCheck(box, reinterpret_cast<const PrefWindowPlacement *>(record[1])->flags & PREF_WINDOW_VISIBLE);
}

} // namespace
} // namespace IDlgCustomizeList

void DlgCustomizeListProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IDlgCustomizeList;
    switch (msg->message) {
    case FR_MSG_CREATE: {
        // The message data points to the creation parameter, which is itself the pointer to the
        // answer, hence the two steps.
        const auto * query = reinterpret_cast<const DlgCustomizeQuery *>(*reinterpret_cast<const uintptr_t *>(data));
        ASSERT(query);
        Create(msg->frame, *query);
        break;
    }
    case FR_MSG_CHILD_NOTIFY: {
        const FrNotify & notify = *reinterpret_cast<const FrNotify *>(data);
        // The notifying child's id is the window's slot, so it goes straight to the preference.
        if (notify.code == CTL_BTN_CHECKED || notify.code == CTL_BTN_UNCHECKED)
            PrefSetWindowVisible(notify.childId, notify.code == CTL_BTN_CHECKED);
        break;
    }
    case FR_MSG_LAYOUT: Layout(msg->frame, *reinterpret_cast<const FrLayoutRecord *>(data)); break;
    // Returns at once, so the default procedure does not run after the size is written.
    case FR_MSG_MEASURE: Measure(msg->frame, *reinterpret_cast<const FrMeasureRecord *>(data)); return;
    case UI_MSG_PREF_WINDOW_CHANGED: WindowPref(msg->frame, reinterpret_cast<const uintptr_t *>(data)); break;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
