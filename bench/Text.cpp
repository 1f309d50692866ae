// Text decoding: cached decodes of a mixed corpus (nesting, numbers, tags) and the load of one
// string file of 1,024 records from disk. Informative figures: nothing here has a reference.
#include "BenchStrings.h"
#include "BenchUtil.h"
#include "Base/rtl/Prop.h"
#include "Text/TextDecode.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

namespace {

constexpr uint32_t LANGUAGE = 0;
constexpr int CORPUS = 1000;

// A text's index is its string id in the generated file; the ids from 5 up get filler such as
// "string f" for id 5.
const std::u16string TEXTS[] = {
    u"[an] %str1% of %num1% item[s]",
    u"%str1% gives [the] %str2% %num1% coin[s]",
    u"[der] [f]Axt und %num1% Schwert[er]",
    u"You have %num1% new message[s] from %str1%.",
    u"[lbracket]%str1%[rbracket] %num2%",
};

int g_done;

void Count(uintptr_t, const wchar_t *) {
    ++g_done;
}

} // namespace

int main() {
    PropContext * context = PropContextCreate(0);
    PropSetContext(context);
    // The random suffix gives each run a folder of its own, which the remove_all at the end can
    // delete whole.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("bench-text-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    std::string file;
    for (uint32_t id = 0; id < TEXT_STRINGS_PER_FILE; ++id)
        file += BenchStringRecord(id < std::size(TEXTS) ? TEXTS[id] : u"string " + std::u16string(1, char16_t(u'a' + id % 26)));
    // The temporary stream is destroyed at the end of this statement, so the file is written out
    // and closed before the text code is given its name.
    std::ofstream(folder / "0.str", std::ios::binary) << file;
    const std::wstring name = (folder / "0.str").wstring();
    const wchar_t * names[] = {name.c_str()};
    TextSetFileCallback(nullptr, TEXT_STRINGS_PER_FILE);
    TextSetLanguageFiles(LANGUAGE, 1, names);
    TextSetLanguage(LANGUAGE);

    // The file load: from the request to the text, polling every tick.
    const double load = BenchMedianSeconds(1, [] {
        g_done = 0;
        // Timed once, while the file is still unread. The corpus below uses ids 0 to 104, which
        // lie in this same file, so this load also prepares the cached decodes.
        TextDecodeRequest(TextEncodeId(0), Count, 0);
        while (!g_done) {
            TextCacheTick(0);
            std::this_thread::yield();
        }
    });
    std::printf("BENCH text_file_load ours=%.6g ref=- unit=ms ratio=-\n", load * 1e3);

    // The corpus: every text nests one string in another and carries numbers and tags.
    std::vector<std::vector<uint16_t>> corpus;
    for (int i = 0; i < CORPUS; ++i) {
        // For i = 6 the inner string is id 11 and the outer one id 1, with 47,514 as its first
        // number.
        const uint16_t * inner = TextEncodeIdParams(TextId(5 + i % 100), 0);
        const uint16_t * text = TextEncodeIdParams(TextId(i % std::size(TEXTS)), TEXT_PARAM_TEXT1, inner,
                                                   TEXT_PARAM_NUM1, uint32_t(i * 7919), TEXT_PARAM_STR1 + 1,
                                                   L"Vondrel", TEXT_PARAM_NUM1 + 1, 1u, 0);
        // Copies the encoded text with its terminator, hence the + 1, before TextRecycleBuffers is
        // called; neither inner nor text is used after that.
        corpus.emplace_back(text, text + std::char_traits<char16_t>::length(reinterpret_cast<const char16_t *>(text)) + 1);
        TextRecycleBuffers();
    }
    // No TextCacheTick runs in here, so a decode counts only if the request itself calls Count.
    // The check below looks at the last of the runs.
    const double seconds = BenchMedianSeconds(7, [&] {
        g_done = 0;
        for (const auto & text : corpus)
            TextDecodeRequest(text.data(), Count, 0);
    });
    if (g_done != CORPUS)
        std::printf("not every text was cached: %d of %d\n", g_done, CORPUS);
    // Both lines show the same median: 0.002 s for the 1,000 texts is 500,000 decodes/s, or 2 ms.
    std::printf("BENCH text_decode_cached ours=%.6g ref=- unit=decodes/s ratio=-\n", CORPUS / seconds);
    std::printf("BENCH text_decode_cached_1000 ours=%.6g ref=- unit=ms ratio=-\n", seconds * 1e3);
    PropSetContext(nullptr);
    PropContextDestroy(context);
    std::filesystem::remove_all(folder);
    return 0;
}
