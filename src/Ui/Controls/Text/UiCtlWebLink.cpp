// The web link: its link kinds and their ranges, the address each builds from the web-page table,
// the tooltip naming where it leads, and the text button that shows it.
#include "Ui/Controls/Text/UiCtlWebLink.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Url.h"
#include "Const/ConstMission.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/CtlState.h"
#include "Engine/Controls/Buttons/CtlTextBtn.h"
#include "Os/OsStr.h"
#include "Text/Text.h"
#include "Ui/Shell/Services/UiServices.h"
#include "Ui/Shell/Services/UiTip.h"

#include <cstring>
#include <cwchar>
#include <string>

namespace IUiCtlWebLink {
namespace {

// Holds one link per frame as a kind with its values and shows it through a child text button. The
// set commands check their range, replace the kind and values, and then rebuild the button's
// tooltip. The address itself is never stored: Url builds it from the state for the tooltip and
// again at the click, so both follow the same values. The caption is separate, and choosing
// another link leaves it as it was.
constexpr uint32_t BUTTON_CHILD = 0, BUTTON_STYLE = 0x300;
constexpr TextId   CAPTION_TEXT = 3, TIP_TEXT = 8;
constexpr uint32_t START_PAGE = 4, WIKI_PAGE = 20;
constexpr uint32_t PLACE_FLAGS = FR_DOCK_LEFT | FR_DOCK_FILL_WIDTH | FR_DOCK_FILL_HEIGHT;
constexpr float    TALL_EXTRA = 8;
// QUESTS is a count, so 1439 is the last quest accepted; the LAST_ values are themselves accepted.
constexpr uint32_t QUESTS = 1440, LAST_MAP = 876, LAST_SKILL = 3421, LAST_PROFESSION = 10;
constexpr uint32_t EXPLORABLE_TYPE = 2;

FrameId Button(const UiWebLinkState & s) {
    return FrGetChild(s.frame, BUTTON_CHILD);
}

uint32_t Kind(const UiWebLinkState & s) {
    ASSERT(s.target.kind != UI_WEB_LINK_NONE);
    return s.target.kind;
}

// A new kind drops the old one's name and values.
void SetKind(UiWebLinkState * s, uint32_t kind) {
    // The values are cleared here, so callers must store theirs after this call, not before.
    s->target.kind = kind;
    s->target.name.Free();
    s->value = 0;
    s->second = 0;
}

// The guild's name as the wiki names its page: spaces as underscores, in UTF-8. UrlFormat encodes
// it with the rest of the link text.
std::string GuildName(const UiWebLinkState & s) {
    // Reads the name up to its terminator, which SetGuild stores along with it.
    std::wstring name(s.target.name.Data());
    for (wchar_t & ch : name) {
        if (ch == L' ')
            ch = L'_';
    }
    std::string utf8(StrUtf8Size(name.c_str()), '\0');
    // The string is first sized for the whole conversion, then cut to the length the conversion
    // returns.
    utf8.resize(StrWideToUtf8(utf8.data(), name.c_str(), utf8.size()));
    return utf8;
}

std::string Format(const char format[], uint32_t value) {
    // The longest format here has 32 characters before the number; with ten digits and the
    // terminator that makes 43, so 64 bytes are enough.
    char text[64];
    StrPrintfA(text, sizeof(text), format, value);
    return text;
}

// Covers the wiki kinds only. A page link has no link text and would end in the FATAL, so Url
// handles that kind before calling this.
std::string LinkText(const UiWebLinkState & s) {
    switch (Kind(s)) {
    case UI_WEB_LINK_QUEST: return Format("Game_link:Quest_%u", s.value);
    case UI_WEB_LINK_GUILD: return "Guild:" + GuildName(s);
    case UI_WEB_LINK_MAP:
        // An outpost link is settled before the mission table is consulted. Map 5 with second 0
        // gives Outpost_5; with second 1 it gives Explorable_5 if its type is 2, else Mission_5.
        if (!s.second)
            return Format("Game_link:Outpost_%u", s.value);
        return ConstGetMission(s.value)->type == EXPLORABLE_TYPE ? Format("Game_link:Explorable_%u", s.value)
                                                                 : Format("Game_link:Mission_%u", s.value);
    case UI_WEB_LINK_SKILL: return Format("Game_link:Skill_%u", s.value);
    case UI_WEB_LINK_PROFESSION: return Format("Game_link:Skills_for_profession_%u", s.value);
    default: FATAL("bad link kind");
    }
}

std::string Url(const UiWebLinkState & s) {
    std::string url;
    if (Kind(s) == UI_WEB_LINK_PAGE) {
        url.resize(URL_OPEN_BYTES);
        UrlGet(s.value, url.size(), url.data());
    } else {
        const std::string text = LinkText(s);
        url.resize(UrlFormatBufferSize(text.c_str()));
        UrlFormat(WIKI_PAGE, text.c_str(), url.size(), url.data());
    }
    // Both branches size the string to a whole buffer. Cutting it at the first terminator drops
    // the unused tail, and lets the assertion below notice an address that came out empty.
    url.resize(std::strlen(url.c_str()));
    ASSERT(!url.empty());
    return url;
}

// Where the link leads: the address without its scheme; of a wiki address only the site.
std::string TipText(const std::string & url) {
    std::string rest = url;
    for (const char * scheme : {"http://", "https://"}) {
        const size_t length = std::strlen(scheme);
        if (!StrCmpIA(rest.c_str(), scheme, length)) {
            rest.erase(0, length);
            // At most one scheme is removed, from the front only.
            break;
        }
    }
    // This must follow the removal of the scheme: the first slash is then the one that ends the
    // site name, not one of the scheme's own. Without a slash, find returns npos and the whole
    // text stays.
    if (UiIsWikiUrl(rest.c_str()))
        rest = rest.substr(0, rest.find('/'));
    return rest;
}

void SetTip(const UiWebLinkState & s) {
    const std::string text = TipText(Url(s));
    // One wide unit for each byte of the address, and one for the terminator.
    std::wstring wide(text.size() + 1, L'\0');
    OsToWide(wide.data(), text.c_str(), int(wide.size()));
    const auto * tip = reinterpret_cast<const wchar_t *>(
        TextEncodeIdParams(TIP_TEXT, TEXT_PARAM_STR1, wide.c_str(), TEXT_PARAM_END));
    // The tooltip hangs on the button, not on the link's own frame, so the button must exist
    // before a link is set.
    FrSetTip(Button(s), UI_TIP_WIDE, UiTipProc, tip, uint32_t(StrSizeW(tip)));
}

// The order matters: SetKind zeroes both values, and SetTip reads the finished state to build the
// address.
void SetLink(UiWebLinkState * s, uint32_t kind, uint32_t value, uint32_t second = 0) {
    SetKind(s, kind);
    s->value = value;
    s->second = second;
    SetTip(*s);
}

void SetGuild(UiWebLinkState * s, const wchar_t name[]) {
    // An empty name would leave a bare "Guild:" as the link text.
    ASSERT(name && *name);
    SetKind(s, UI_WEB_LINK_GUILD);
    // The added one copies the terminator, which GuildName relies on. SetKind has just freed the
    // old name, so the new one starts at the front of the array.
    s->target.name.Append(name, std::wcslen(name) + 1);
    SetTip(*s);
}

void Create(const FrameMsg * msg) {
    UiWebLinkState & s = CtlStateCreate<UiWebLinkState>(msg);
    s.frame = msg->frame;
    // The button is made before the first SetLink, because that call already attaches a tooltip to
    // it.
    FrCreate(s.frame, BUTTON_STYLE, BUTTON_CHILD, CtlTextBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(CAPTION_TEXT)),
             nullptr);
    SetLink(&s, UI_WEB_LINK_PAGE, START_PAGE);
    // Asks for the message on which the procedure rebuilds the tooltip.
    FrSubscribeMessage(s.frame, FR_MSG_DISPLAY_CHANGED);
}

void ChildNotify(const UiWebLinkState & s, const FrNotify & notify) {
    if (notify.childId != BUTTON_CHILD)
        return;
    if (notify.code == CTL_TEXT_BTN_CLICKED) {
        ASSERT(s.linkSet);
        // The address is built at the click from the current state, so it matches the last link
        // set.
        UiOpenUrl(Url(s).c_str());
    } else if (notify.code == CTL_TEXT_BTN_DECODED) {
        // The button's notification is passed on under this control's own code, with value and
        // data unchanged; the parent need not know about the inner button.
        FrNotifyParent(s.frame, UI_WEB_LINK_DECODED, notify.value, notify.data);
    }
}

void Layout(const UiWebLinkState & s, const FrLayoutRecord & record) {
    FrRect rect{0, 0, record.clientWidth, record.clientHeight};
    // The button gets the whole client area, including the extra height that Measure adds for the
    // tall style.
    FrPlaceInRect(Button(s), PLACE_FLAGS, &rect, nullptr);
}

void Measure(const UiWebLinkState & s, const FrMeasureRecord & record) {
    *record.result = FrMeasure(Button(s), {record.width, record.height});
    if (FrTestStyle(s.frame, UI_WEB_LINK_TALL))
        record.result->y += TALL_EXTRA;
}

// Replaces whatever the caller's array held. The size counts the terminator, and the button writes
// straight into the units just appended.
void CopyText(const UiWebLinkState & s, TArray<wchar_t> * text) {
    ASSERT(text);
    const uint32_t size = CtlTextBtnGetTextLength(Button(s)) + 1;
    text->Truncate(0);
    wchar_t * units = text->Append(size);
    CtlTextBtnCopyText(Button(s), units, size);
}

} // namespace
} // namespace IUiCtlWebLink

void UiCtlWebLinkProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiCtlWebLink;
    switch (msg->message) {
    // Messages that return here are fully answered; creation, destruction and the display change
    // go on to FrDefaultProc below.
    case FR_MSG_PRECREATE: CtlSetBaseDefProc(data); return;
    case FR_MSG_CREATE: Create(msg); break;
    case FR_MSG_DESTROY: CtlStateDestroy<UiWebLinkState>(msg); break;
    case FR_MSG_DISPLAY_CHANGED: SetTip(CtlStateOf<UiWebLinkState>(msg)); break;
    case FR_MSG_CHILD_NOTIFY: ChildNotify(CtlStateOf<UiWebLinkState>(msg), CtlRecordOf<FrNotify>(data)); return;
    case FR_MSG_LAYOUT: Layout(CtlStateOf<UiWebLinkState>(msg), CtlRecordOf<FrLayoutRecord>(data)); return;
    case FR_MSG_MEASURE: Measure(CtlStateOf<UiWebLinkState>(msg), CtlRecordOf<FrMeasureRecord>(data)); return;
    case UI_WEB_LINK_SET_PAGE:
        // Pages count from 1, so 0 is refused here, while the quest, map, skill and profession
        // commands accept 0.
        ASSERT(data >= 1 && data <= URL_PAGE_COUNT);
        SetLink(&CtlStateOf<UiWebLinkState>(msg), UI_WEB_LINK_PAGE, uint32_t(data));
        return;
    case UI_WEB_LINK_SET_QUEST:
        ASSERT(data < QUESTS);
        SetLink(&CtlStateOf<UiWebLinkState>(msg), UI_WEB_LINK_QUEST, uint32_t(data));
        return;
    case UI_WEB_LINK_SET_GUILD:
        SetGuild(&CtlStateOf<UiWebLinkState>(msg), reinterpret_cast<const wchar_t *>(data));
        return;
    case UI_WEB_LINK_SET_MAP: {
        const auto & map = CtlRecordOf<UiWebLinkMap>(data);
        ASSERT(map.map <= LAST_MAP);
        // LinkText only asks whether this value is zero; the assertion keeps callers to the two
        // documented values.
        ASSERT(map.second <= 1);
        SetLink(&CtlStateOf<UiWebLinkState>(msg), UI_WEB_LINK_MAP, map.map, map.second);
        return;
    }
    case UI_WEB_LINK_SET_SKILL:
        ASSERT(data <= LAST_SKILL);
        SetLink(&CtlStateOf<UiWebLinkState>(msg), UI_WEB_LINK_SKILL, uint32_t(data));
        return;
    case UI_WEB_LINK_SET_PROFESSION:
        ASSERT(data <= LAST_PROFESSION);
        SetLink(&CtlStateOf<UiWebLinkState>(msg), UI_WEB_LINK_PROFESSION, uint32_t(data));
        return;
    case UI_WEB_LINK_GET_TEXT:
        CopyText(CtlStateOf<UiWebLinkState>(msg), reinterpret_cast<TArray<wchar_t> *>(result));
        return;
    case UI_WEB_LINK_GET_SET:
        ASSERT(result);
        *reinterpret_cast<uint32_t *>(result) = CtlStateOf<UiWebLinkState>(msg).linkSet;
        return;
    case UI_WEB_LINK_SET_TEXT:
        // Changes only the visible caption; the link and its tooltip stay.
        CtlTextBtnSetText(Button(CtlStateOf<UiWebLinkState>(msg)), reinterpret_cast<const wchar_t *>(data));
        return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
