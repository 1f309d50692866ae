/*
 * Checks a chunk container: a five-byte header of four magic bytes and a type, followed by chunks
 * made of id, size and data. Image builds such bytes by hand, RiffOpen reads them, and Serialized,
 * Chunk and LogLines turn the outcome into comparable values. Reading a chunk lasts from
 * RiffFindChunk to RiffReleaseChunk and writing one from RiffBeginChunk to RiffEndChunk, and the
 * tests hold the container to these pairs. Damaged input is tried in chosen cases and then by
 * random mutation.
 */
#include "Base/rtl/Log.h"
#include "Base/rtl/Riff.h"
#include "Support/TestAssert.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the low byte first: 0x41424344 becomes the bytes 44 43 42 41.
void PutU32(Bytes * bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes->push_back(uint8_t(value >> (8 * i)));
}

// An image of the given chunks (id, bytes), in order.
Bytes Image(uint8_t type, const std::vector<std::pair<uint32_t, std::string>> & chunks) {
    // Nothing is merged or dropped here, so repeated ids and empty chunks reach the reader as
    // given. A chunk takes 8 bytes plus its data, so an image with the one chunk "one" has 5 + 8 +
    // 3 = 16 bytes.
    Bytes bytes = {'z', 'k', 'v', 'w', type};
    for (const auto & [id, data] : chunks) {
        PutU32(&bytes, id);
        PutU32(&bytes, uint32_t(data.size()));
        bytes.insert(bytes.end(), data.begin(), data.end());
    }
    return bytes;
}

Bytes Serialized(HRiff riff) {
    TArray<uint8_t> bytes;
    RiffSerialize(riff, &bytes);
    return Bytes(bytes.begin(), bytes.end());
}

// Copies the bytes, then gives the chunk back. Without the release it would still count as being
// read, and a later RiffBeginChunk on it would assert.
std::string Chunk(HRiff riff, uint32_t id) {
    size_t size = 0;
    auto * data = static_cast<const char *>(RiffFindChunk(riff, id, &size));
    if (!data)
        return "<none>";
    std::string text(data, size);
    RiffReleaseChunk(riff, id);
    return text;
}

// Drains the capture and drops the levels, since the tests here compare just the texts or their
// number.
std::vector<std::wstring> LogLines(LogCapture * capture) {
    std::vector<std::wstring> lines;
    uint32_t level = 0;
    while (const wchar_t * text = LogCaptureNext(capture, &level))
        lines.push_back(text);
    return lines;
}

}  // namespace

TEST(Riff, OpenAndSerialize) {
    Bytes empty = Image(3, {});
    EXPECT_EQ(RiffGetType(empty.size(), empty.data()), 3);
    HRiff riff = RiffOpen(0, empty.size(), empty.data());
    ASSERT_TRUE(riff);
    EXPECT_EQ(Serialized(riff), empty);
    HandleClose(riff);

    // A zero-size chunk is dropped with a log line; a repeated id replaces the first chunk in place;
    // a fragment shorter than a chunk header at the end is ignored.
    Bytes image = Image(8, {{1, "one"}, {2, ""}, {3, "three"}, {1, "uno"}});
    // Seven bytes are one short of a chunk header. They are expected to leave no log line.
    image.insert(image.end(), {9, 9, 9, 9, 9, 9, 9});
    LogCapture * capture = LogCaptureOpen(false);
    riff = RiffOpen(RIFF_OPEN_BORROW, image.size(), image.data());
    EXPECT_EQ(LogLines(capture), (std::vector<std::wstring>{L"Riff: Discarding zero byte chunk 2"}));
    LogCaptureClose(capture);
    ASSERT_TRUE(riff);
    size_t size = 0;
    const void * data = RiffFindChunk(riff, 3, &size);
    // The offset is 32: 5 for the header, 8 + 3 for the first chunk, 8 for the empty chunk 2 and 8
    // for the header of chunk 3 itself.
    EXPECT_EQ(data, image.data() + 5 + 11 + 8 + 8);  // borrowed: points into the image
    EXPECT_EQ(size, 5u);
    RiffReleaseChunk(riff, 3);
    EXPECT_EQ(Chunk(riff, 1), "uno");
    EXPECT_EQ(Chunk(riff, 2), "<none>");
    // Counts the chunks that remain, not the input: 5, then 8 + 3 for uno and 8 + 5 for three, 29
    // in all.
    EXPECT_EQ(RiffGetTotalSize(riff), 5u + 11 + 13);
    EXPECT_EQ(Serialized(riff), Image(8, {{1, "uno"}, {3, "three"}}));
    HandleClose(riff);
}

TEST(Riff, BadImagesFailCleanly) {
    Bytes good = Image(2, {{7, "abc"}});
    struct Case {
        const char * what;
        Bytes        image;
    } cases[] = {
        {"empty", {}},
        {"short header", Bytes(good.begin(), good.begin() + 4)},
        {"magic", [&] { Bytes b = good; b[0] = 'Z'; return b; }()},
        {"type 9", [&] { Bytes b = good; b[4] = 9; return b; }()},
    };
    for (const Case & c : cases) {
        LogCapture * capture = LogCaptureOpen(false);
        // A bad header refuses the whole image, with a null result and exactly one log line.
        EXPECT_FALSE(RiffOpen(0, c.image.size(), c.image.data())) << c.what;
        EXPECT_EQ(LogLines(capture).size(), 1u) << c.what;
        LogCaptureClose(capture);
    }
    EXPECT_EQ(RiffGetType(good.size(), good.data()), 2);
    // Four bytes end before the type byte, so there is no type to report and the result is 0.
    EXPECT_EQ(RiffGetType(4, good.data()), 0);
}

// A chunk cut short by the image's end ends the sequence; the chunks before it stay usable.
TEST(Riff, ChunkPastTheEndEndsTheSequence) {
    // In these 26 bytes chunk 7 starts at offset 5, with its size at 9 and its data at 13; chunk 8
    // starts at 16, with its size at 20. The cases below aim at these places: offset 23 is the top
    // byte of the second size, and 9 to 12 are the whole first size.
    const Bytes two = Image(2, {{7, "abc"}, {8, "de"}});
    struct Case {
        const char * what;
        Bytes        image;
        size_t       kept;  // chunks still there: 7, then 8
    } cases[] = {
        {"last byte missing", Bytes(two.begin(), two.end() - 1), 1},
        {"size overflows", [&] { Bytes b = two; b[5 + 11 + 4 + 3] = 0xFF; return b; }(), 1},
        {"first chunk huge", [&] { Bytes b = two; b[9] = b[10] = b[11] = b[12] = 0xFF; return b; }(), 0},
    };
    for (const Case & c : cases) {
        LogCapture * capture = LogCaptureOpen(false);
        HRiff riff = RiffOpen(0, c.image.size(), c.image.data());
        ASSERT_TRUE(riff) << c.what;
        // Reading stops at the first bad chunk, so even the case that loses both chunks logs one
        // line.
        EXPECT_EQ(LogLines(capture).size(), 1u) << c.what;
        LogCaptureClose(capture);
        size_t size = 0;
        const void * seven = RiffFindChunk(riff, 7, &size);
        EXPECT_EQ(seven != nullptr, c.kept >= 1) << c.what;
        if (seven) {
            EXPECT_EQ(std::string(static_cast<const char *>(seven), size), "abc");
            RiffReleaseChunk(riff, 7);
        }
        EXPECT_FALSE(RiffFindChunk(riff, 8, &size)) << c.what;
        // Chunk 7 adds 8 + 3 bytes when kept; the cut chunk adds nothing.
        EXPECT_EQ(RiffGetTotalSize(riff), 5 + (c.kept ? 11u : 0u)) << c.what;
        HandleClose(riff);
    }
}

TEST(Riff, BuildChunks) {
    HRiff riff = RiffCreate(5);
    // Lends a buffer to append to. The chunk is finished by RiffEndChunk with the same id.
    TArray<uint8_t> * buffer = RiffBeginChunk(riff, 0x41424344);
    ASSERT_TRUE(buffer);
    buffer->Append(reinterpret_cast<const uint8_t *>("hello"), 5);
    RiffEndChunk(riff, 0x41424344);
    RiffBeginChunk(riff, 9);
    RiffEndChunk(riff, 9);  // empty: not written
    buffer = RiffBeginChunk(riff, 2);
    buffer->Push('x');
    RiffEndChunk(riff, 2);
    // Rewriting replaces the bytes and keeps the place.
    buffer = RiffBeginChunk(riff, 0x41424344);
    buffer->Push('!');
    RiffEndChunk(riff, 0x41424344);
    EXPECT_EQ(RiffGetTotalSize(riff), 5u + 9 + 9);
    // Taken before the misuse checks below, the last of which begins chunk 2 again and ends it
    // empty. The containers opened later read this copy.
    Bytes image = Serialized(riff);
    EXPECT_EQ(image, Image(5, {{0x41424344, "!"}, {2, "x"}}));

    // A chunk being read or being written cannot be rewritten or read.
    size_t size = 0;
    // A found chunk counts as being read until it is released, which blocks rewriting. One release
    // answers one find, so the second release asserts.
    ASSERT_TRUE(RiffFindChunk(riff, 2, &size));
    EXPECT_ASSERTS(RiffBeginChunk(riff, 2));
    RiffReleaseChunk(riff, 2);
    EXPECT_ASSERTS(RiffReleaseChunk(riff, 2));
    RiffBeginChunk(riff, 2);
    EXPECT_ASSERTS(RiffFindChunk(riff, 2, &size));
    EXPECT_ASSERTS(RiffBeginChunk(riff, 2));
    RiffEndChunk(riff, 2);
    HandleClose(riff);

    // Append-only containers add chunks but keep existing ones; plain opened ones take none.
    riff = RiffOpen(RIFF_OPEN_APPEND, image.size(), image.data());
    EXPECT_ASSERTS(RiffBeginChunk(riff, 2));
    RiffBeginChunk(riff, 3)->Push('y');
    RiffEndChunk(riff, 3);
    EXPECT_EQ(Serialized(riff), Image(5, {{0x41424344, "!"}, {2, "x"}, {3, "y"}}));
    HandleClose(riff);
    riff = RiffOpen(0, image.size(), image.data());
    EXPECT_ASSERTS(RiffBeginChunk(riff, 4));
    HandleClose(riff);
}

TEST(Riff, ReadStrings) {
    const uint8_t ab[] = {'a', 'b'};
    const uint8_t * cursor = ab;
    // With no terminator before the end, the result is null and the cursor stays where it was.
    EXPECT_FALSE(BufReadStringA(&cursor, ab + 2));
    EXPECT_EQ(cursor, ab);
    const uint8_t two[] = {'a', 0, 0, 'b', 'c', 0};
    cursor = two;
    // Each call moves the cursor past the terminator, to 2, 3 and then 6. That is the end, so the
    // fourth call returns null.
    EXPECT_STREQ(BufReadStringA(&cursor, two + 6), "a");
    EXPECT_STREQ(BufReadStringA(&cursor, two + 6), "");
    EXPECT_STREQ(BufReadStringA(&cursor, two + 6), "bc");
    EXPECT_FALSE(BufReadStringA(&cursor, two + 6));

    const uint8_t wide[] = {'h', 0, 'i', 0, 0, 0, 'x', 0, 0};
    cursor = wide;
    EXPECT_STREQ(BufReadStringW(&cursor, wide + 9), L"hi");
    // Two characters and the terminator, at two bytes each, take 6 bytes.
    EXPECT_EQ(cursor, wide + 6);
    EXPECT_FALSE(BufReadStringW(&cursor, wide + 9));  // one zero byte is not a terminator
    EXPECT_EQ(cursor, wide + 6);
}

// Damaged images: each either fails with a log line or opens with every chunk inside the image
// and serializes to an image that opens the same way.
TEST(Riff, MutatedImagesNeverCrash) {
    // The fixed seed makes each run repeat the same mutations, so a failing round can be
    // reproduced.
    const unsigned seed = 0x5eed1142;
    std::printf("seed 0x%x\n", seed);
    std::mt19937 random(seed);
    // Holds a repeated id, an empty chunk and the largest possible id, so that the mutations also
    // start from these special cases.
    Bytes base = Image(4, {{1, "model"}, {2, std::string(40, 'g')}, {1, "again"}, {0xFFFFFFFF, "x"}, {5, ""}});
    LogCapture * capture = LogCaptureOpen(false);
    int opened = 0, refused = 0;
    for (int round = 0; round < 3000; ++round) {
        Bytes image = base;
        switch (random() % 4) {
        case 0:  // bytes changed
            for (int n = 1 + random() % 4; n; --n)
                image[random() % image.size()] = uint8_t(random());
            break;
        case 1:  // cut short
            image.resize(random() % image.size());
            break;
        case 2:  // a size field made large
            image[9 + 4 * (random() % 3)] = uint8_t(0x80 | random());
            break;
        default:  // garbage appended
            for (int n = 1 + random() % 12; n; --n)
                image.push_back(uint8_t(random()));
        }
        // An exact-size heap copy, so reads past the end are reads past the block.
        std::unique_ptr<uint8_t[]> copy(new uint8_t[image.size() + 1]);
        std::memcpy(copy.get(), image.data(), image.size());
        // Borrowing makes found chunks point into copy, which is what gives the bounds checks
        // below their meaning. The copy has to outlive riff.
        HRiff riff = RiffOpen(RIFF_OPEN_BORROW, image.size(), copy.get());
        if (!riff) {
            ++refused;
            continue;
        }
        ++opened;
        std::map<uint32_t, std::string> chunks;
        // Looks up the ids of the base image. A chunk whose id was mutated to something else is
        // not compared, but it still takes part in serializing.
        for (uint32_t id : {1u, 2u, 5u, 0xFFFFFFFFu}) {
            size_t size = 0;
            auto * data = static_cast<const uint8_t *>(RiffFindChunk(riff, id, &size));
            if (!data)
                continue;
            ASSERT_GE(data, copy.get());
            ASSERT_LE(data + size, copy.get() + image.size());
            // Copied out because riff is closed before the comparison with the reopened container.
            chunks[id].assign(reinterpret_cast<const char *>(data), size);
            RiffReleaseChunk(riff, id);
        }
        Bytes again = Serialized(riff);
        ASSERT_EQ(again.size(), RiffGetTotalSize(riff));
        HandleClose(riff);
        HRiff reopened = RiffOpen(0, again.size(), again.data());
        // Whatever the first open kept must be written in a well-formed way, so here a refusal is
        // a failure, unlike above.
        ASSERT_TRUE(reopened) << round;
        for (const auto & [id, text] : chunks)
            EXPECT_EQ(Chunk(reopened, id), text) << round;
        HandleClose(reopened);
    }
    LogCaptureClose(capture);
    std::printf("%d opened, %d refused\n", opened, refused);
    // Only a bad header refuses an image; a cut chunk ends the sequence.
    EXPECT_GT(opened, 300);
    EXPECT_GT(refused, 100);
}
