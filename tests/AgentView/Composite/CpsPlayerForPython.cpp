// Driven by tools/composite_check.py (OV_CPS_PLAYER_DIR): a player composite of every race, sex
// and profession of the generated composite data file, with the rest of its appearance word 0:
// the race, sex and profession it was built as, its part files and where its pieces' textures go.
#include "CompositeFixture.h"
#include "AgentView/Composite/CpsPlayer.h"
#include "Client/Character/CharCli.h"
#include "Const/ConstView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

constexpr uint32_t RACES = 3, SEXES = 2;
// Texture layer 0 goes to blit id 1, layer 2 to blit id 0.
constexpr uint32_t PLACED_LAYERS[][2] = {{2, 0}, {0, 1}};

using CpsPlayerForPython = CCompositeFixture;

// Makes one "place" line for each placed layer the piece has: position, kind of piece, blit id,
// the texture's file id, then the rectangles it is drawn into.
std::string Placements(const CICompositePlayer & player, uint32_t position, const CpsComponent & c, const char what[]) {
    std::ostringstream out;
    for (const auto & [layer, blit] : PLACED_LAYERS) {
        if (!c.layers[layer])
            continue;
        const CpsRecord * record = CpsDataGetRecord(c.id);
        // The half of the record that starts at c.half holds the geometry first and the layers
        // after it, so layer 2 is read from fields[c.half + 3].
        out << "place " << position << ' ' << what << ' ' << blit << ' ' << record->fields[c.half + 1 + layer];
        uint32_t count = 0;
        // Looks the layout up by the profession and sex the composite was built with, which need
        // not be the ones asked for.
        const ConstCompositeRect * rects = ConstGetCompositeLayout(player.profession, player.sex, blit, position, &count);
        for (uint32_t i = 0; i < count; ++i)
            out << ' ' << rects[i].x0 << ',' << rects[i].y0 << ',' << rects[i].x1 << ',' << rects[i].y1;
        out << '\n';
    }
    return out.str();
}

// Disabled so that an ordinary run skips it; it has to be asked for with the flag for disabled
// tests, and fails at once when the folder variable is not set.
TEST_F(CpsPlayerForPython, DISABLED_Dump) {
    const char * folder = std::getenv("OV_CPS_PLAYER_DIR");
    ASSERT_TRUE(folder);
    std::ifstream file(std::string(OV_CONTENT_ROOT) + "/composites/13290.bin", std::ios::binary);
    const std::vector<uint8_t> data{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ASSERT_TRUE(CpsDataParse(data.data(), data.size()));
    std::ofstream out(std::filesystem::path(folder) / "player.txt");
    for (uint32_t race = 0; race < RACES; ++race)
        for (uint32_t sex = 0; sex < SEXES; ++sex)
            for (uint32_t profession = 0; profession < CPS_PROFESSIONS; ++profession) {
                const uint32_t word = CharCliAppearanceMakeField(4, race) | CharCliAppearanceMakeField(6, sex) |
                                      CharCliAppearanceMakeField(3, profession);
                out << "word " << race << ' ' << sex << ' ' << profession;
                HCompositePlayer handle = CpsCreatePlayer(0, 0, word, {}, nullptr, nullptr);
                // A refused word still gets its line, so the output accounts for every combination
                // tried.
                if (!handle) {
                    out << " refused\n";
                    continue;
                }
                // Creation only queues the build; the parts and pieces are read after this frame
                // has run it.
                CpsUpdatePending(0);
                const CICompositePlayer & p = *CpsPlayerFrom(handle);
                out << " as " << p.race << ' ' << p.sex << ' ' << p.profession << "\nparts";
                for (uint32_t part : p.parts)
                    out << ' ' << part;
                out << '\n';
                // An id of 0 marks a position without a base piece.
                for (uint32_t position = 0; position < CPS_POSITIONS; ++position)
                    if (p.base[position].id)
                        out << Placements(p, position, p.base[position], "base");
                HandleClose(handle);
            }
    CpsDataParse(nullptr, 0);
}

} // namespace
