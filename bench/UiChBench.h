// The character screens' composite data file made from the model catalogue's composite parts, for
// the benchmarks that build pre-game character models.
#pragma once
#include "MdlBench.h"
#include "AgentView/CpsFileBuilder.h"
#include "AgentView/CpsPlayer.h"

#include <array>
#include <vector>

// Null once parsed, else why not.
inline const char * BenchParseCharacterComposites(const CMdlBenchCatalogue & catalogue, uint32_t profession) {
    const uint32_t body = catalogue.IdOf("composite_body"), head = catalogue.IdOf("composite_head");
    if (!body || !head)
        return "the catalogue lacks the composite parts";
    CCpsFileBuilder file(1);
    CpsTestPlayerLists(file, 1, profession, body, head);
    // The character screens' composites take the alternative skeleton list.
    std::array<uint32_t, CPS_FIELDS> bones{};
    bones[10] = body;
    file.List(0, profession, 2, {file.Add(0, profession, bones)});
    const std::vector<uint8_t> data = file.Pack();
    return CpsDataParse(data.data(), data.size()) ? nullptr : "the composite data file does not parse";
}
