// The tooltips of the game's windows: a fixed mark-up text (`UiTipProc`, the text as the tip's
// data), or a text made by a content object that may update itself while the tooltip is open
// (`UiTipProcB`, a record whose first word is the content's factory). Both draw the product's
// tooltip frame around a mark-up text that never takes the mouse.
#pragma once
#include "Engine/Frame/Frame.h"

#include <cstdint>
#include <vector>

class UiTipContent {
public:
    virtual ~UiTipContent() = default;
    virtual const wchar_t * GetText() = 0;
    // Every message the tooltip does not handle itself; non-zero: the text must be fetched again.
    virtual uint32_t OnMessage(const FrameMsg * msg, uintptr_t data, uintptr_t result) = 0;
    // The UI messages the tooltip must hear.
    virtual void GetSubscriptions(std::vector<uint32_t> * messages) = 0;
};

// Called with the tip record (its own first word); returns a new content object.
using UiTipFactory = UiTipContent * (*)(const void * record);

// Wrap widths by the tooltip frame's style.
constexpr uint32_t UI_TIP_NARROW = 0x1000, UI_TIP_WIDE = 0x2000;

void UiTipProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void UiTipProcB(const FrameMsg * msg, uintptr_t data, uintptr_t result);
