// The stacking pass over the scenes of tools/label_stack_model.py: boxes as float bits in
// registration order, sorted and pushed as the per-frame pass does, written back in that order.
#include "Ui/Game/Labels/AtLabel.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <fstream>
#include <string>

TEST(AtStackModelTest, DISABLED_WriteStacks) {
    const char * dir = std::getenv("OV_LABEL_STACK_DIR");
    ASSERT_TRUE(dir);
    std::ifstream in(std::string(dir) + "/scenes.txt");
    std::ofstream out(std::string(dir) + "/scenes_out.txt");
    size_t scenes = 0;
    ASSERT_TRUE(in >> scenes);
    for (size_t n = 0; n < scenes; ++n) {
        size_t count = 0;
        ASSERT_TRUE(in >> count);
        std::vector<AtBox> boxes(count);
        for (AtBox & b : boxes) {
            uint32_t v[4];
            ASSERT_TRUE(in >> v[0] >> v[1] >> v[2] >> v[3]);
            b = {std::bit_cast<float>(v[0]), std::bit_cast<float>(v[1]), std::bit_cast<float>(v[2]),
                 std::bit_cast<float>(v[3])};
        }
        std::vector<AtStackItem> sorted;
        for (AtBox & b : boxes)
            AtStackInsert(&sorted, {&b, nullptr, nullptr});
        AtStackPush(sorted);
        const char * separator = "";
        for (const AtBox & b : boxes) {
            for (const float v : {b.left, b.bottom, b.right, b.top}) {
                out << separator << std::bit_cast<uint32_t>(v);
                separator = " ";
            }
        }
        out << "\n";
    }
}
