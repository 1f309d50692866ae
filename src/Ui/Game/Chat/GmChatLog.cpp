// The chat log: a scrolling frame list of at most 512 lines, the oldest reused for each new one;
// lines fade out after their display time while the chat is closed and all come back when it opens.
#include "Ui/Game/Chat/GmChatLog.h"
#include "App/PrApi.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/RtlMath.h"
#include "Base/rtl/Time.h"
#include "Client/Character/CharCliModel.h"
#include "Client/Character/CharCliNotice.h"
#include "Client/Chat/Ct.h"
#include "Client/Communication/CommCli.h"
#include "Client/Mission/MsCli.h"
#include "Engine/Controls/Lists/CtlFrameList.h"
#include "Engine/Controls/Views/CtlView.h"
#include "Text/Text.h"
#include "Ui/Controls/UiCtlScroll.h"
#include "Ui/Pregame/Login/ActLoginDev.h"
#include "Ui/Shell/Options/DlgOptGeneral.h"

#include <cwchar>

namespace IGmChatLog {
namespace {

// Shows chat as items of a frame list inside a scrolling view. Creation refills the list from the
// stored log and then subscribes to chat, preference and display messages. A chat message goes
// through OnChat and Post to AddLine, which takes a new or the oldest item, gives it the content
// and starts its timer. The timer marks the line expired, and SetInteractive uses that mark to
// choose what stays when the log closes. Each item keeps its channel as user data, so a changed
// channel preference can be applied without the content.
constexpr uint32_t VIEW_STYLE = 0x92080;
constexpr TextId   TEXT_LINE = 1643, TEXT_LINE_OBSERVED = 1644, TEXT_LINE_GUILD = 36304, TEXT_SENDER_TAG = 2067;
constexpr TextId   TEXT_LABEL[2] = {75648, 75647};
constexpr uint32_t CHANNEL_GUILD = 1, CHANNEL_LOCAL = 11;
constexpr uint32_t PREF_CHANNEL_FIRST = 4, PREF_CHANNEL_LAST = 10, PREF_TIME_STAMPS = 86;
constexpr uint32_t FADE_FROM_START = 4;
constexpr uint32_t MOUSE_OPEN_SET = 17, MOUSE_OPEN_CLEAR = 40, MOUSE_ALL = 255;
constexpr float    LIST_MARGIN = 12;
constexpr char     TRACE[] = "GmChat";

// Created in Create, owned through the frame's parameter slot and deleted on FR_MSG_DESTROY.
struct CGmChatLog {
    FrameId      frame = 0;
    // Grows to GM_CHAT_LOG_LINES and never shrinks; until then it is also the id of the next item.
    uint32_t     lineCount = 0;
    uint32_t     interactive = 0;
    // Indexed by template kind; empty until FR_MSG_TEXT_CHANGED delivers the text.
    std::wstring templateLabel[2];
};

// Valid only between Create and FR_MSG_DESTROY; outside that span the slot is zero and the
// assertion fails.
CGmChatLog & LogOf(const FrameMsg * msg) {
    ASSERT(msg->param && *msg->param);
    return *reinterpret_cast<CGmChatLog *>(*msg->param);
}

FrameId View(const CGmChatLog & log) {
    return FrGetChild(log.frame, 0);
}

FrameId List(const CGmChatLog & log) {
    return CtlViewGetContent(View(log));
}

void MarginProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_GET_MARGINS) {
        *reinterpret_cast<FrMargins *>(result) = {LIST_MARGIN, 0, 0, 0};
        return;
    }
    FrDefaultProc(msg, data, result);
}

bool AtEnd(const CtlViewScrollInfo & info) {
    // Without a scroll range the view counts as at the end. With max 1000 and page 200, position
    // 800 is the end and 799 is not. The sum is made in 64 bits so that it cannot overflow.
    return info.max <= info.min || int64_t(info.position) + info.page >= info.max;
}

void ScrollToEnd(const CGmChatLog & log) {
    CtlViewScrollInfo info{};
    CtlViewGetVScroll(View(log), &info);
    CtlViewSetScrollPos(View(log), info.max);
}

// In the list's layout only while on.
void SetItemOn(FrameId list, FrameId item, bool on) {
    CtlFrameListShowItem(list, FrGetChildId(item), on ? 1 : 0);
    FrEnable(item, on);
}

// A channel the client does not know has no preference: shown.
bool ChannelShown(uint32_t channel) {
    return channel >= CT_CHANNELS || CtChatLogChannelPref(channel) == 0;
}

uint32_t Ask(FrameId line, uint32_t message) {
    // Starts at zero, so a line that gives no answer counts as a no.
    uint32_t answer = 0;
    FrSendMessage(line, message, 0, reinterpret_cast<uintptr_t>(&answer));
    return answer;
}

// The next item is searched from the id of the one just visited, so a visit may show, hide or
// message an item but must not move or remove it.
template <class Visit> void ForLines(const CGmChatLog & log, Visit visit) {
    const FrameId list = List(log);
    FrameId item = 0;
    int32_t id = 0;
    CtlFrameListFindItem(list, CTL_FIND_FIRST, 0, &item, &id);
    while (item) {
        visit(list, item);
        CtlFrameListFindItem(list, CTL_FIND_NEXT, id, &item, &id);
    }
}

void AddLine(CGmChatLog * log, uint32_t channel, const uint16_t * text, uint64_t time, uint32_t history) {
    const FrameId list = List(*log);
    FrameId item = 0;
    if (log->lineCount < GM_CHAT_LOG_LINES) {
        item = CtlFrameListAddItem(list, 0, int32_t(log->lineCount), GmChatLogLineProc, 0);
        FrSetMouseFlags(item, 0, UINT32_MAX);
        ActLoginDevName(TRACE, (L"Line" + std::to_wstring(log->lineCount)).c_str(), item);
        ++log->lineCount;
    } else {
        int32_t id = 0;
        CtlFrameListFindItem(list, CTL_FIND_FIRST, 0, &item, &id);
        ASSERT(item);
        CtlViewScrollInfo info{};
        CtlViewGetVScroll(View(*log), &info);
        // An open log scrolled back keeps its visible lines where they are.
        if (log->interactive && FrIsVisible(item) && !AtEnd(info)) {
            FrRect rect{};
            CtlFrameListGetItemRect(list, id, &rect);
            // Measured before the move, because taking the top item away shifts the lines after it
            // by its height: position 900 with an item 20 high becomes 880. A hidden item takes no
            // room and needs no correction.
            CtlViewSetScrollPos(View(*log), info.position - MathRoundToInt(rect.y1 - rect.y0));
        }
        // The item changes place but keeps its id, which Reload and the timers depend on.
        CtlFrameListMoveItem(list, id, CTL_MOVE_END, 0);
    }
    // Comes before the content, because a line that reports itself empty is switched off by
    // OnLineNotify, and switching it on afterwards would undo that.
    SetItemOn(list, item, ChannelShown(channel));
    // The record is a local, so the line must take what it needs from it before the send returns.
    const GmChatLineContent content{text, channel, time};
    FrSendMessage(item, GM_CHAT_LINE_SET_CONTENT, reinterpret_cast<uintptr_t>(&content), 0);
    FrSendMessage(item, GM_CHAT_LINE_SET_EXPIRED, history, 0);
    // Stored lines start expired and transparent, new ones fully visible; the zero duration
    // applies the value at once.
    const float alpha = history ? 0.0f : 1.0f;
    FrFadeContent(item, FADE_FROM_START, alpha, alpha, 0);
    if (!log->interactive)
        ScrollToEnd(*log);
    FrSetUserData(item, channel);
    const uint32_t id = FrGetChildId(item);
    // A reused item may still have its former line's timer running. If that line was 10 seconds
    // old, the new one would expire after 8.5 seconds instead of 18.5.
    FrKillTimer(log->frame, id);
    FrSetTimer(log->frame, id, GM_CHAT_LOG_SHOWN_SECONDS);
}

// A line from the server: never on the friends' channel, stamped now.
void Post(CGmChatLog * log, uint32_t channel, const uint16_t * text) {
    if (!text || !CtChatLogIsLogged(channel))
        return;
    AddLine(log, channel, text, TimeGetFileTime(), 0);
}

const uint16_t * SaidBy(const uint16_t * sender, const uint16_t * text, TextId id = TEXT_LINE) {
    // Sender and text go in as encoded texts and the result is encoded too, so it can be nested
    // again or posted.
    return TextEncodeIdParams(id, TEXT_PARAM_TEXT1, sender, TEXT_PARAM_TEXT1 + 1, text, TEXT_PARAM_END);
}

const uint16_t * Literal(const wchar_t * text) {
    // Wraps a plain string so that it can stand where an encoded text is expected; null becomes an
    // empty string.
    return TextEncodeIdParams(8, TEXT_PARAM_STR1, TextLiteralFrom(text ? text : L"").c_str(), TEXT_PARAM_END);
}

void OnChat(CGmChatLog * log, uint32_t message, uintptr_t data) {
    if (!data)
        return;
    switch (message) {
    case UI_MSG_CHAT_PLAYER: {
        const auto & notice = *reinterpret_cast<const CommCliChatNotice *>(data);
        // Posted as it comes, whereas the other three kinds are joined with a sender by SaidBy.
        Post(log, notice.channel, notice.text);
        break;
    }
    case UI_MSG_CHAT_AGENT: {
        const auto & notice = *reinterpret_cast<const CharCliChatNotice95 *>(data);
        if (notice.text)
            Post(log, notice.channel, SaidBy(Literal(notice.data), notice.text));
        break;
    }
    case UI_MSG_CHAT_NAMED: {
        const auto & notice = *reinterpret_cast<const CharCliChatNotice96 *>(data);
        if (!notice.text)
            break;
        const uint16_t * sender = Literal(notice.sender);
        // A non-empty second string wraps the sender once more before the line is built; null or
        // empty leaves the sender as it is.
        if (notice.data && notice.data[0])
            sender = TextEncodeIdParams(TEXT_SENDER_TAG, TEXT_PARAM_TEXT1, sender, TEXT_PARAM_STR1 + 1,
                                        TextLiteralFrom(notice.data).c_str(), TEXT_PARAM_END);
        Post(log, notice.channel, SaidBy(sender, notice.text));
        break;
    }
    case UI_MSG_CHAT_PLAYER97: {
        const auto & notice = *reinterpret_cast<const CharCliChatNotice97 *>(data);
        if (!notice.text)
            break;
        // Channel 11 takes 1644 only while observing and otherwise 1643 like the rest; channel 1
        // takes 36304.
        const TextId id = notice.channel == CHANNEL_LOCAL && MsCliIsObserving() ? TEXT_LINE_OBSERVED
                          : notice.channel == CHANNEL_GUILD                    ? TEXT_LINE_GUILD
                                                                               : TEXT_LINE;
        const uint16_t * name = CharCliGetPlayerNameText(notice.player);
        // A player without a name text gets an empty sender, so no null goes into the encoded
        // line.
        Post(log, notice.channel, SaidBy(name ? name : Literal(L""), notice.text, id));
        break;
    }
    default: break;
    }
}

void SetInteractive(CGmChatLog * log, uint32_t interactive) {
    log->interactive = interactive;
    const FrameId view = View(*log), list = List(*log);
    if (interactive) {
        FrSetMouseFlags(view, MOUSE_OPEN_SET, MOUSE_OPEN_CLEAR);
        FrSetMouseFlags(list, MOUSE_OPEN_SET, MOUSE_OPEN_CLEAR);
    } else {
        FrSetMouseFlags(list, 0, UINT32_MAX);
        FrSetMouseFlags(view, 0, MOUSE_ALL);
    }
    ForLines(*log, [&](FrameId list, FrameId item) {
        // Opening ignores expiry and restores full opacity. Closing hides what has expired
        // meanwhile: a line that arrived at second 0 is gone if the log closes at second 30, but
        // if it closes at second 10 the line stays until its timer fades it.
        bool visible = true;
        if (interactive)
            FrFadeContent(item, FADE_FROM_START, 1, 1, 0);
        else
            visible = !Ask(item, GM_CHAT_LINE_IS_EXPIRED);
        SetItemOn(list, item, visible && Ask(item, GM_CHAT_LINE_HAS_TEXT) && ChannelShown(uint32_t(FrGetUserData(item))));
    });
    // Done after the loop, since hiding items changes the length of the list.
    if (!interactive)
        ScrollToEnd(*log);
}

void ChannelsChanged(const CGmChatLog & log) {
    ForLines(log, [&](FrameId list, FrameId item) {
        FrFadeContent(item, FADE_FROM_START, 1, 1, 0);
        // The line's own channel decides, read from the user data that AddLine stored.
        SetItemOn(list, item, Ask(item, GM_CHAT_LINE_HAS_TEXT) && ChannelShown(uint32_t(FrGetUserData(item))));
    });
}

// The stored lines again, from the first, onto the items from the oldest.
void Reload(const CGmChatLog & log) {
    const FrameId list = List(log);
    FrameId oldest = 0;
    int32_t id = 0;
    CtlFrameListFindItem(list, CTL_FIND_FIRST, 0, &oldest, &id);
    uint32_t cursor = 0, channel = 0;
    uint64_t time = 0;
    if (!CtChatLogExists())
        return;
    for (uint32_t n = 0; n < log.lineCount; ++n) {
        const uint16_t * text = CtChatLogNextEntry(&cursor, &channel, &time);
        if (!text)
            break;
        // Ids follow the age of the lines round the ring: with 512 lines and the oldest in item 3,
        // n = 510 gives (3 + 510) % 512 = 1. While the list is not full the oldest is item 0 and
        // the remainder changes nothing.
        const FrameId item = CtlFrameListGetItem(list, int32_t((uint32_t(id) + n) % GM_CHAT_LOG_LINES));
        if (!item)
            break;
        const GmChatLineContent content{text, channel, time};
        // Only the content is replaced; expiry, fading and timers go on as they were.
        FrSendMessage(item, GM_CHAT_LINE_SET_CONTENT, reinterpret_cast<uintptr_t>(&content), 0);
    }
}

void SendToLines(const CGmChatLog & log, uint32_t message) {
    ForLines(log, [&](FrameId, FrameId item) { FrSendMessage(item, message, 0, 0); });
}

void AskLabels(const CGmChatLog & log) {
    // The texts do not come back here but through FR_MSG_TEXT_CHANGED, with the kind as its index.
    for (uint32_t kind = 0; kind < 2; ++kind)
        FrSetText(log.frame, TextEncodeId(TEXT_LABEL[kind]), kind);
}

void Create(const FrameMsg * msg) {
    // Stored in the slot before any child is created, because a notification from the view or a
    // line goes through LogOf, which asserts on an empty slot.
    auto * log = new CGmChatLog;
    *msg->param = reinterpret_cast<uintptr_t>(log);
    log->frame = msg->frame;
    FrSetMouseFlags(log->frame, 0, UINT32_MAX);
    const CtlViewChildDesc content{0, CtlFrameListProc, 0};
    FrCreate(log->frame, VIEW_STYLE, 0, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content), L"View");
    FrAttachProc(List(*log), MarginProc, 0);
    uint32_t cursor = 0, channel = 0;
    uint64_t time = 0;
    // The stored lines keep their own times and are added as history, so they do not appear while
    // the log is closed.
    if (CtChatLogExists())
        while (const uint16_t * text = CtChatLogNextEntry(&cursor, &channel, &time))
            AddLine(log, channel, text, time, 1);
    AskLabels(*log);
    for (const uint32_t heard : {uint32_t(FR_MSG_DISPLAY_CHANGED), UI_MSG_CHAT_PLAYER, uint32_t(UI_MSG_CHAT_AGENT),
                                 uint32_t(UI_MSG_CHAT_NAMED), uint32_t(UI_MSG_CHAT_PLAYER97), UI_MSG_CHAT_FILTER_CHANGED,
                                 uint32_t(UI_MSG_PREF_NUMBER_CHANGED)})
        FrSubscribeMessage(log->frame, heard);
}

void OnLineNotify(CGmChatLog * log, const FrNotify & note) {
    switch (note.code) {
    case GM_CHAT_LINE_NOTIFY_LABEL:
        // The line passes the address of its own string to be filled; a kind other than 0 or 1
        // leaves it untouched.
        if (note.data && note.value < 2)
            *reinterpret_cast<std::wstring *>(note.data) = log->templateLabel[note.value];
        break;
    case GM_CHAT_LINE_NOTIFY_NAME:
        if (note.data)
            FrNotifyParent(log->frame, GM_CHAT_LOG_NOTIFY_WHISPER, 0, note.data);
        break;
    case GM_CHAT_LINE_NOTIFY_EMPTY:
        if (const FrameId item = CtlFrameListGetItem(List(*log), int32_t(note.value)))
            SetItemOn(List(*log), item, false);
        break;
    default: break;
    }
}

void OnChildNotify(CGmChatLog * log, const FrNotify & note) {
    // The list wraps a line's notification in one of its own, so the line's record is found in the
    // data.
    if (note.code == CTL_FRAME_LIST_ITEM_NOTIFY && note.data) {
        OnLineNotify(log, *reinterpret_cast<const FrNotify *>(note.data));
    } else if (note.code == CTL_VIEW_NOTIFY_SIZE && note.data) {
        const auto & change = *reinterpret_cast<const CtlViewSizeChange *>(note.data);
        // Judged by the sizes before the change: a view that was at the end follows to the new
        // end, and one scrolled back stays put. This is how an open log keeps up with new lines.
        if (AtEnd(change.oldV))
            CtlViewSetScrollPos(View(*log), change.newV.max);
    }
}

} // namespace
} // namespace IGmChatLog

void GmChatLogProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IGmChatLog;
    switch (msg->message) {
    case FR_MSG_CREATE: Create(msg); break;
    case FR_MSG_DESTROY:
        delete &LogOf(msg);
        *msg->param = 0;
        break;
    case FR_MSG_CHILD_NOTIFY: OnChildNotify(&LogOf(msg), *reinterpret_cast<const FrNotify *>(data)); return;
    case FR_MSG_TEXT_CHANGED:
        // Here result carries the incoming text rather than a place for an answer. The lines are
        // then filtered again, as they may contain the former label.
        if (data < 2 && result) {
            CGmChatLog & log = LogOf(msg);
            log.templateLabel[data] = reinterpret_cast<const wchar_t *>(result);
            SendToLines(log, GM_CHAT_LINE_REFILTER);
        }
        return;
    case FR_MSG_TIMER: {
        CGmChatLog & log = LogOf(msg);
        const auto & timer = *reinterpret_cast<const FrTimerRecord *>(data);
        // The timer's id is the child id of the line it was set for in AddLine.
        const FrameId item = CtlFrameListGetItem(List(log), int32_t(timer.id));
        if (!item)
            return;
        // The mark is set in an open log too, without the fade, so that closing the log later can
        // hide the line.
        FrSendMessage(item, GM_CHAT_LINE_SET_EXPIRED, 1, 0);
        if (!log.interactive)
            FrFadeContent(item, FADE_FROM_START, 1, 0, GM_CHAT_LOG_FADE_SECONDS);
        return;
    }
    case FR_MSG_DISPLAY_CHANGED: AskLabels(LogOf(msg)); break;
    case GM_CHAT_LOG_SET_INTERACTIVE: SetInteractive(&LogOf(msg), data ? 1 : 0); return;
    case UI_MSG_CHAT_PLAYER:
    case UI_MSG_CHAT_AGENT:
    case UI_MSG_CHAT_NAMED:
    case UI_MSG_CHAT_PLAYER97: OnChat(&LogOf(msg), msg->message, data); return;
    case UI_MSG_CHAT_FILTER_CHANGED: SendToLines(LogOf(msg), GM_CHAT_LINE_REFILTER); return;
    case UI_MSG_PREF_NUMBER_CHANGED: {
        // The first value of the data is the preference's index; missing data gives 0, which
        // matches neither case below.
        const uintptr_t index = data ? reinterpret_cast<const uintptr_t *>(data)[0] : 0;
        // A channel preference only shows or hides items, while the time stamp preference changes
        // the lines themselves, so their content is sent again from the stored log.
        if (index >= PREF_CHANNEL_FIRST && index <= PREF_CHANNEL_LAST)
            ChannelsChanged(LogOf(msg));
        else if (index == PREF_TIME_STAMPS)
            Reload(LogOf(msg));
        return;
    }
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
