// Account features as the shell's windows count them: five kinds, two of which add up a pair of
// features that the account servers keep apart.
#pragma once
#include "Const/ConstTypes.h"

#include <cstdint>

enum UiAccountFeatureKind : uint32_t {
    UI_FEATURE_KIND_0,
    UI_FEATURE_KIND_1,
    UI_FEATURE_KIND_2,
    UI_FEATURE_KIND_3,
    UI_FEATURE_KIND_4,
    UI_FEATURE_KIND_NONE,
};

// The kind's name text; a kind above 4 is a caller's error.
TextId   UiAccountFeatureGetNameText(uint32_t kind);
// What the account has left of the kind's features.
uint32_t UiAccountFeatureGetCount(uint32_t kind);
// The kind of an account feature id; UI_FEATURE_KIND_NONE for features of no kind.
uint32_t UiAccountFeatureKindOf(uint32_t feature);
