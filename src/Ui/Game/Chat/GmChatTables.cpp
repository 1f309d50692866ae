// The chat channels' tabs and colours.
#include "Ui/Game/Chat/GmChatInternal.h"
#include "Base/rtl/EdError.h"

namespace IGmChatTables {
namespace {

// Holds the fixed data behind the chat tabs and channel colours, read through small lookup
// functions. A bad tab index trips an assertion, while an unknown channel or key gets a fallback
// value.
constexpr GmChatTab TABS[GM_CHAT_TABS] = {
    {3, L'!', 49, 722, 722},     {0, L'%', 53, 16194, 16194}, {9, L'@', 50, 723, 723},
    {11, L'#', 51, 725, 724},    {12, L'$', 52, 726, 726},    {14, L'"', 3, 727, 727},
};

constexpr uint32_t OTHER = 0xFFCCCCCC;
// Channels 0 to 14 have a colour in both arrays, and channel 15 onwards gets OTHER. Raising this
// without adding entries would leave zero colours.
constexpr uint32_t CHANNELS = 15;
constexpr uint32_t COLORS_A[CHANNELS] = {0xFFE0E0E0, 0xFFE0E0E0, 0xFFC0D0FF, 0xFFFFFFFF, 0xFFB0B0B0,
                                         0xFF50FFDF, 0xFFFFFFFF, 0xFFCCCCCC, 0xFF50FFDF, 0xFFE0E0E0,
                                         0xFF80FF80, 0xFFE0E0E0, 0xFFFFC4C0, 0xFFFF9020, 0xFFE0E0E0};
constexpr uint32_t COLORS_B[CHANNELS] = {0xFFFFC060, 0xFF60A0FF, 0xFFC0D0FF, 0xFFFFFF80, 0xFFCCCCCC,
                                         0xFF50FFDF, 0xFFFFFFFF, 0xFFCCCCCC, 0xFFCCCCCC, 0xFF00FF60,
                                         0xFF80FF80, 0xFF80C0FF, 0xFFFFC0C4, 0xFFFF9020, 0xFF80C0FF};

} // namespace
} // namespace IGmChatTables

// Tab indices by position: the second place holds tab 2, whose prefix is '@', and tab 1 comes
// fifth.
const uint32_t GM_CHAT_STRIP_ORDER[GM_CHAT_TABS] = {0, 2, 3, 4, 1, 5};

const GmChatTab & GmChatGetTab(uint32_t tab) {
    ASSERT(tab < GM_CHAT_TABS);
    return IGmChatTables::TABS[tab];
}

uint32_t GmChatColorA(uint32_t channel) {
    using namespace IGmChatTables;
    return channel < CHANNELS ? COLORS_A[channel] : OTHER;
}

uint32_t GmChatColorB(uint32_t channel) {
    using namespace IGmChatTables;
    return channel < CHANNELS ? COLORS_B[channel] : OTHER;
}

// The first row with the key wins. Callers must test for GM_CHAT_NO_TAB before they pass the
// result to GmChatGetTab.
uint32_t GmChatTabOfKey(uint32_t key) {
    for (uint32_t tab = 0; tab < GM_CHAT_TABS; ++tab)
        if (IGmChatTables::TABS[tab].key == key)
            return tab;
    return GM_CHAT_NO_TAB;
}
