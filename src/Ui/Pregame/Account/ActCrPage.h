// What the account wizard pages share: their kinds of children, the validation marks' image
// list and the procedure that reads a page's record.
#pragma once
#include "Ui/Pregame/Account/ActCreate.h"
#include "Ui/Pregame/Login/ActPanel.h"

class CActCrPage : public CActPanel {
public:
    // Message 70: the page's record.
    virtual void Read(uintptr_t record) const = 0;

protected:
    explicit CActCrPage(const char trace[]) : m_trace(trace) {}

    // A text of the product skin (text style 8).
    FrameId Text(uint32_t id, uint32_t style, const uint16_t * text, const wchar_t name[]) const;
    // A field's label.
    void    Label(uint32_t id, TextId text, const wchar_t name[]) const;
    FrameId Edit(uint32_t id, uint32_t style, uint32_t units, const wchar_t name[]) const;
    // A text that takes presses (code 5), so that it can lead to its field.
    void    ErrorText(uint32_t id, const uint16_t * text, const wchar_t name[]) const;
    // A validation mark of the list, showing the invalid entry.
    void    Mark(uint32_t id, HFrameImageList list, const wchar_t name[]) const;
    void    SetMark(uint32_t id, bool valid) const;
    // The form, the band with its handler flags, and the wizard told whether the page is valid.
    void    Finish(const wchar_t form[], uint32_t bandFlags);
    void    Report(bool valid);
    // An edit's text into a buffer of `units`.
    void    Get(uint32_t id, wchar_t buffer[], size_t units) const;
    static bool IsPress(const FrNotify & n) { return n.code == FR_NOTIFY_MOUSE && n.value == 0; }

    const char * m_trace;
    bool         m_valid = false;
};

// A border frame behind a panel's fields that takes no hits.
void ActCrMakeBorder(FrameId parent, uint32_t id, const wchar_t name[]);

// The marks' list of either page, made at its procedure's FR_MSG_PROC_INIT and closed at its
// FR_MSG_PROC_SHUTDOWN.
void ActCrMarksOpen(HFrameImageList * list);
void ActCrMarksClose(HFrameImageList * list);

// The procedure of a page class: message 70 goes to its Read.
template <class T> void ActCrPageProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == ACT_CR_MSG_READ && msg->param && *msg->param && data) {
        static_cast<const CActCrPage *>(UiCtlInstanceGetObject(msg))->Read(data);
        return;
    }
    ActFocusGroupPanel<T>(msg, data, result);
}
