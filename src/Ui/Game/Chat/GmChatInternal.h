// What the chat panel's files share: the panel object and its operations.
#pragma once
#include "Ui/Game/Chat/GmChat.h"

#include <string>

// Child notifications of the edits to the panel (besides the edit control's own).
constexpr uint32_t GM_CHAT_NOTIFY_COLOR = 12;  // data: uint32_t * colour, 0 for the edit's own
constexpr uint32_t GM_CHAT_NOTIFY_KEY = 13;    // data: const FrKeyRecord *
// Messages to the edits (above the edit control's commands).
constexpr uint32_t GM_CHAT_EDIT_INVALIDATE = 84;
constexpr uint32_t GM_CHAT_EDIT_NOTICE = 85;   // data: text id; 100298 removes the notice
constexpr uint32_t GM_CHAT_NO_TEXT = 100298;

struct CGmChat {
    FrameId  frame = 0;
    uint32_t sentOnce = 0;
    uint32_t mode = GM_CHAT_MODE_NONE;
    uint32_t tab = GM_CHAT_NO_TAB;
    uint32_t modeProcSlot = 0;
    uint32_t textFlags = 0;
    uint32_t inGuild = 1;
};

FrameId      GmChatChild(const CGmChat & chat, uint32_t child);
std::wstring GmChatEditText(FrameId edit);
// A child edit's text set, with what a typed change brings: the length and the check.
void         GmChatSetText(CGmChat * chat, uint32_t child, const std::wstring & text);

// Modes, tabs and the tab strip.
void     GmChatSetMode(CGmChat * chat, uint32_t mode, uint32_t tab);
bool     GmChatTabAvailable(const CGmChat & chat, uint32_t tab);
uint32_t GmChatFirstAvailableTab(const CGmChat & chat, uint32_t tab);
void     GmChatRebuildTabs(CGmChat * chat);
void     GmChatSetMessageMaxLength(const CGmChat & chat);
bool     GmChatHintActive();
void     GmChatHintOff(const CGmChat & chat);
// The focus to no frame; mode 2 returns to mode 0.
void     GmChatLeaveInput(CGmChat * chat);
void     GmChatSelectTabByKey(CGmChat * chat, uint32_t tab);
void     GmChatOpenWhisper(CGmChat * chat, const wchar_t name[]);
// The tab of a tab key, GM_CHAT_NO_TAB for any other key.
uint32_t GmChatTabOfKey(uint32_t key);

// The line, sending and the local commands.
std::wstring GmChatBuildLine(const CGmChat & chat);
void         GmChatSendLine(CGmChat * chat);

// The text check and inserted texts.
void     GmChatCheckText(CGmChat * chat);
uint32_t GmChatTypedColor(const CGmChat & chat);
void     GmChatInsertText(CGmChat * chat, const wchar_t text[]);

// The edits' keys (code 13 of the message or the name edit).
void GmChatOnEditKey(CGmChat * chat, uint32_t child, const FrKeyRecord & key);
