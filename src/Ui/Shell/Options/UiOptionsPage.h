// What the option pages share: an engine control class whose children report size changes
// (code 4) and whose layout is rebuilt a moment later, once per burst, and on a display change.
#pragma once
#include "Engine/Controls/CtlInstance.h"

// The colour of the labels beside the pages' controls.
constexpr uint32_t UI_OPTIONS_LABEL_ARGB = 0xFFFFEAB8;

class CUiOptionPage : public CCtl {
public:
    // Children with an id below `bound` trigger the re-layout; the page hears display changes.
    void Start(uint32_t bound);
    void OnChildNotify(uintptr_t data);
    void OnTimer(uintptr_t data);
    void OnDisplayChanged(uintptr_t data);
    // The page's own refill before the layout is rebuilt on a display change.
    virtual void Refill() {}
    virtual ~CUiOptionPage() = default;

protected:
    // An opened drop list's pop-up, named "Popup" under the owner in development builds: the
    // screen checks click its rows by its traced places.
    static void TraceOpened(const char owner[], const FrNotify & notify);

private:
    void Rebuild();

    uint32_t m_bound = 0;
    bool     m_relayoutPending = false;
};
