// The options window: a title and five tab pages (general, graphics, sound, key bindings,
// customise). It builds the pages, remembers the last one shown, tells the placement overlays
// whether the customise page shows and keeps its rectangle as a window preference. The pages
// apply and store each setting when the player changes it.
#pragma once
#include "App/PrApi.h"
#include "Engine/Frame/Frame.h"

// Style bits of the window: opened outside the game (key bindings and customise disabled,
// slot 70), opened on the customise page (the page is not remembered).
constexpr uint32_t UI_OPTIONS_OUTSIDE_GAME = 0x1000;
constexpr uint32_t UI_OPTIONS_CUSTOMIZE = 0x2000;

// Children of the window and the pages of the tab control.
enum : uint32_t { UI_OPTIONS_TITLE = 0, UI_OPTIONS_PAGES = 1 };
enum : int32_t {
    UI_OPTIONS_PAGE_GENERAL,
    UI_OPTIONS_PAGE_GRAPHICS,
    UI_OPTIONS_PAGE_SOUND,
    UI_OPTIONS_PAGE_KEYS,
    UI_OPTIONS_PAGE_CUSTOMIZE,
    UI_OPTIONS_PAGE_COUNT,
};

// Window placement slots: in game and outside it.
constexpr PrefWindowId UI_OPTIONS_SLOT_GAME = 69;
constexpr PrefWindowId UI_OPTIONS_SLOT_OUTSIDE = 70;

void UiOptionsProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// The page shown last; it outlives the window so the next opening starts there.
extern int32_t UiOptionsLastPage;

// `frame` is the window, or its tab control when `remember` is false. With `remember` the tab
// control's current page becomes the last page; either way the customise broadcast says whether `page` is 4.
void UiOptionsPageChanged(FrameId frame, int32_t page, bool remember);
// The window's rectangle into the slot at once, the slot's visible mark kept.
void UiOptionsSavePlacement(FrameId window, PrefWindowId slot);
// A stored rectangle of flags 12 or 13 places the window; any other leaves it where it is.
void UiOptionsRestorePlacement(FrameId window, PrefWindowId slot);
