// The character screens' benchmarks: the composite data file of the catalogue's composite parts,
// made from those parts, for characters of one profession.
#pragma once
#include "MdlBench.h"
#include "AgentView/Composite/CpsFileBuilder.h"
#include "AgentView/Composite/CpsPlayer.h"
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Sound/Snd.h"

#include <array>
#include <cstdio>
#include <utility>
#include <vector>

constexpr uint32_t UI_CH_BENCH_PROFESSION = 1;

// False (printed) when the catalogue lacks the parts or the file does not parse. Each of the
// `races` (option sets) has, for each sex, `faces` faces and `hairStyles` hair styles, all of the
// head part.
inline bool UiChBenchParseComposites(const CMdlBenchCatalogue & catalogue, uint32_t races = 1, uint32_t faces = 1,
                                     uint32_t hairStyles = 1) {
    const uint32_t body = catalogue.IdOf("composite_body"), head = catalogue.IdOf("composite_head");
    if (!body || !head)
        return std::printf("the catalogue lacks the composite parts\n"), false;
    CCpsFileBuilder file(races);
    CpsTestPlayerLists(file, races, UI_CH_BENCH_PROFESSION, body, head);
    std::array<uint32_t, CPS_FIELDS> bones{};
    bones[10] = body;
    std::array<uint32_t, CPS_FIELDS> shared{};
    shared[10] = head;
    for (uint32_t race = 0; race < races; ++race) {
        // The character screens' composites take the alternative skeleton list.
        file.List(race, UI_CH_BENCH_PROFESSION, 2, {file.Add(0, UI_CH_BENCH_PROFESSION, bones)});
        for (uint32_t sex = 0; sex < 2 && (faces != 1 || hairStyles != 1); ++sex)
            for (const auto & [list, count] : {std::pair{LIST_FACES[sex], faces}, std::pair{LIST_HAIR[sex], hairStyles}}) {
                std::vector<uint16_t> records;
                for (uint32_t n = 0; n < count; ++n)
                    records.push_back(file.Add(list, UI_CH_BENCH_PROFESSION, shared));
                file.List(race, UI_CH_BENCH_PROFESSION, list, records);
            }
    }
    const std::vector<uint8_t> data = file.Pack();
    if (!CpsDataParse(data.data(), data.size()))
        return std::printf("the composite data file does not parse\n"), false;
    return true;
}

// The end of a benchmark of screens: the frames, the silent sound device, the graphics device and
// the composite data.
inline void UiChBenchCloseScreens(HGrDevice device) {
    FrShutdown();
    SndShutdown();
    HandleClose(device);
    CpsDataParse(nullptr, 0);
    CpsShutdown();
}
