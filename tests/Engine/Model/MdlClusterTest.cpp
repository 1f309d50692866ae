#include "Engine/Gr/GrTexture.h"
#include "Engine/Model/MdlBloat.h"
#include "Engine/Model/MdlCluster.h"
#include "Engine/Model/MdlPreload.h"
#include "Engine/Model/MdlQueryFixture.h"
#include "Support/TestPreloadHold.h"

#include <cstddef>
#include <filesystem>
#include <fstream>

namespace {

class MdlCluster : public CMdlQueryFixture {
public:
    // A geometry of `meshes` flat meshes with one texture (culling disabled unless `culled`) of
    // one stage that a cluster takes, named by the model's first texture name.
    static MdlBytes Cluster(uint32_t meshes, const std::wstring & texture, bool culled = false,
                            uint32_t boneGroups = 1) {
        MdlBytes body;
        MdlPut(body, MdlTextureEntry{uint8_t(culled ? 0 : 1), 3, 0x40009, 1, 1});
        MdlPut(body, uint16_t(0x0020));  // converted 0x40000
        MdlPut(body, int8_t(0));
        MdlPut(body, uint32_t(0));
        MdlPut(body, uint8_t(4));  // converted operation 7
        MdlPut(body, uint8_t(0));
        MdlTestMesh grid = MdlTestMeshGrid(3);
        if (boneGroups == 2) {
            grid.groupSizes = {5, 4};
            grid.boneCounts = {1, 1};
            grid.slots = {0, 1};
        }
        MdlBytes mesh = MdlPackMesh(grid);
        mesh[offsetof(MdlMeshHeadPacked, value)] = 0;  // the one texture entry
        const MdlBytes section = MdlMeshSection(std::vector<MdlBytes>(meshes, mesh));
        body.insert(body.end(), section.begin(), section.end());
        MdlBytes geometry = MdlPackGeometry(MDL_GEO_MESHES, body);
        geometry[24] = 1;  // texture count
        geometry[28] = 1;  // stage count
        return MdlPackContainer(2, {{MDL_CHUNK_GEOMETRY_PACKED, geometry},
                                    {MDL_CHUNK_TEXTURE_NAMES_V, MdlPackNames({texture})}});
    }
    // The model bloated in the archive, then its bloated stream as a loose file.
    std::wstring Loose(uint32_t id, const MdlBytes & model, const std::wstring & path) {
        PutStream(id, MDL_STREAM_ARCHIVE, model);
        HandleClose(ModelOpenBloatedStream(Name(id).c_str(), FILE_OPEN_READ));
        const std::string bytes = Stream(id, MDL_STREAM_BLOATED_MODEL);
        const std::filesystem::path file = m_folder.Path(path);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return file.wstring();
    }
};

size_t Count(const CTestLogLines & log, const std::string & start) {
    size_t n = 0;
    for (const std::string & line : log.Lines())
        n += line.rfind(start, 0) == 0;
    return n;
}

TEST_F(MdlCluster, ModelsShareTexturesAndFailuresAreLogged) {
    const std::wstring blade = Name(0x7300);
    PutStream(0x7201, MDL_STREAM_ARCHIVE, Cluster(1, blade));
    PutStream(0x7202, MDL_STREAM_ARCHIVE, Cluster(1, blade));
    PutStream(0x7203, MDL_STREAM_ARCHIVE, Cluster(2, blade));        // two geosets
    PutStream(0x7204, MDL_STREAM_ARCHIVE, Cluster(1, blade, true));  // culling on: logged, taken
    PutStream(0x7205, MDL_STREAM_ARCHIVE, Cluster(1, Name(0x7301)));
    // Loose models: the same name in one folder is one texture, in another folder another.
    const std::wstring a = Loose(0x7206, Cluster(1, L"blade.dds"), L"grass\\a.mdl");
    const std::wstring b = Loose(0x7207, Cluster(1, L"BLADE.dds"), L"grass\\b.mdl");
    const std::wstring c = Loose(0x7208, Cluster(1, L"blade.dds"), L"reeds\\c.mdl");
    const std::wstring names[] = {Name(0x7201), Name(0x7202), Name(0x7203), Name(0x7204), Name(0x7209), Name(0x7205),
                                  a, b, c};
    constexpr uint32_t N = std::size(names);
    const wchar_t * list[N];
    for (uint32_t i = 0; i < N; ++i)
        list[i] = names[i].c_str();
    HGrGeoset geosets[N];
    uint32_t index[N], flags[N], count = 0;
    HandleRec * textures[N];
    std::fill(std::begin(geosets), std::end(geosets), reinterpret_cast<HGrGeoset>(1));
    std::fill(std::begin(index), std::end(index), 99);
    std::fill(std::begin(flags), std::end(flags), 99);
    CTestLogLines log(true);
    ModelBuildCluster(N, list, geosets, &count, index, textures, flags);
    EXPECT_EQ(count, 4u);
    struct Want {
        bool     geoset;
        uint32_t index;
    } want[N] = {{true, 0}, {true, 0}, {false, 0}, {true, 0}, {false, 0}, {true, 1}, {true, 2}, {true, 2}, {true, 3}};
    for (uint32_t i = 0; i < N; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(index[i], want[i].index);
        if (i == 2) {
            EXPECT_EQ(geosets[i], reinterpret_cast<HGrGeoset>(1));  // not written
            EXPECT_EQ(flags[i], 99u);
            continue;
        }
        EXPECT_EQ(geosets[i] != nullptr, want[i].geoset);
        if (want[i].geoset) {
            const bool textured = GrGeosetFromHandle(geosets[i])->data->format & 0x300;
            EXPECT_TRUE(textured);
            EXPECT_EQ(flags[i], uint32_t(MODEL_CLUSTER_HEADER_0X1000 | MODEL_CLUSTER_VERTEX_0X300));
        }
    }
    for (uint32_t t = count; t < N; ++t)
        EXPECT_EQ(textures[t], nullptr);
    EXPECT_EQ(Count(log, "2 Model: GetClusterInfo failed on '0x007203' (undefined)"), 1u);
    EXPECT_EQ(Count(log, "1 ClusterModel '0x007204' doesn't use GR_MATERIAL_DISABLE_CULLING"), 1u);
    for (uint32_t i = 0; i < N; ++i)
        if (i != 2 && geosets[i])
            HandleClose(geosets[i]);
    for (uint32_t t = 0; t < count; ++t)
        if (textures[t])
            HandleClose(textures[t]);
    EXPECT_EQ(ModelCacheCount(), 0u);  // released at once
}

// A batch places each copy with one matrix: the file's mesh of two bone groups gives no geoset and
// a warning, where the same mesh in one group is taken.
TEST_F(MdlCluster, MeshesOfSeveralBoneGroupsAreRefused) {
    const std::wstring blade = Name(0x7310);
    PutStream(0x7211, MDL_STREAM_ARCHIVE, Cluster(1, blade, false, 2));
    PutStream(0x7212, MDL_STREAM_ARCHIVE, Cluster(1, blade, false, 1));
    const std::wstring names[] = {Name(0x7211), Name(0x7212)};
    const wchar_t * list[] = {names[0].c_str(), names[1].c_str()};
    HGrGeoset geosets[2] = {};
    uint32_t index[2] = {}, flags[2] = {}, count = 0;
    HandleRec * textures[2] = {};
    CTestLogLines log(true);
    ModelBuildCluster(2, list, geosets, &count, index, textures, flags);
    EXPECT_EQ(geosets[0], nullptr);
    ASSERT_NE(geosets[1], nullptr);
    EXPECT_EQ(GrGeosetFromHandle(geosets[1])->data->groupSizes.size(), 1u);
    EXPECT_EQ(Count(log, "2 ClusterModel '0x007211' has 2 bone groups; ground cover draws meshes of one"), 1u);
    EXPECT_EQ(Count(log, "2 ClusterModel '0x007212'"), 0u);
    HandleClose(geosets[1]);
    for (uint32_t t = 0; t < count; ++t)
        if (textures[t])
            HandleClose(textures[t]);
    EXPECT_EQ(ModelCacheCount(), 0u);
}

class MdlPreload : public CMdlQueryFixture {
public:
    void TearDown() override {
        TestPreloadHold::Reset();
        ModelShutdown();
        CMdlQueryFixture::TearDown();
    }
    // The first stream asked about after `Hold` stays incomplete until `Release`.
    static void Hold() { TestPreloadHold::Hold(); }
    static void Release() { TestPreloadHold::Release(); }
    // The records' ids less `base`, oldest first; a pending one negated.
    static std::vector<int> Records(uint32_t base) {
        std::vector<uint32_t> ids;
        std::vector<bool> ready;
        ModelDevPreloadList(&ids, &ready);
        std::vector<int> out;
        for (size_t i = 0; i < ids.size(); ++i)
            out.push_back(ready[i] ? int(ids[i] - base) : -int(ids[i] - base));
        return out;
    }
};

TEST_F(MdlPreload, PendingRecordsWaitAndTheLeastRecentlyAskedGo) {
    EXPECT_EQ(ModelPreload(L"C:\\models\\loose.mdl"), 1u);
    EXPECT_EQ(ModelPreload(Name(0x7500).c_str()), 1u);  // not in the archive
    EXPECT_EQ(ModelPreloadCount(), 0u);
    constexpr uint32_t BASE = 0x7400, WAITING = BASE + 40;
    for (uint32_t i = 1; i <= 33; ++i)
        PutStream(BASE + i, MDL_STREAM_ARCHIVE, Model(Anim()));
    PutStream(WAITING, MDL_STREAM_ARCHIVE, Model(Anim()));
    Hold();
    EXPECT_EQ(ModelPreload(Name(WAITING).c_str()), 0u);
    for (uint32_t i = 1; i <= 32; ++i)
        EXPECT_EQ(ModelPreload(Name(BASE + i).c_str()), 1u) << i;
    EXPECT_EQ(ModelPreloadCount(), 33u);
    EXPECT_EQ(ModelPreload(Name(BASE + 1).c_str()), 1u);  // asked again: the most recent
    ModelPreloadAdvance(0, 10);
    std::vector<int> want = {-40};
    for (int i = 3; i <= 32; ++i)
        want.push_back(i);
    want.push_back(1);
    EXPECT_EQ(Records(BASE), want);  // the pending one stays, the least recently asked went
    EXPECT_EQ(ModelPreload(Name(BASE + 33).c_str()), 1u);
    ModelPreloadAdvance(0, 10);
    ModelPreloadAdvance(0, 10);
    want.erase(want.begin() + 1);
    want.push_back(33);
    EXPECT_EQ(Records(BASE), want);
    // Its data arrives: the next ask finishes it.
    Release();
    EXPECT_EQ(ModelPreload(Name(WAITING).c_str()), 1u);
    EXPECT_EQ(Records(BASE).back(), 40);
    EXPECT_TRUE(ModelIsCached(MDL_RECORD_GEOMETRY, Name(WAITING).c_str()));
    // A model whose geometry is cached answers at once without a record.
    EXPECT_EQ(ModelPreload(Name(BASE + 3).c_str()), 1u);
    EXPECT_EQ(ModelPreloadCount(), 32u);
    ModelShutdown();
    EXPECT_EQ(ModelPreloadCount(), 0u);
    EXPECT_EQ(ModelGetLiveCount(), 0u);
}

}  // namespace
