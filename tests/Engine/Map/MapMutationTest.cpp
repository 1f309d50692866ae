// Damaged map containers and section bodies through the conversion and the load, each image
// ending at a no-access page: a map or a clean, logged failure, never an assertion or a read
// past the image.
#include "Engine/Map/MapData.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Services/MsProgress.h"
#include "Engine/Terrain/TrnTestSection.h"
#include "Engine/Terrain/Zones/ZnTestSection.h"
#include "MapTestImages.h"
#include "Os/OsMemGuard.h"
#include "Support/TestLog.h"

#include <cmath>
#include <cstdio>
#include <random>

namespace {

constexpr uint32_t SEED = 0x6d61700a;
constexpr int      CASES = 5000;

uint32_t Stored(uint32_t section, bool list = false) {
    return MapChunkId(section, MAP_VARIANT_STRIPPED, list);
}

// A small stored map: the sections this system builds, with their lists.
Chunks Seed() {
    Bytes mission = Words({0x40010020});
    mission.push_back(10);
    mission.resize(mission.size() + 24, 0);
    const Bytes points = {1, 0, 0x10, 0, 0, 0, 0x20, 0, 0, 0, 0x7F, 5, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0x40, 0, 0, 0, 0x40};
    mission.insert(mission.end(), points.begin(), points.end());
    return {
        {Stored(MAP_SECTION_HEADER), Header()},
        {Stored(MAP_SECTION_PARAMS), Params({0, 0, 6144, 3072})},
        {Stored(MAP_SECTION_MISSION), mission},
        {Stored(MAP_SECTION_TERRAIN), TrnStoredSection({})},
        {Stored(MAP_SECTION_TERRAIN, true), ListBody({L"ground.tex", L"rock.tex"})},
        {Stored(MAP_SECTION_ZONES), ZnTestBody({}, true)},
        {Stored(MAP_SECTION_ZONES, true), ListBody({L"bush.mdl"})},
    };
}

// A copy of the bytes ending where a guarded block ends.
class CGuarded {
public:
    explicit CGuarded(const Bytes & bytes) : m_block(static_cast<uint8_t *>(OsGuardedAlloc(bytes.size()))) {
        if (!bytes.empty())
            std::memcpy(m_block, bytes.data(), bytes.size());
    }
    ~CGuarded() { OsGuardedFree(m_block); }
    CGuarded(const CGuarded &) = delete;
    CGuarded & operator=(const CGuarded &) = delete;
    const uint8_t * Data() const { return m_block; }

private:
    uint8_t * m_block;
};

struct Outcome {
    int bloated = 0;
    int loaded = 0;
};

// Loads an image as the client's cache form; true when a map came.
bool Load(const Bytes & image) {
    if (image.empty())
        return false;
    const CGuarded placed(image);
    MsProgress progress;
    MsProgressInit(&progress, nullptr, nullptr);
    MapObject * map = MapDataLoad(MAP_KIND_CLIENT, L"m", image.size(), placed.Data(), &progress);
    if (map)
        MapDataDestroy(map);
    return map != nullptr;
}

// Bloats a stored image and loads what came; the converted image when there is one.
Bytes BloatAndLoad(const Bytes & image, Outcome * outcome) {
    if (image.empty())
        return {};
    const CGuarded placed(image);
    MsProgress progress;
    MsProgressInit(&progress, nullptr, nullptr);
    TArray<uint8_t> out;
    if (!MapDataBloat(L"m", image.size(), placed.Data(), MAP_KIND_CLIENT, MAP_VARIANT_BLOATED, &progress, &out)) {
        EXPECT_TRUE(out.Empty());
        return {};
    }
    ++outcome->bloated;
    const Bytes bloated(out.begin(), out.end());
    outcome->loaded += Load(bloated);
    return bloated;
}

uint32_t NearTop(std::mt19937 & rng) {
    return 0xFFFFFFFFu - rng() % 16;
}

// One damage to a body: bytes flipped, cut, or a 32-bit field set near 2^32.
void DamageBody(Bytes * body, std::mt19937 & rng) {
    if (body->empty())
        return;
    switch (rng() % 4) {
    case 0:
        for (uint32_t n = 1 + rng() % 4; n-- > 0;)
            (*body)[rng() % body->size()] ^= uint8_t(1 + rng() % 255);
        break;
    case 1:
        body->resize(rng() % body->size());
        break;
    case 2:
        if (body->size() >= 4) {
            const uint32_t value = NearTop(rng);
            std::memcpy(body->data() + rng() % (body->size() - 3), &value, 4);
        }
        break;
    default:
        // A sub-chunk length field of the raw and bloated variants follows a tag byte.
        for (size_t at = 1; at + 4 <= body->size(); at += 1 + rng() % 64) {
            if (rng() % 8 == 0) {
                const uint32_t value = NearTop(rng);
                std::memcpy(body->data() + at, &value, 4);
                break;
            }
        }
        break;
    }
}

// One damage to the container's chunks: ids, lists, parameters or a body.
void DamageChunks(Chunks * chunks, std::mt19937 & rng) {
    auto pick = [&]() {
        auto it = chunks->begin();
        std::advance(it, long(rng() % chunks->size()));
        return it;
    };
    switch (rng() % 6) {
    case 0: {
        // An id with a section beyond the id range, a reserved bit, another variant or section.
        auto it = pick();
        const uint32_t bits[] = {0x01000000u << (rng() % 4), 1u << (24 + rng() % 8), uint32_t(rng() % 32)};
        const uint32_t id = it->first ^ bits[rng() % 3];
        Bytes body = it->second;
        chunks->erase(it);
        (*chunks)[id] = body;
        break;
    }
    case 1: {
        const size_t lengths[] = {0, 259, 260, 1 + rng() % 300};
        const std::wstring name(lengths[rng() % 4], wchar_t(L'a' + rng() % 26));
        const uint32_t list = rng() % 2 ? Stored(MAP_SECTION_TERRAIN, true) : Stored(MAP_SECTION_ZONES, true);
        (*chunks)[list] = ListBody({L"first", name}, 0x29939830, 1, rng() % 3 != 0);
        break;
    }
    case 2: {
        const float values[] = {NAN, INFINITY, -INFINITY, 2097152.0f, -2097152.0f, 393312.0f, -1.0f, 3.0e38f};
        RectF rect{0, 0, 6144, 3072};
        float * fields = &rect.minX;
        fields[rng() % 4] = values[rng() % std::size(values)];
        (*chunks)[Stored(MAP_SECTION_PARAMS)] = Params(rect);
        break;
    }
    case 3:
        chunks->erase(pick());
        break;
    default:
        DamageBody(&pick()->second, rng);
        break;
    }
}

// Damage to the serialised container: the type byte, a chunk's size field, or its end.
void DamageImage(Bytes * image, std::mt19937 & rng) {
    switch (rng() % 3) {
    case 0:
        (*image)[4] = uint8_t(rng() % 10);
        break;
    case 1: {
        const Chunks chunks = Read(*image);
        size_t at = 5;
        for (uint32_t skip = rng() % uint32_t(chunks.size()); skip-- > 0;) {
            uint32_t size;
            std::memcpy(&size, image->data() + at + 4, 4);
            at += 8 + size;
        }
        const uint32_t value = rng() % 2 ? NearTop(rng) : uint32_t(rng() % 64);
        std::memcpy(image->data() + at + 4, &value, 4);
        break;
    }
    default:
        image->resize(rng() % image->size());
        break;
    }
}

} // namespace

TEST(MapMutation, DamagedContainersAndBodies) {
    std::printf("map mutation seed %#x, %d cases\n", SEED, CASES);
    std::mt19937 rng(SEED);
    const Chunks seed = Seed();
    Outcome outcome;
    Bytes bloatedSeed;
    {
        CTestLogLines log;
        bloatedSeed = BloatAndLoad(Container(3, seed), &outcome);
        ASSERT_FALSE(bloatedSeed.empty()) << (log.Lines().empty() ? "" : log.Lines()[0]);
    }
    ASSERT_EQ(outcome.loaded, 1);
    const Chunks bloatedChunks = Read(bloatedSeed);
    int loadedDamaged = 0;
    for (int i = 0; i < CASES; ++i) {
        CTestLogLines log;
        // Stored images through conversion and load; cache images straight into the load.
        const bool cache = i % 4 == 3;
        Chunks chunks = cache ? bloatedChunks : seed;
        Bytes image;
        if (rng() % 3) {
            DamageChunks(&chunks, rng);
            image = Container(3, chunks);
        } else {
            image = Container(3, chunks);
            DamageImage(&image, rng);
        }
        if (cache)
            loadedDamaged += Load(image);
        else
            BloatAndLoad(image, &outcome);
    }
    std::printf("map mutation: %d stored images converted, %d of them loaded; %d damaged cache images loaded\n",
                outcome.bloated, outcome.loaded, loadedDamaged);
    EXPECT_GT(outcome.bloated, 1);
    EXPECT_LT(outcome.loaded, outcome.bloated + 1);
}
