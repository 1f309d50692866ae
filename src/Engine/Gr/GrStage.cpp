// Splitting texture stages into passes: stages are taken in groups that can share a pass, and
// every group is laid out record by record until its work is done.
#include "Engine/Gr/GrStage.h"
#include "Base/rtl/EdError.h"

#include <bit>

namespace IGrStage {

// Both tables are indexed by operation: 3 and 13 may repeat from a group's first stage on, while 4
// and 6 may repeat only after a leading operation of 0 to 2.
constexpr bool FIRST_PASS[16] = {false, false, false, true, false, false, false, false,
                                 false, false, false, false, false, true,  false, false};
constexpr bool COMBINABLE[16] = {false, false, false, true, true,  false, true,  false,
                                 false, false, false, false, false, true,  false, false};
// Used when a later stage is laid out ahead of the group's first. 9 and 10 exchange places, as do
// 11 and 12; results of 16 and more lie outside the stage operations. Operation 15 has no
// counterpart.
constexpr int32_t SWAPPED[16] = {0, 18, 17, 3, 20, 19, 6, 22, 21, 10, 9, 12, 11, 13, 14, GR_OP_NONE};

// A group lives in one 32-bit mask.
constexpr uint32_t GROUP_MAX = 32;

// The order of the tests decides when several flags are set: 0x3 gives 3, not 13.
int32_t BlendKind(uint32_t flags) {
    if (flags & GR_STAGE_FB_MODULATE)
        return 3;
    if (flags & GR_STAGE_FB_KIND7)
        return 7;
    if (flags & GR_STAGE_FB_KIND13)
        return 13;
    if (flags & GR_STAGE_FB_KIND14)
        return 14;
    return GR_OP_NONE;
}

bool InTable(const bool (&table)[16], int32_t op) {
    return op >= 0 && op < 16 && table[op];
}

int32_t Swapped(int32_t op) {
    return op >= 0 && op < 16 ? SWAPPED[op] : GR_OP_NONE;
}

// True for 1, 2, 4, 5, 7, 8, 11, 12 and 15 among the stage operations, and for everything outside
// 0 to 15.
bool CarriesAlpha(int32_t op) {
    return op >= 16 || Swapped(op) >= 16 || op == 11 || op == 12;
}

// The mask must not be 0, for which countr_zero gives 32, no valid shift.
uint32_t Lowest(uint32_t mask) {
    return uint32_t(std::countr_zero(mask));
}

// Keeps nothing between calls: each one replays the split from pass 0 and stores records only for
// the wanted pass. The replay finds the same borders only if the capacities of earlier passes come
// back unchanged, so passes are to be asked for in order with the same array.
class CPacker {
public:
    CPacker(uint32_t count, const uint32_t ops[], const uint32_t flags[], uint32_t pass, uint32_t capacities[],
            GrStageRecord records[])
        : m_count(count), m_ops(ops), m_flags(flags), m_want(pass), m_capacities(capacities), m_records(records) {}

    uint32_t Run(bool * last);

private:
    int32_t Op(uint32_t bit) const { return int32_t(m_ops[m_first + bit]); }
    uint32_t Flags(uint32_t bit) const { return m_flags[m_first + bit]; }
    // Counts the slot for the pass end too, which is why the layout steps ask for more than 1.
    uint32_t Room() const { return m_capacities[m_pass] - m_emitted; }
    void ScanGroup();
    bool Emit(int32_t colourOp, int32_t alphaOp, uint32_t flags, int32_t stage);
    // True when the requested pass is finished or the last pass is done.
    bool EndPass();

    uint32_t         m_count;
    const uint32_t * m_ops;
    const uint32_t * m_flags;
    uint32_t         m_want;
    uint32_t *       m_capacities;
    GrStageRecord *  m_records;

    uint32_t m_pass = 0;
    uint32_t m_emitted = 0;
    uint32_t m_first = 0;
    uint32_t m_size = 0;  // stages of the current group
    // Colour operation that the pass end will write; the first record of a pass takes 0 in its
    // place.
    int32_t  m_passBlend = 0;
    int32_t  m_swapped = 0;
    uint32_t m_carried = 0;
    bool     m_newPassEnd = false;
    bool     m_last = false;
    // Stays 0 unless the wanted pass is reached.
    uint32_t m_written = 0;
    // Bit i in these masks is stage m_first + i. A stage may be in both m_primary and m_blended,
    // as its texture and its frame-buffer blend can need separate records.
    uint32_t m_primary = 0;
    uint32_t m_secondary = 0;
    uint32_t m_blended = 0;
    uint32_t m_separate = 0;
};

// Takes as many stages as can be laid out together and sorts them into the masks. Stage 0 passes
// every test, so m_size is at least 1 and Run moves on.
void CPacker::ScanGroup() {
    m_primary = m_secondary = m_blended = m_separate = 0;
    m_newPassEnd = false;
    // The reference is the operation the later stages must repeat. Operations 0, 4, 4, 3 form a
    // group of three around the 4 at position 1; 4, 4 form a group of one, since 4 is not in
    // FIRST_PASS.
    uint32_t refPos = Op(0) <= 2 ? 1 : 0;
    bool hasRef = m_first + refPos < m_count;
    int32_t refOp = hasRef ? Op(refPos) : GR_OP_NONE;
    uint32_t i = 0;
    for (; m_first + i < m_count && i < GROUP_MAX; ++i) {
        uint32_t flags = Flags(i);
        int32_t op = Op(i);
        if (i > 0 && (flags & GR_STAGE_NEW_PASS)) {
            m_newPassEnd = true;
            break;
        }
        int32_t kind = BlendKind(flags);
        bool separate = false;
        if (kind != GR_OP_NONE && !(hasRef && refOp == kind && InTable(COMBINABLE, kind))) {
            // One separate blend fits in a group, and beyond stage 0 its operation must have a
            // counterpart, because Run may lay it out first.
            if (m_separate || (i > 0 && Swapped(op) == GR_OP_NONE))
                break;
            separate = true;
        }
        if (i > refPos && (op != refOp || !InTable(COMBINABLE, op) || (refPos == 0 && !InTable(FIRST_PASS, op))))
            break;
        uint32_t bit = 1u << i;
        if (flags & GR_STAGE_SECONDARY) {
            m_secondary |= bit;
            continue;
        }
        m_primary |= bit;
        if (kind != GR_OP_NONE)
            m_blended |= bit;
        if (separate)
            m_separate |= bit;
    }
    m_size = i;
}

bool CPacker::Emit(int32_t colourOp, int32_t alphaOp, uint32_t flags, int32_t stage) {
    ASSERT(m_emitted < m_capacities[m_pass]);
    // Earlier passes are only counted. The flags are merged before m_carried is updated, so a
    // record's own flags reach just the records after it.
    if (m_pass == m_want)
        m_records[m_emitted] = {0, colourOp, alphaOp, int32_t(flags | m_carried), stage, 0, -1, -1, -1};
    m_carried |= flags & GR_STAGE_CARRIED;
    ++m_emitted;
    return true;
}

bool CPacker::EndPass() {
    m_carried = 0;  // the pass end carries no stage flags
    Emit(m_passBlend, GR_OP_NONE, 0, -1);
    if (m_pass == m_want) {
        m_capacities[m_pass] = m_emitted;
        m_written = m_emitted;
    } else {
        // Holds only when the caller passed back the count that an earlier call wrote.
        ASSERT(m_capacities[m_pass] == m_emitted);
    }
    bool lastGroup = m_first + m_size >= m_count;
    m_last = (m_primary | m_blended) == 0 && lastGroup;
    bool done = m_pass == m_want || m_last;
    ++m_pass;
    m_emitted = 0;
    m_swapped = 0;
    // If the group goes on in another pass, that pass blends with the group's last operation. For
    // a new group Run replaces it by the operation of its first stage.
    m_passBlend = Op(m_size - 1);
    return done;
}

uint32_t CPacker::Run(bool * last) {
    for (uint32_t p = 0; p <= m_want; ++p)
        ASSERT(m_capacities[p] >= 2);
    while (m_first < m_count) {
        ScanGroup();
        if (m_emitted == 0)
            m_passBlend = Op(0);
        bool lastGroup = m_first + m_size >= m_count;
        while (m_primary | m_secondary | m_blended | m_separate) {
            uint32_t before = m_emitted;
            // 1. A frame-buffer stage opens an empty pass.
            if (m_emitted == 0 && m_blended) {
                // A separate blend goes first. With operations 0 and 4, flag 0x1 on the second and
                // room for three records, stage 1 gives (3, 3), stage 0 follows as (20, 16) using
                // the swapped 4, and the pass ends with (0, 24).
                uint32_t bit = Lowest(m_separate ? m_separate : m_blended);
                int32_t swapped = 0;
                if (bit != 0 && Op(0) <= 2) {
                    swapped = Swapped(Op(bit));
                    ASSERT(swapped != GR_OP_NONE);
                }
                if (!(swapped >= 16 && Room() < 2)) {
                    int32_t kind = BlendKind(Flags(bit));
                    bool alpha = CarriesAlpha(swapped) || CarriesAlpha(m_passBlend);
                    Emit(kind, alpha ? kind : GR_ALPHA_NOP, Flags(bit), int32_t(m_first + bit));
                    m_swapped = swapped;
                    m_primary &= ~(1u << bit);
                    m_blended &= ~(1u << bit);
                    m_separate &= ~(1u << bit);
                }
            }
            // 2. The next stage.
            uint32_t next = (m_primary | m_secondary) & ~m_separate;
            if (Room() > 1 && next) {
                uint32_t bit = Lowest(next);
                bool primary = m_primary & (1u << bit);
                int32_t colour = 0;
                int32_t alpha = GR_ALPHA_NOP;
                if (m_emitted == 0) {
                    if (CarriesAlpha(m_passBlend))
                        alpha = colour;
                } else {
                    // Operation 0 is replaced by the swapped operation of the stage put in front,
                    // or stays 0 when there was none.
                    colour = Op(bit) == 0 ? m_swapped : Op(bit);
                }
                Emit(colour, alpha, Flags(bit), primary ? int32_t(m_first + bit) : -1);
                (primary ? m_primary : m_secondary) &= ~(1u << bit);
            }
            // 3. The frame-buffer blend of a stage as a record of its own.
            uint32_t blends = m_blended & ~m_separate;
            // Waits until the textures are placed. Two stages of operation 3 with flag 0x1 and
            // room for four give stage 0, stage 1, the blend of stage 1 and the pass end.
            if (Room() > 1 && !(m_primary & ~m_separate) && blends && !(m_emitted == 1 && m_swapped)) {
                uint32_t bit = Lowest(blends);
                int32_t kind = BlendKind(Flags(bit));
                int32_t colour = kind;
                int32_t alpha = GR_ALPHA_NOP;
                if (m_emitted == 0) {
                    colour = 0;
                    m_passBlend = kind;
                    if (CarriesAlpha(m_passBlend))
                        alpha = 0;
                }
                Emit(colour, alpha, Flags(bit), -1);
                m_blended &= ~(1u << bit);
                m_separate &= ~(1u << bit);
            }
            // 4. The end of the pass.
            bool workLeft = (m_primary | m_blended) != 0;
            // If none of these holds once the group is done, the pass stays open and the next
            // group's records join it.
            bool end = Room() <= 1 || (m_separate && !((m_primary | m_blended) & ~m_separate)) ||
                       (m_passBlend > 2 && !InTable(FIRST_PASS, m_passBlend)) ||
                       ((m_passBlend == 3 || m_passBlend == 13) && !workLeft) || (lastGroup && !workLeft) ||
                       (m_newPassEnd && !workLeft) || (m_carried & GR_STAGE_NEW_PASS);
            // Stages that give nothing to lay out end their pass rather than loop.
            if (!end && m_emitted == before) {
                if (m_emitted == 0) {
                    m_primary = m_secondary = m_blended = m_separate = 0;
                    break;
                }
                end = true;
            }
            if (end && EndPass()) {
                *last = m_last;
                return m_written;
            }
        }
        m_first += m_size;
    }
    if (m_emitted) {
        // EndPass reads the group's last operation, so m_first must point at that group again, not
        // past the arrays.
        m_first -= m_size;
        if (EndPass()) {
            *last = m_last;
            return m_written;
        }
    }
    *last = true;
    return 0;
}

} // namespace IGrStage

uint32_t GrStage(uint32_t count, const uint32_t ops[], const uint32_t flags[], uint32_t pass, uint32_t capacities[],
                 GrStageRecord records[], bool * last) {
    ASSERT(count >= 1 && ops && flags && capacities && records && last);
    IGrStage::CPacker packer(count, ops, flags, pass, capacities, records);
    return packer.Run(last);
}
