// A fully dressed player composite built again after a hair-style change (CpsPlayerBuildModel
// and the pending build: its pieces chosen and its part list loaded), ms per build, against
// ModelLoadPartFiles of the same part list alone (informative: the composite also chooses its
// pieces and keeps its masks). The model catalogue comes packed into an archive
// (OV_BENCH_MODELS); the composite data file is made here from its parts.
#include "BenchUtil.h"
#include "MdlBench.h"
#include "AgentView/Composite/CpsFileBuilder.h"
#include "AgentView/Composite/CpsPlayer.h"
#include "Base/rtl/Time.h"
#include "Client/Character/CharCli.h"

#include <array>

namespace {

constexpr uint32_t PROFESSION = 1;

std::array<uint32_t, CPS_FIELDS> Shared(uint32_t geometry) {
    std::array<uint32_t, CPS_FIELDS> fields{};
    fields[10] = geometry;
    return fields;
}

uint32_t Word(uint32_t hairStyle) {
    return CharCliAppearanceMakeField(3, PROFESSION) | CharCliAppearanceMakeField(2, hairStyle);
}

} // namespace

int main() {
    CMdlBenchCatalogue catalogue;
    int exitCode = 0;
    if (!catalogue.Open("CpsPlayerBuildModel", &exitCode))
        return exitCode;
    const uint32_t body = catalogue.IdOf("composite_body"), head = catalogue.IdOf("composite_head");
    const uint32_t torso = catalogue.IdOf("composite_torso"), legs = catalogue.IdOf("composite_legs");
    const uint32_t lowLegs = catalogue.IdOf("composite_low_legs"), belly = catalogue.IdOf("composite_belly");
    const uint32_t gloves = catalogue.IdOf("composite_gloves");
    if (!body || !head || !torso || !legs || !lowLegs || !belly || !gloves)
        return std::printf("the catalogue lacks the composite parts\n"), 1;
    CCpsFileBuilder file(1);
    CpsTestPlayerLists(file, 1, PROFESSION, body, head);
    // A second hair style, and armour in positions 2-6 (kinds 17, 15, 16, 18, 14), the hood over
    // the hair.
    file.List(0, PROFESSION, LIST_HAIR[0], {file.Add(LIST_HAIR[0], PROFESSION, Shared(head)),
                                            file.Add(LIST_HAIR[0], PROFESSION, Shared(head))});
    const uint32_t armour[][2] = {{17, head}, {15, torso}, {16, belly}, {18, gloves}, {14, lowLegs}};
    std::vector<uint16_t> pieces;
    for (const auto & [kind, part] : armour)
        pieces.push_back(file.Add(kind, PROFESSION, Shared(part), kind == 17 ? CPS_HEADER_KEEP_BASE : 0));
    const std::vector<uint8_t> data = file.Pack();
    if (!CpsDataParse(data.data(), data.size()))
        return std::printf("the composite data file does not parse\n"), 1;
    HCompositePlayer player = CpsCreatePlayer(0, 0, Word(0), {0, 0, 0}, nullptr, nullptr);
    if (!player)
        return std::printf("no player composite\n"), 1;
    for (uint16_t piece : pieces)
        CpsSetItem(player, piece, 0, 0);
    CpsUpdatePending(0);
    const std::vector<uint32_t> parts = CpsPlayerFrom(player)->parts;
    // Face, hair and the five pieces of armour: the armour covers the base pieces beneath it.
    if (parts.size() != 7)
        return std::printf("expected seven part files, got %zu\n", parts.size()), 1;
    HModel model = CpsGetModel(player);
    uint32_t style = 0;
    const std::vector<BenchSide> sides = BenchInterleaved({
        [&] {
            style ^= 1;
            CpsPlayerBuildModel(player, Word(style), nullptr);
            CpsUpdatePending(0);
        },
        [&] { ModelLoadPartFiles(model, uint32_t(parts.size()), parts.data(), nullptr); },
    });
    BenchPrintBestTimes("CpsPlayerBuildModel", sides[0], sides[1]);
    HandleClose(model);
    HandleClose(player);
    CpsShutdown();
    return 0;
}
