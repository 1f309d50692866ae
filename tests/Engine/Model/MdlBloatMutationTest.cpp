// Seeded damage to archive copies of models, each image ending at an inaccessible page, through
// the whole bloat step with its animation files: the result is 1, or 0 with the failure report;
// never an assertion, a crash or a read past the image.
#include "Engine/Model/MdlBloatFixture.h"
#include "Engine/Model/MdlTestPack.h"
#include "Os/OsMemGuard.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

using MdlBloatMutation = CMdlBloatFixture;

constexpr int RUNS = 5000;

MdlBytes Words(std::initializer_list<uint32_t> words) {
    MdlBytes out;
    for (uint32_t w : words)
        MdlPut(out, w);
    return out;
}

// Animation files that combine, name each other or themselves, or carry many events.
void StoreAnimFiles(CMdlBloatFixture & f, std::vector<std::wstring> * names) {
    std::vector<std::pair<uint32_t, uint8_t>> events(200, {5, 1});
    for (uint32_t i = 0; i < 6; ++i) {
        MdlTestAnim anim;
        anim.tracks.resize(1);
        anim.tracks[0].rotTimes = {0, 10};
        anim.tracks[0].angles = {{1, 2, 3}, {40000, 2, 60000}};
        anim.events = events;
        anim.sequences = {MdlTestSequence(50 + i, 0, uint8_t(100 + i)), MdlTestSequence(7)};
        const uint32_t id = 0x3000 + i;
        const MdlBytes image = MdlPackContainer(
            2, {{MDL_CHUNK_ANIM_PACKED, MdlPackAnim(anim)},
                {MDL_CHUNK_ANIM_FILES, MdlPackNames({f.Name(0x3000 + (i + 1) % 6), f.Name(id)})}});
        f.PutStream(id, 0, image);
        f.Bloat(id, image);
        names->push_back(f.Name(id));
    }
}

// The undamaged models: geometry, animation with sound effects and deformers, the copied blocks,
// animation files by id and by names an archive model may not give, and pictures.
std::vector<MdlBytes> Models(const std::vector<std::wstring> & animFiles) {
    MdlTestMesh mesh = MdlTestMeshGrid(4);
    const MdlBytes geometry = MdlPackGeometry(MDL_GEO_MESHES, MdlMeshSection({MdlPackMesh(mesh)}), 0.5f, 0);
    MdlTestAnim anim;
    anim.sizes = {{0, {1, 1, 1}}, {2, {2, 2, 2}}};
    anim.tracks.resize(1);
    anim.tracks[0] = {{0, 5}, {0, 7, 100}, {3}, {{0, 0, 0}, {100, 65535, 3}, {32768, 1, 9}}};
    anim.events = {{1, 1}, {2, 2}};
    anim.sequences = {MdlTestSequence(7, 0, 2), MdlTestSequence(8)};
    anim.sounds = {{1, 7, 0}, {2, 8, 1}, {3, MDL_SOUND_ANY_SEQUENCE_ID, 0}};
    anim.deformers = Words({1, 0, 7, 1, 1, 1});
    MdlTestAnim noDeformers = anim;
    noDeformers.deformers = Words({0});  // a 0x4000 section of count 0
    std::vector<std::wstring> names = animFiles;
    names.insert(names.end(), {L"C:\\models\\walk.mdl", L"\\\\host\\share\\walk.mdl", L"walk.mdl"});
    std::vector<std::wstring> many;
    for (int i = 0; i < 300; ++i)
        many.push_back(animFiles[i % animFiles.size()]);
    MdlBytes picture = Words({1, 0, 1, 16});
    picture.insert(picture.end(), 40, 0x33);
    const MdlBytes records = Words({1, 2, 9, 1, 1, 2, 3, 4, 9, 3, 1, 2, 3, 4});  // the second runs past the end
    const MdlTestChunks common = {{MDL_CHUNK_TEXTURE_NAMES_V, MdlPackNames({L"Skin"})},
                                  {MDL_CHUNK_COLLISION_PACKED, Words({2, 1, 1, 2, 3, 4})},
                                  {MDL_CHUNK_DATA_BLOCK_V, Words({1, 5})},
                                  {MDL_CHUNK_RECORD_LIST_V, Words({1, 1, 9, 1, 1, 2, 3, 4})}};
    auto with = [&](MdlTestChunks extra) {
        extra.insert(extra.begin(), common.begin(), common.end());
        return extra;
    };
    return {
        MdlPackContainer(2, with({{MDL_CHUNK_GEOMETRY_PACKED, geometry}, {MDL_CHUNK_ANIM_PACKED, MdlPackAnim(anim)}})),
        MdlPackContainer(2, with({{MDL_CHUNK_ANIM_PACKED, MdlPackAnim(anim)}, {MDL_CHUNK_ANIM_FILES, MdlPackNames(names)}})),
        MdlPackContainer(2, with({{MDL_CHUNK_ANIM_PACKED, MdlPackAnim(anim)}, {MDL_CHUNK_ANIM_FILES, MdlPackNames(many)}})),
        MdlPackContainer(2, {{MDL_CHUNK_ANIM_PACKED, MdlPackAnim(noDeformers)}, {MDL_CHUNK_RECORD_LIST_V, records}}),
        MdlPackContainer(5, with({{MDL_CHUNK_ANIM_PACKED, MdlPackAnim(anim)}, {MDL_CHUNK_UI_IMAGE, picture},
                                  {MDL_CHUNK_UI_IMAGE2, picture}})),
    };
}

// One kind of damage, chosen by the generator.
MdlBytes Damage(MdlBytes image, std::mt19937 & rng) {
    auto pick = [&](size_t n) { return size_t(rng() % n); };
    const int mode = int(pick(5));
    const size_t at = 5 + pick(image.size() - 5);
    switch (mode) {
    case 0:  // bytes flipped
        for (int i = 0, n = 1 + int(pick(4)); i < n; ++i)
            image[5 + pick(image.size() - 5)] ^= uint8_t(1 + pick(255));
        break;
    case 1:  // cut short
        image.resize(at);
        break;
    case 2: {  // a word set to an edge value
        static const uint32_t values[] = {0, 1, 0xff, 0x100, 0xffff, 0x10000, 0x7fffffff, 0xffffffff};
        const uint32_t v = values[pick(std::size(values))];
        std::memcpy(image.data() + std::min(at, image.size() - 4), &v, 4);
        break;
    }
    case 3:  // a run of bytes removed
        image.erase(image.begin() + ptrdiff_t(at), image.begin() + ptrdiff_t(std::min(image.size(), at + 1 + pick(16))));
        break;
    default:  // a word added or subtracted
        MdlNudgeWord(image, at, pick(2));
        break;
    }
    return image;
}

TEST_F(MdlBloatMutation, DamagedImages) {
    // Thousands of stream writes: no commit with its flushes after each.
    FileArchiveSetWriteThrough(nullptr, false);
    std::vector<std::wstring> animFiles;
    StoreAnimFiles(*this, &animFiles);
    const std::vector<MdlBytes> models = Models(animFiles);
    std::mt19937 rng(105);
    int failures = 0;
    for (int run = 0; run < RUNS; ++run) {
        SCOPED_TRACE(run);
        const MdlBytes & model = models[run % models.size()];
        const MdlBytes image = run < int(models.size()) ? model : Damage(model, rng);
        auto * guarded = static_cast<uint8_t *>(OsGuardedAlloc(image.size()));
        std::memcpy(guarded, image.data(), image.size());
        CTestLogLines log;
        void * holder = nullptr;
        bool ok = true;
        ASSERT_NO_THROW({
            CTestAssertCatcher catcher;
            do
                ok = ModelBloatFile(0x4000 + uint32_t(run % 8), uint32_t(image.size()), guarded, &holder) && ok;
            while (holder);
        });
        OsGuardedFree(guarded);
        bool reported = false;
        for (const std::string & line : log.Lines())
            reported = reported || line.rfind("Model Decomp failed on", 0) == 0;
        EXPECT_EQ(reported, !ok);
        failures += !ok;
        if (run < int(models.size())) {
            std::string lines;
            for (const std::string & line : log.Lines())
                lines += line + "\n";
            EXPECT_EQ(ok, run != 3) << "undamaged model " << run << ":\n" << lines;
        }
    }
    EXPECT_GT(failures, RUNS / 10);
}

}  // namespace
