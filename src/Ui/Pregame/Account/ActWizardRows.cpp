// The account wizards' named children, page by page.
#include "Ui/Pregame/Account/ActWizard.h"

#include "Engine/Controls/Ctl.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Pregame/Login/ActLoginDev.h"

// Brings a wizard's children in line with one page: rows on the page are made on first need, then
// enabled and shown as their flags allow, and the others are switched off. Calls can be repeated,
// since a child already made is found by its id and just its state changes.
void ActWizardShowRows(const char trace[], FrameId wizard, std::span<const ActWizardRow> rows, int32_t page,
                       bool forward, bool back, bool hidden) {
    for (const ActWizardRow & row : rows) {
        FrameId child = FrGetChild(wizard, row.id);
        // The range is tested before the shift, which is undefined for 32 or more; a page outside
        // 0 to 31 switches every row off.
        if (page < 0 || page >= 32 || !(row.pages & (1u << page))) {
            if (child) {
                FrEnable(child, 0);
                FrShow(child, 0);
            }
            continue;
        }
        if (!child) {
            child = ActLoginDevCreate(trace, wizard, 0, row.id, row.proc, 0, row.name);
            if (row.art)
                FrAttachProc(child, UiArtPanelProc, 0);
            FrSetOrderKey(child, row.order);
        }
        FrEnable(child, !(row.flags & ACT_WIZARD_BACK_ONLY) || back ? 1 : 0);
        FrShow(child, !hidden && (!(row.flags & ACT_WIZARD_NEXT_ONLY) || forward) ? 1 : 0);
        // Focus that is already on the child or inside it is left alone, so a repeated call does
        // not move it.
        const FrameId focus = FrGetFocus();
        if ((row.flags & ACT_WIZARD_FOCUS) && !hidden && focus != child && !FrIsAncestor(child, focus))
            FrSetFocus(child);
    }
}

void ActWizardPrecreate(uintptr_t data) {
    auto & precreate = *reinterpret_cast<FrPrecreate *>(data);
    *precreate.style |= FR_STYLE_FILL;
    precreate.baseProc = CtlDefFocusGroupProc;
}
