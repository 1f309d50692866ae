// Tab pages: pages, each a child frame with its own procedure, under a row (or rows) of tab
// buttons; exactly one page is current and shown. A skin above the control supplies its metrics
// and the procedures attached to pages and tabs.
#pragma once
#include "Engine/Frame/Frame.h"

#include <cstdint>

// Creation style: while there is at most one tab it is hidden and the pages fill the control; the
// measured height, or width, is the current page's; tabs wrap into further rows.
constexpr uint32_t CTL_PAGE_SINGLE_TAB = 0x2000;
constexpr uint32_t CTL_PAGE_FIT_HEIGHT = 0x8000;
constexpr uint32_t CTL_PAGE_FIT_WIDTH = 0x10000;
constexpr uint32_t CTL_PAGE_WRAP = 0x20000;

// Commands (data and result as named). Page ids are 0 or more; a tab's child id is the page id's
// complement.
enum : uint32_t {
    CTL_PAGE_ADD = 70,             // data: const CtlPageNew *; result: FrameId * or 0
    CTL_PAGE_DISABLE_TAB = 71,     // data: page id
    CTL_PAGE_ENABLE_TAB = 72,      // data: page id
    CTL_PAGE_GET_CURRENT = 73,     // result: int32_t
    CTL_PAGE_GET_PAGE = 74,        // data: page id; result: FrameId, 0 none
    CTL_PAGE_TAB_TO_PAGE = 75,     // data: the tab's child id; result: int32_t
    CTL_PAGE_IS_TAB_ENABLED = 76,  // data: page id; result: uint32_t
    CTL_PAGE_SHOW = 77,            // data: page id; no notification
    CTL_PAGE_GET_METRICS = 78,     // data: the single-tab flag; result: CtlPageMetrics *
};

// Notifications to the parent: the user made a page current (value: its id); a page notified
// the control (data: const CtlPageNotify *).
constexpr uint32_t CTL_PAGE_NOTIFY_SWITCHED = 6;
constexpr uint32_t CTL_PAGE_NOTIFY_RELAYED = 7;

struct CtlPageNew {
    const wchar_t * tabText;  // encoded
    uint32_t        pageStyle;
    int32_t         pageId;
    FrameProc       pageProc;
    uintptr_t       pageParam;
};

struct CtlPageNotify {
    int32_t  pageId;
    uint32_t code;
    uint32_t value;
};

// Command 78's answer; the control's own is the default.
struct CtlPageMetrics {
    FrameProc pageSkin;     // attached to every page (null: none)
    FrameProc tabSkin;      // attached to every tab
    float     rowLeft;      // 0: where each tab row begins
    float     tabGap;       // 1: after each tab
    float     pageGap;      // 0: between the lowest tab row and the pages
    float     tabHeight;    // 20: of a tab and of a tab row
    float     minTabWidth;  // 0
};

// Names CtlDefProc as its base.
void CtlPageProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

FrameId CtlPageAddPage(FrameId frame, const wchar_t tabText[], uint32_t pageStyle, int32_t pageId, FrameProc pageProc,
                       uintptr_t pageParam);
FrameId CtlPageGetPageFrame(FrameId frame, int32_t pageId);
// The page's tab, 0 when there is none.
FrameId CtlPageGetTab(FrameId frame, int32_t pageId);
int32_t CtlPageTabToPage(FrameId frame, uint32_t tabChildId);
int     CtlPageIsTabEnabled(FrameId frame, int32_t pageId);
