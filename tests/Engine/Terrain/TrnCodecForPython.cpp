// Run by tools/terrain_codec.py with its folder in OV_TRN_DIR: the generated section's heights and
// shadows, random bitmaps to code, and damaged height streams, each ending at a guard page. The
// results go to *.out files that the script compares with its own reader's.
#include "Engine/Terrain/TrnCodecHeight.h"
#include "Engine/Terrain/TrnCodecShadow.h"
#include "Engine/Terrain/TrnPythonIo.h"
#include "Support/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

TEST(TrnCodecForPython, DISABLED_Section) {
    std::string folder = Folder();
    ASSERT_FALSE(folder.empty());
    std::string body = TestReadFile(folder + "\\map.trn");
    // Signature and version, tag 0 with the packed header, tag 1: the heights of 256 x 192.
    ASSERT_GT(body.size(), 19u);
    ASSERT_EQ(body[18], 1);
    std::vector<uint8_t> bytes(body.begin(), body.end());
    CGuarded guarded(bytes);
    const uint8_t * cursor = guarded.Data() + 19;
    TArray<uint8_t> heights;
    ASSERT_TRUE(TrnHeightDecode(256, 192, &cursor, guarded.Data() + bytes.size(), &heights));
    EXPECT_EQ(*cursor, 2);  // the texture indices follow
    COutput out(folder + "\\map_heights.out");
    out.U32(uint32_t(cursor - (guarded.Data() + 19)));
    out.Bytes(heights.Data(), heights.Count());

    CInput shadows(TestReadFile(folder + "\\shadows.bin"));
    COutput shadowsOut(folder + "\\shadows.out");
    for (uint32_t chunk = 0, count = shadows.U32(); chunk < count; ++chunk) {
        std::vector<uint8_t> coded = shadows.Bytes(shadows.U32());
        ASSERT_TRUE(shadows.Good());
        CGuarded input(coded);
        std::vector<uint8_t> bitmap(TRN_SHADOW_BYTES);
        bool ok = TrnShadowDecode(input.Data(), coded.size(), bitmap.data(), TRN_SHADOW_SIDE, TRN_SHADOW_PITCH,
                                  TRN_SHADOW_SIDE);
        std::vector<uint8_t> recoded(2 * TRN_SHADOW_BYTES);
        size_t size = 0;
        TrnShadowEncode(bitmap.data(), TRN_SHADOW_SIDE, TRN_SHADOW_PITCH, TRN_SHADOW_SIDE, recoded.data(),
                        recoded.size(), &size);
        shadowsOut.U8(ok);
        shadowsOut.U32(uint32_t(size));
        shadowsOut.Bytes(bitmap.data(), bitmap.size());
        shadowsOut.Bytes(recoded.data(), size);
    }
}

TEST(TrnCodecForPython, DISABLED_Bitmaps) {
    std::string folder = Folder();
    ASSERT_FALSE(folder.empty());
    CInput in(TestReadFile(folder + "\\bitmaps.bin"));
    COutput out(folder + "\\bitmaps.out");
    for (uint32_t i = 0, count = in.U32(); i < count; ++i) {
        uint32_t w = in.U32(), rows = in.U32(), pitch = in.U32();
        std::vector<uint8_t> bytes = in.Bytes(size_t(pitch) * rows);
        ASSERT_TRUE(in.Good());
        CGuarded bitmap(bytes);
        // The worst case of a row is a byte per bit and a leading 0; the output ends at a guard page.
        std::vector<uint8_t> room((w + 1) * rows);
        CGuarded coded(room);
        size_t size = 0;
        TrnShadowEncode(bitmap.Data(), w, pitch, rows, coded.Data(), room.size(), &size);
        std::vector<uint8_t> decoded(size_t((w + 7) / 8) * rows);
        CGuarded target(decoded);
        EXPECT_TRUE(TrnShadowDecode(coded.Data(), size, target.Data(), w, (w + 7) / 8, rows)) << "bitmap " << i;
        out.U32(uint32_t(size));
        out.Bytes(coded.Data(), size);
        out.Bytes(target.Data(), decoded.size());
    }
}

TEST(TrnCodecForPython, DISABLED_Mutants) {
    std::string folder = Folder();
    ASSERT_FALSE(folder.empty());
    CInput in(TestReadFile(folder + "\\mutants.bin"));
    COutput out(folder + "\\mutants.out");
    for (uint32_t i = 0, count = in.U32(); i < count; ++i) {
        uint32_t side = in.U32();
        std::vector<uint8_t> bytes = in.Bytes(in.U32());
        ASSERT_TRUE(in.Good());
        CGuarded stream(bytes);
        const uint8_t * cursor = stream.Data();
        TArray<uint8_t> heights;
        bool ok = TrnHeightDecode(side, side, &cursor, stream.Data() + bytes.size(), &heights);
        out.U8(ok);
        out.U32(ok ? uint32_t(cursor - stream.Data()) : 0);
        out.U32(ok ? uint32_t(heights.Count()) : 0);
        if (ok)
            out.Bytes(heights.Data(), heights.Count());
    }
}

} // namespace
