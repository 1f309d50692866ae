// The Names folder: the name entry panel and its rules.
// The name entry panel: the rule-set chooser and its label, the name edit, the summary, the
// rule set's explanation and one line per rule the set allows, checked on every change.
#include "Ui/Shell/Names/UiNameCreator.h"
#include "Base/rtl/EdError.h"
#include "Engine/Controls/Lists/CtlDropList.h"
#include "Engine/Controls/Edit/CtlEdit.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Controls/Text/CtlTextMlCtl.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Text/GmName.h"
#include "Text/Text.h"
#include "Ui/Controls/UiCtl.h"
#include "Ui/Controls/Edit/UiCtlEdit.h"
#include "Ui/Controls/Lists/UiCtlList.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace IUiName {
namespace {

constexpr uint32_t CHILD_STYLE = 0x300;
constexpr uint32_t EDIT_STYLE = 0x92E000 | CHILD_STYLE, TAG_EDIT_STYLE = 0x922000 | CHILD_STYLE;
constexpr uint32_t PLACE_ROW = FR_DOCK_TOP | FR_DOCK_LEFT | FR_DOCK_CUT_HEIGHT;
constexpr float    EDIT_WIDTH_LIMIT = 250;
constexpr uint32_t NAME_UNITS = 33;  // 32 characters and the terminator
constexpr wchar_t  MARK = L'#';

constexpr TextId TEXT_LABEL = 1165, TEXT_FIRST_RULE_SET = 1166;
constexpr TextId TEXT_TOO_LONG = 1173, TEXT_REMAINING = 1171, TEXT_DONE = 1172;
constexpr TextId TEXT_NO_EXPLANATION = 1;
// Indexed by rule set. A zero entry means that the set has no explanation and the text is hidden.
constexpr TextId EXPLANATIONS[GM_NAME_RULE_SETS] = {0, 1175, 1176, 1177, 1178};

// Rule lines in the order they are shown: error bits and rule index.
struct RuleRow {
    // The rule is both the line's offset from UI_NAME_CHILD_FIRST_RULE and the number handed to
    // the line when it is created.
    uint32_t bits, rule;
};
// The last row covers two error bits with one line: it is shown if the rule set allows either bit,
// and unmet if either is reported. An errors value of 0x10 therefore marks rule 2 as unmet.
constexpr RuleRow RULE_ROWS[] = {{0x1, 0}, {0x2, 1}, {0x4, 3}, {0x8, 4}, {0x40, 5}, {0x30, 2}};

uint32_t AllowedBits(uint32_t kind, uint32_t ruleSet) {
    switch (kind) {
    case UI_NAME_KIND_CHARACTER: return GmNameGetCharacterNameFlags(ruleSet);
    case UI_NAME_KIND_GUILD: return GmNameGetGuildNameFlags(ruleSet);
    default: return GmNameGetGuildTagFlags(ruleSet);
    }
}

const uint32_t * OfferedRuleSets(uint32_t kind, uint32_t territory, uint32_t * count) {
    switch (kind) {
    case UI_NAME_KIND_CHARACTER: return GmNameGetNameRuleSets(territory, count);
    case UI_NAME_KIND_GUILD: return GmNameGetGuildNameRuleSets(territory, count);
    default: return GmNameGetGuildTagRuleSets(territory, count);
    }
}

void Check(uint32_t kind, wchar_t echo[], const wchar_t name[], uint32_t ruleSet, uint32_t * errors,
           uint32_t * remaining) {
    switch (kind) {
    case UI_NAME_KIND_CHARACTER: GmNameCheckCharacterName(echo, name, NAME_UNITS, ruleSet, errors, remaining); return;
    case UI_NAME_KIND_GUILD: GmNameCheckGuildName(echo, name, NAME_UNITS, ruleSet, errors, remaining); return;
    default: GmNameCheckGuildTag(echo, name, NAME_UNITS, ruleSet, errors, remaining); return;
    }
}

// Encoded text is made of 16-bit units, so the cast relies on wchar_t being 16 bits wide.
const wchar_t * Text(TextId id) {
    return reinterpret_cast<const wchar_t *>(TextEncodeId(id));
}

// The panel itself stores only its kind and the last verdict. The rule set lives in the chooser's
// selection and the name in the edit, and both are read back from those children whenever they are
// needed.
class CUiNameCreator : public CUiCtl {
public:
    // The param is the kind of name. The order matters: the children come first, then the chooser
    // is filled and selected, then RuleSetChosen reads that selection and creates the rule lines,
    // and CheckName sends its results to those lines.
    void OnCreate(uintptr_t param) override {
        ASSERT(param <= UI_NAME_KIND_GUILD_TAG);
        m_kind = uint32_t(param);
        FrCreate(m_frame, CHILD_STYLE, UI_NAME_CHILD_RULE_SETS, UiCtlDropListProc, 0, nullptr);
        FrCreate(m_frame, m_kind == UI_NAME_KIND_GUILD_TAG ? TAG_EDIT_STYLE : EDIT_STYLE, UI_NAME_CHILD_EDIT,
                 UiCtlEditProc, 0, nullptr);
        FrCreate(m_frame, CHILD_STYLE, UI_NAME_CHILD_EXPLANATION, CtlTextProc, 0, nullptr);
        CtlTextSetText(FrCreate(m_frame, CHILD_STYLE, UI_NAME_CHILD_LABEL, CtlTextProc, 0, nullptr), Text(TEXT_LABEL));
        FrCreate(m_frame, CHILD_STYLE, UI_NAME_CHILD_SUMMARY, CtlTextMlProc, 0, nullptr);

        uint32_t count = 0;
        const int32_t territory = GcGetAccountTerritory();
        // A negative territory is looked up as territory 0.
        const uint32_t * sets = OfferedRuleSets(m_kind, uint32_t(std::max(territory, 0)), &count);
        ASSERT(sets && count);
        const FrameId chooser = Child(UI_NAME_CHILD_RULE_SETS);
        for (uint32_t i = 0; i < count; ++i) {
            ASSERT(sets[i] < GM_NAME_RULE_SETS);
            // The item carries the rule set's own number, since its position in the chooser need
            // not match it. Rule set 3 gets text 1166 + 3 = 1169 and the value 3, wherever it
            // stands in the list.
            CtlDropListAddItem(chooser, Text(TEXT_FIRST_RULE_SET + sets[i]), int32_t(sets[i]));
        }
        CtlDropListSelect(chooser, 0);
        // With a single rule set there is nothing to choose. The hidden chooser keeps its
        // selection, which RuleSet still reads.
        if (count == 1) {
            FrShow(chooser, 0);
            FrShow(Child(UI_NAME_CHILD_LABEL), 0);
        }
        RuleSetChosen();
        CheckName();
    }

    void OnEnable(uintptr_t data) override {
        for (FrameId child = FrGetRelative(m_frame, 1, 0); child; child = FrGetRelative(m_frame, 5, child))
            FrEnable(child, int(data));
    }

    void OnChildNotify(uintptr_t data) override {
        const auto & n = *reinterpret_cast<const FrNotify *>(data);
        // The edit reports its text gone as the panel's children go.
        if (FrIsDestroying(m_frame))
            return;
        // A new rule set must rebuild the lines before the name is checked against it. A change of
        // the edit's text needs only the check, and other notifications are dropped.
        if (n.childId == UI_NAME_CHILD_RULE_SETS && n.code == CTL_DROP_LIST_NOTIFY_CHANGED) {
            RuleSetChosen();
        } else if (n.childId != UI_NAME_CHILD_EDIT || n.code != CTL_EDIT_NOTIFY_CHANGED) {
            return;
        }
        CheckName();
        // Sent after CheckName, so a parent that asks for validity in response gets the verdict on
        // the current text.
        FrNotifyParent(m_frame, UI_NAME_NOTIFY_CHANGED, 0, 0);
    }

    void OnLayout(uintptr_t data) override {
        const auto & record = *reinterpret_cast<const FrLayoutRecord *>(data);
        FrRect rect{0, 0, record.clientWidth, record.clientHeight};
        Stack(&rect, nullptr);
    }

    // Runs the same Stack as OnLayout, so that the measured size and the placed children agree.
    void OnMeasure(uintptr_t data) override {
        const auto & record = *reinterpret_cast<const FrMeasureRecord *>(data);
        FrRect rect{0, 0, record.width, record.height};
        Vec2 size{0, 0};
        Stack(&rect, &size);
        *record.result = size;
    }

    void Focus(uintptr_t gained) {
        if (gained)
            FrSetFocus(Child(UI_NAME_CHILD_EDIT));
    }
    void GetText(size_t units, wchar_t buffer[]) const {
        ASSERT(buffer);
        CtlEditGetText(Child(UI_NAME_CHILD_EDIT), units, buffer);
    }
    uint32_t Length() const { return CtlEditGetLength(Child(UI_NAME_CHILD_EDIT)); }
    bool     Valid() const { return m_valid; }

private:
    FrameId Child(uint32_t id) const { return FrGetChild(m_frame, id); }

    // Relies on the chooser having a selection, which OnCreate makes before the first call.
    uint32_t RuleSet() const {
        const FrameId chooser = Child(UI_NAME_CHILD_RULE_SETS);
        return uint32_t(CtlDropListGetItemValue(chooser, CtlDropListGetSelection(chooser)));
    }

    // Places (or, with a size, measures) the shown children from the top down.
    void Stack(FrRect * rect, Vec2 * size) const {
        const float h = FrGetTextHeight(m_frame);
        // Both helpers work on the same rect from call to call, so the order of the calls below is
        // the order on screen.
        auto row = [&](uint32_t id, FrPlaceLimits * limits = nullptr) {
            if (size)
                FrMeasureInRect(Child(id), PLACE_ROW, rect, size, limits);
            else
                FrPlaceInRect(Child(id), PLACE_ROW, rect, limits);
        };
        auto gap = [&](float amount) {
            if (size)
                FrInsetAdjust(FR_DOCK_TOP, rect, amount, size);
            else
                FrInsetRect(FR_DOCK_TOP, rect, amount);
        };
        // The label's visibility stands for the chooser's too, because OnCreate hides the two
        // together.
        if (FrIsVisible(Child(UI_NAME_CHILD_LABEL))) {
            row(UI_NAME_CHILD_LABEL);
            row(UI_NAME_CHILD_RULE_SETS);
            gap(h / 4);
        }
        FrPlaceLimits editLimit{0x2, EDIT_WIDTH_LIMIT, 0, 0, 0, 0, 0};
        row(UI_NAME_CHILD_EDIT, &editLimit);
        gap(h / 2);
        row(UI_NAME_CHILD_SUMMARY);
        if (FrIsVisible(Child(UI_NAME_CHILD_EXPLANATION))) {
            gap(h);
            row(UI_NAME_CHILD_EXPLANATION);
        }
        // Rule lines are taken in the order of the panel's children, not by id. RuleSetChosen
        // arranges that order.
        for (FrameId child = FrGetRelative(m_frame, 1, 0); child; child = FrGetRelative(m_frame, 5, child)) {
            const uint32_t id = FrGetChildId(child);
            if (id >= UI_NAME_CHILD_FIRST_RULE && id < UI_NAME_CHILD_FIRST_RULE + UI_NAME_RULES && FrIsVisible(child)) {
                gap(h / 2);
                row(id);
            }
        }
    }

    // Hides every rule line, then shows those that the chosen set allows. A line is created the
    // first time a set needs it and reused from then on, so switching back and forth makes no
    // duplicates.
    void RuleSetChosen() {
        const uint32_t ruleSet = RuleSet();
        for (uint32_t rule = 0; rule < UI_NAME_RULES; ++rule)
            if (const FrameId line = Child(UI_NAME_CHILD_FIRST_RULE + rule))
                FrShow(line, 0);
        const uint32_t allowed = AllowedBits(m_kind, ruleSet);
        for (const RuleRow & row : RULE_ROWS) {
            if (!(allowed & row.bits))
                continue;
            FrameId line = Child(UI_NAME_CHILD_FIRST_RULE + row.rule);
            if (line) {
                FrShow(line, 1);
                // Keeps the lines in the order of RULE_ROWS when old and new ones mix. If an
                // earlier set had created only rules 0 and 5, a newly added rule 1 would otherwise
                // come after rule 5.
                FrMoveChild(line, 1, 0);
            } else {
                // The param lives only for this pass of the loop, so the line must take what it
                // needs during its creation and not keep the pointer.
                const UiNameRuleParam param{row.rule, m_kind};
                line = FrCreate(m_frame, CHILD_STYLE, UI_NAME_CHILD_FIRST_RULE + row.rule, UiNameRuleLineProc,
                                reinterpret_cast<uintptr_t>(&param), nullptr);
            }
            // Reused lines need this as much as new ones, since they may still show the previous
            // rule set.
            FrSendMessage(line, UI_NAME_RULE_MSG_SET_RULE_SET, ruleSet, 0);
        }
        const FrameId explanation = Child(UI_NAME_CHILD_EXPLANATION);
        // Guild tags have no explanation under any rule set. The index is within the table because
        // OnCreate asserts it for each set it offers.
        const bool explained = m_kind != UI_NAME_KIND_GUILD_TAG && EXPLANATIONS[ruleSet];
        CtlTextSetText(explanation, Text(explained ? EXPLANATIONS[ruleSet] : TEXT_NO_EXPLANATION));
        FrShow(explanation, explained ? 1 : 0);
        // Showing and hiding lines changes the panel's height, so the children are placed anew and
        // the change of size is reported as well.
        FrInvalidateLayout(m_frame);
        FrContentSizeChanged(m_frame);
    }

    // Checks the edit's text against the chosen rule set and spreads the result over the edit's
    // marks, the summary, the rule lines and m_valid. RuleSetChosen must have run for the same
    // rule set, since a line is expected for each allowed row.
    void CheckName() {
        const uint32_t ruleSet = RuleSet();
        wchar_t name[NAME_UNITS] = {};
        CtlEditGetText(Child(UI_NAME_CHILD_EDIT), NAME_UNITS, name);
        wchar_t echo[NAME_UNITS] = {};
        uint32_t errors = 0, remaining = 0;
        Check(m_kind, echo, name, ruleSet, &errors, &remaining);
        // One mark per character of the edit's text; those past the checked 32 are all marked.
        const uint32_t length = CtlEditGetLength(Child(UI_NAME_CHILD_EDIT));
        // Everything starts marked, and the echo then clears the characters that passed. An echo
        // of "ab#" gives the marks 0, 0, 1. With 35 characters in the edit, entries 32 to 34 are
        // never reached and stay 1.
        std::vector<uint32_t> marks(length, 1);
        for (uint32_t i = 0; i < length && i < NAME_UNITS && echo[i]; ++i)
            marks[i] = echo[i] == MARK ? 1 : 0;
        // The marks are freed when this method returns, so the edit cannot go on using the pointer
        // after that. An empty text passes a count of 0.
        CtlEditSetFilter(Child(UI_NAME_CHILD_EDIT), marks.size(), reinterpret_cast<uintptr_t>(marks.data()));
        // Too long is tested first and hides the other two messages. After that a count still
        // remaining is shown, and the closing text appears only when it is 0.
        const uint16_t * summary = (errors & GM_NAME_TOO_LONG) ? TextEncodeId(TEXT_TOO_LONG)
                                   : remaining ? TextEncodeIdParams(TEXT_REMAINING, TEXT_PARAM_NUM1, remaining, TEXT_PARAM_END)
                                               : TextEncodeId(TEXT_DONE);
        CtlTextMlSetText(Child(UI_NAME_CHILD_SUMMARY), reinterpret_cast<const wchar_t *>(summary));
        const uint32_t allowed = AllowedBits(m_kind, ruleSet);
        // Only the lines of the current rule set are told. The hidden ones keep their old state
        // until a set that allows them is chosen and checked.
        for (const RuleRow & row : RULE_ROWS)
            if (allowed & row.bits)
                FrSendMessage(Child(UI_NAME_CHILD_FIRST_RULE + row.rule), UI_NAME_RULE_MSG_SET_MET,
                              (errors & row.bits) ? 0 : 1, 0);
        // Any error bit makes the name invalid, even one that no row of RULE_ROWS covers.
        m_valid = errors == 0;
    }

    uint32_t m_kind = 0;
    bool     m_valid = false;
};

} // namespace
} // namespace IUiName

// Answers the panel's own messages and leaves the rest to the common control handling. The three
// queries return at once with their answer in result, while a focus message first moves the focus
// to the edit and then goes on to the common handling.
void UiNameCreatorProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiName;
    // The object may be asked for only once the frame's instance pointer is set. Earlier messages
    // go straight to UiCtlInstance.
    if (msg->param && *msg->param) {
        auto * panel = static_cast<CUiNameCreator *>(UiCtlInstanceGetObject(msg));
        switch (msg->message) {
        case FR_MSG_FOCUS: panel->Focus(data); break;
        // Here data is the buffer's size in characters and result is the buffer itself.
        case UI_NAME_MSG_GET_TEXT: panel->GetText(size_t(data), reinterpret_cast<wchar_t *>(result)); return;
        case UI_NAME_MSG_GET_LENGTH: *reinterpret_cast<uint32_t *>(result) = panel->Length(); return;
        case UI_NAME_MSG_IS_VALID: *reinterpret_cast<uint32_t *>(result) = panel->Valid() ? 1 : 0; return;
        default: break;
        }
    }
    UiCtlInstance<CUiNameCreator>(msg, data, result);
}
