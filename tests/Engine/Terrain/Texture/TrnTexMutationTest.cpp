// 3,000 seeded damaged texture files, bloated and unbloated, each ending at a guard page: a
// texture or the solid white one, never an assertion or a read past the bytes. Every tenth goes
// through a file as well, where a load bloats (and so writes) at most once.
#include "Engine/Terrain/Texture/TrnTexTestImages.h"

#include "Engine/Terrain/TrnPythonIo.h"
#include "Support/TestAssert.h"
#include "Support/TestFolder.h"
#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

constexpr int CASES = 3000;

uint32_t NearTop(std::mt19937 & rng) {
    const uint32_t values[] = {0xFFFFFFFFu, 0xFFFFFFF4u, 0x80000000u, 0x7FFFFFFFu, 0x10000u, 0u};
    return values[rng() % 6] - rng() % 8;
}

void Put32(std::string & bytes, size_t at, uint32_t v) {
    if (at + 4 <= bytes.size())
        std::memcpy(&bytes[at], &v, 4);
}

uint32_t Get32(const std::string & bytes, size_t at) {
    uint32_t v = 0;
    if (at + 4 <= bytes.size())
        std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// Where the chunk size words of a container at `at` lie, up to `end`.
std::vector<size_t> ContainerSizes(const std::string & bytes, size_t at, size_t end) {
    std::vector<size_t> sizes;
    for (size_t p = at + 5; p + 8 <= end; p += 8 + Get32(bytes, p + 4))
        sizes.push_back(p + 4);
    return sizes;
}

// Where the level chunk size words of a texture container lie.
std::vector<size_t> LevelSizes(const std::string & bytes, size_t end) {
    std::vector<size_t> sizes;
    for (size_t p = 12; p + 8 <= end && Get32(bytes, p) >= 8; p += Get32(bytes, p))
        sizes.push_back(p);
    return sizes;
}

std::string Damage(std::string bytes, std::mt19937 & rng) {
    const bool bloated = TrnTexIsBloated(uint32_t(bytes.size()), bytes.data());
    const size_t trailer = bytes.size() - 12;
    const size_t container = bloated ? Get32(bytes, trailer) : bytes.size();
    switch (rng() % 6) {
    case 0:  // the trailer's offset
        if (bloated)
            Put32(bytes, trailer, rng() % 2 ? NearTop(rng) : uint32_t(container + int(rng() % 64) - 32));
        else
            bytes.append("\x10\0\0\0\0\0\0\0XTTQ", 12);  // a trailer on an unbloated file
        break;
    case 1: {  // chunk sizes: the container's or the image's levels
        std::vector<size_t> at = bloated && rng() % 2 ? ContainerSizes(bytes, container, trailer)
                                                      : LevelSizes(bytes, container);
        if (!at.empty())
            Put32(bytes, at[rng() % at.size()], rng() % 2 ? NearTop(rng) : uint32_t(rng() % 70000));
        break;
    }
    case 2:  // container bytes: magic, type, chunk ids
        for (int i = 0, n = 1 + int(rng() % 3); i < n && bloated; ++i)
            bytes[container + rng() % 21] = char(rng());
        break;
    case 3:  // the image's header: format, sides, level counts
        for (int i = 0, n = 1 + int(rng() % 2); i < n; ++i)
            bytes[rng() % (bytes.compare(0, 4, "DDS ") ? 12 : 128)] = char(rng() % 2 ? rng() : 0);
        break;
    case 4:  // cuts
        bytes.resize(rng() % bytes.size());
        break;
    default:  // bytes anywhere
        for (int i = 0, n = 1 + int(rng() % 16); i < n; ++i)
            bytes[rng() % bytes.size()] = char(rng());
        break;
    }
    return bytes;
}

size_t Bloats(const CTestLogLines & log) {
    return size_t(std::count_if(log.Lines().begin(), log.Lines().end(), [](const std::string & l) {
        return l.find("Bloating terrain texture") != std::string::npos;
    }));
}

TEST(TrnTexMutation, DamagedFilesLoadOrGiveSolidWhite) {
    const std::string unbloated[] = {TrnTestSeededFile(IMG_DXT3, 256, 21, L"qttx"),
                                     TrnTestSeededFile(IMG_DXT3, 256, 22, L"dds")};
    const std::string bloated[] = {TrnTestBloat(unbloated[0]), TrnTestBloat(unbloated[1])};
    std::mt19937 rng(0x7E47);
    CTestFolder folder("trntexmut");
    CTestAssertCatcher catcher;
    int loaded = 0, substituted = 0;
    for (int i = 0; i < CASES; ++i) {
        const int base = int(rng() % 4);
        const std::string bytes = Damage(base < 2 ? bloated[base] : unbloated[base - 2], rng);
        SCOPED_TRACE(testing::Message() << "case " << i << " base " << base);
        try {
            CGuarded guarded(std::vector<uint8_t>(bytes.begin(), bytes.end()));
            TrnTexture texture;
            const bool ok = TrnTexLoadBytes(&texture, uint32_t(bytes.size()), guarded.Data());
            (ok ? loaded : substituted)++;
            ASSERT_TRUE(texture.low && texture.high);
            if (!ok) {
                ASSERT_EQ(texture.colour, 0xFFFF);
            }
            if (i % 10)
                continue;
            // A file of its own: the last case's writes may still be on their way.
            const std::wstring path = folder.Path(L"t" + std::to_wstring(i) + L".qttx");
            folder.Put(path, bytes);
            CTestLogLines log(true);
            HFile file = TrnTestOpen(path, true);
            ASSERT_TRUE(file);
            TrnTexture first(L"t.qttx", file);
            HandleClose(file);
            ASSERT_LE(Bloats(log), 1u);
            const std::string after = TrnTestRead(path);
            // Written only with a bloat, and what was written loads without another.
            ASSERT_TRUE(after == bytes || (Bloats(log) == 1 && TrnTexIsBloated(uint32_t(after.size()), after.data())))
                << bytes.size() << " " << after.size() << " " << Bloats(log);
            file = TrnTestOpen(path, true);
            TrnTexture second(L"t.qttx", file);
            HandleClose(file);
            if (after != bytes) {
                ASSERT_EQ(Bloats(log), 1u);
            }
        } catch (const TestAssertion & a) {
            FAIL() << "assertion " << a.file << ":" << a.line << " " << a.expression;
        }
    }
    // Both outcomes occur often enough to mean something.
    EXPECT_GT(loaded, CASES / 10);
    EXPECT_GT(substituted, CASES / 4);
}

} // namespace
