// The account wizard pages' shared children: texts, labels, edits, the border, the validation
// marks, and the report of the page's state to its wizard.
#include "Ui/Pregame/Account/ActCrPage.h"

#include "Base/rtl/Color.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Edit/CtlEdit.h"
#include "Engine/Controls/CtlImage.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Controls/Dialogs/UiCtlDlg.h"
#include "Ui/Controls/Edit/UiCtlEdit.h"
#include "Ui/Controls/Text/UiCtlText.h"

namespace IActCrPage {
namespace {

// Builds and drives the children that account pages have in common. A page makes its texts,
// labels, edits and marks through these helpers, then calls Finish to lay them out and attach the
// band. From then on it reads edits with Get, switches marks with SetMark and passes its overall
// state to its parent with Report. The image list behind the marks is held outside the page object
// and is passed to Mark, so it has to be opened before a mark is made.
constexpr uint32_t  LABEL_ARGB = ColorArgbFromBytes(184, 234, 255, 255);
constexpr UiArtList MARKS{IMG_ARGB_8888, 7, 0, {32, 32}, {64, 64}, ACT_CR_ART_MARKS, 4};
constexpr int32_t   BORDER_ORDER = -1;

} // namespace
} // namespace IActCrPage

FrameId CActCrPage::Text(uint32_t id, uint32_t style, const uint16_t * text, const wchar_t name[]) const {
    return Make(m_trace, style, id, UiCtlTextProc, reinterpret_cast<uintptr_t>(text), name);
}

void CActCrPage::Label(uint32_t id, TextId text, const wchar_t name[]) const {
    const FrameId label = Make(m_trace, 0, id, CtlTextProc, reinterpret_cast<uintptr_t>(TextEncodeId(text)), name);
    // The colour goes by address. LABEL_ARGB has static storage, so the pointer stays valid
    // however long the label keeps it.
    CtlSendMsg74(label, reinterpret_cast<uintptr_t>(&IActCrPage::LABEL_ARGB));
}

// The units exclude the terminator: ACT_CR_EMAIL_UNITS is 63, so the edit is told 64.
FrameId CActCrPage::Edit(uint32_t id, uint32_t style, uint32_t units, const wchar_t name[]) const {
    const FrameId edit = Make(m_trace, style, id, UiCtlEditProc, 0, name);
    // The edit's length counts a terminator.
    FrSendMessage(edit, CTL_EDIT_MSG_SET_MAX_LENGTH, units + 1, 0);
    return edit;
}

void CActCrPage::ErrorText(uint32_t id, const uint16_t * text, const wchar_t name[]) const {
    constexpr uint32_t STYLE = 0x2000;
    FrSetMouseFlags(Text(id, STYLE, text, name), FR_MOUSE_BUTTON0, 0);
}

void ActCrMakeBorder(FrameId parent, uint32_t id, const wchar_t name[]) {
    const FrameId border = FrCreate(parent, 0, id, UiCtlBorderProc, 0, name);
    FrSetProcFlags(border, UiCtlBorderProc, UI_BORDER_10, 0);
    FrSetMouseFlags(border, 0, ~0u);
    FrSetOrderKey(border, IActCrPage::BORDER_ORDER);
}

void CActCrPage::Mark(uint32_t id, HFrameImageList list, const wchar_t name[]) const {
    constexpr uint32_t STYLE = 0x300;
    // A mark starts on index 3, the invalid cell, until SetMark changes it. The entry is a local,
    // so its address is good only while Make runs.
    const CtlImageListEntry entry{list, ACT_CR_MARK_INVALID};
    Make(m_trace, STYLE, id, CtlImageListProc, reinterpret_cast<uintptr_t>(&entry), name);
}

void CActCrPage::SetMark(uint32_t id, bool valid) const {
    FrSendMessage(Child(id), CTL_IMAGE_LIST_SET_INDEX, valid ? ACT_CR_MARK_VALID : ACT_CR_MARK_INVALID, 0);
}

void CActCrPage::Finish(const wchar_t form[], uint32_t bandFlags) {
    FrApplyForm(m_frame, form);
    FrAttachProc(m_frame, ActPageBorderProc, bandFlags);
}

void CActCrPage::Report(bool valid) {
    // Stored before the parent is told, so code that runs inside the notification already sees the
    // new state. The notification goes out on every call, even when the state has not changed.
    m_valid = valid;
    FrNotifyParent(m_frame, valid ? ACT_CR_NOTIFY_VALID : ACT_CR_NOTIFY_INVALID, 0, 0);
}

void CActCrPage::Get(uint32_t id, wchar_t buffer[], size_t units) const {
    CtlEditGetText(Child(id), units, buffer);
}

void ActCrMarksOpen(HFrameImageList * list) {
    UiArtCreateList(list, IActCrPage::MARKS);
}

void ActCrMarksClose(HFrameImageList * list) {
    UiArtCloseList(list);
}
