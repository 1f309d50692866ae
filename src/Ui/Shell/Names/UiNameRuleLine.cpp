// One naming rule's line: a tick or cross from the shared status icons and the rule's text for
// the rule set in use.
#include "Ui/Shell/Names/UiNameCreator.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlImage.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Text/GmName.h"
#include "Text/Text.h"
#include "Ui/Controls/UiCtl.h"

namespace IUiName {
namespace {

constexpr uint32_t CHILD_ICON = 0, CHILD_TEXT = 1;
constexpr uint32_t ICON_STYLE = 0x300, TEXT_STYLE = 0x20300;
constexpr uint32_t PLACE_SIDE = FR_DOCK_LEFT | FR_DOCK_CENTER | FR_DOCK_CUT_WIDTH;
constexpr uint32_t ICON_BLEND = 7, ICON_FLAGS = 26, ICON_COUNT = 4;
// A 64 by 64 texture holds two 32 by 32 cells each way, which is exactly the ICON_COUNT of four.
constexpr ImgSize  ICON_CELL = {32, 32}, ICON_TEXTURE = {64, 64};
constexpr uint32_t SET_IMAGE = 73;
constexpr TextId   TEXT_NONE_YET = 3;

// These are the rule indices a line is created with, and RuleText switches on them, so their order
// is shared with whoever creates the lines.
enum : uint32_t { RULE_MAX_LENGTH, RULE_MIN_LENGTH, RULE_CHARACTERS, RULE_SCRIPT, RULE_SPACE, RULE_SPACES };

// Broken texts; met is the next id.
constexpr TextId SCRIPT_TEXTS[GM_NAME_RULE_SETS] = {18430, 1185, 0, 1187, 1189};
// Indexed by rule set for character and guild names; a guild tag uses the one text below for each
// set.
constexpr TextId CHARACTER_TEXTS[GM_NAME_RULE_SETS] = {1193, 1195, 1197, 1199, 1201};
constexpr TextId TAG_CHARACTER_TEXT = 1203;
constexpr TextId TEXT_MAX_LENGTH = 1179, TEXT_MIN_LENGTH = 1181, TEXT_SPACE = 1191, TEXT_SPACES = 1205;

// One list serves all the rule lines. UiNameRuleLineProc makes it when the procedure starts and
// closes it when the procedure shuts down; the lines only refer to it.
HFrameImageList s_icons;

void Limits(uint32_t kind, uint32_t ruleSet, uint32_t * minimum, uint32_t * maximum) {
    switch (kind) {
    case UI_NAME_KIND_CHARACTER: GmNameGetCharacterNameLimits(ruleSet, minimum, maximum); return;
    case UI_NAME_KIND_GUILD: GmNameGetGuildNameLimits(ruleSet, minimum, maximum); return;
    default: GmNameGetGuildTagLimits(ruleSet, minimum, maximum); return;
    }
}

// The rule and the kind are fixed at creation, while the rule set and the met state arrive later
// by message. Each real change rebuilds what depends on it from the fields, so the fields have to
// be set before ShowIcon or ShowText is called.
class CUiNameRuleLine : public CUiCtl {
public:
    void OnCreate(uintptr_t param) override {
        const auto * p = reinterpret_cast<const UiNameRuleParam *>(param);
        ASSERT(p && p->kind <= UI_NAME_KIND_GUILD_TAG && p->rule < UI_NAME_RULES);
        m_rule = p->rule;
        m_kind = p->kind;
        FrCreate(m_frame, ICON_STYLE, CHILD_ICON, CtlImageListProc, 0, nullptr);
        FrCreate(m_frame, TEXT_STYLE, CHILD_TEXT, CtlTextProc, 0, nullptr);
        // Both calls look the children up by id, so they come after the two creations.
        ShowIcon();
        ShowText();
    }
    // Both children dock left and cut their width from the same rectangle, so the icon has to go
    // first for the text to land to its right.
    void OnLayout(uintptr_t data) override {
        const auto & record = *reinterpret_cast<const FrLayoutRecord *>(data);
        FrRect rect{0, 0, record.clientWidth, record.clientHeight};
        FrPlaceInRect(FrGetChild(m_frame, CHILD_ICON), PLACE_SIDE, &rect, nullptr);
        FrPlaceInRect(FrGetChild(m_frame, CHILD_TEXT), PLACE_SIDE, &rect, nullptr);
    }
    // Goes through the children in the order and with the flags OnLayout uses, carrying one
    // rectangle and one size through both calls, so the measured size fits the later layout.
    void OnMeasure(uintptr_t data) override {
        const auto & record = *reinterpret_cast<const FrMeasureRecord *>(data);
        FrRect rect{0, 0, record.width, record.height};
        Vec2 size{0, 0};
        FrMeasureInRect(FrGetChild(m_frame, CHILD_ICON), PLACE_SIDE, &rect, &size, nullptr);
        FrMeasureInRect(FrGetChild(m_frame, CHILD_TEXT), PLACE_SIDE, &rect, &size, nullptr);
        *record.result = size;
    }
    void SetRuleSet(uint32_t ruleSet) {
        ASSERT(ruleSet <= UI_NAME_RULE_SET_NONE);
        if (ruleSet == m_ruleSet)
            return;
        m_ruleSet = ruleSet;
        ShowText();
    }
    // The met state picks both the icon and the wording, so both are refreshed; a rule set change
    // touches the text alone.
    void SetMet(bool met) {
        if (met == m_met)
            return;
        m_met = met;
        ShowIcon();
        ShowText();
    }

private:
    void ShowIcon() {
        const CtlImageListEntry entry{s_icons, m_met ? UI_NAME_RULE_ICON_MET : UI_NAME_RULE_ICON_BROKEN};
        FrSendMessage(FrGetChild(m_frame, CHILD_ICON), SET_IMAGE, reinterpret_cast<uintptr_t>(&entry), 0);
    }
    void ShowText() {
        CtlTextSetText(FrGetChild(m_frame, CHILD_TEXT),
                       reinterpret_cast<const wchar_t *>(RuleText(m_rule, m_ruleSet, m_kind, m_met)));
        // The new text may have another size, so the line has to be laid out again.
        FrInvalidateLayout(m_frame);
    }

    // Until the first messages come, a line shows the broken icon and the text for no rule set.
    uint32_t m_rule = 0, m_kind = 0, m_ruleSet = UI_NAME_RULE_SET_NONE;
    bool     m_met = false;
};

} // namespace

// Picks the broken text's id and adds 1 when the rule is met. A met maximum length rule gives 1179
// + 1 = 1180, with the maximum as its number.
const uint16_t * RuleText(uint32_t rule, uint32_t ruleSet, uint32_t kind, bool met) {
    // This value has no limits and no entry in the text tables, so it has to leave before either
    // is used.
    if (ruleSet == UI_NAME_RULE_SET_NONE)
        return TextEncodeIdParams(TEXT_NONE_YET, TEXT_PARAM_NUM1, uint32_t(-1), TEXT_PARAM_END);
    uint32_t minimum = 0, maximum = 0;
    Limits(kind, ruleSet, &minimum, &maximum);
    TextId broken = 0;
    uint32_t parameter = uint32_t(-1);
    switch (rule) {
    case RULE_MAX_LENGTH: broken = TEXT_MAX_LENGTH, parameter = maximum; break;
    case RULE_MIN_LENGTH: broken = TEXT_MIN_LENGTH, parameter = minimum; break;
    case RULE_CHARACTERS:
        broken = kind == UI_NAME_KIND_GUILD_TAG ? TAG_CHARACTER_TEXT : CHARACTER_TEXTS[ruleSet];
        break;
    case RULE_SCRIPT: broken = SCRIPT_TEXTS[ruleSet]; break;
    case RULE_SPACE: broken = TEXT_SPACE; break;
    default: broken = TEXT_SPACES; break;
    }
    // The script rule must not be asked for with rule set 2, whose table entry is 0. Without this
    // check a met rule would go on to encode id 1.
    ASSERT(broken);
    return TextEncodeIdParams(broken + (met ? 1 : 0), TEXT_PARAM_NUM1, parameter, TEXT_PARAM_END);
}

} // namespace IUiName

// The caller owns the list and closes it with HandleClose.
HFrameImageList UiNameStatusIconsCreate() {
    using namespace IUiName;
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(UI_NAME_RULE_ICONS_FILE, name);
    return FrCreateImageListFromFile(IMG_ARGB_8888, ICON_BLEND, ICON_FLAGS, ICON_CELL, ICON_TEXTURE, name, ICON_COUNT);
}

void UiNameRuleLineProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiName;
    // The start and shutdown cases concern the procedure as a whole and return before any line
    // object is looked up.
    switch (msg->message) {
    case FR_MSG_PROC_INIT: {
        ASSERT(!s_icons);
        s_icons = UiNameStatusIconsCreate();
        return;
    }
    case FR_MSG_PROC_SHUTDOWN:
        ASSERT(s_icons);
        HandleClose(s_icons);
        s_icons = nullptr;
        return;
    case UI_NAME_RULE_MSG_SET_RULE_SET:
        static_cast<CUiNameRuleLine *>(UiCtlInstanceGetObject(msg))->SetRuleSet(uint32_t(data));
        return;
    case UI_NAME_RULE_MSG_SET_MET:
        static_cast<CUiNameRuleLine *>(UiCtlInstanceGetObject(msg))->SetMet(data != 0);
        return;
    default: break;
    }
    UiCtlInstance<CUiNameRuleLine>(msg, data, result);
}
