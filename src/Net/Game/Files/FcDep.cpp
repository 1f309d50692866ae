/*
 * Turns a manifest into a table of records by base id and answers which files a set of base ids
 * needs. FcDepLoad parses and checks into a local table, then moves it over the shared one under
 * the lock, so readers see either the old table or the new one whole. FcDepExpand relies on those
 * checks: with no dangling dependency and no cycle, its lookups succeed and its stack empties.
 * FcDepSortedPairs works on a table of its own and leaves the shared one alone.
 */
#include "Net/Game/Files/FcDep.h"

#include "Base/rtl/Log.h"
#include "Os/OsCritSect.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace IFcDep {

// LookupFileDepend: one manifest record.
struct LookupFileDepend {
    uint32_t baseId;
    uint32_t fileId;
    uint32_t dependCount;
    uint32_t firstDepend;  // index into the shared dependency array
};

struct Table {
    std::vector<LookupFileDepend>          records;  // manifest order
    std::unordered_map<uint32_t, uint32_t> byBase;   // base id -> record index
    std::vector<uint32_t>                  depends;  // every record's dependency base ids
};

COsCritSect s_lock;
Table       s_table;

uint32_t Word(const uint8_t * bytes, uint32_t offset) {
    uint32_t value;
    memcpy(&value, bytes + offset, 4);
    return value;
}

// Reads a zero word, then records of file id, base id, dependency base ids and a closing zero. The
// words 0, 20, 10, 0, 21, 11, 10, 0 give file 20 for base 10, and file 21 for base 11, which needs
// 10.
uint32_t Parse(uint32_t size, const void * data, Table * table) {
    if (!data || size < 4)
        return FC_DEP_SHORT;
    const auto * bytes = static_cast<const uint8_t *>(data);
    if (Word(bytes, 0) != 0)
        return FC_DEP_BAD_START;
    // A dependency takes one word, so this is an upper bound; the excess is released at the end.
    table->depends.reserve(size / 4);
    for (uint32_t offset = 4; offset < size;) {
        if (size - offset < 8)
            return FC_DEP_SHORT;
        LookupFileDepend record{Word(bytes, offset + 4), Word(bytes, offset), 0, uint32_t(table->depends.size())};
        if (!record.fileId)
            return FC_DEP_ZERO_FILE;
        if (!record.baseId)
            return FC_DEP_ZERO_BASE;
        for (offset += 8;; offset += 4) {
            // The offset never passes size here, so the unsigned subtraction cannot wrap.
            if (size - offset < 4)
                return FC_DEP_UNTERMINATED;
            const uint32_t depend = Word(bytes, offset);
            if (!depend)
                break;
            table->depends.push_back(depend);
            ++record.dependCount;
        }
        offset += 4;
        if (!table->byBase.emplace(record.baseId, uint32_t(table->records.size())).second)
            return FC_DEP_DUPLICATE;
        table->records.push_back(record);
    }
    table->depends.shrink_to_fit();
    return FC_DEP_OK;
}

// Every dependency has a record and no record needs itself through its dependencies.
uint32_t CheckGraph(const Table & table) {
    for (uint32_t depend : table.depends) {
        if (!table.byBase.count(depend))
            return FC_DEP_DANGLING;
    }
    // Depth-first search with its own stack, so a long chain cannot exhaust the call stack. OPEN
    // marks records on the current path, DONE those fully checked.
    enum : uint8_t { NEW, OPEN, DONE };
    std::vector<uint8_t> state(table.records.size(), NEW);
    std::vector<std::pair<uint32_t, uint32_t>> stack;  // record, next dependency
    for (uint32_t root = 0; root < table.records.size(); ++root) {
        if (state[root] != NEW)
            continue;
        state[root] = OPEN;
        stack.emplace_back(root, 0);
        while (!stack.empty()) {
            auto & [index, next] = stack.back();
            const LookupFileDepend & record = table.records[index];
            if (next == record.dependCount) {
                state[index] = DONE;
                stack.pop_back();
                continue;
            }
            // The step to the next dependency must come before the push below, which may move the
            // stack and leave index and next dangling.
            const uint32_t child = table.byBase.at(table.depends[record.firstDepend + next++]);
            // The child is on the current path, so it needs itself: 10 needs 11 and 11 needs 10.
            if (state[child] == OPEN)
                return FC_DEP_CYCLE;
            if (state[child] == NEW) {
                state[child] = OPEN;
                stack.emplace_back(child, 0);
            }
        }
    }
    return FC_DEP_OK;
}

} // namespace IFcDep

uint32_t FcDepLoad(uint32_t size, const void * data) {
    using namespace IFcDep;
    Table table;
    uint32_t code = Parse(size, data, &table);
    if (code == FC_DEP_OK)
        code = CheckGraph(table);
    if (code != FC_DEP_OK)
        return code;
    COsLock hold(s_lock);
    s_table = std::move(table);
    return FC_DEP_OK;
}

void FcDepExpand(std::vector<FcPair> * pairs, bool noExpansion) {
    using namespace IFcDep;
    COsLock hold(s_lock);
    // References: record index << 1, bit 0 = its dependencies were already pushed.
    std::vector<uint32_t> stack;
    stack.reserve(pairs->size());
    // Pushed from last to first, so the first pair is handled first.
    for (auto pair = pairs->rbegin(); pair != pairs->rend(); ++pair) {
        const auto found = s_table.byBase.find(pair->baseId);
        if (found == s_table.byBase.end()) {
            LogPrintA(LOG_LEVEL_INFO, "Dep missing for %#x", pair->baseId);
            continue;
        }
        stack.push_back(found->second << 1 | (noExpansion ? 1 : 0));
    }
    std::unordered_set<uint32_t> added;
    pairs->clear();
    while (!stack.empty()) {
        const uint32_t reference = stack.back();
        stack.pop_back();
        const LookupFileDepend & record = s_table.records[reference >> 1];
        // First visit: the record goes back with bit 0 set, beneath its dependencies. If base 11
        // at index 1 needs base 10 at index 0, reference 2 becomes 3 with 0 above it, and the
        // result lists 10 before 11.
        if (!(reference & 1) && record.dependCount && !added.count(record.baseId)) {
            stack.push_back(reference | 1);
            // Pushed in reverse so the first dependency is handled first.
            for (uint32_t i = record.dependCount; i-- > 0;)
                stack.push_back(s_table.byBase.at(s_table.depends[record.firstDepend + i]) << 1);
            continue;
        }
        // A file needed by several others is reached more than once; the set keeps its first
        // place.
        if (added.insert(record.baseId).second)
            pairs->push_back({record.fileId, record.baseId});
    }
}

void FcDepListAll(std::vector<FcPair> * pairs) {
    using namespace IFcDep;
    COsLock hold(s_lock);
    for (const LookupFileDepend & record : s_table.records)
        pairs->push_back({record.fileId, record.baseId});
}

uint32_t FcDepFind(uint32_t baseId) {
    using namespace IFcDep;
    COsLock hold(s_lock);
    const auto found = s_table.byBase.find(baseId);
    return found == s_table.byBase.end() ? 0 : s_table.records[found->second].fileId;
}

bool FcDepSortedPairs(uint32_t size, const void * data, std::vector<FcPair> * pairs) {
    using namespace IFcDep;
    Table table;
    pairs->clear();
    // The dependency graph is not checked here, as just the pairs are used.
    if (Parse(size, data, &table) != FC_DEP_OK)
        return false;
    for (const LookupFileDepend & record : table.records)
        pairs->push_back({record.fileId, record.baseId});
    std::sort(pairs->begin(), pairs->end(), [](const FcPair & a, const FcPair & b) { return a.baseId < b.baseId; });
    // Lets a merge over two lists, as in RemoveVanished, stop without bounds checks.
    pairs->push_back({0xFFFFFFFF, 0xFFFFFFFF});
    return true;
}

void FcDepClear() {
    using namespace IFcDep;
    COsLock hold(s_lock);
    s_table = Table();
}
