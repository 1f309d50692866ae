// Combining the sequences of a model and its animation files into one table sorted by id: of
// the files defining an id, the earliest in the list wins; events follow their sequences.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Model/MdlDecompAnim.h"

#include <algorithm>

namespace IMdlDecompSkeleton {

constexpr size_t MAX_SEQUENCES = 65535;

// Points into the caller's list, so a candidate is valid only while that list stays unchanged.
struct Candidate {
    uint8_t             source;
    const MdlSequence * sequence;
};

}  // namespace IMdlDecompSkeleton

// Checks every file before writing, so a false return leaves the three outputs untouched. Results
// are appended, and event offsets count from whatever `times` already holds.
bool MdlCombineSkeletons(const std::vector<MdlAnimSource> & list, const wchar_t * modelName,
                         std::vector<MdlSequence> * sequences, std::vector<uint32_t> * times,
                         std::vector<uint8_t> * kinds) {
    using namespace IMdlDecompSkeleton;
    ASSERT(list.size() >= 2 && list.size() <= MDL_ANIM_MAX_SOURCES);
    std::vector<Candidate> candidates;
    for (size_t i = 0; i < list.size(); ++i) {
        const MdlAnimSource & file = list[i];
        for (const MdlSequence & s : file.sequences) {
            // Takes only a file's own sequences; a row naming another source holds events that are
            // not in this file's arrays.
            if (s.sourceFile != 0)
                continue;
            // Animation files with such sequences were refused when they were read.
            if (s.id == 0 || s.firstEvent > s.endEvent || s.endEvent > file.eventTimes.size())
                return false;
            candidates.push_back({uint8_t(i), &s});
        }
    }
    // Stability matters: equal ids stay in list order, so the first of each run comes from the
    // earliest file.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate & l, const Candidate & r) { return l.sequence->id < r.sequence->id; });
    std::vector<Candidate> kept;
    uint8_t runSource = 0;
    for (size_t i = 0; i < candidates.size(); ++i) {
        // The winner is a file, not a single row. With id 7 from sources 0, 0 and 2, both rows of
        // source 0 stay and that of source 2 is dropped.
        if (i == 0 || candidates[i - 1].sequence->id != candidates[i].sequence->id)
            runSource = candidates[i].source;
        if (candidates[i].source == runSource)
            kept.push_back(candidates[i]);
    }
    // The table is sorted by now, so the cut drops the highest ids.
    if (kept.size() > MAX_SEQUENCES) {
        LogPrintA(LOG_LEVEL_ERROR, "skeleton exceeds maximum sequences after combination");
        kept.resize(MAX_SEQUENCES);
    }
    bool full = false;
    for (const Candidate & c : kept) {
        const MdlSequence & s = *c.sequence;
        const MdlAnimSource & file = list[c.source];
        const size_t count = size_t(s.endEvent - s.firstEvent);
        MdlSequence out = s;
        out.sourceFile = c.source;
        // Starts as an empty range at the current end, which stands if the events don't fit.
        // Events 3 to 5 of a file, appended after 10 others, become 10 to 12.
        out.firstEvent = out.endEvent = uint8_t(times->size());
        // Once one sequence overflows, later ones lose their events even if they would fit; those
        // without events pass through unchanged.
        if (count && (full || times->size() + count > MDL_ANIM_MAX_EVENTS)) {
            if (!full)
                LogPrintA(LOG_LEVEL_ERROR, "Model (%ls): more than %zu combined events, later sequences keep none",
                          MdlShowName(modelName).c_str(), MDL_ANIM_MAX_EVENTS);
            full = true;
        } else {
            times->insert(times->end(), file.eventTimes.begin() + s.firstEvent, file.eventTimes.begin() + s.endEvent);
            kinds->insert(kinds->end(), file.eventKinds.begin() + s.firstEvent, file.eventKinds.begin() + s.endEvent);
            out.endEvent = uint8_t(times->size());
        }
        sequences->push_back(out);
    }
    return true;
}
