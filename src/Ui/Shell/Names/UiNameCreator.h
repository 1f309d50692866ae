// The name entry: a character name, guild name or guild tag typed while the naming rules the
// text meets are shown line by line, with a chooser of the territory's rule sets. The owner is
// notified with code 6 after each change and reads the name and its validity by messages.
#pragma once
#include "Engine/Frame/Frame.h"

#include <cstdint>

// The panel's creation parameter (the value itself).
enum UiNameKind : uint32_t {
    UI_NAME_KIND_CHARACTER = 0,
    UI_NAME_KIND_GUILD = 1,
    UI_NAME_KIND_GUILD_TAG = 2,
};

enum : uint32_t {
    UI_NAME_MSG_GET_TEXT = 70,    // data: buffer units, result: the buffer
    UI_NAME_MSG_GET_LENGTH = 71,  // result: uint32_t
    UI_NAME_MSG_IS_VALID = 72,    // result: uint32_t
};

enum : uint32_t {
    UI_NAME_CHILD_RULE_SETS = 0,
    UI_NAME_CHILD_EDIT = 1,
    UI_NAME_CHILD_EXPLANATION = 2,
    UI_NAME_CHILD_LABEL = 3,
    UI_NAME_CHILD_SUMMARY = 4,
    UI_NAME_CHILD_FIRST_RULE = 5,  // rule index + 5
};
constexpr uint32_t UI_NAME_NOTIFY_CHANGED = 6;
constexpr uint32_t UI_NAME_RULES = 6;

// The rule lines: a status icon and a text.
enum : uint32_t {
    UI_NAME_RULE_MSG_SET_RULE_SET = 70,
    UI_NAME_RULE_MSG_SET_MET = 71,
};
constexpr uint32_t UI_NAME_RULE_SET_NONE = 5;
constexpr uint32_t UI_NAME_RULE_ICONS_FILE = 157942;
constexpr uint32_t UI_NAME_RULE_ICON_MET = 1, UI_NAME_RULE_ICON_BROKEN = 3;

// A rule line's creation parameter points to this.
struct UiNameRuleParam {
    uint32_t rule;
    uint32_t kind;
};

// A new list of the four status icons (met, broken among them) the rule lines and the rename
// service show.
HFrameImageList UiNameStatusIconsCreate();

void UiNameCreatorProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
void UiNameRuleLineProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

namespace IUiName {
// The text of a rule line: broken or met, by rule, rule set and kind.
const uint16_t * RuleText(uint32_t rule, uint32_t ruleSet, uint32_t kind, bool met);
}
