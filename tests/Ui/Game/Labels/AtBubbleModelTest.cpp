// The bubble's grid over the cases of tools/label_bubble_model.py: the drawing rectangle, the
// anchor's distance and the box width as float bits, the 24 vertices written back.
#include "Ui/Game/Labels/AtMonolog.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <fstream>
#include <string>

TEST(AtBubbleModelTest, DISABLED_WriteGrids) {
    const char * dir = std::getenv("OV_LABEL_BUBBLE_DIR");
    ASSERT_TRUE(dir);
    std::ifstream in(std::string(dir) + "/grids.txt");
    std::ofstream out(std::string(dir) + "/grids_out.txt");
    size_t cases = 0;
    ASSERT_TRUE(in >> cases);
    for (size_t n = 0; n < cases; ++n) {
        float v[6];
        for (float & f : v) {
            uint32_t u = 0;
            ASSERT_TRUE(in >> u);
            f = std::bit_cast<float>(u);
        }
        const FrRect rect = {v[0], v[1], v[2], v[3]};
        AtBubbleVertex grid[AT_BUBBLE_VERTICES];
        AtMonologGrid(rect, AtMonologTailX(rect, v[4], v[5]), grid);
        const char * separator = "";
        for (const AtBubbleVertex & g : grid) {
            for (const float f : {g.x, g.y, g.z, g.u, g.v}) {
                out << separator << std::bit_cast<uint32_t>(f);
                separator = " ";
            }
        }
        out << "\n";
    }
}
