// Driven by tools/composite_check.py --pixels (OV_CPS_PIXELS_DIR): the piece files it drew
// (pieces.txt: "case PROFESSION SEX", then "piece BLIT POSITION FILE" lines; FILE.dds and its
// half-resolution companion FILE+1.dds) are stored in the archive, fetched through the piece cache
// as player composites fetch them and blitted at their layout into the composite textures of
// blit ids 0-2 at both resolutions; level 0 of each, as the recording device holds it, is written
// to composite_PROFESSION_SEX_BLIT_RESOLUTION.bin.
#include "CpsTexDevice.h"
#include "Const/ConstView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

constexpr uint32_t RESOLUTIONS = 2;
// The skin pieces are blended in, the others copied, as player composites do.
constexpr ImgBltMode MODES[CPS_COMPOSITE_BLIT_IDS] = {IMG_BLT_BLEND, 0, 0};

class CpsTexPixelsForPython : public CCpsTexDeviceFixture {
protected:
    CpsTexPixelsForPython() : CCpsTexDeviceFixture({IMG_DXT1, IMG_DXT5}) {}
};

struct Piece {
    uint32_t blitId, position, file;
};

MdlBytes ReadFile(const std::filesystem::path & path) {
    std::ifstream in(path, std::ios::binary);
    return MdlBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(CpsTexPixelsForPython, DISABLED_Dump) {
    const char * variable = std::getenv("OV_CPS_PIXELS_DIR");
    ASSERT_TRUE(variable);
    const std::filesystem::path folder(variable);
    std::ifstream list(folder / "pieces.txt");
    std::string line;
    uint32_t profession = 0, sex = 0;
    std::vector<Piece> pieces;
    auto build = [&] {
        HModel model = ModelCreate(Name(HELD).c_str(), {}, 0, nullptr);
        for (uint32_t resolution = 0; resolution < RESOLUTIONS; ++resolution) {
            for (uint32_t blitId = 0; blitId < CPS_COMPOSITE_BLIT_IDS; ++blitId) {
                HGrTexture texture = CpsTexCreate(blitId, resolution, GR_TEXTURE_WRITABLE);
                ModelSetTexture(model, blitId, texture);
                HandleClose(texture);
            }
            for (const Piece & p : pieces) {
                HGrTexture piece = CpsCacheGetTexture(p.file, resolution ? CPS_CACHE_HALF : CPS_CACHE_ALTERNATE, nullptr);
                CpsTexBlit(model, piece, profession, sex, p.blitId, p.position, resolution, MODES[p.blitId]);
                HandleClose(piece);
            }
            for (uint32_t blitId = 0; blitId < CPS_COMPOSITE_BLIT_IDS; ++blitId) {
                HGrTexture texture = nullptr;
                ModelGetTexture(model, blitId, &texture, nullptr);
                const CGrRecorder::DeviceTexture & seen = OnDevice(texture);
                std::ostringstream name;
                name << "composite_" << profession << '_' << sex << '_' << blitId << '_' << resolution << ".bin";
                std::ofstream out(folder / name.str(), std::ios::binary);
                if (!seen.levels.empty())
                    out.write(reinterpret_cast<const char *>(seen.levels[0].data()), std::streamsize(seen.levels[0].size()));
                HandleClose(texture);
            }
        }
        HandleClose(model);
        CpsTextureCachesEmpty();
        pieces.clear();
    };
    while (std::getline(list, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "case") {
            if (!pieces.empty())
                build();
            words >> profession >> sex;
        } else if (kind == "piece") {
            Piece p{};
            words >> p.blitId >> p.position >> p.file;
            for (uint32_t file : {p.file, p.file + 1})
                PutStream(file, 0, ReadFile(folder / (std::to_string(file) + ".dds")));
            pieces.push_back(p);
        }
    }
    if (!pieces.empty())
        build();
}

} // namespace
