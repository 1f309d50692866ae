// The ModelViews folder: model and character-model views outside the world.
// Slots and stances of character models outside the world.
#include "Ui/Shell/ModelViews/UiCharModel.h"

#include "Base/rtl/EdError.h"
#include "Client/Item/ItCliApi.h"

namespace IUiCharModel {
namespace {

// Bounds the search in UiCharModelSetStance. Rows of STANCE_CODES may be shorter, and the zeros
// that fill them up end the search early.
constexpr uint32_t CODES = 12;
// No entry of TYPE_STANCES has this type, so an empty hand falls through to stance 0.
constexpr uint32_t NO_ITEM_TYPE = 46;
constexpr uint32_t PLAY_POSE = 18, PLAY_IDLE = 16;
constexpr uint32_t SEQUENCE_BASE = 0x30000000;
constexpr uint32_t SEQUENCE_STEP = 65302307;

const uint8_t STANCE_CODES[UI_CHAR_MODEL_STANCES][CODES] = {
    {'u', 's', 't', 'h', 'b', 'c', 'r'}, {'s', 't', 'u', 'h', 'b', 'c', 'r'},
    {'w', 's', 't', 'u', 'h', 'c', 'r'}, {'h', 'b', 'w', 's', 'u', 'c', 'r'},
    {'b', 's', 'w', 'u', 'h', 'c', 'r'}, {'t', 's', 'r', 'c', 'u', 'b', 'h'},
    {'p', 'h', 'b', 'u', 's', 'c', 'r'}, {'r', 's', 'w', 'c', 'u', 'b', 'h'},
    {'c', 'r', 's', 'w', 'u', 'h', 'b'}, {'d', 's', 'w', 't', 'u', 'h', 'c'},
    {'y', 'h', 'c', 'w', 's', 'u', 'r'}, {'a', 't', 'r', 's', 'w', 'c', 'h'},
};

struct TypeStance {
    uint8_t type;
    uint8_t stance;
};
// Item types that are not listed here take stance 0.
const TypeStance TYPE_STANCES[] = {
    {1, 2},  {2, 2},  {12, 2}, {27, 2}, {5, 4},  {6, 6},   {15, 3},
    {22, 7}, {24, 1}, {26, 8}, {28, 5}, {32, 9}, {35, 10}, {36, 11},
};

// Each pair is a flag of UiCharModelSetSlot and the slot which that flag empties.
const uint32_t EMPTIED_SLOTS[][2] = {
    {UI_CHAR_MODEL_EMPTY_SLOT_4, 4},
    {UI_CHAR_MODEL_EMPTY_SLOT_7, 7},
    {UI_CHAR_MODEL_EMPTY_SLOT_8, 8},
};

// Values come from the server: one that names no item counts as none.
uint32_t Existing(uint32_t item) {
    return item && ItCliItemExists(item) ? item : 0;
}

uint32_t Dye(const uint32_t dyes[], uint32_t slot) {
    return dyes ? dyes[slot] : 0;
}

} // namespace
} // namespace IUiCharModel

// Letters map to consecutive offsets, but three of them share the sequence of another: k has that
// of j (9), v that of q (15) and z that of x (21). For v, 21 loses 2 on the first line and 4 on
// the second, giving 15. A code outside a to z gets one fixed id instead.
uint32_t UiCharModelSequenceId(uint32_t code) {
    using namespace IUiCharModel;
    if (code < 'a' || code > 'z')
        return SEQUENCE_BASE + SEQUENCE_STEP;
    uint32_t n = code - 'a';
    n -= (code >= 'k') + (code >= 'v') + (code >= 'z') + (code == 'z');
    if (code == 'v')
        n -= 4;
    return SEQUENCE_BASE + 23 * SEQUENCE_STEP + n;
}

const uint8_t * UiCharModelStanceCodes(uint32_t stance) {
    ASSERT(stance < UI_CHAR_MODEL_STANCES);
    return IUiCharModel::STANCE_CODES[stance];
}

uint32_t UiCharModelGetStance(uint32_t item) {
    using namespace IUiCharModel;
    // The item must be known to exist before its information record is read.
    const uint32_t type = Existing(item) ? ItCliItemGetInfo(item)->type : NO_ITEM_TYPE;
    for (const TypeStance & entry : TYPE_STANCES)
        if (entry.type == type)
            return entry.stance;
    return 0;
}

void UiCharModelSetStance(HModel model, uint32_t item, bool pose) {
    using namespace IUiCharModel;
    ASSERT(model);
    const uint8_t * codes = UiCharModelStanceCodes(UiCharModelGetStance(item));
    // Sequence 0 stays chosen when the model has none of the stance's codes.
    uint32_t index = 0;
    for (uint32_t i = 0; i < CODES && codes[i]; ++i) {
        uint32_t count = 0, first = 0;
        ModelGetSequenceInfo(model, UiCharModelSequenceId(codes[i]), &count, &first);
        if (count) {
            index = first;
            break;
        }
    }
    ModelPlaySequenceIndex(model, index, pose ? PLAY_POSE : PLAY_IDLE);
}

// Slots 0 and 1 both read the first two entries of values and of a given dye list, whichever was
// asked for, and they need a model. Higher slots leave the model alone.
void UiCharModelSetSlot(HComposite composite, HModel model, const uint32_t values[], const uint32_t dyes[],
                        uint32_t slot, uint32_t flags) {
    using namespace IUiCharModel;
    ASSERT(composite && values && slot < CPS_SLOTS);
    const bool pose = (flags & UI_CHAR_MODEL_POSE) != 0;
    if (slot > 1) {
        CpsSetSlotItem(composite, slot, Existing(values[slot]), Dye(dyes, slot));
    } else {
        const uint32_t main = Existing(values[0]);
        const uint32_t off = Existing(values[1]);
        uint32_t stance = 0;
        // A two-handed main item empties slot 1 whatever values[1] holds, and alone decides the
        // stance.
        if (main && (ItCliItemGetInfo(main)->itemFlags & UI_CHAR_MODEL_TWO_HANDED)) {
            CpsSetSlotItem(composite, 1, 0, 0);
            stance = main;
        } else {
            CpsSetSlotItem(composite, 1, off, Dye(dyes, 1));
            // The off hand gives the stance only when slot 1 is being set and the main hand is
            // empty. With values {0, X}, a call for slot 0 plays stance 0 and a call for slot 1
            // plays the stance of X.
            stance = slot == 1 && !main ? off : main;
        }
        CpsSetSlotItem(composite, 0, main, Dye(dyes, 0));
        UiCharModelSetStance(model, stance, pose);
    }
    // Comes last so that the flags win over a value just put in: slot 4 set with
    // UI_CHAR_MODEL_EMPTY_SLOT_4 ends up empty.
    for (const auto & [flag, emptied] : EMPTIED_SLOTS)
        if (flags & flag)
            CpsSetSlotItem(composite, emptied, 0, 0);
}
