// Receive glue of the character messages whose handlers take copies, rebuilt records or
// unpacked values.
#include "Base/rtl/Log.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharData.h"
#include "Net/Game/Protocol/CharMsgRecv.h"

#include <algorithm>
#include <vector>

namespace {

// The low and high 16-bit halves of a word, each sign-extended.
void Unpack(uint32_t word, int32_t pair[2]) {
    // The cast to int16_t carries the sign: 0xFFFE0003 gives 3 and then -2, where plain masking
    // would give 65534.
    pair[0] = int16_t(word & 0xFFFF);
    pair[1] = int16_t(word >> 16);
}

// A list copied into a buffer of its maximum; false (logged) when the count is above it.
bool CopyList(const CCharRecord & r, size_t offset, uint32_t max, uint32_t code, uint32_t buffer[]) {
    const uint32_t count = r.Word(offset);
    // The test comes before any copying, so a refused list leaves the buffer untouched. A count
    // equal to max is accepted.
    if (count > max) {
        LogPrintA(LOG_LEVEL_ERROR, "Character message %u: %u entries above %u, dropped", code, count, max);
        return false;
    }
    // The entries follow the count word directly. Slots past count keep the caller's values, which
    // is why callers zero the buffer first.
    std::copy_n(r.Words(offset + 4), count, buffer);
    return true;
}

} // namespace

int CharMsgRecv59(const void * record, void *) {
    const CCharRecord r(record);
    // A total of 7 gives arrays of 2 starting at entries 0, 2 and 4; the seventh word is ignored.
    const uint32_t third = r.Word(8) / 3;
    const uint32_t * list = r.Words(12);
    CharCliOnAttribUpdateAll(r.Word(4), third, list, list + third, list + 2 * third);
    return 1;
}

int CharMsgRecv87(const void * record, void *) {
    const CCharRecord r(record);
    uint32_t list[8] = {};
    if (CopyList(r, 8, 8, 87, list))
        CharCliOnNpcCompositeList(r.Word(4), r.Word(8), list);
    return 1;
}

int CharMsgRecv89(const void * record, void *) {
    const CCharRecord r(record);
    const uint32_t appearance = r.Word(12);
    // The order differs from the record's: the word at 20 goes to slot 4 and the one at 16 to slot
    // 6.
    const uint32_t player[8] = {0, 0, 0, appearance, r.Word(20),
                                CharDataGetAppearanceField(CHAR_APPEARANCE_PROFESSION, appearance), r.Word(16), 0};
    CharCliOnPlayerAdd(r.Word(4), r.Word(8), player, r.Text(28));
    return 1;
}

int CharMsgRecv115(const void * record, void *) {
    const CCharRecord r(record);
    // One zeroed array serves for both list arguments.
    static const uint32_t none[5] = {};
    CharCliOnHeroDataAdd(r.Word(4), r.Word(8), r.Word(12), r.Word(16), r.Word(20), r.Word(24), r.Word(28),
                         r.Word(32), 0, none, none, nullptr);
    return 1;
}

int CharMsgRecv120(const void * record, void *) {
    constexpr size_t ENTRY_BYTES = 20;
    const CCharRecord r(record);
    const uint32_t count = r.Word(8);
    std::vector<CharCliMsg120Record> entries(count);
    for (uint32_t i = 0; i < count; ++i) {
        // Entry 0 starts at 12 and entry 1 at 32.
        const size_t at = 12 + i * ENTRY_BYTES;
        uint32_t * w = entries[i].words;
        w[0] = r.Word(at);
        w[1] = 0;
        w[2] = 20;
        w[3] = r.Word(at + 4);
        w[4] = 0;
        w[5] = r.Word(at + 8);
        w[6] = r.Word(at + 12);
        // Any nonzero word becomes 2. Slot 7 is not written here and keeps what the vector's
        // initialisation gave it.
        w[8] = r.Word(at + 16) ? 2 : 0;
    }
    // An empty list is passed as null, since data() of an empty vector may be either null or not.
    // The entries are destroyed on return.
    CharCliOnMsg120(r.Word(4), count, count ? entries.data() : nullptr);
    return 1;
}

int CharMsgRecv126(const void * record, void *) {
    const CCharRecord r(record);
    // The structure is local and its text still points into the record, so both serve only for the
    // duration of the call.
    const CharCliNpcInteraction interaction = {r.Word(4), r.Text(8), r.Word(264), r.Word(268)};
    CharCliOnNpcInteraction(&interaction);
    return 1;
}

int CharMsgRecv146(const void * record, void *) {
    const CCharRecord r(record);
    uint32_t list[16] = {};
    if (!CopyList(r, 12, 16, 146, list))
        return 1;
    // Two values for each of the 16 possible entries; only the first 2 * count are set.
    int32_t pairs[32];
    // Safe as a loop bound because CopyList has already refused anything above 16.
    const uint32_t count = r.Word(12);
    for (uint32_t i = 0; i < count; ++i)
        Unpack(list[i], pairs + 2 * i);
    CharCliOnCompassMsg146(r.Word(4), r.Word(8), count, pairs);
    return 1;
}

int CharMsgRecv147(const void * record, void *) {
    const CCharRecord r(record);
    int32_t pair[2];
    Unpack(r.Word(4), pair);
    CharCliOnCompassMsg147(pair, r.Word(8));
    return 1;
}

int CharMsgRecv200(const void * record, void *) {
    const CCharRecord r(record);
    uint32_t list[16] = {};
    if (CopyList(r, 12, 16, 200, list))
        CharCliOnNpcWindow200(r.Word(4), r.Word(8), r.Word(12), list);
    return 1;
}

int CharMsgRecv219(const void * record, void *) {
    const CCharRecord r(record);
    // The handler reads as many entries of the second list as the first has: beyond those
    // that arrived it reads zeros, never an earlier message's.
    uint32_t second[8] = {};
    // With a count of 3, slots 3 to 7 stay zero. The explicit template argument is needed because
    // the word and the literal 8 differ in type.
    std::copy_n(r.Words(48), std::min<uint32_t>(r.Word(44), 8), second);
    CharCliOnSkillBarSet(r.Word(4), r.Word(8), r.Words(12), second, r.Word(80));
    return 1;
}

int CharMsgRecv225(const void * record, void *) {
    const CCharRecord r(record);
    CharCliOnMsg225(r.Word(4) == 2 ? 1 : 0, r.Word(8), r.Words(12));
    return 1;
}
