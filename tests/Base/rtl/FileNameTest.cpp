// Encoded file names: ids and streams as characters above 255.
#include "Base/rtl/File.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Returns the encoded name as a string, read from the buffer up to its terminator.
std::wstring Name(uint32_t id, uint8_t stream) {
    wchar_t name[FILE_NAME_CHARS];
    FileIdStreamToName(id, stream, name);
    return name;
}

TEST(FileName, Encoding) {
    // The id less one is split by 65280, low part first, and 256 is added to each part. Id 65281
    // leaves 65280, which is 0 and 1, so the characters are 256 and 257. A third character, 256
    // plus the stream, follows only for a stream other than 0.
    EXPECT_EQ(Name(1, 0), (std::wstring{wchar_t(256), wchar_t(256)}));
    EXPECT_EQ(Name(65281, 0), (std::wstring{wchar_t(256), wchar_t(257)}));
    EXPECT_EQ(Name(65280, 5), (std::wstring{wchar_t(65535), wchar_t(256), wchar_t(261)}));
    // Both characters are at their limit here, which makes the highest id 65280 * 65280 =
    // 4261478400.
    EXPECT_EQ(Name(FILE_MAX_ID, 255), (std::wstring{wchar_t(65535), wchar_t(65535), wchar_t(511)}));
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(7, name);
    EXPECT_EQ(std::wstring(name), Name(7, 0));
    FileMakeStreamName(7, 3, name);
    EXPECT_EQ(std::wstring(name), Name(7, 3));
    // 0 is what decoding returns for a name that is not encoded, so it cannot be an id.
    EXPECT_ASSERTS(FileIdToName(0, name));
    EXPECT_ASSERTS(FileIdToName(FILE_MAX_ID + 1, name));
}

TEST(FileName, RoundTrips) {
    for (uint32_t id : {1u, 2u, 255u, 65280u, 65281u, 123456789u, FILE_MAX_ID - 1, FILE_MAX_ID}) {
        for (unsigned stream : {0u, 1u, 5u, 255u}) {
            // 99 is none of the streams tried, so an output left unwritten is noticed.
            uint8_t back = 99;
            EXPECT_EQ(FileNameToIdStream(Name(id, uint8_t(stream)).c_str(), &back), id);
            EXPECT_EQ(back, stream);
        }
    }
}

TEST(FileName, Decoding) {
    // Gives 144 * 65280 + 44 + 1 = 9400365.
    const uint32_t id = (400 - 256) * 65280 + (300 - 256) + 1;
    struct {
        std::wstring name;
        uint32_t id;
        uint8_t stream;
    } const cases[] = {
        {{wchar_t(300), wchar_t(400)}, id, 0},
        {{wchar_t(300), wchar_t(400), wchar_t(256)}, id, 0},  // stream 0 written out
        {{wchar_t(300), wchar_t(400), wchar_t(300)}, id, 44},
        {{wchar_t(300), wchar_t(400), wchar_t(65)}, 0, 0},    // a third character below 256: a path
        {{wchar_t(300), wchar_t(400), wchar_t(300), wchar_t(301)}, 0, 0},
        {{wchar_t(300), wchar_t(255)}, 0, 0},
        {{wchar_t(255), wchar_t(300)}, 0, 0},
        {{wchar_t(300)}, 0, 0},
        {L"C:\\Ov.dat", 0, 0},
        {L"", 0, 0},
    };
    for (const auto & c : cases) {
        uint8_t stream = 99;
        EXPECT_EQ(FileNameToIdStream(c.name.c_str(), &stream), c.id);
        // The stream is set to 0 for ordinary paths as well, never left as it was.
        EXPECT_EQ(stream, c.stream);
        EXPECT_EQ(FileNameToId(c.name.c_str()), c.id);
    }
}

}  // namespace
