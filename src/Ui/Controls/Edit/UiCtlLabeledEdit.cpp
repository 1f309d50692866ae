// The labelled edit: a label with the product edit beside it, the label centred on the edit's
// line.
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/Text/CtlTextMlCtl.h"
#include "Ui/Controls/Edit/UiCtlEdit.h"
#include "Ui/Controls/UiCtlSmall.h"
#include "Base/rtl/EdError.h"

#include <algorithm>

namespace IUiCtlLabeledEdit {
namespace {

// Pairs a text label with an edit in one frame, so that a parent can treat the two as a single
// edit. The procedure at the end handles layout and measuring itself and hands the messages to the
// control object, which creates both children and looks them up by id on each use. Edit commands
// go down to the edit child unchanged, and a range of its notifications comes back up as the
// frame's own.
constexpr uint32_t EDIT_STYLE_ADDED = 0x300;
constexpr uint32_t LABEL_STYLE = 0x300;
constexpr uint32_t LABEL_EFFECTS = 16;
constexpr uint32_t PLACE_LABEL = 0x94, PLACE_EDIT = 0x30;
constexpr uint32_t EDIT_NOTIFY_FIRST = 6, EDIT_NOTIFY_LAST = 11;
constexpr uint32_t EDIT_COMMAND_FIRST = 70, EDIT_COMMAND_LAST = 81;

class CUiCtlLabeledEdit : public CCtl {
public:
    // The param points to a UiCtlLabeledEditDesc and must not be null. It is read here and not
    // kept.
    void OnCreate(uintptr_t param) {
        ASSERT(param);
        const auto & desc = *reinterpret_cast<const UiCtlLabeledEditDesc *>(param);
        FrCreate(m_frame, desc.editStyle | EDIT_STYLE_ADDED, UI_LABELED_EDIT_EDIT, UiCtlEditProc, 0, nullptr);
        const FrameId label = FrCreate(m_frame, LABEL_STYLE, UI_LABELED_EDIT_LABEL, CtlTextMlProc,
                                       reinterpret_cast<uintptr_t>(desc.label), nullptr);
        FrSendMessage(label, CTL_TEXT_ML_SET_EFFECTS, LABEL_EFFECTS, 0);
        FrSetMouseFlags(label, 0, ~0u);
    }

    void OnEnable(uintptr_t data) { FrEnable(Edit(), int(data)); }

    // Codes 6 to 11 from the edit are sent on from this frame, so the parent sees this control's
    // id, not the inner edit's.
    void OnChildNotify(uintptr_t data) {
        const auto & notify = *reinterpret_cast<const FrNotify *>(data);
        if (notify.childId == UI_LABELED_EDIT_EDIT && notify.code >= EDIT_NOTIFY_FIRST &&
            notify.code <= EDIT_NOTIFY_LAST)
            FrNotifyParent(m_frame, notify.code, notify.value, notify.data);
    }

    void OnMessage(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
        if (msg->message >= EDIT_COMMAND_FIRST && msg->message <= EDIT_COMMAND_LAST) {
            // The result pointer goes along untouched, so the edit answers straight into the
            // caller's storage.
            FrSendMessage(Edit(), msg->message, data, result);
        } else if (msg->message == UI_LABELED_EDIT_GET_LABEL_SIZE) {
            ASSERT(result);
            *reinterpret_cast<Vec2 *>(result) = FrMeasure(Label(), {0, 0});
        } else if (msg->message == UI_LABELED_EDIT_SET_LABEL_COLOR) {
            FrSendMessage(Label(), CTL_TEXT_ML_SET_TEXT_COLOR, data, 0);
        }
    }

    // The label sits lowered by half the edit's extra height; the edit takes the rest beyond a
    // half-line gap.
    void Layout(const FrLayoutRecord & record) const {
        const Vec2 label = FrMeasure(Label(), {0, 0});
        const Vec2 edit = FrMeasure(Edit(), {0, 0});
        // With a client height and edit of 34 and a label of 20, the rectangle's top is 34 - 7 =
        // 27.
        FrRect labelRect{0, 0, record.clientWidth, record.clientHeight - (edit.y - label.y) / 2};
        FrPlaceInRect(Label(), PLACE_LABEL, &labelRect, nullptr);
        // A label 50 wide and a text height of 16 start the edit at 58. The height is this
        // frame's, not a child's.
        FrRect editRect{label.x + FrGetTextHeight(m_frame) / 2, 0, record.clientWidth, record.clientHeight};
        FrPlaceInRect(Edit(), PLACE_EDIT, &editRect, nullptr);
    }

    void Measure(const FrMeasureRecord & record) const {
        const float label = FrMeasure(Label(), {0, 0}).y, edit = FrMeasure(Edit(), {0, 0}).y;
        record.result->y = std::max(edit, label);
    }

private:
    FrameId Edit() const { return FrGetChild(m_frame, UI_LABELED_EDIT_EDIT); }
    FrameId Label() const { return FrGetChild(m_frame, UI_LABELED_EDIT_LABEL); }
};

} // namespace
} // namespace IUiCtlLabeledEdit

void UiCtlLabeledEditProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiCtlLabeledEdit;
    switch (msg->message) {
    case FR_MSG_LAYOUT:
        static_cast<CUiCtlLabeledEdit *>(CtlInstanceGetObject(msg))
            ->Layout(*reinterpret_cast<const FrLayoutRecord *>(data));
        break;
    case FR_MSG_MEASURE:
        // The object handles the message first, so the height set below is the one that stands.
        CtlInstance<CUiCtlLabeledEdit>(msg, data, result);
        static_cast<CUiCtlLabeledEdit *>(CtlInstanceGetObject(msg))
            ->Measure(*reinterpret_cast<const FrMeasureRecord *>(data));
        return;
    default: break;
    }
    CtlInstance<CUiCtlLabeledEdit>(msg, data, result);
}

Vec2 UiCtlLabeledEditGetLabelSize(FrameId frame) {
    // Stays {0, 0} if the frame does not answer.
    Vec2 size{};
    FrSendMessage(frame, UI_LABELED_EDIT_GET_LABEL_SIZE, 0, reinterpret_cast<uintptr_t>(&size));
    return size;
}
