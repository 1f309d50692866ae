// The command parser object behind an HCmdParser (inside the Cmd module only).
#pragma once
#include "Base/rtl/Cmd.h"

#include <vector>

namespace ICmd {

class CCmdParser : public CRefCounted {
public:
    CCmdParser(const CmdOption table[], uint32_t count);

    // The entry of a slot, or null.
    CmdEntry * FindSlot(uint32_t slot);

    std::vector<CmdEntry> entries;
    // Entry index by slot for the low slots; -1 where no entry has the slot.
    std::vector<int32_t> slotMap;
    // Positional entries: the required ones first, then the optional ones, each in table order.
    std::vector<uint32_t> positionals;
    uint32_t requiredCount = 0;
};

// The parser behind a handle; a null or foreign handle is an assertion.
CCmdParser * GetParser(HCmdParser parser);

} // namespace ICmd
