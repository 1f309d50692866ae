// The chat panel of the in-game view: the input line with its channel tabs and whisper name, the
// history and local commands, the text check, and the filter strip of the chat log.
#pragma once
#include "Engine/Frame/Frame.h"

#include <cstdint>

// Broadcasts the panel hears and sends.
enum : uint32_t {
    UI_MSG_CHAT_WHISPER_TO = 0x10000090,   // record: const wchar_t * name
    UI_MSG_CHAT_INSERT_TEXT = 0x10000189,  // record: const wchar_t * text
    UI_MSG_OPEN_HELP_GUIDE = 0x10000196,
    UI_MSG_CHAT_EXAMINE = 0x100001a0,
    UI_MSG_TOGGLE_EXAMINE = 0x100001a1,
};

// Commands of the panel.
enum : uint32_t {
    GM_CHAT_CLOSE = 70,         // mode 0, the tab kept
    GM_CHAT_FOCUS = 71,         // the name edit when it is empty and enabled, else the message edit
    GM_CHAT_IS_CLOSED = 72,     // result: uint32_t *, 1 in mode 0
    GM_CHAT_OPEN = 73,          // from mode 0: mode 1
    GM_CHAT_OPEN_ONE_LINE = 74, // from mode 0: mode 2
    GM_CHAT_WHISPER = 75,       // data: const wchar_t * name (may be null)
};

// Modes: closed, open, open for one line; 3 only before the first.
enum GmChatMode : uint32_t { GM_CHAT_MODE_CLOSED, GM_CHAT_MODE_OPEN, GM_CHAT_MODE_ONE_LINE, GM_CHAT_MODE_NONE };

constexpr uint32_t GM_CHAT_TABS = 6;
constexpr uint32_t GM_CHAT_NO_TAB = 6;
constexpr uint32_t GM_CHAT_WHISPER_TAB = 5;
// A line as handed to the communication client, prefix included.
constexpr uint32_t GM_CHAT_LINE_UNITS = 122;
constexpr uint32_t GM_CHAT_MESSAGE_UNITS = 121;
constexpr uint32_t GM_CHAT_INSERT_UNITS = 120;
constexpr uint32_t GM_CHAT_NAME_UNITS = 20;

// Children of the panel.
enum : uint32_t {
    GM_CHAT_CHILD_STATE = 0,
    GM_CHAT_CHILD_MESSAGE = 1,
    GM_CHAT_CHILD_NAME = 2,
    GM_CHAT_CHILD_FILTERS = 3,
    GM_CHAT_CHILD_LOG = 4,
    GM_CHAT_CHILD_TABS = 5,
};

struct GmChatTab {
    uint32_t channel;
    wchar_t  prefix;
    uint32_t key;          // with Shift held
    uint32_t text;         // tab strip text
    uint32_t observeText;  // while observing
};
const GmChatTab & GmChatGetTab(uint32_t tab);
// The tab strip's order of the tabs.
extern const uint32_t GM_CHAT_STRIP_ORDER[GM_CHAT_TABS];

// The two colour tables of the chat channels (ARGB); any other channel 0xFFCCCCCC.
uint32_t GmChatColorA(uint32_t channel);
uint32_t GmChatColorB(uint32_t channel);

// The panel (child 12 of the in-game view).
void GmChatProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// The filter strip (child 3 of the panel): six check boxes of the log's channels.
void GmChatFiltersProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// On both edits, above their own procedures.
void GmChatEditProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// The notice beside an edit: a mark-up text in the tooltip's look.
void GmChatNoticeProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
