// What the two account wizards share: their pre-creation and the table of named children that
// each page shows.
#pragma once
#include "Engine/Frame/Frame.h"

#include <cstdint>
#include <span>

// Row flags: the child takes the focus; is enabled only while the page has a way back; shows
// only while it has a way forward.
constexpr uint32_t ACT_WIZARD_FOCUS = 0x1, ACT_WIZARD_BACK_ONLY = 0x2, ACT_WIZARD_NEXT_ONLY = 0x4;

// A named child: the pages showing it (bit n = page n), its order key, flags and panel art.
struct ActWizardRow {
    uint32_t        id;
    const wchar_t * name;
    FrameProc       proc;
    uint32_t        pages;
    int32_t         order;
    uint32_t        flags;
    bool            art;
};

// The page's rows are enabled (made the first time, named and traced under `trace`) and shown,
// unless `hidden`; the others disabled and hidden, never destroyed, so that their fields keep
// what was typed.
void ActWizardShowRows(const char trace[], FrameId wizard, std::span<const ActWizardRow> rows, int32_t page,
                       bool forward, bool back, bool hidden);

// Both wizards fill their parent and are focus containers.
void ActWizardPrecreate(uintptr_t data);
