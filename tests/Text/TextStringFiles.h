// String files built by the tests: records of a file, the decodes' outcomes, a cache over files
// in a folder of the test's own.
#pragma once
#include "Support/TestFolder.h"
#include "Text/TextDecode.h"
#include "TextTestSupport.h"

#include <map>
#include <string>
#include <vector>

// A record: plain UTF-16 text, or the given header fields over a raw body.
std::string TextPlainRecord(const std::u16string & text);
std::string TextRawRecord(uint32_t base, uint32_t bits, const std::string & body, int sizeDelta = 0);
// A whole file of `perFile` records: the given ones, empty records elsewhere.
std::string TextStringFile(const std::map<uint32_t, std::string> & records, uint32_t perFile = TEXT_STRINGS_PER_FILE);

// Every text delivered to TextDecodeKeep, by parameter, in order.
struct TextDelivery {
    uintptr_t      param;
    std::u16string text;
};
extern std::vector<TextDelivery> g_textDelivered;
void TextDecodeKeep(uintptr_t param, const wchar_t * text);
// Decodes and returns the text delivered before the request returned; "<pending>" otherwise.
std::u16string TextDecodeNow(const uint16_t * text, uintptr_t param = 0);

// Language 5 (and 6) read from disk files "L-i.str" of the test's folder; fetches are recorded.
class TextFilesTest : public TextTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes file `index` of the language.
    void Put(uint32_t language, uint32_t index, const std::map<uint32_t, std::string> & records);
    void PutBytes(uint32_t language, uint32_t index, const std::string & bytes);
    std::wstring Name(uint32_t language, uint32_t index) const;

    static constexpr uint32_t LANGUAGE = 5;
    static constexpr uint32_t OTHER_LANGUAGE = 6;

public:
    static std::vector<uint32_t> s_fetched;
    static uint32_t s_polls;  // completeness checks of opened files

private:
    CTestFolder m_folder{"text-files"};
};
