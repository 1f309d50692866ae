// The shader cache over the scripted Direct3D: stored shaders shared by content, handles reused,
// generated shaders by description, and the retries through refused creations.
#include "Engine/Dx9/Dx9ShaderCache.h"
#include "Engine/Dx9/Support/Dx9Fixture.h"
#include "Support/TestAssert.h"

#include <d3d9.h>

namespace {

using namespace IDx9;

// Registers small token arrays in a shader cache built on a scripted Direct3D device and checks
// the handle, the device object and the binding list that come back. The fixture creates the cache
// on the fake device; its helpers wrap the two ways in, registering stored tokens for a handle and
// asking with handle -1 for a vertex shader made from flags and words. Call counts, object lists
// and queued results on the fake device tell a reused object from a new one. Binding lists are
// flat pairs: a constant id, then a word with the first register in its low half and the register
// count in its high half.
const uint32_t PIXEL[] = {0xFFFF0101, 0x00000001, 0x800F0000, 0x90E40000, 0x0000FFFF};  // ps_1_1: mov r0, v0
const uint32_t VERTEX[] = {0xFFFE0101, 0x00000001, 0xC00F0000, 0x90E40000, 0x0000FFFF};  // vs_1_1: mov oPos, v0

class Dx9Cache : public CDx9RecordTest {
protected:
    void SetUp() override {
        CDx9RecordTest::SetUp();
        // The cache is created on m_d3d, so the base SetUp has to run first.
        m_cache = Dx9ShaderCacheCreate(m_d3d.get(), Dx9FakeCore::Callbacks());
    }
    void TearDown() override {
        // Reverse order of SetUp: the cache goes while the device it was created on still exists.
        Dx9ShaderCacheDestroy(m_cache);
        CDx9RecordTest::TearDown();
    }
    // Only names.size() is passed as the constant count, so registers must hold one word for each
    // name. A word such as 2 | 1 << 16 (0x10002) means one register starting at 2; 0 | 4 << 16 is
    // a matrix in registers 0 to 3. The vectors last only for this call.
    uint32_t Register(const uint32_t * tokens, uint32_t count, std::vector<const char *> names = {},
                      std::vector<uint32_t> registers = {}) {
        return Dx9ShaderCacheRegister(m_cache, {tokens, count, uint32_t(names.size()), registers.data(), names.data()});
    }
    // Handle -1 selects generation from the description instead of a stored record. A caller that
    // passes no bindings gets a local pointer in their place, so the cache always has somewhere to
    // write the list.
    IDirect3DVertexShader9 * Generated(uint32_t flags, std::vector<uint32_t> words,
                                       const std::vector<uint32_t> ** bindings = nullptr) {
        const std::vector<uint32_t> * unused = nullptr;
        return Dx9ShaderCacheGetVertexShader(m_cache, bindings ? bindings : &unused, -1, flags, 0x112,
                                             uint32_t(words.size()), words.data(), 20);
    }
    DxShaderCache * m_cache = nullptr;
};

TEST_F(Dx9Cache, IdenticalStoredShadersShareOneHandleAndOneDirect3DObject) {
    const uint32_t a = Register(PIXEL, 5, {"waterTint"}, {2 | 1 << 16});
    const uint32_t b = Register(PIXEL, 5, {"waterTint"}, {2 | 1 << 16});
    EXPECT_EQ(a, b);
    EXPECT_NE(Register(PIXEL, 5, {"waterTinT"}, {2 | 1 << 16}), a) << "names are part of the content";
    const std::vector<uint32_t> * bindings = nullptr;
    IDirect3DPixelShader9 * shader = Dx9ShaderCacheGetPixelShader(m_cache, a, &bindings);
    ASSERT_TRUE(shader);
    EXPECT_EQ(Dx9ShaderCacheGetPixelShader(m_cache, b, &bindings), shader);
    // Both handles were fetched, yet one creation reached the device. The "waterTinT" record adds
    // none because its shader is never asked for.
    EXPECT_EQ(m_d3d->Calls("CreatePixelShader"), 1u);
    // Two registrations of equal content count as two references, so the first release leaves the
    // object alive and the second drops it to zero. A third release has nothing left to give back
    // and asserts.
    Dx9ShaderCacheRelease(m_cache, a);
    EXPECT_EQ(Dx9ShaderCacheGetPixelShader(m_cache, b, &bindings), shader) << "kept for the other material";
    Dx9ShaderCacheRelease(m_cache, b);
    EXPECT_EQ(m_d3d->pixelShaders[0]->references, 0u);
    EXPECT_ASSERTS(Dx9ShaderCacheRelease(m_cache, a));
}

TEST_F(Dx9Cache, AHandleFreedLastIsTheNextOneHandedOut) {
    const uint32_t first = Register(PIXEL, 5);
    const uint32_t second = Register(VERTEX, 5);
    const uint32_t third = Register(PIXEL, 5, {"grTime"}, {0 | 1 << 16});
    EXPECT_EQ(std::vector<uint32_t>({first, second, third}), std::vector<uint32_t>({0, 1, 2}));
    Dx9ShaderCacheRelease(m_cache, first);
    Dx9ShaderCacheRelease(m_cache, third);
    // Freed handles come back last in, first out: 0 and then 2 were released, so 2 is handed out
    // before 0. The differing names keep these records from matching the one still held by second,
    // which would return its handle instead.
    EXPECT_EQ(Register(VERTEX, 5, {"a"}, {1 | 1 << 16}), third);
    EXPECT_EQ(Register(VERTEX, 5, {"b"}, {1 | 1 << 16}), first);
    // A pixel request on a vertex record and the reverse are fatal.
    const std::vector<uint32_t> * bindings = nullptr;
    EXPECT_ASSERTS(Dx9ShaderCacheGetPixelShader(m_cache, second, &bindings));
    const uint32_t pixel = Register(PIXEL, 5);
    EXPECT_ASSERTS(Dx9ShaderCacheGetVertexShader(m_cache, &bindings, int32_t(pixel), 0, 0, 0, nullptr, 20));
}

TEST_F(Dx9Cache, ReleasingTheLastReferenceOfAStoredVertexShaderDestroysItsEntries) {
    const uint32_t handle = Register(VERTEX, 5, {"grWorldViewProj", "rippleScale", "grTime"},
                                     {0 | 4 << 16, 5 | 1 << 16, 4 | 1 << 16});
    const std::vector<uint32_t> * bindings = nullptr;
    IDirect3DVertexShader9 * shader =
        Dx9ShaderCacheGetVertexShader(m_cache, &bindings, int32_t(handle), 0, 0, 0, nullptr, 20);
    ASSERT_TRUE(shader);
    // Built-ins first by id, then the material constants.
    EXPECT_EQ(*bindings, (std::vector<uint32_t>{5, 0 | 4 << 16, 49, 4 | 1 << 16, 54, 5 | 1 << 16}));
    // A second fetch of the same handle must return the existing object, leaving the creation
    // count at one.
    EXPECT_EQ(Dx9ShaderCacheGetVertexShader(m_cache, &bindings, int32_t(handle), 0, 0, 0, nullptr, 20), shader);
    EXPECT_EQ(m_d3d->Calls("CreateVertexShader"), 1u);
    Dx9ShaderCacheRelease(m_cache, handle);
    EXPECT_EQ(m_d3d->vertexShaders[0]->references, 0u);
    // The entry made by fetching the stored shader lives in this container too, so the release has
    // to remove it along with the device object.
    EXPECT_TRUE(m_cache->generated.empty());
}

TEST_F(Dx9Cache, GeneratedShadersAreKeptByDescriptionAndWordsBeyondTheCountDoNotCount) {
    const uint32_t words[] = {0, 1, 99};
    const std::vector<uint32_t> * bindings = nullptr;
    IDirect3DVertexShader9 * a =
        Dx9ShaderCacheGetVertexShader(m_cache, &bindings, -1, 0x80, 0x112, 2, words, 20);
    const uint32_t other[] = {0, 1, 7};
    // The count is 2, so 99 and 7 in the third place lie outside the key and both requests match
    // on {0, 1}. The next request counts three words, which makes 7 part of the key and forces a
    // second creation.
    EXPECT_EQ(Dx9ShaderCacheGetVertexShader(m_cache, &bindings, -1, 0x80, 0x112, 2, other, 20), a);
    EXPECT_NE(Generated(0x80, {0, 1, 7}), a);
    EXPECT_EQ(m_d3d->Calls("CreateVertexShader"), 2u);
    EXPECT_EQ((*bindings)[0], 5u);
}

TEST_F(Dx9Cache, RefusedDescriptionsAreRetriedSimplerAndKeptUnderTheFirstKey) {
    struct Case {
        uint32_t flags;
        // Creations the device refuses before it accepts one. With four refusals the fifth attempt
        // succeeds, which is why that case lists five tried bytes.
        uint32_t refusals;
        std::vector<uint32_t> tried;  // the flags' low byte of each attempt
        bool made;
    };
    // The low three bits of the flags count directional lights and the next three count point
    // lights: 0x11 is 1 + (2 << 3), 0x09 is 1 + (1 << 3), and 0x80 has neither.
    const Case cases[] = {
        // 2 point lights and 1 directional: 1 and 0 point lights, then no directional, then fog 2.
        {0x311, 4, {0x11, 0x09, 0x01, 0x00, 0x80}, true},
        {0x381, 2, {0x81, 0x80}, false},  // fog 2 stops once no light is left
        {0x300, 0, {0x00}, true},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.flags);
        std::vector<uint32_t> tried;
        m_d3d->shaderResults.assign(c.refusals, D3DERR_INVALIDCALL);
        // A case that must fail has every expected attempt refused, so one attempt too many would
        // show up in the call count or as a shader.
        if (!c.made)
            m_d3d->shaderResults.assign(c.tried.size(), D3DERR_INVALIDCALL);
        const size_t before = m_d3d->vertexShaders.size();
        const uint32_t calls = m_d3d->Calls("CreateVertexShader");
        IDirect3DVertexShader9 * shader = Generated(c.flags, {0});
        EXPECT_EQ(m_d3d->Calls("CreateVertexShader") - calls, uint32_t(c.tried.size()));
        EXPECT_EQ(shader != nullptr, c.made);
        if (c.made) {
            // The shader made is the one of the last description tried: its lights show in its constants.
            const std::vector<uint32_t> * bindings = nullptr;
            // Asking again with the original flags must find the simplified shader without another
            // creation; the object count below confirms that one object was added in all.
            EXPECT_EQ(Generated(c.flags, {0}, &bindings), shader) << "filed under the first key";
            EXPECT_EQ(m_d3d->vertexShaders.size(), before + 1);
            const uint32_t last = c.tried.back();
            bool hasPoint = false, hasDirectional = false;
            // Ids sit at the even positions of the pairs, hence the step of two; reading every
            // word could mistake a register word for an id.
            for (size_t i = 0; i < bindings->size(); i += 2) {
                hasPoint = hasPoint || (*bindings)[i] == 31;
                hasDirectional = hasDirectional || (*bindings)[i] == 15;
            }
            EXPECT_EQ(hasPoint, (last >> 3 & 7) != 0);
            EXPECT_EQ(hasDirectional, (last & 7) != 0);
        }
        // Results left in the queue would otherwise refuse creations in the next case.
        m_d3d->shaderResults.clear();
    }
}

} // namespace

namespace {

// A stored shader's bindings: the built-in constants by id, ascending, then the material ones
// by their registry number (54 + n), whatever order the record names them in.
TEST_F(Dx9Cache, AStoredShadersBindingsListBuiltInsFirstThenMaterialConstants) {
    // Seeding the registry gives "foamScale" number 54 before the record is read. "waterTint" and
    // "grHaze" are then appended in record order as 55 and 56, so the list order differs from the
    // record's.
    m_core.constantNames = {"foamScale"};
    const uint32_t handle = Register(PIXEL, 5, {"waterTint", "grTime", "foamScale", "grProjection", "grHaze"},
                                     {2 | 1 << 16, 3 | 1 << 16, 4 | 1 << 16, 0 | 4 << 16, 5 | 1 << 16});
    const std::vector<uint32_t> * bindings = nullptr;
    ASSERT_TRUE(Dx9ShaderCacheGetPixelShader(m_cache, handle, &bindings));
    ASSERT_TRUE(bindings);
    EXPECT_EQ(*bindings, (std::vector<uint32_t>{0, 0 | 4 << 16, 49, 3 | 1 << 16, 54, 4 | 1 << 16, 55, 2 | 1 << 16,
                                                56, 5 | 1 << 16}))
        << "\"grHaze\" is no built-in name: a material constant";
    EXPECT_EQ(m_core.constantNames, (std::vector<std::string>{"foamScale", "waterTint", "grHaze"}));
    Dx9ShaderCacheRelease(m_cache, handle);
}

} // namespace
