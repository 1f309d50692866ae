/*
 * Shows one character of the account's list as a column of text lines and answers queries about
 * it. UiChInfoProc hands the panel's own messages to Query and the others to the control instance.
 * SetCharacter runs Fill, which finds the character by name, reads its summary, sets the lines and
 * stores the values that the queries return; then it asks for a new layout and size. Use decides
 * which lines are enabled, and OnLayout and OnMeasure count just those. If the record cannot be
 * read, one line stands in for the details and the stored values become unknown.
 */
#include "Ui/Pregame/Characters/UiChInfo.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Client/Character/CharCli.h"
#include "Const/ConstChar.h"
#include "Const/ConstMission.h"
#include "Const/ConstTypes.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Ui/Controls/UiCtl.h"
#include "Ui/Pregame/Characters/UiChSummary.h"

#include <algorithm>
#include <cwchar>

namespace IUiChInfo {
namespace {

// Children in the order they are made and stacked, from the name downwards.
constexpr uint32_t ORDER[UI_CH_INFO_LINES] = {
    UI_CH_INFO_LINE_NAME, UI_CH_INFO_LINE_PROFESSIONS, UI_CH_INFO_LINE_GROUP, UI_CH_INFO_LINE_CAMPAIGN,
    UI_CH_INFO_LINE_LEVEL, UI_CH_INFO_LINE_LOCATION, UI_CH_INFO_LINE_UNREADABLE,
};
constexpr uint32_t LINE_STYLE = FR_STYLE_SIZE_LAYOUT | FR_STYLE_SIZE_PARENT;
constexpr uint32_t NAME_TEXT_STYLE = 8;
constexpr uint32_t PLACE_LINE = FR_DOCK_TOP | FR_DOCK_LEFT | FR_DOCK_CUT_HEIGHT;
constexpr float    INSET_LEFT = 15;
constexpr Vec2     MIN_SIZE{256, 140};

constexpr TextId TEXT_NAME = 8;
constexpr TextId TEXT_FEMALE = 10, TEXT_MALE = 11;
constexpr TextId TEXT_LOCATION = 455;
constexpr TextId TEXT_NOT_GROUP = 456, TEXT_GROUP = 457;
constexpr TextId TEXT_LEVEL = 458;
constexpr TextId TEXT_UNREADABLE = 460;
constexpr TextId TEXT_HAS_LOCATION = 511;
constexpr TextId TEXT_NO_PROFESSION = 3;
constexpr TextId TEXT_TWO_PROFESSIONS = 767;

constexpr uint32_t FIELD_PROFESSION = 3, FIELD_SEX = 6;
constexpr uint32_t SEX_FEMALE = 1;
constexpr uint32_t LAST_PROFESSION = 10;
constexpr uint32_t FIRST_CAMPAIGN = 1, LAST_CAMPAIGN = 5;
// Maps past this one have no record.
constexpr uint32_t LAST_MAP = CONST_MAP_NONE - 1;

// GET_CAMPAIGN returns this through a cast to uint32_t, so a caller sees 0xFFFFFFFF.
constexpr int32_t  UNKNOWN_CAMPAIGN = -1;
// One more than LAST_PROFESSION, so UiChInfoProfessionText treats it as no profession.
constexpr uint32_t UNKNOWN_PROFESSION = 11;
constexpr uint8_t  FLAG_GROUP = 0x1, FLAG_READABLE = 0x2, FLAG_EXTRA = 0x4;

// The lines are child frames reached by their id; the object itself keeps the name and the values
// taken from the summary.
class CUiChInfo : public CUiCtl {
public:
    void OnCreate(uintptr_t param) override {
        // All lines are made once, here. A change of character just enables, disables and refills
        // them.
        for (uint32_t line : ORDER) {
            const FrameId frame = FrCreate(m_frame, line == UI_CH_INFO_LINE_UNREADABLE ? 0 : LINE_STYLE, line,
                                           CtlTextProc, 0, nullptr);
            if (line == UI_CH_INFO_LINE_NAME)
                FrSetTextStyle(frame, NAME_TEXT_STYLE);
        }
        // A null parameter becomes an empty name, so Fill runs at creation in any case and the
        // queries have values to return.
        const auto * name = reinterpret_cast<const wchar_t *>(param);
        SetCharacter(name ? name : L"");
    }

    void OnLayout(uintptr_t data) override {
        const auto & record = *reinterpret_cast<const FrLayoutRecord *>(data);
        FrRect rect = Start(record.clientWidth, record.clientHeight);
        // Each placement cuts its height off the rectangle, so ORDER gives the order from top to
        // bottom and a disabled line leaves no gap.
        for (uint32_t line : ORDER)
            if (FrIsEnabled(Line(line)))
                FrPlaceInRect(Line(line), PLACE_LINE, &rect, nullptr);
    }

    void OnMeasure(uintptr_t data) override {
        const auto & record = *reinterpret_cast<const FrMeasureRecord *>(data);
        // Start, ORDER and PLACE_LINE are the same as in OnLayout; a change to one method has to
        // be made in the other, or the measured size no longer fits the placement.
        FrRect rect = Start(record.width, record.height);
        // The height begins with the half line that Start takes off the top, and the left inset is
        // added to the width at the end. If size.x ends at 200, the result is 215 raised to 256;
        // if it ends at 300, the result is 315.
        Vec2 size{0, HalfLine()};
        for (uint32_t line : ORDER)
            if (FrIsEnabled(Line(line)))
                FrMeasureInRect(Line(line), PLACE_LINE, &rect, &size, nullptr);
        *record.result = {std::max(MIN_SIZE.x, size.x + INSET_LEFT), std::max(MIN_SIZE.y, size.y)};
    }

    void Query(uint32_t message, uintptr_t data, uintptr_t result) {
        // Setting the character is handled first because it takes data and writes no result, while
        // the queries below insist on a result pointer.
        if (message == UI_CH_INFO_SET_CHARACTER) {
            ASSERT(data);
            SetCharacter(reinterpret_cast<const wchar_t *>(data));
            return;
        }
        ASSERT(result);
        uint32_t & answer = *reinterpret_cast<uint32_t *>(result);
        switch (message) {
        case UI_CH_INFO_GET_CAMPAIGN: answer = uint32_t(m_campaign); break;
        // FLAG_GROUP is bit 0, so the masked value is already 0 or 1. FLAG_READABLE is 0x2 and
        // needs the comparison below to become 1.
        case UI_CH_INFO_GET_GROUP: answer = m_flags & FLAG_GROUP; break;
        case UI_CH_INFO_GET_PROFESSION: answer = m_profession; break;
        case UI_CH_INFO_GET_SECONDARY: answer = m_secondary; break;
        case UI_CH_INFO_GET_READABLE: answer = (m_flags & FLAG_READABLE) != 0; break;
        default: FATAL("Not a query of the info panel");
        }
    }

private:
    FrameId Line(uint32_t line) const { return FrGetChild(m_frame, line); }
    float   HalfLine() const { return FrGetTextHeight(m_frame) / 2; }

    // The client rectangle inset from the left, half a text line taken off the top.
    FrRect Start(float width, float height) const {
        FrRect rect{0, 0, width, height};
        FrInsetRect(FR_DOCK_LEFT, &rect, INSET_LEFT);
        FrInsetRect(FR_DOCK_TOP, &rect, HalfLine());
        return rect;
    }

    // A line left out is hidden too: the framework draws a disabled frame where it was last placed,
    // over the lines that take its place.
    void Use(uint32_t line, bool used) {
        FrEnable(Line(line), used);
        FrShow(Line(line), used);
    }

    // Every line but the name and the location ends in the character's grammatical form.
    void Show(uint32_t line, const uint16_t * text, TextId form) {
        CtlTextSetText(Line(line), reinterpret_cast<const wchar_t *>(TextConcatId(text, form)));
    }

    // Fill has to come first, since it decides which lines are enabled, and both the layout and
    // the content size depend on that.
    void SetCharacter(const wchar_t name[]) {
        Fill(name);
        // Lines come and go with the character.
        FrInvalidateLayout(m_frame);
        FrContentSizeChanged(m_frame);
    }

    void Fill(const wchar_t name[]) {
        // wcsncpy writes no terminator when the name fills the count, so the next line adds one. A
        // longer name is cut to GC_NAME_UNITS - 1 units, and the lookup uses the cut name.
        wcsncpy(m_name, name, GC_NAME_UNITS - 1);
        m_name[GC_NAME_UNITS - 1] = 0;
        UiChSummary summary;
        // Initialised before the lookup because the appearance is read below even when no entry
        // was found.
        UiChSummaryInit(&summary);
        bool readable = false;
        // The list may have been rebuilt under the panel since the screen named the character.
        if (const GcCharacterEntry * entry = GcFindCharacter(m_name)) {
            // A summary that reports a conversion counts as unreadable, even if the call itself
            // succeeded.
            bool converted = false;
            readable = UiChSummarySet(&summary, entry->length, entry->data, &converted) && !converted;
        } else {
            LogPrintW(2, L"UiChInfo: no character '%ls' in the list", m_name);
        }
        // Any value other than SEX_FEMALE selects the male form.
        const TextId form = CharCliAppearanceGetField(FIELD_SEX, summary.appearance) == SEX_FEMALE ? TEXT_FEMALE
                                                                                                  : TEXT_MALE;
        CtlTextSetText(Line(UI_CH_INFO_LINE_NAME),
                       reinterpret_cast<const wchar_t *>(TextEncodeIdParams(
                           TEXT_NAME, TEXT_PARAM_STR1, TextLiteralFrom(m_name).c_str(), TEXT_PARAM_END)));
        // The five detail lines are switched together and the unreadable line the opposite way.
        // For a character in a group, the campaign line is turned off again further down.
        for (uint32_t line : {UI_CH_INFO_LINE_CAMPAIGN, UI_CH_INFO_LINE_LEVEL, UI_CH_INFO_LINE_LOCATION,
                              UI_CH_INFO_LINE_PROFESSIONS, UI_CH_INFO_LINE_GROUP})
            Use(line, readable);
        Use(UI_CH_INFO_LINE_UNREADABLE, !readable);
        if (!readable) {
            // Without this reset the queries would go on answering for the character shown before.
            m_campaign = UNKNOWN_CAMPAIGN;
            m_profession = m_secondary = UNKNOWN_PROFESSION;
            m_flags = 0;
            Show(UI_CH_INFO_LINE_UNREADABLE, TextEncodeId(TEXT_UNREADABLE), form);
            return;
        }
        m_campaign = int32_t(summary.campaign);
        m_profession = UiChSummaryGetField3(&summary);
        m_secondary = summary.secondaryProfession;
        m_flags = uint8_t(FLAG_READABLE | (summary.group ? FLAG_GROUP : 0) | (summary.extra ? FLAG_EXTRA : 0));
        ShowLocation(summary);
        // Chapter texts are looked up for campaigns 1 to 5 only. With 0 or 6 and no group, the
        // campaign line stays enabled but empty, so it still takes part in the layout.
        const bool inCampaign = summary.campaign >= FIRST_CAMPAIGN && summary.campaign <= LAST_CAMPAIGN;
        if (summary.group) {
            Show(UI_CH_INFO_LINE_GROUP, TextEncodeId(TEXT_GROUP), form);
            Use(UI_CH_INFO_LINE_CAMPAIGN, false);
        } else {
            Show(UI_CH_INFO_LINE_GROUP, TextEncodeId(TEXT_NOT_GROUP), form);
            // Without a campaign the line shows nothing rather than the character shown before.
            if (inCampaign)
                Show(UI_CH_INFO_LINE_CAMPAIGN, TextEncodeId(ConstGetChapterText2(summary.campaign)), form);
            else
                CtlTextSetTextAlt(Line(UI_CH_INFO_LINE_CAMPAIGN), L"");
        }
        Show(UI_CH_INFO_LINE_LEVEL, TextEncodeIdParams(TEXT_LEVEL, TEXT_PARAM_NUM1, summary.level, TEXT_PARAM_END),
             form);
        // Uses the values just stored, in the long form of the profession names.
        Show(UI_CH_INFO_LINE_PROFESSIONS, UiChInfoProfessionText(m_profession, m_secondary, false), form);
    }

    // A location record is shown as one text whatever the map; else the map's name. Without
    // either the line is cleared, so that it never shows the place of the character shown before.
    void ShowLocation(const UiChSummary & summary) {
        // Map 0 and maps above LAST_MAP leave this at none, so ConstGetMission is not asked about
        // them.
        TextId place = TEXT_ID_NONE;
        if (UiChSummaryHasLocation(&summary))
            place = TEXT_HAS_LOCATION;
        else if (summary.map && summary.map <= LAST_MAP)
            place = ConstGetMission(summary.map)->name;
        const FrameId line = Line(UI_CH_INFO_LINE_LOCATION);
        if (place == TEXT_ID_NONE) {
            CtlTextSetTextAlt(line, L"");
            return;
        }
        // The place goes in as an encoded text nested in the line's text, unlike the character's
        // name, which goes in as a literal string.
        CtlTextSetText(line, reinterpret_cast<const wchar_t *>(TextEncodeIdParams(
                                 TEXT_LOCATION, TEXT_PARAM_TEXT1, TextEncodeId(place), TEXT_PARAM_END)));
    }

    wchar_t  m_name[GC_NAME_UNITS] = {};
    int32_t  m_campaign = UNKNOWN_CAMPAIGN;
    uint8_t  m_flags = 0;
    uint32_t m_profession = UNKNOWN_PROFESSION;
    uint32_t m_secondary = UNKNOWN_PROFESSION;
};

} // namespace
} // namespace IUiChInfo

void UiChInfoProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiChInfo;
    // The range test needs the panel's message ids to be contiguous, with GET_CAMPAIGN the lowest
    // and SET_CHARACTER the highest. A new message must lie between them and get a case in Query.
    if (msg->message >= UI_CH_INFO_GET_CAMPAIGN && msg->message <= UI_CH_INFO_SET_CHARACTER) {
        // Query works on the panel object, so these messages are valid only while the frame has
        // one.
        ASSERT(msg->param && *msg->param);
        static_cast<CUiChInfo *>(UiCtlInstanceGetObject(msg))->Query(msg->message, data, result);
        return;
    }
    UiCtlInstance<CUiChInfo>(msg, data, result);
}

const uint16_t * UiChInfoProfessionText(uint32_t profession, uint32_t secondary, bool abbreviated) {
    using namespace IUiChInfo;
    const auto text = [abbreviated](uint32_t p) {
        return abbreviated ? ConstGetProfessionAbbrevText(p) : ConstGetProfessionText(p);
    };
    // Values above 10 count as none. So (11, 11) gives the text for no profession, (3, 0) the name
    // of 3 alone, and (3, 5) both names in the combined text.
    if (profession > LAST_PROFESSION)
        profession = 0;
    if (secondary == 0 || secondary > LAST_PROFESSION)
        return TextEncodeId(profession ? text(profession) : TEXT_NO_PROFESSION);
    // The second name takes the parameter slot right after the first, so the order of the
    // arguments decides which is shown as primary.
    return TextEncodeIdParams(TEXT_TWO_PROFESSIONS, TEXT_PARAM_TEXT1, TextEncodeId(text(profession)),
                              TEXT_PARAM_TEXT1 + 1, TextEncodeId(text(secondary)), TEXT_PARAM_END);
}
