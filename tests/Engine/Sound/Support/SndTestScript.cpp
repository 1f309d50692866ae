/*
 * Builds script images in memory and loads them through the engine's own RIFF and script loaders,
 * so tests run real script code without files. Program turns a list of items into byte code, Units
 * prepares the strings, Image packs both, and Load returns a handle that the caller must close, as
 * CScriptEntry does in its destructor.
 */
#include "Engine/Sound/Support/SndTestScript.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Riff.h"

#include <gtest/gtest.h>

namespace SndTestScript {

std::string Image(const std::vector<uint16_t> & units, const std::vector<uint8_t> & code, bool oddByte) {
    std::string image = "zkvw\x08";
    auto chunk = [&image](uint32_t id, const std::string & bytes) {
        // Id and size are written as four bytes each, lowest first, so 4 bytes of strings begin 01
        // 00 00 00 04 00 00 00.
        for (uint32_t v : {id, uint32_t(bytes.size())})
            for (int i = 0; i < 4; ++i)
                image += char(v >> (8 * i));
        image += bytes;
    };
    std::string strings;
    for (uint16_t unit : units) {
        strings += char(unit & 0xFF);
        strings += char(unit >> 8);
    }
    if (oddByte)
        strings += 'b';
    if (!strings.empty())
        chunk(1, strings);
    if (!code.empty())
        chunk(2, std::string(code.begin(), code.end()));
    return image;
}

std::vector<uint16_t> Units(std::initializer_list<const char *> strings) {
    std::vector<uint16_t> units;
    for (const char * text : strings) {
        for (const char * p = text; *p; ++p)
            units.push_back(uint16_t(*p));
        units.push_back(0);
    }
    return units;
}

HSndScriptCode Load(const std::string & image, const wchar_t name[]) {
    HRiff riff = RiffOpen(0, image.size(), image.data());
    EXPECT_TRUE(riff);
    HSndScriptCode code = SndScriptLoadCode(name, riff);
    HandleClose(riff);
    return code;
}

void Push(std::vector<uint8_t> * code, int32_t value) {
    code->push_back(2);
    for (int i = 0; i < 4; ++i)
        code->push_back(uint8_t(uint32_t(value) >> (8 * i)));
}

std::vector<uint8_t> Program(std::initializer_list<int64_t> items) {
    std::vector<uint8_t> code;
    bool push = false;
    for (int64_t item : items) {
        if (push)
            Push(&code, int32_t(item));
        else if (item != PUSH)
            code.push_back(uint8_t(item));
        // The item after PUSH is an immediate whatever its value, so {PUSH, 5, 7} becomes 02 05 00
        // 00 00 07.
        push = item == PUSH && !push;
    }
    return code;
}

CScriptEntry::CScriptEntry(const wchar_t name[], const std::vector<uint8_t> & code,
                           const std::vector<uint16_t> & strings)
    : m_name(name), m_code(Load(Image(strings, code), name)) {
    SndDevSetTestEntry(name, this);
}

CScriptEntry::~CScriptEntry() {
    SndDevSetTestEntry(m_name.c_str(), nullptr);
    while (!m_sounds.empty())
        SndSoundDelete(m_sounds.back());
    HandleClose(m_code);
}

} // namespace SndTestScript
