// The buffer manager on a device record over the scripted Direct3D: where ranges are placed,
// the lock flags of a frame, the end-of-frame upkeep and the geoset and dynamic draw items.
#include "Engine/Dx9/Dx9Buffer.h"
#include "Base/rtl/Log.h"
#include "Engine/Dx9/Support/Dx9Fixture.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrId.h"

#include <cstring>
#include <cwchar>

namespace {

using namespace IDx9;

constexpr uint32_t CODE = D3DFVF_XYZ;  // a plain position layout as the owner

// Fixture for the buffer manager of one device record. Tests allocate ranges through Bytes, lock,
// bind or draw them, and call EndFrame for the upkeep between frames; the scripted Direct3D behind
// m_d3d keeps the buffers, locks and calls that the checks then read.
class Dx9Buffers : public CDx9RecordTest {
protected:
    void SetUp() override {
        CDx9RecordTest::SetUp();
        m_manager = Dx9BufManager(&m_record);
    }
    // The manager takes a count of vertices, so bytes should be a multiple of stride: 120 at
    // stride 12 asks for 10, while a remainder would be dropped by the division. The result is
    // null when no block can be made.
    DxBufferAlloc * Bytes(uint32_t bytes, bool dynamic = false, uint32_t stride = 4) {
        return Dx9BufAllocVertices(m_manager, &m_record, CODE, stride, bytes / stride, dynamic);
    }
    void EndFrame() { Dx9BufEndFrame(&m_record); }
    // Buffers are numbered in the order they were made, and at() throws for one that does not
    // exist.
    CFakeVertexBuffer & Vertex(size_t index) { return *m_d3d->vertexBuffers.at(index); }

    DxBufferManager * m_manager = nullptr;
};

TEST_F(Dx9Buffers, RangesShareBlocksBelowTwoThirdsOfABlockAndAlignToTheirStride) {
    DxBufferAlloc * first = Bytes(100, false, 4);
    // The first range ends at 100, and the next multiple of 12 is 108, so this one starts 108
    // bytes after it. Its reserved size counts the padding too: 120 + 8 = 128.
    DxBufferAlloc * aligned = Bytes(120, false, 12);
    ASSERT_TRUE(first && aligned);
    EXPECT_EQ(first->block, aligned->block);
    EXPECT_EQ(aligned->offset - first->offset, 108u) << "8 bytes of padding";
    EXPECT_EQ(aligned->reserved, 128u);
    DxBufferAlloc * big = Bytes(200000);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->block->capacity, 200000u) << "a block of its own";
    EXPECT_TRUE(big->block->large);
    // 174,764 and 174,760 are neighbouring multiples of the stride 4, so together they pin the
    // limit between small and large ranges.
    DxBufferAlloc * limit = Bytes(174764);
    ASSERT_TRUE(limit);
    EXPECT_TRUE(limit->block->large) << "174,764 bytes is not small";
    DxBufferAlloc * shared = Bytes(174760);
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->block->capacity, DX_BLOCK_BYTES);
    EXPECT_FALSE(shared->block->large);
    // The two ranges above take 228 bytes with their padding, so the block still has room for
    // these 174,760 bytes.
    EXPECT_EQ(shared->block, first->block);
    uint32_t start = 0, count = 0;
    // The start is counted in vertices, as a draw call wants it, which works only because offsets
    // are multiples of the stride: an offset of 108 at stride 12 is vertex 9.
    Dx9BufGetRange(aligned, &start, &count);
    EXPECT_EQ(start * 12, aligned->offset);
    EXPECT_EQ(count, 10u);
    // Dynamic and static ranges never share; indices have blocks of their own kind.
    DxBufferAlloc * dynamic = Bytes(64, true);
    EXPECT_NE(dynamic->block, first->block);
    DxBufferAlloc * indices = Dx9BufAllocIndices(m_manager, &m_record, 30, false);
    EXPECT_TRUE(indices->block->index);
    // Indices are 16 bits wide, so 30 of them take 60 bytes.
    EXPECT_EQ(indices->size, 60u);
    EXPECT_EQ(m_d3d->indexBuffers.size(), 1u);
    // The range was asked for as static, yet its buffer is made dynamic. Direct3D 9 accepts the
    // discard and no-overwrite lock flags only on buffers with dynamic usage, and such buffers
    // cannot live in the managed pool.
    EXPECT_EQ(m_d3d->indexBuffers[0]->Usage(), DWORD(D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC));
    EXPECT_EQ(m_d3d->indexBuffers[0]->Pool(), D3DPOOL_DEFAULT);
}

// Two frames are run for each case, because the discard has to return at the first lock of the
// second frame. A static block never discards here, not even at its first lock, since ranges from
// earlier frames must keep their contents.
TEST_F(Dx9Buffers, DynamicBlocksDiscardAtTheFirstLockOfAFrameAndAppendAfterIt) {
    struct Case {
        bool dynamic;
        uint32_t compat;
        DWORD first, second;
    };
    const Case cases[] = {
        {true, 0, D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK, D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK},
        {false, 0, D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK, D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK},
        {true, DX_COMPAT_NO_LOCK_FLAGS, 0, 0},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.dynamic);
        // Set before the first allocation and on the newly opened record, since the record is
        // closed and opened again after each case.
        m_record.adapter.compat = c.compat;
        for (int frame = 0; frame < 2; ++frame) {
            DxBufferAlloc * a = Bytes(40, c.dynamic);
            DxBufferAlloc * b = Bytes(40, c.dynamic);
            ASSERT_TRUE(Dx9BufLock(m_manager, &m_record, a));
            Dx9BufUnlock(a);
            ASSERT_TRUE(Dx9BufLock(m_manager, &m_record, b));
            Dx9BufUnlock(b);
            // The newest buffer is the block of this case. Its last two locks are those of a and
            // b, whatever earlier frames added before them.
            const std::vector<FakeLock> & locks = Vertex(m_d3d->vertexBuffers.size() - 1).locks;
            ASSERT_GE(locks.size(), 2u);
            EXPECT_EQ(locks[locks.size() - 2].flags, c.first) << "frame " << frame;
            EXPECT_EQ(locks.back().flags, c.second);
            // The lock covers b's 40 bytes alone and not the whole block, which is what lets it go
            // without waiting for draws from a.
            EXPECT_EQ(locks.back().offset, b->offset);
            EXPECT_EQ(locks.back().size, 40u);
            EndFrame();
        }
        // A fresh record starts the next case without blocks. The manager belongs to the record,
        // so the pointer has to be fetched again.
        CloseRecord();
        OpenRecord();
        m_manager = Dx9BufManager(&m_record);
    }
}

TEST_F(Dx9Buffers, EndOfFrameFreesDynamicRangesDiscardsFragmentedBlocksAndReclaimsIdleOnes) {
    // Dynamic ranges are freed and their block starts empty next frame.
    DxBufferAlloc * dynamic = Bytes(400, true);
    // Kept aside because the block is checked after the frame's end, when the range no longer has
    // a claim on it.
    DxBufferBlock * dynamicBlock = dynamic->block;
    EndFrame();
    EXPECT_EQ(dynamic->state, DX_ALLOC_FREED);
    EXPECT_EQ(dynamicBlock->used, 0u);
    DxBufferAlloc * again = Bytes(400, true);
    // The same record is handed out again, so a pointer to a dynamic range kept past the end of
    // its frame would quietly come to mean another range.
    EXPECT_EQ(again, dynamic) << "the record came back from the pool";
    EXPECT_EQ(again->state, DX_ALLOC_ALIVE);
    EXPECT_EQ(again->offset, 0u);

    // A static block used to 200 KB with 60 KB still allocated is discarded.
    DxBufferAlloc * gone = Bytes(140000);
    // Both fit one block, 140,000 + 60,000 = 200,000 bytes used. Releasing the first leaves 60,000
    // allocated, few enough for the block to be given up.
    DxBufferAlloc * kept = Bytes(60000);
    ASSERT_EQ(gone->block, kept->block);
    DxBufferBlock * block = kept->block;
    // The cache is indexed by geometry id, so two entries cover ids 0 and 1. Id 7 lies past the
    // end, and releasing it must do nothing.
    m_record.geosetCaches.resize(2);
    m_record.geosetCaches[1].vertices = gone;
    Dx9BufReleaseGeoset(&m_record, 1);
    Dx9BufReleaseGeoset(&m_record, 7);  // no entry: nothing
    // Buffer 0 is the dynamic block made first, so buffer 1 is the static one. The upkeep gives up
    // its contents with one discarding lock, which must also be unlocked again.
    const size_t locksBefore = Vertex(1).locks.size();
    EndFrame();
    // The range is still alive but has lost its block. Whoever holds a static range must check for
    // a null block before using it and fill a new one.
    EXPECT_EQ(kept->block, nullptr) << "its owner makes it again";
    EXPECT_EQ(block->used, 0u);
    EXPECT_EQ(block->allocated, 0u);
    ASSERT_EQ(Vertex(1).locks.size(), locksBefore + 1);
    EXPECT_EQ(Vertex(1).locks.back().flags, DWORD(D3DLOCK_DISCARD));
    EXPECT_EQ(Vertex(1).locked, 0u);

    // A block bound in a frame stays through 600 frames without use; after the 601st it goes.
    DxBufferAlloc * idle = Bytes(64);
    DxStreamState stream{};
    // Binding counts as a use, so the idle count starts after this frame.
    Dx9BufSetVertexStream(&m_record, &stream, idle);
    const size_t buffers = m_d3d->vertexBuffers.size();
    CFakeVertexBuffer & idleBuffer = Vertex(buffers - 1);
    // The first of these 601 calls ends the frame of the binding and the other 600 end frames
    // without use. The single call after the next check is the 601st idle frame, at which the
    // block goes.
    for (int frame = 0; frame < 601; ++frame)
        EndFrame();
    EXPECT_TRUE(idle->block);
    EndFrame();
    EXPECT_FALSE(idle->block);
    // The scripted device still holds the released buffer object, so its reference count can be
    // read after the manager has let go.
    EXPECT_EQ(idleBuffer.references, 0u) << "released";
}

// Ranges leave the lists by the places they remember, in any order, the others staying found.
TEST_F(Dx9Buffers, RangesFreedInAnyOrderLeaveTheRestInPlace) {
    std::vector<DxBufferAlloc *> kept;
    for (int i = 0; i < 40; ++i) {
        // Dynamic and static ranges alternate in the manager's list, so each one freed at the
        // frame's end sits between others that must stay.
        Bytes(64, true);
        kept.push_back(Bytes(64));
    }
    ASSERT_EQ(m_manager->all.size(), 80u);
    EndFrame();  // the dynamic ranges go, first made first
    ASSERT_EQ(m_manager->all.size(), 40u);
    // A range remembers its index in the list so that it can be removed without a search. Removing
    // one moves others, and a moved range whose index is not updated would make a later removal
    // take out the wrong one.
    for (size_t i = 0; i < m_manager->all.size(); ++i)
        EXPECT_EQ(m_manager->all[i]->inAll, i);
    const DxBufferBlock * block = kept[0]->block;
    ASSERT_EQ(block->allocs.size(), 40u);
    for (size_t i = 0; i < block->allocs.size(); ++i) {
        EXPECT_EQ(block->allocs[i]->inBlock, i);
        EXPECT_EQ(block->allocs[i]->block, block);
    }
}

// Ranges a and b share a block and a stride, and the offset is not part of the binding: b is
// reached by its start vertex, 48 / 12 = 4. Range c has stride 16, which the stream source does
// include, so it needs a call of its own.
TEST_F(Dx9Buffers, BindingSkipsCallsThatChangeNothing) {
    DxBufferAlloc * a = Bytes(48, false, 12);
    DxBufferAlloc * b = Bytes(48, false, 12);
    DxBufferAlloc * c = Bytes(48, false, 16);
    // Holds what is bound at present. It starts empty and the same object has to be passed each
    // time, or the manager cannot tell that a call would change nothing.
    DxStreamState stream{};
    Dx9BufSetVertexStream(&m_record, &stream, a);
    Dx9BufSetVertexStream(&m_record, &stream, b);
    EXPECT_EQ(m_d3d->Calls("SetStreamSource"), 1u);
    Dx9BufSetVertexStream(&m_record, &stream, c);
    EXPECT_EQ(m_d3d->Calls("SetStreamSource"), 2u);
    EXPECT_EQ(m_d3d->streamStride, 16u);
    DxBufferAlloc * i = Dx9BufAllocIndices(m_manager, &m_record, 3, false);
    Dx9BufSetIndices(&m_record, &stream, i);
    Dx9BufSetIndices(&m_record, &stream, i);
    EXPECT_EQ(m_d3d->Calls("SetIndices"), 1u);
}

TEST_F(Dx9Buffers, BlocksThatCannotBeMadeAreRetriedThenTheRangeIsMissing) {
    // One result is used up by each attempt to make a buffer, so two failures lead to the third
    // and last attempt, in system memory.
    m_d3d->bufferResults = {E_FAIL, E_FAIL, D3D_OK};
    DxBufferAlloc * third = Bytes(64);
    ASSERT_TRUE(third);
    EXPECT_EQ(m_d3d->Calls("EvictManagedResources"), 1u);
    EXPECT_EQ(m_d3d->vertexBuffers.back()->Pool(), D3DPOOL_SYSTEMMEM) << "the last attempt";
    m_d3d->bufferResults = {E_FAIL, E_FAIL, E_FAIL};
    // Dynamic on purpose: a static range would fit into the block just made, and no buffer would
    // be created that could fail.
    EXPECT_FALSE(Bytes(64, true));
    m_d3d->bufferResults = {D3DERR_DRIVERINTERNALERROR};
    // This error also leaves the range missing, but in addition it asks for a reset of the device,
    // which the plain failures are not checked for.
    EXPECT_FALSE(Bytes(64, true));
    EXPECT_EQ(m_record.resetRequested, 1u);
}

// Skinned vertices (0x107: position, one matrix index, normal, a texture set) whose last index
// is `last`.
Dx9FakeCore::Geoset Skinned(uint32_t count, uint8_t last) {
    Dx9FakeCore::Geoset geoset;
    geoset.format = 0x107;
    geoset.count = count;
    const uint32_t size = GrFvfGetVertexSize(0x107);
    geoset.vertices.assign(size_t(size) * count, 0);
    for (uint32_t v = 0; v < count; ++v) {
        float position[3] = {float(v), 0, 0};
        std::memcpy(&geoset.vertices[size_t(v) * size], position, sizeof position);
        // The matrix index follows the three position floats, at byte 12. Skinned(4, 3) gives the
        // vertices the indices 0, 0, 0, 3, so the last one alone decides whether the palette is
        // large enough.
        geoset.vertices[size_t(v) * size + 12] = v + 1 == count ? last : 0;
    }
    geoset.indices = {0, 1, 2, 2, 1, 3};
    geoset.inUse = count;
    return geoset;
}

TEST_F(Dx9Buffers, GeosetItemsKeepStaticRangesAndPretransformWhatThePaletteCannotHold) {
    // A palette of 4 holds the indices 0 to 3. Geoset 3 goes up to index 3 and fits; geoset 5 goes
    // up to 4 and does not.
    m_record.bonePalette = 4;
    m_core.geosets[3] = Skinned(4, 3);
    m_core.geosets[5] = Skinned(4, 4);
    // Eight matrices, so that index 4 has one to be transformed by. They are identities, so
    // converted positions equal the source positions and can be checked directly.
    GrMatrix4x3 palette[8];
    for (GrMatrix4x3 & matrix : palette)
        GrMatrixSetIdentity(&matrix);
    DxGeosetPart part{palette, nullptr};
    auto record = Dx9Record<DdiCmdBatchPart>(DDI_CMD_BATCH_GEOSET_PART);
    record.geometryId = 3;
    DxDrawRanges ranges{};
    ASSERT_TRUE(Dx9BufDrawGeoset(&m_record, 0, &record, part, &ranges));
    EXPECT_FALSE(ranges.pretransformed);
    EXPECT_EQ(ranges.vertexCode, Dx9FvfFromGrFvf(0x107));
    EXPECT_EQ(ranges.vertexCount, 4u);
    EXPECT_EQ(m_core.counters[14], 4u);
    EXPECT_EQ(m_core.resident.back(), std::make_pair(uint32_t(GR_KIND_GEOSET), 3u));
    // Drawn again: the kept ranges, nothing asked of the core.
    const uint32_t asks = m_core.geosetDataAsks;
    DxDrawRanges again{};
    ASSERT_TRUE(Dx9BufDrawGeoset(&m_record, 0, &record, part, &again));
    EXPECT_EQ(again.vertices, ranges.vertices);
    EXPECT_EQ(again.indices, ranges.indices);
    EXPECT_EQ(m_core.geosetDataAsks, asks);

    // Index 4 reaches the palette's capacity: converted without skinning, counted in 15.
    record.geometryId = 5;
    ASSERT_TRUE(Dx9BufDrawGeoset(&m_record, 0, &record, part, &ranges));
    EXPECT_TRUE(ranges.pretransformed);
    // 0x105 is 0x107 without the matrix index, which a vertex no longer needs once it has been
    // transformed.
    EXPECT_EQ(ranges.vertexCode, Dx9FvfFromGrFvf(0x105));
    EXPECT_EQ(m_core.counters[15], 4u);
    EXPECT_TRUE(ranges.vertices->retire) << "pretransformed ranges live for the frame";
    // The buffer holds the converted vertices.
    const CFakeVertexBuffer & buffer = *static_cast<CFakeVertexBuffer *>(ranges.vertices->block->buffer);
    float x = 0;
    // Vertex 3 starts three converted vertex sizes into the range, and its first float is x.
    // Skinned sets x to the vertex number, so 3 shows both the right place and the right layout.
    std::memcpy(&x, buffer.bytes.data() + ranges.vertices->offset + 3 * GrFvfGetVertexSize(0x105), 4);
    EXPECT_EQ(x, 3.0f);
}

TEST_F(Dx9Buffers, SortedItemsOrderTheirTrianglesByDepthEachFrame) {
    Dx9FakeCore::Geoset geoset;
    geoset.format = 0x1;
    geoset.count = 6;
    const float positions[6][3] = {{0, 0, 1}, {0, 0, 5}, {0, 0, 3}, {0, 0, 2}, {0, 0, 4}, {0, 0, 0}};
    geoset.vertices.resize(sizeof positions);
    std::memcpy(geoset.vertices.data(), positions, sizeof positions);
    geoset.indices = {0, 3, 5, 1, 2, 0, 4, 3, 5};  // largest z: 2, 5, 4
    geoset.inUse = 6;
    m_core.geosets[9] = geoset;
    // With the plane 0, 0, 1, 0 a vertex's depth is simply its z, so the expected order can be
    // worked out from the positions.
    const float plane[1][4] = {{0, 0, 1, 0}};
    DxGeosetPart part{nullptr, plane};
    auto record = Dx9Record<DdiCmdBatchPart>(DDI_CMD_BATCH_GEOSET_PART);
    record.geometryId = 9;
    record.materialFlags = 0x80000;
    DxDrawRanges ranges{};
    ASSERT_TRUE(Dx9BufDrawGeoset(&m_record, 0, &record, part, &ranges));
    const CFakeIndexBuffer & buffer = *static_cast<CFakeIndexBuffer *>(ranges.indices->block->buffer);
    std::vector<uint16_t> sorted(9);
    std::memcpy(sorted.data(), buffer.bytes.data() + ranges.indices->offset, 18);
    // The triangles' largest z are 2, 5 and 4 in source order, and the largest is drawn first: 1 2
    // 0, then 4 3 5, then 0 3 5.
    EXPECT_EQ(sorted, (std::vector<uint16_t>{1, 2, 0, 4, 3, 5, 0, 3, 5}));
    EXPECT_TRUE(ranges.indices->retire) << "sorted indices are made each frame";
    // By the smallest value instead: ties fall back to the indices.
    record.materialFlags = 0x20000;
    // The smallest z are now 0, 1 and 0. Triangle 1 2 0 leads with 1, and the two at 0 follow by
    // their indices, 0 3 5 before 4 3 5.
    ASSERT_TRUE(Dx9BufDrawGeoset(&m_record, 0, &record, part, &ranges));
    const CFakeIndexBuffer & again = *static_cast<CFakeIndexBuffer *>(ranges.indices->block->buffer);
    std::memcpy(sorted.data(), again.bytes.data() + ranges.indices->offset, 18);
    EXPECT_EQ(sorted, (std::vector<uint16_t>{1, 2, 0, 0, 3, 5, 4, 3, 5}));
}

uint32_t s_faultLines;

// Adds one for each log line with this text and ignores the rest. The counter is a global because
// the handler is a plain function without data of its own.
void CountFaultLines(uint32_t, const wchar_t text[]) {
    s_faultLines += std::wcsstr(text, L"Exception while outputting dynamic dynaset vertices") != nullptr;
}

// The line is logged once in a process, so a faulting source run earlier in the same process would
// use it up and leave the count here at 0.
TEST_F(Dx9Buffers, AFaultingSourceIsCaughtLoggedOnceAndTheRangesStillUnlocked) {
    s_faultLines = 0;
    LogAddHandler(CountFaultLines);
    DxDynamicSource source{0x1, 3, 3,
                           [](void *, void * vertices, uint16_t *, const GrMatrix4x3 *) {
                               // Fills all three vertices, 3 * 12 = 36 bytes, and then writes
                               // through a null pointer. The volatile keeps the compiler from
                               // dropping that write.
                               std::memset(vertices, 0, 36);
                               *static_cast<volatile int *>(nullptr) = 1;
                           },
                           nullptr};
    for (int round = 0; round < 2; ++round) {
        DxDrawRanges ranges{};
        // A fault does not make the draw fail: the ranges are still returned, and both buffers
        // must be unlocked, or the next round could not lock them properly.
        EXPECT_TRUE(Dx9BufDrawDynamic(&m_record, source, nullptr, &ranges));
        EXPECT_EQ(Vertex(0).locked, 0u);
        EXPECT_EQ(m_d3d->indexBuffers.at(0)->locked, 0u);
    }
    LogRemoveHandler(CountFaultLines);
    EXPECT_EQ(s_faultLines, 1u) << "once per process";
    // A source that writes: its vertices land in a dynamic range of its format.
    DxDynamicSource writer{0x1, 2, 0,
                           [](void *, void * vertices, uint16_t * indices, const GrMatrix4x3 *) {
                               // With an index count of 0 the source gets a null index pointer, so
                               // a source must not write indices it did not ask for. The returned
                               // index range is null as well.
                               EXPECT_EQ(indices, nullptr);
                               static const float values[6] = {1, 2, 3, 4, 5, 6};
                               std::memcpy(vertices, values, sizeof values);
                           },
                           nullptr};
    DxDrawRanges ranges{};
    ASSERT_TRUE(Dx9BufDrawDynamic(&m_record, writer, nullptr, &ranges));
    EXPECT_EQ(ranges.vertexCode, uint32_t(D3DFVF_XYZ));
    EXPECT_EQ(ranges.vertexCount, 2u);
    // Format 0x1 is a position alone, three floats or 12 bytes, so the two vertices take the 24
    // bytes written above.
    EXPECT_EQ(ranges.vertices->stride, 12u);
    EXPECT_FALSE(ranges.indices);
}

} // namespace
