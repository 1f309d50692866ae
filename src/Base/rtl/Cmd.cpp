/*
 * Builds a parser from the caller's option table and reads typed values back by slot number.
 * Construction checks the table, sets defaults, indexes the slots and fixes the order in which
 * positional arguments are filled. Parsing then writes into the same entries that the getters
 * read, so before a parse they return the defaults.
 */
#include "Base/rtl/Cmd.h"
#include "Base/rtl/CmdParser.h"
#include "Base/rtl/Str.h"

#include <algorithm>
#include <bit>

namespace ICmd {

CCmdParser::CCmdParser(const CmdOption table[], uint32_t count) {
    ASSERT(table || !count);
    uint32_t largestSlot = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const CmdOption & option = table[i];
        uint32_t type = option.kind & CMD_TYPE_MASK;
        ASSERT(type <= CMD_TYPE_UNSIGNED);
        if ((option.kind & CMD_ARG_MASK) == CMD_ARG_NAMED)
            ASSERT(option.name && *option.name);
        else
            ASSERT(!option.name);
        CmdEntry entry{};
        entry.kind = option.kind;
        entry.name = option.name;
        entry.slot = option.slot;
        // An inverted flag starts at 1; everything else starts at 0.
        entry.value = type == CMD_TYPE_FLAG && (option.kind & CMD_FLAG_INVERTED) ? 1 : 0;
        entry.nameLength = option.name ? uint32_t(StrLenW(option.name)) : 0;
        entries.push_back(std::move(entry));
        largestSlot = std::max(largestSlot, option.slot);
    }

    // The direct map is capped at twice the option count, so one huge slot number cannot inflate
    // it. Slots 0, 1 and 500 give a map of min(501, 6) = 6 places, and slot 500 is found by linear
    // search instead.
    slotMap.assign(std::min<size_t>(size_t(largestSlot) + 1, 2 * size_t(count)), -1);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t slot = entries[i].slot;
        if (slot < slotMap.size()) {
            ASSERTMSG(slotMap[slot] < 0, "two options share a slot");
            slotMap[slot] = int32_t(i);
        } else {
            // Slots beyond the map are compared with each earlier entry to catch duplicates.
            for (uint32_t j = 0; j < i; ++j)
                ASSERTMSG(entries[j].slot != slot, "two options share a slot");
        }
    }

    // Required positionals come first whatever their place in the table: optional A, required B,
    // optional C are filled as B, A, C. The parse can therefore detect a missing one by comparing
    // the number used with requiredCount.
    for (uint32_t i = 0; i < count; ++i)
        if ((entries[i].kind & CMD_ARG_MASK) == CMD_ARG_REQUIRED)
            positionals.push_back(i);
    requiredCount = uint32_t(positionals.size());
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t argClass = entries[i].kind & CMD_ARG_MASK;
        if (argClass != CMD_ARG_NAMED && argClass != CMD_ARG_REQUIRED)
            positionals.push_back(i);
    }
}

CmdEntry * CCmdParser::FindSlot(uint32_t slot) {
    if (slot < slotMap.size())
        return slotMap[slot] < 0 ? nullptr : &entries[size_t(slotMap[slot])];
    for (CmdEntry & entry : entries)
        if (entry.slot == slot)
            return &entry;
    return nullptr;
}

CCmdParser * GetParser(HCmdParser parser) {
    ASSERT(parser);
    // The key check makes the downcast safe.
    return static_cast<CCmdParser *>(HandleGetObject(parser, CMD_HANDLE_KEY));
}

} // namespace ICmd

HCmdParser CmdParserCreate(const CmdOption table[], uint32_t count) {
    return HandleCreate(new ICmd::CCmdParser(table, count), "HCmdParser", CMD_HANDLE_KEY, nullptr, nullptr);
}

const CmdEntry * CmdGetEntry(HCmdParser parser, uint32_t slot) {
    const CmdEntry * entry = ICmd::GetParser(parser)->FindSlot(slot);
    ASSERT(entry);
    return entry;
}

bool CmdGetBool(HCmdParser parser, uint32_t slot) {
    return CmdGetEntry(parser, slot)->value != 0;
}

// The getters do not check the option's type; the caller must use the one that matches the table.
int32_t CmdGetInt(HCmdParser parser, uint32_t slot) {
    return int32_t(CmdGetEntry(parser, slot)->value);
}

uint32_t CmdGetUnsigned(HCmdParser parser, uint32_t slot) {
    return CmdGetEntry(parser, slot)->value;
}

float CmdGetFloat(HCmdParser parser, uint32_t slot) {
    // The entry holds the float's bit pattern, so a numeric conversion would give a wrong value.
    return std::bit_cast<float>(CmdGetEntry(parser, slot)->value);
}

const wchar_t * CmdGetString(HCmdParser parser, uint32_t slot) {
    // Points into the entry's own string, so a later parse that sets this option can invalidate
    // it.
    return CmdGetEntry(parser, slot)->string.c_str();
}
