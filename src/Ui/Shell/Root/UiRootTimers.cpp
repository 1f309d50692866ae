// The root's two timers: the hourly rating image and the play-time reminder in the chat.
#include "Ui/Shell/Root/UiRoot.h"
#include "Ui/Shell/Root/UiRootParts.h"
#include "Ui/Shell/Services/UiContext.h"
#include "Ui/Shell/Services/UiPrefs.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Time.h"
#include "Client/Communication/CommCli.h"
#include "Const/ConstTime.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Text/Text.h"

namespace IUiRoot {
namespace {

// Handles the expiry of the root's two timers and draws the rating image. RatingTimer and
// ReminderTimer set their timer again before any early return, so a skipped turn does not end the
// cycle. RatingTimer creates or reuses the image child, whose procedure fades it out on a timer of
// its own. ReminderTimer works from minute counts kept in the shared UI context and posts a chat
// line.
constexpr float    RATING_PERIOD = 3600;
constexpr int32_t  RATING_TERRITORY = 1;
constexpr PrefNumberId PREF_SHOW_RATING = 18;
constexpr uint32_t RATING_STYLE = 0x20;
constexpr int32_t  RATING_ORDER = 1;
constexpr uint32_t RATING_FILE = 106033;
constexpr float    RATING_SIZE[2] = {256, 128};
constexpr uint32_t RATING_BLEND = 7;
constexpr float    RATING_SHOWN = 3.5f, FADE_SECONDS = 0.25f;
constexpr uint32_t FADE_FROM_START = 4, FADE_DESTROY = 1;

constexpr uint32_t REMINDER_MINUTES = 60, LONG_SESSION_MINUTES = 120;
constexpr uint32_t REMINDER_CHANNEL = 2;
constexpr TextId   TEXT_REMINDER = 31476, TEXT_REMINDER_LONG = 31477;

} // namespace

void RatingTimer(FrameId root) {
    FrKillTimer(root, TIMER_RATING);
    FrSetTimer(root, TIMER_RATING, RATING_PERIOD);
    // Tested at each expiry, so a changed preference takes effect within the hour.
    if (GcGetAccountTerritory() != RATING_TERRITORY || !UiPrefNumber(PREF_SHOW_RATING))
        return;
    FrameId image = FrGetChild(root, UI_ROOT_RATING);
    if (!image)
        image = FrCreate(root, RATING_STYLE, UI_ROOT_RATING, UiRatingImageProc, 0, L"RatingKorea");
    FrSetOrderKey(image, RATING_ORDER);
    FrFadeContent(image, FADE_FROM_START, 0, 1, FADE_SECONDS);
    FrApplyForm(root, L"UiRoot");
}

void ReminderTimer() {
    const FrameId root = UiRootGet();
    FrKillTimer(root, TIMER_REMINDER);
    FrSetTimer(root, TIMER_REMINDER, REMINDER_SECONDS);
    UiContext * context = UiContextGet();
    const uint32_t now = TimeGetMinutes();
    // The timer expires every 300 seconds, but a line is posted only when 60 minutes have passed
    // since the last: at 59 nothing happens, so the line can come some five minutes late.
    if (now - context->lastReminderMinutes < REMINDER_MINUTES)
        return;
    context->lastReminderMinutes = now;
    // Counted from the session start, not from the last reminder. Exactly 120 minutes still gets
    // the ordinary text, 121 the long one. The duration is passed in seconds: 125 minutes become
    // 7500.
    const uint32_t elapsed = now - context->sessionStartMinutes;
    const TextId text = elapsed > LONG_SESSION_MINUTES ? TEXT_REMINDER_LONG : TEXT_REMINDER;
    CommCliPostText(REMINDER_CHANNEL, TextEncodeIdParams(text, TEXT_PARAM_TEXT1, ConstTimeFormatDuration(elapsed * 60),
                                                         TEXT_PARAM_END));
}

} // namespace IUiRoot

void UiRatingImageProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiRoot;
    switch (msg->message) {
    case FR_MSG_CREATE:
        // Timer 0 of the image frame, separate from the root's TIMER_RATING, which is also 0. The
        // 3.5 seconds run from creation and so include the fade-in.
        FrSetTimer(msg->frame, 0, RATING_SHOWN);
        FrSetMouseFlags(msg->frame, 0, ~0u);
        break;
    case FR_MSG_DRAW_CONTENT: {
        wchar_t name[FILE_NAME_CHARS];
        FileIdToName(RATING_FILE, name);
        const float origin[2] = {0, 0};
        FrDrawTexture(msg->frame, {0, 0, RATING_SIZE[0], RATING_SIZE[1]}, name, RATING_SIZE, origin, RATING_SIZE,
                      RATING_BLEND, 0, 0, nullptr);
        break;
    }
    case FR_MSG_TIMER: FrFadeContent(msg->frame, FADE_DESTROY, 1, 0, FADE_SECONDS); break;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
