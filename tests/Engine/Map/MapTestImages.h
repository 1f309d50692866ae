// Map containers for the driver's tests: hand-made ones and the generator's map file.
#pragma once
#include "Engine/Map/MapFile.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Riff.h"
#include "Support/TestFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;
using Chunks = std::map<uint32_t, Bytes>;

// Chunks is a std::map, so the chunks go out in ascending id order whatever order the test listed
// them in, and an id can appear only once.
inline Bytes Container(uint8_t type, const Chunks & chunks) {
    HRiff riff = RiffCreate(type);
    for (const auto & [id, body] : chunks) {
        RiffBeginChunk(riff, id)->Append(body.data(), body.size());
        RiffEndChunk(riff, id);
    }
    TArray<uint8_t> out;
    RiffSerialize(riff, &out);
    // The bytes are already serialized into `out`, so the handle can go before the copy is
    // returned.
    HandleClose(riff);
    return Bytes(out.begin(), out.end());
}

// Takes an image apart by walking chunk heads of two words, id then body size, from offset 5. A
// 4-byte body in the first chunk lies at 13 to 16, and the next head starts at 17. A repeated id
// keeps its last body.
inline Chunks Read(const Bytes & image) {
    Chunks found;
    EXPECT_GE(image.size(), 5u);
    // An image too short for one head skips the loop and gives an empty map, since the expectation
    // above does not stop the function.
    for (size_t at = 5; at + 8 <= image.size();) {
        uint32_t head[2];
        std::memcpy(head, image.data() + at, 8);
        at += 8;
        found[head[0]] = Bytes(image.begin() + long(at), image.begin() + long(at + head[1]));
        at += head[1];
    }
    return found;
}

// Low byte first: 0x39871124 becomes 24 11 87 39.
inline Bytes Words(std::initializer_list<uint32_t> words) {
    Bytes out;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(w >> (8 * i)));
    return out;
}

inline Bytes Header() {
    return Words({0x39871124, 3});
}

// Map Parameters of a rectangle, by default a 3,072-unit square from the origin.
inline Bytes Params(const RectF & rect = {0, 0, 3072, 3072}, uint32_t flags = 0,
                    std::initializer_list<uint32_t> guid = {1, 2, 3, 4}) {
    Bytes body = Words({0x5943EEEF});
    // A single byte, so the rectangle starts at offset 5 and nothing after it is word-aligned.
    body.push_back(2);
    const uint8_t * r = reinterpret_cast<const uint8_t *>(&rect);
    body.insert(body.end(), r, r + sizeof rect);
    const Bytes rest = Words({flags});
    body.insert(body.end(), rest.begin(), rest.end());
    const Bytes masked = Words(guid);
    body.insert(body.end(), masked.begin(), masked.end());
    return body;
}

// A dependency-list body: the header, then each name with its terminator (the last one's cut
// to one byte when not `terminated`).
inline Bytes ListBody(const std::vector<std::wstring> & names, uint32_t signature = 0x29939830, uint8_t version = 1,
                      bool terminated = true) {
    Bytes body = Words({signature});
    body.push_back(version);
    for (const std::wstring & name : names) {
        // The appended null makes the loop write the terminator too: "ab" gives 61 00 62 00 00 00,
        // and an empty name just 00 00.
        for (wchar_t c : name + L'\0') {
            body.push_back(uint8_t(c));
            body.push_back(uint8_t(c >> 8));
        }
    }
    // Without names there is no terminator to cut, and the pop would take the version byte.
    if (!terminated && !names.empty())
        body.pop_back();
    return body;
}

inline uint32_t Data(uint32_t section, uint32_t variant = MAP_VARIANT_BLOATED) {
    return MapChunkId(section, variant);
}

// A file of the generator's map folder.
inline Bytes Generated(const char name[] = "map.dat") {
    const std::string text = TestReadFile(std::string("Z:") + OV_CONTENT_ROOT + "/terrain/" + name);
    return Bytes(text.begin(), text.end());
}

inline uint32_t GeneratedId() {
    const std::string json = TestReadFile(std::string("Z:") + OV_CONTENT_ROOT + "/terrain/map.json");
    const size_t at = json.find("\"map_file\": ");
    // 12 is the length of the searched key with its quotes, colon and space. stoul stops at the
    // first non-digit after the number; a missing key gives 0.
    return at == std::string::npos ? 0 : uint32_t(std::stoul(json.substr(at + 12)));
}
