// Run by tools/terrain_codec.py with its folder in OV_TRN_DIR: the generated section's heights and
// shadows, random bitmaps to code, and damaged height streams, each ending at a guard page. The
// results go to *.out files that the script compares with its own reader's.
#include "Engine/Terrain/TrnCodecHeight.h"
#include "Engine/Terrain/TrnCodecShadow.h"
#include "Os/OsMemGuard.h"
#include "Support/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The script's records; a read past the end marks the input bad and reads nothing.
class CInput {
public:
    explicit CInput(std::string bytes) : m_bytes(std::move(bytes)) {}
    bool Good() const { return m_good; }
    uint32_t U32() {
        uint32_t v = 0;
        if (Take(4))
            std::memcpy(&v, m_bytes.data() + m_at - 4, 4);
        return v;
    }
    std::vector<uint8_t> Bytes(size_t n) {
        if (!Take(n))
            return {};
        return std::vector<uint8_t>(m_bytes.begin() + ptrdiff_t(m_at - n), m_bytes.begin() + ptrdiff_t(m_at));
    }

private:
    bool Take(size_t n) {
        m_good = m_good && n <= m_bytes.size() - m_at;
        if (m_good)
            m_at += n;
        return m_good;
    }
    std::string m_bytes;
    size_t m_at = 0;
    bool m_good = true;
};

class COutput {
public:
    explicit COutput(const std::string & path) : m_file(path, std::ios::binary) {}
    void U8(uint8_t v) { m_file.put(char(v)); }
    void U32(uint32_t v) { m_file.write(reinterpret_cast<const char *>(&v), 4); }
    void Bytes(const void * data, size_t n) { m_file.write(static_cast<const char *>(data), std::streamsize(n)); }

private:
    std::ofstream m_file;
};

std::string Folder() {
    const char * env = std::getenv("OV_TRN_DIR");
    return env ? env : "";
}

// A copy of the bytes whose end is a no-access page.
class CGuarded {
public:
    explicit CGuarded(const std::vector<uint8_t> & bytes) : m_block(static_cast<uint8_t *>(OsGuardedAlloc(bytes.size()))) {
        if (!bytes.empty())
            std::memcpy(m_block, bytes.data(), bytes.size());
    }
    ~CGuarded() { OsGuardedFree(m_block); }
    CGuarded(const CGuarded &) = delete;
    CGuarded & operator=(const CGuarded &) = delete;
    uint8_t * Data() const { return m_block; }

private:
    uint8_t * m_block;
};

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
