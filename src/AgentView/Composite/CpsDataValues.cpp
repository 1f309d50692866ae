// The composite data's per-id flags and values that the pre-game screen reads.
#include "AgentView/Composite/CpsData.h"

namespace ICpsDataValues {
namespace {

// The header's flag bits: between the presence mask and the profession.
constexpr uint32_t FLAG_BITS = ((1u << CPS_HEADER_PROFESSION_SHIFT) - 1) & ~CPS_HEADER_PRESENCE;

} // namespace
} // namespace ICpsDataValues

uint32_t CpsDataGetFlags(uint32_t id) {
    if (!id)
        return 0;
    const CpsRecord * record = CpsDataGetRecord(id);
    return record ? record->header & ICpsDataValues::FLAG_BITS : 0;
}

uint32_t CpsDataGetValue(uint32_t id, uint32_t kind, uint32_t profession) {
    if (!id)
        return 0;
    const CpsRecord * record = CpsDataGetRecord(id);
    if (!record || CpsRecordKind(*record) != kind || CpsRecordProfession(*record) != profession)
        return 0;
    return record->fields[0];
}
