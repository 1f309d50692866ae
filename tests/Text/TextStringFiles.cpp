/*
 * Builds string files byte by byte and runs decodes against them. A test writes records into its
 * folder with Put or PutBytes, then asks for a text; the cache opens the files under the names
 * registered in SetUp, and TextDecodeKeep stores what is delivered. The delivered texts, fetched
 * ids and poll count are globals or statics because the callbacks are plain functions.
 */
#include "TextStringFiles.h"
#include "Text/TextCache.h"

std::vector<TextDelivery> g_textDelivered;
std::vector<uint32_t> TextFilesTest::s_fetched;
uint32_t TextFilesTest::s_polls;

namespace {

std::string Le16(uint32_t value) {
    return std::string{char(value & 0xFF), char(value >> 8 & 0xFF)};
}

// Disk files are read in the background; the tests read them at the first poll.
bool AlwaysComplete(HFile) {
    ++TextFilesTest::s_polls;
    return true;
}

void KeepFetch(uint32_t fileId) {
    TextFilesTest::s_fetched.push_back(fileId);
}

constexpr uint32_t FILES = 2;

} // namespace

std::string TextRawRecord(uint32_t base, uint32_t bits, const std::string & body, int sizeDelta) {
    // The header is the size, the base, one byte of bits and a zero byte, numbers low byte first.
    // The size counts header and body; a nonzero sizeDelta makes it disagree with the bytes that
    // follow.
    return Le16(uint32_t(int(TEXT_RECORD_HEADER + body.size()) + sizeDelta)) + Le16(base) + char(bits) + '\0' + body;
}

std::string TextPlainRecord(const std::u16string & text) {
    std::string body;
    for (char16_t c : text)
        body += Le16(c);
    return TextRawRecord(0, 16, body);
}

std::string TextStringFile(const std::map<uint32_t, std::string> & records, uint32_t perFile) {
    std::string file;
    // Records are found by position, so gaps are filled with empty ones; keys from perFile upward
    // are ignored.
    for (uint32_t i = 0; i < perFile; ++i) {
        auto found = records.find(i);
        file += found == records.end() ? TextRawRecord(0, 16, "") : found->second;
    }
    return file;
}

void TextDecodeKeep(uintptr_t param, const wchar_t * text) {
    g_textDelivered.push_back({param, reinterpret_cast<const char16_t *>(text)});
}

std::u16string TextDecodeNow(const uint16_t * text, uintptr_t param) {
    g_textDelivered.clear();
    TextDecodeRequest(text, TextDecodeKeep, param);
    if (g_textDelivered.empty())
        return u"<pending>";
    EXPECT_EQ(g_textDelivered.size(), 1u);
    return g_textDelivered.back().text;
}

void TextFilesTest::SetUp() {
    TextTest::SetUp();
    g_textDelivered.clear();
    s_fetched.clear();
    TextSetFileCallback(KeepFetch, TEXT_STRINGS_PER_FILE);
    for (uint32_t language : {LANGUAGE, OTHER_LANGUAGE}) {
        std::vector<std::wstring> names;
        for (uint32_t i = 0; i < FILES; ++i)
            names.push_back(Name(language, i));
        // The pointers are taken once `names` is complete, since its growth may move the strings.
        // The list has to match FILES.
        const wchar_t * pointers[FILES] = {names[0].c_str(), names[1].c_str()};
        TextSetLanguageFiles(language, FILES, pointers);
    }
    TextSetLanguage(LANGUAGE);
    TextCacheSetCompleteCheck(AlwaysComplete);
}

void TextFilesTest::TearDown() {
    TextCacheSetCompleteCheck(nullptr);
    TextTest::TearDown();
}

void TextFilesTest::Put(uint32_t language, uint32_t index, const std::map<uint32_t, std::string> & records) {
    PutBytes(language, index, TextStringFile(records));
}

void TextFilesTest::PutBytes(uint32_t language, uint32_t index, const std::string & bytes) {
    m_folder.Put(std::to_wstring(language) + L"-" + std::to_wstring(index) + L".str", bytes);
}

std::wstring TextFilesTest::Name(uint32_t language, uint32_t index) const {
    return m_folder.Path(std::to_wstring(language) + L"-" + std::to_wstring(index) + L".str");
}
