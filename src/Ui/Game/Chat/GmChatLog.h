// The chat log (child 4 of the chat panel), its lines, and the rewriting of a decoded line into
// links: what the log's files and its tests share.
#pragma once
#include "Ui/Game/Chat/GmChat.h"

#include <string>
#include <vector>

constexpr uint32_t GM_CHAT_LOG_LINES = 512;
constexpr float    GM_CHAT_LOG_SHOWN_SECONDS = 18.5f;
constexpr float    GM_CHAT_LOG_FADE_SECONDS = 2.5f;

// Messages to the log.
constexpr uint32_t GM_CHAT_LOG_SET_INTERACTIVE = 70;  // data: 1 in mode 1
// Messages to a line.
enum : uint32_t {
    GM_CHAT_LINE_REFILTER = 70,
    GM_CHAT_LINE_IS_EXPIRED = 71,   // result: uint32_t *
    GM_CHAT_LINE_SET_EXPIRED = 72,  // data: the flag
    GM_CHAT_LINE_SET_CONTENT = 73,  // data: const GmChatLineContent *
    GM_CHAT_LINE_HAS_TEXT = 74,     // result: uint32_t *
};
// A line's notifications to the log.
enum : uint32_t {
    GM_CHAT_LINE_NOTIFY_LABEL = 46,  // value: the kind; data: std::wstring * out
    GM_CHAT_LINE_NOTIFY_NAME = 47,   // data: const wchar_t * name
    GM_CHAT_LINE_NOTIFY_EMPTY = 48,  // value: the line's child id
};
// The log's notification to the panel: a sender's name clicked (data: the name).
constexpr uint32_t GM_CHAT_LOG_NOTIFY_WHISPER = 6;

// Broadcast with a GmChatTemplateOpen when a template link is clicked.
constexpr uint32_t UI_MSG_TEMPLATE_CODE_OPEN = 0x100001a2;
struct GmChatTemplateOpen {
    uint32_t        zero;
    uint32_t        kind;  // 0 skills, 1 equipment
    const wchar_t * code;
    const wchar_t * name;
};

struct GmChatLineContent {
    const uint16_t * text;
    uint32_t         channel;
    uint64_t         time;
};

// One template link of a line.
struct GmChatLogLink {
    uint32_t     number;
    std::wstring code, name;
    uint32_t     kind;
};

// Answers the display label of template kind 0 or 1.
using GmChatLabelProc = std::wstring (*)(uint32_t kind, void * user);

// A decoded line rewritten as the log shows it: paragraph marks joined on channel 11, template
// pairs after "<quote>" made links (not on channels 3 and 12), the chat filter applied.
std::wstring GmChatLogRewrite(const std::wstring & decoded, uint32_t channel, GmChatLabelProc label, void * user,
                              std::vector<GmChatLogLink> * links);

void GmChatLogProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmChatLogLineProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// The state button (child 0) and the tab strip (child 5) in the chat's look.
void GmChatBtnProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmChatPageProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void GmChatTabButtonProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
