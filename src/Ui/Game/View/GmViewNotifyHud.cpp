// HUD notices: the error text of the error channel, hints, the notify text and new quests, the
// quest-complete panel, the score summary, unlock blurbs, the promotion banner, the credits, title
// labels and the district. Every notice with a HUD element honours that element's customisation switch.
#include "Ui/Game/View/GmViewNotify.h"
#include "Ui/Game/Hud/GmLabel.h"
#include "Ui/Game/GmHud.h"
#include "Ui/Game/View/GmViewHud.h"
#include "Ui/Game/View/GmViewState.h"
#include "Ui/Map/UiMapPanels.h"
#include "Ui/Npc/UiNpc.h"
#include "Ui/Shell/HudHosts/UiHudHosts.h"
#include "Ui/Shell/Services/UiServices.h"
#include "Ui/Controls/UiCtlDev.h"
#include "Ui/Controls/Dialogs/UiCtlDlg.h"
#include "Ui/Controls/Text/UiCtlTip.h"
#include "AgentView/Character/AvChar.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Client/Account/AcctCli.h"
#include "Client/Character/CharCliNotice.h"
#include "Client/Character/CharCliQuestModel.h"
#include "Client/Communication/CommCli.h"
#include "Client/Guild/GuCli.h"
#include "Client/Mission/MsCli.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Text/Text.h"

namespace IGmViewNotifyHud {
namespace {

constexpr uint32_t CHANNEL_ERROR = 7;
// Child ids are fixed, so each of these frames exists at most once under the view. The handlers
// look the id up first, then reuse, replace or leave alone what they find.
constexpr uint32_t CHILD_CREDITS = 2, CHILD_ERROR = 4, CHILD_QUEST_COMPLETE = 8, CHILD_UNLOCK_BLURB = 97,
                   CHILD_SCORE_SUMMARY = 100;
constexpr uint32_t ERROR_STYLE = 0x24020, ERROR_TEXT_FLAGS = 8, ERROR_COLOUR = 0xFFFC423B;
constexpr int32_t  ERROR_ORDER = 1;
// An error stands for 1.5 seconds and then fades for another 1.5, so it is gone about 3 seconds
// after it appeared unless a new one replaces it.
constexpr float    ERROR_SECONDS = 1.5f, ERROR_FADE_SECONDS = 1.5f;
constexpr uint32_t ERROR_FADE_FLAGS = 1;  // destroyed at the end
constexpr uint32_t ERROR_SOUND = 175338;
constexpr uint32_t PANEL_STYLE = 0x80, SCORE_STYLE = 0x100;
constexpr int32_t  QUEST_COMPLETE_ORDER = 6, SCORE_ORDER = 3, CREDITS_ORDER = -4;
constexpr uint32_t PANEL_COMMAND = 70;
constexpr uint32_t BLURB_PRIORITY = 1;
constexpr uint32_t CHILD_CREDITS_DIALOG = 3, CREDITS_DIALOG_STYLE = 0x1020, CREDITS_DIALOG_FLAGS = 89,
                   CREDITS_PAGE = 5;
constexpr int16_t  CREDITS_SIDE = 300;
constexpr Vec2     CREDITS_PLACE = {362.0f, 234.0f};
constexpr uint32_t CHILD_PROMOTION = 270, PROMOTION_STYLE_MIDDLE = 0x330, PROMOTION_STYLE = 0x320, PROMOTION_MOUSE = 17,
                   PROMOTION_HINT_MIDDLE = 4, PROMOTION_HINT = 5, PROMOTION_FADE_FLAGS = 4, PROMOTION_NOTICE = 2;
constexpr float    PROMOTION_FADE_SECONDS = 0.5f, PROMOTION_WIDTH = 350.0f, PROMOTION_HEIGHT = 128.0f,
                   PROMOTION_LEFT = 25.0f, PROMOTION_TOP = 70.0f;
constexpr uint32_t UI_MSG_SHOW_CREDITS = 0x1000016B;
constexpr TextId   TEXT_QUEST_ADDED = 1735;
// The unlock blurbs' kinds.
constexpr uint32_t BLURB_PVP = 1, BLURB_TITLE = 2, BLURB_SKILL = 3;

const uint32_t * Words(uintptr_t data) { return reinterpret_cast<const uint32_t *>(data); }

#ifdef OV_DEV
// Where the error text is placed, and its end.
void ErrorTraceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_RECT_CHANGED)
        UiDevTracePlacement("GmView", msg->frame);
    else if (msg->message == FR_MSG_DESTROY)
        LogPrintA(0, "GmView: TxtError frame %u gone", msg->frame);
    // Every message goes on to the default handling, the two traced ones included, so the trace
    // only watches.
    FrDefaultProc(msg, data, result);
}
#endif

// A HUD element that is there and not switched off in the customisation.
FrameId Element(FrameId view, uint32_t childId) {
    // A missing element and one that is switched off both give 0, so callers need a single test.
    const FrameId element = FrGetChild(view, childId);
    return element && GmViewHideReasonClear(childId, GM_HIDE_CUSTOMISED) ? element : 0;
}

void OnChatLine(FrameId view, uintptr_t data, uintptr_t) {
    const auto & notice = *reinterpret_cast<const CommCliChatNotice *>(data);
    // Lines of other channels are not handled here. The text is tested for null before the
    // decoding check reads it.
    if (notice.channel == CHANNEL_ERROR && notice.text && TextIsValidEncoded(notice.text))
        GmViewShowError(view, notice.text);
}

void OnHint(FrameId view, uintptr_t data, uintptr_t) {
    const auto & hint = *reinterpret_cast<const CharCliNotice122 *>(data);
    const FrameId queue = Element(view, GM_CHILD_HINT);
    if (!queue)
        return;
    FrameId shown = 0;
    // The hint's flags are its key in the queue. The queue answers through the pointer, and shown
    // stays 0 when it holds no such entry, so a hint that is already queued is not added twice.
    FrSendMessage(queue, UI_QUEUE_GET, hint.flags, reinterpret_cast<uintptr_t>(&shown));
    if (!shown)
        UiFrameQueueAdd(queue, {nullptr, GmHintProc, data, hint.flags});
}

void OnHintRemoved(FrameId view, uintptr_t data, uintptr_t) {
    const FrameId queue = Element(view, GM_CHILD_HINT);
    if (!queue)
        return;
    // The queue dismisses only what it holds.
    FrameId shown = 0;
    // The first word is the key under which OnHint added the entry.
    FrSendMessage(queue, UI_QUEUE_GET, Words(data)[0], reinterpret_cast<uintptr_t>(&shown));
    if (shown)
        FrSendMessage(queue, UI_QUEUE_DISMISS, Words(data)[0], 0);
}

// Besides the client's own notices this shows new quests: OnQuestAdded broadcasts the same
// message, and the table brings it back here.
void OnNotifyText(FrameId view, uintptr_t data, uintptr_t) {
    if (const FrameId queue = FrGetChild(view, GM_CHILD_NOTIFY_TEXT))
        UiFrameQueueAdd(queue, {nullptr, GmNotifyTextProc, data, 0});
}

// Walks the client's quests from iterator 0 until the enumeration returns uint32_t(-1). That end
// value is tested before the comparison, so a notice carrying it as its quest is never found.
bool QuestKnown(uint32_t quest) {
    uint32_t iterator = 0;
    for (uint32_t id = CharCliQuestEnum(&iterator); id != uint32_t(-1); id = CharCliQuestEnum(&iterator))
        if (id == quest)
            return true;
    return false;
}

// The notice names a quest the client holds; one it does not is left alone.
void OnQuestAdded(FrameId, uintptr_t data, uintptr_t) {
    // The data may be null here, so it is tested before its first word is read.
    if (!data || !QuestKnown(Words(data)[0]))
        return;
    // Cleared first, so that the name reads as null if the call below fills nothing in.
    CharCliQuestText quest{};
    CharCliQuestGetText(Words(data)[0], &quest);
    const auto * name = reinterpret_cast<const uint16_t *>(quest.name);
    // A quest with no name, an empty name or one that does not decode gives no notice.
    if (!name || !name[0] || !TextIsValidEncoded(name))
        return;
    // The message carries the address of a text pointer, not the text itself, so the encoded line
    // is wrapped in an array of one.
    const wchar_t * notice[] = {
        reinterpret_cast<const wchar_t *>(TextEncodeIdParams(TEXT_QUEST_ADDED, TEXT_PARAM_TEXT1, name, TEXT_PARAM_END))};
    FrBroadcastMessage(UI_MSG_MISSION_S384, notice, 0);
}

// The panel takes these notifications itself once it is there.
void OnQuestComplete(FrameId view, uint32_t message, uintptr_t data) {
    // With the panel already there, sending the message on would make it handle the same
    // notification twice.
    if (FrGetChild(view, CHILD_QUEST_COMPLETE))
        return;
    const FrameId panel = FrCreate(view, PANEL_STYLE, CHILD_QUEST_COMPLETE, GmQuestCompleteProc, 0, nullptr);
    FrSetOrderKey(panel, QUEST_COMPLETE_ORDER);
    // The panel did not exist when this notification went out, so the one that caused its creation
    // is handed over by hand.
    FrSendMessage(panel, message, data, 0);
}

// A handler is not told which message called it. The template argument fixes the number at compile
// time, so five messages can share one body and still reach the new panel under their own number.
template <uint32_t MESSAGE>
void OnQuestCompleteMessage(FrameId view, uintptr_t data, uintptr_t) {
    OnQuestComplete(view, MESSAGE, data);
}

void OnScoreSummary(FrameId view, uintptr_t data, uintptr_t) {
    // An open summary takes the new data as a command; a new one takes it as its creation
    // parameter. Either way the data is delivered once.
    if (const FrameId summary = FrGetChild(view, CHILD_SCORE_SUMMARY)) {
        FrSendMessage(summary, PANEL_COMMAND, data, 0);
        return;
    }
    const FrameId summary = FrCreate(view, SCORE_STYLE, CHILD_SCORE_SUMMARY, ScoreSummaryProc, data, nullptr);
    FrSetOrderKey(summary, SCORE_ORDER);
}

// Puts one blurb of the given kind into a queue shared by all three kinds. The queue is looked up
// on each call and made again when it is not there, so no frame id is kept between calls.
void Blurb(FrameId view, uint32_t kind, uintptr_t value) {
    FrameId queue = FrGetChild(view, CHILD_UNLOCK_BLURB);
    if (!queue) {
        // Static, because the queue is given its address and not its value.
        static constexpr uint32_t PRIORITY = BLURB_PRIORITY;
        queue = FrCreate(view, UI_QUEUE_SELF_DESTROY, CHILD_UNLOCK_BLURB, UiNotifyQueueProc,
                         reinterpret_cast<uintptr_t>(&PRIORITY), L"UnlockBlurb");
        // Applied only after a new queue has been made; an existing queue needs no second pass.
        FrApplyForm(view, L"GmView-Popup");
    }
    // The record's first word is the address of the kind, not the kind itself. The second is the
    // notification's data, passed on unread.
    const uintptr_t record[] = {reinterpret_cast<uintptr_t>(&kind), value};
    UiFrameQueueAdd(queue, {nullptr, GmUnlockBlurbProc, reinterpret_cast<uintptr_t>(record), 0});
}

void OnPvpUnlock(FrameId view, uintptr_t data, uintptr_t) { Blurb(view, BLURB_PVP, data); }
void OnSkillUnlock(FrameId view, uintptr_t data, uintptr_t) { Blurb(view, BLURB_SKILL, data); }
void OnTitleBit(FrameId view, uintptr_t data, uintptr_t) {
    // The second word decides: at zero no blurb is shown.
    if (Words(data)[1])
        Blurb(view, BLURB_TITLE, data);
}

void OnCredits(FrameId view, uintptr_t data, uintptr_t) {
    // While the credits are up a further notification is ignored, its value included.
    if (FrGetChild(view, CHILD_CREDITS))
        return;
    const FrameId credits = FrCreate(view, PANEL_STYLE, CHILD_CREDITS, CreditsProc, 0, nullptr);
    FrSetOrderKey(credits, CREDITS_ORDER);
    FrSendMessage(credits, PANEL_COMMAND, Words(data)[0], 0);
}

// The credits shown on request: a small dialog of their own.
void OnShowCredits(FrameId view, uintptr_t, uintptr_t) {
    // This dialog has a child id of its own, so it does not depend on whether the credits of
    // OnCredits are showing.
    if (FrGetChild(view, CHILD_CREDITS_DIALOG))
        return;
    const FrameId credits = FrCreate(view, CREDITS_DIALOG_STYLE, CHILD_CREDITS_DIALOG, CreditsProc, 0, nullptr);
    // The dialog handling is attached on top of CreditsProc, so the same credits code serves both
    // the plain panel and the dialog.
    FrAttachProc(credits, UiCtlDlgProc, CREDITS_DIALOG_FLAGS);
    FrSetMinSize(credits, {CREDITS_SIDE, CREDITS_SIDE});
    // The starting size equals the minimum size set above, 300 by 300.
    FrSetPosition(credits, CREDITS_PLACE, {float(CREDITS_SIDE), float(CREDITS_SIDE)});
    // The same command as in OnCredits, but with a fixed value, because a request to show the
    // credits brings none that is used.
    FrSendMessage(credits, PANEL_COMMAND, CREDITS_PAGE, 0);
}

// The promotion banner: kind 0 in the middle of the screen, the others in the upper left.
void Promotion(FrameId view, uint32_t kind, uint32_t value) {
    // A banner that is still up is replaced. After its destruction the id serves only as a flag:
    // the new banner fades in when there was none before, and otherwise appears at full strength
    // at once.
    const FrameId old = FrGetChild(view, CHILD_PROMOTION);
    if (old)
        FrDestroy(old);
    const uint32_t record[] = {kind, value};
    const FrameId banner = FrCreate(view, kind == 0 ? PROMOTION_STYLE_MIDDLE : PROMOTION_STYLE, CHILD_PROMOTION,
                                    GmPromotionProc, reinterpret_cast<uintptr_t>(record), nullptr);
    FrSetMouseFlags(banner, PROMOTION_MOUSE, 0);
    FrAttachProc(banner, UiCtlHintProc, kind == 0 ? PROMOTION_HINT_MIDDLE : PROMOTION_HINT);
    if (!old)
        FrFadeContent(banner, PROMOTION_FADE_FLAGS, 0.0f, 1.0f, PROMOTION_FADE_SECONDS);
    Vec2 screen{};
    GmViewGetScreenSize(&screen);
    // The height is measured from the bottom. On a 1024 by 768 screen kind 0 goes to (337, 320).
    // The others go to (25, 570): the banner is 128 high, so its top edge is at 698, 70 below the
    // top of the screen.
    FrMoveTo(banner, kind == 0 ? Vec2{(screen.x - PROMOTION_WIDTH) * 0.5f, (screen.y - PROMOTION_HEIGHT) * 0.5f}
                               : Vec2{PROMOTION_LEFT, screen.y - PROMOTION_HEIGHT - PROMOTION_TOP});
}

// The kind sent is 2, so this banner takes the upper left place.
void OnPromotionNotice(FrameId view, uintptr_t data, uintptr_t) {
    Promotion(view, PROMOTION_NOTICE, Words(data)[0]);
}

void OnTitleTexts(FrameId view, uintptr_t data, uintptr_t) {
    const auto & notice = *reinterpret_cast<const MsCliTextNotice *>(data);
    GmLabelShow(view, 0, {reinterpret_cast<const uint16_t *>(notice.text), static_cast<const uint16_t *>(notice.second),
                          notice.zero, notice.scale, notice.colour});
}

// A guild tag arrived: the title label held back for it shows now.
void OnGuild(FrameId view, uintptr_t, uintptr_t) {
    // The flag is cleared before the label is shown, so later guild notifications do nothing until
    // it is set again.
    GmViewFlags & flags = GmViewGetState().flags;
    if (!flags.noTitleLabel)
        return;
    flags.noTitleLabel = false;
    // While the HUD is held the label must wait. OnCinematicEnd shows it when it releases the HUD,
    // and it can do so because noTitleLabel is already clear by then.
    if (!flags.hudHeld)
        GmLabelShowMapTitle(view);
}

void OnDistrict(FrameId view, uintptr_t data, uintptr_t) {
    // The data is the district number itself, not a pointer to it.
    if (const FrameId selector = FrGetChild(view, GM_CHILD_DISTRICT))
        GmViewSetDistrict(selector, int32_t(data));
}

// Several messages may share a handler: both guild messages go to OnGuild, as the label no longer
// has to wait whether a tag came or was cleared.
constexpr GmViewNotice ROWS[] = {
    {UI_MSG_CHAT_PLAYER, OnChatLine, false},
    {UI_MSG_CHAR_TIMED122, OnHint, false},
    {UI_MSG_CHAR_VALUE123, OnHintRemoved, false},
    {UI_MSG_MISSION_S384, OnNotifyText, false},
    {UI_MSG_QUEST_ADDED, OnQuestAdded, false},
    {UI_MSG_QUEST_VALUES78, OnQuestCompleteMessage<UI_MSG_QUEST_VALUES78>, false},
    {UI_MSG_CHAR_VALUES108, OnQuestCompleteMessage<UI_MSG_CHAR_VALUES108>, false},
    {UI_MSG_LOCATION152, OnQuestCompleteMessage<UI_MSG_LOCATION152>, false},
    {UI_MSG_LOCATION151, OnQuestCompleteMessage<UI_MSG_LOCATION151>, false},
    {UI_MSG_EFFECT252, OnQuestCompleteMessage<UI_MSG_EFFECT252>, false},
    {UI_MSG_CHAR_VALUES193, OnScoreSummary, false},
    {UI_MSG_ACCOUNT_PVP_UNLOCK_ADDED, OnPvpUnlock, false},
    {UI_MSG_CHAR_BIT154, OnTitleBit, false},
    {UI_MSG_ACCOUNT_SKILL_UNLOCKED, OnSkillUnlock, false},
    {UI_MSG_MISSION_S401, OnCredits, false},
    {UI_MSG_SHOW_CREDITS, OnShowCredits, false},
    {UI_MSG_CHAR_NOTICE185, OnPromotionNotice, false},
    {UI_MSG_CHAR_TEXTS61, OnTitleTexts, false},
    {UI_MSG_GUILD_CHANGED, OnGuild, false},
    {UI_MSG_GUILD_CLEARED, OnGuild, false},
    {UI_MSG_MISSION_DISTRICT_CHANGED, OnDistrict, false},
};

} // namespace
} // namespace IGmViewNotifyHud

std::span<const GmViewNotice> GmViewNoticesHud() {
    return IGmViewNotifyHud::ROWS;
}

// Shows one error at a time, replacing the last. It starts the timer whose end calls for
// GmViewOnErrorTimer, which fades the text out. The text must be valid encoded text; OnChatLine
// checks that before calling.
void GmViewShowError(FrameId view, const uint16_t * text) {
    using namespace IGmViewNotifyHud;
    if (const FrameId old = FrGetChild(view, CHILD_ERROR)) {
        // The old error's timer goes with it, so that the new text gets its full 1.5 seconds. With
        // an error at 0 seconds and another at 1, a leftover timer could fade the second after
        // half a second.
        FrKillTimer(view, GM_VIEW_TIMER_ERROR);
        FrDestroy(old);
    }
    const FrameId error =
        FrCreate(view, ERROR_STYLE, CHILD_ERROR, CtlTextProc, reinterpret_cast<uintptr_t>(text), L"TxtError");
    FrSetOrderKey(error, ERROR_ORDER);
#ifdef OV_DEV
    // In developer builds the frame's number is logged, so that the placement and end lines of
    // ErrorTraceProc can be matched to it.
    LogPrintA(0, "GmView: TxtError is frame %u", error);
    FrAttachProc(error, ErrorTraceProc, 0);
#endif
    // The colour is sent by address, so it needs storage and cannot be the bare constant.
    static constexpr uint32_t COLOUR = ERROR_COLOUR;
    FrSendMessage(error, CTL_TEXT_SET_COLOR, reinterpret_cast<uintptr_t>(&COLOUR), 0);
    FrSendMessage(error, CTL_TEXT_SET_FLAGS, ERROR_TEXT_FLAGS, 0);
    FrSetTimer(view, GM_VIEW_TIMER_ERROR, ERROR_SECONDS);
    wchar_t sound[FILE_NAME_CHARS];
    FileIdToName(ERROR_SOUND, sound);
    UiPlaySound(sound, 0);
    FrApplyForm(view, L"GmView-Popup");
}

void GmViewOnErrorTimer(FrameId view) {
    using namespace IGmViewNotifyHud;
    const FrameId error = FrGetChild(view, CHILD_ERROR);
    // The error must still be there when its timer runs out. GmViewShowError keeps this true by
    // killing the timer whenever it destroys the frame.
    ASSERT(error);
    // The fade flag destroys the frame at the end, which frees the child id, so the next error
    // finds nothing to replace.
    FrFadeContent(error, ERROR_FADE_FLAGS, 1.0f, 0.0f, ERROR_FADE_SECONDS);
}
