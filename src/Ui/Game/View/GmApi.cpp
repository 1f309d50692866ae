// Helpers of the in-game windows: text display times and the unlock-state texts of items.
#include "Ui/Game/View/GmApi.h"
#include "Base/rtl/EdError.h"
#include "Text/Text.h"

#include <cwchar>

namespace IGmApi {
namespace {

constexpr TextId NONE = GM_UNLOCK_TEXT_NONE;
constexpr uint32_t UNLOCKED_ANY = 0x4000000, BIT16 = 0x10000, BIT20 = 0x100000;
constexpr TextId TEXT_UNLOCKED_ANY = 39906;

// Per item type: the text with bit 16, with bit 20 only, and with neither.
struct UnlockRow {
    uint32_t type;
    TextId   bit16, bit20, neither;
};
constexpr UnlockRow UNLOCK_ROWS[] = {
    {0, 53717, 8629, 8629},   {4, 53717, 8629, 8629},   {7, 53717, 8629, 8629},  {13, 53717, 8629, 8629},
    {16, 53717, 8629, 8629},  {19, 53717, 8629, 8629},  {2, 8624, 8636, NONE},   {5, 8625, 8637, NONE},
    {15, 8626, 8638, NONE},   {26, 8627, 8639, NONE},   {27, 8628, 8640, NONE},  {32, 21694, 21697, NONE},
    {35, 39535, 39539, NONE}, {36, 39536, 39540, NONE}, {12, NONE, 39659, NONE}, {22, NONE, 39660, NONE},
    {24, NONE, 39661, NONE},
};

} // namespace
} // namespace IGmApi

float GmTextDisplayTime(const wchar_t text[]) {
    ASSERT(text);
    return 1.0f + 0.075f * float(std::wcslen(text));
}

uint32_t GmUnlockItemTextId(uint32_t itemType, uint32_t flags) {
    using namespace IGmApi;
    if (flags & UNLOCKED_ANY)
        return TEXT_UNLOCKED_ANY;
    for (const UnlockRow & row : UNLOCK_ROWS) {
        if (row.type != itemType)
            continue;
        // The types known only by bit 20 ignore bit 16.
        if (row.bit16 == NONE)
            return (flags & BIT20) ? row.bit20 : NONE;
        if (flags & BIT16)
            return row.bit16;
        return (flags & BIT20) ? row.bit20 : row.neither;
    }
    return NONE;
}
