// Driven by tools/composite_check.py --layouts (OV_CPS_LAYOUT_DIR): a piece whose every 4 x 4 block
// names its own place is blitted at the layout of every profession, sex, blit id 0-2, position and
// resolution into an empty composite texture, and the texture the recording device holds is read
// back block by block: which texels were written, and how far each block moved from the piece.
#include "CpsTexDevice.h"
#include "Const/ConstView.h"
#include "Engine/Image/ImgCalc.h"
#include "Engine/Image/ImgMem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <utility>

namespace {

constexpr uint32_t BLOCK = 4, PROFESSIONS = 11, SEXES = 2, POSITIONS = 8, RESOLUTIONS = 2;
constexpr uint8_t MARK = 0xA5;  // no empty block has it

// The colour half of a block: the block's column and row plus one, then the mark.
void NameBlock(uint8_t * colour, uint32_t bx, uint32_t by) {
    const uint16_t words[2] = {uint16_t(bx + 1), uint16_t(by + 1)};
    std::memcpy(colour, words, sizeof(words));
    std::memset(colour + 4, MARK, 4);
}

class CpsTexLayoutForPython : public CCpsTexDeviceFixture {
protected:
    CpsTexLayoutForPython() : CCpsTexDeviceFixture({IMG_DXT1, IMG_DXT5}) {}

    // A piece of the composite texture's format and size whose blocks name themselves.
    static HGrTexture Piece(ImgFormat format, ImgSize size) {
        ImgBuffer * image = ImgMemAlloc(format, size, 0, nullptr);
        const uint32_t levels = ImgCalcMaxLevels(size);
        for (uint32_t n = 0; n < levels; ++n)
            std::memset(image[n], 0, size_t(ImgCalcLevelSize(format, size, n)));
        const uint32_t bytes = format == IMG_DXT1 ? 8 : 16;
        for (uint32_t by = 0; by < size.height / BLOCK; ++by)
            for (uint32_t bx = 0; bx < size.width / BLOCK; ++bx)
                NameBlock(image[0] + (by * (size.width / BLOCK) + bx) * bytes + bytes - 8, bx, by);
        return GrTextureCreate(image, format, size, levels, GR_TEXTURE_TRANSFER | GR_TEXTURE_WRITABLE);
    }

    // "shift dx,dy ... rows y0-y1:x0-x1,..." in texels of the texture, or "none".
    std::string WrittenBlocks(HGrTexture texture, ImgFormat format, ImgSize size) {
        const CGrRecorder::DeviceTexture & stored = OnDevice(texture);
        const uint32_t bytes = format == IMG_DXT1 ? 8 : 16, columns = size.width / BLOCK;
        // A composite texture no blit reached has no pixels: the device holds a placeholder.
        if (stored.levels.empty() || stored.levels[0].size() < size_t(columns) * (size.height / BLOCK) * bytes)
            return "none";
        std::set<std::pair<int32_t, int32_t>> shifts;
        std::map<uint32_t, std::string> rows;  // block row: its runs
        for (uint32_t by = 0; by < size.height / BLOCK; ++by) {
            std::ostringstream runs;
            uint32_t start = 0;
            bool inRun = false;
            for (uint32_t bx = 0; bx <= columns; ++bx) {
                bool written = false;
                if (bx < columns) {
                    const uint8_t * colour = stored.levels[0].data() + (by * columns + bx) * bytes + bytes - 8;
                    uint16_t words[2];
                    std::memcpy(words, colour, sizeof(words));
                    written = colour[4] == MARK && words[0] && words[1];
                    if (written)
                        shifts.emplace(int32_t(bx - (words[0] - 1)) * int32_t(BLOCK),
                                       int32_t(by - (words[1] - 1)) * int32_t(BLOCK));
                }
                if (written && !inRun)
                    start = bx;
                else if (!written && inRun)
                    runs << (runs.tellp() ? "," : "") << start * BLOCK << '-' << bx * BLOCK;
                inRun = written;
            }
            if (runs.tellp())
                rows[by] = runs.str();
        }
        if (rows.empty())
            return "none";
        std::ostringstream out;
        out << "shift";
        for (const auto & [dx, dy] : shifts)
            out << ' ' << dx << ',' << dy;
        out << " rows";
        // Consecutive block rows with the same runs make one band.
        for (auto it = rows.begin(); it != rows.end();) {
            auto end = std::next(it);
            uint32_t last = it->first;
            while (end != rows.end() && end->first == last + 1 && end->second == it->second)
                last = (end++)->first;
            out << ' ' << it->first * BLOCK << '-' << (last + 1) * BLOCK << ':' << it->second;
            it = end;
        }
        return out.str();
    }
};

TEST_F(CpsTexLayoutForPython, DISABLED_Dump) {
    const char * folder = std::getenv("OV_CPS_LAYOUT_DIR");
    ASSERT_TRUE(folder);
    std::ofstream out(std::filesystem::path(folder) / "layouts.txt");
    HModel model = ModelCreate(Name(HELD).c_str(), {}, 0, nullptr);
    for (uint32_t blitId = 0; blitId < CPS_COMPOSITE_BLIT_IDS; ++blitId)
        for (uint32_t resolution = 0; resolution < RESOLUTIONS; ++resolution) {
            const auto format = ImgFormat(ConstGetCompositeValue2(blitId));
            const uint32_t * full = ConstGetCompositeRect(blitId);
            const ImgSize size = {full[0] >> resolution, full[1] >> resolution};
            HGrTexture piece = Piece(format, size);
            for (uint32_t profession = 0; profession < PROFESSIONS; ++profession)
                for (uint32_t sex = 0; sex < SEXES; ++sex)
                    for (uint32_t position = 0; position < POSITIONS; ++position) {
                        HGrTexture texture = CpsTexCreate(blitId, resolution, GR_TEXTURE_WRITABLE);
                        ModelSetTexture(model, blitId, texture);
                        CpsTexBlit(model, piece, profession, sex, blitId, position, resolution, 0);
                        out << profession << ' ' << sex << ' ' << blitId << ' ' << position << ' ' << resolution
                            << ": " << WrittenBlocks(texture, format, size) << '\n';
                        ModelSetTexture(model, blitId, nullptr);
                        HandleClose(texture);
                    }
            HandleClose(piece);
        }
    HandleClose(model);
}

} // namespace
