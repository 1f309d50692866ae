// The message of the day's list built from a 32 KiB file (load, parse, every section's tokens,
// the seasonal windows and rotations) against ProfileLoadFile of the same file alone
// (informative: the build does more work than the reference).
#include "BenchUtil.h"
#include "Base/rtl/Handle.h"
#include "Ui/Pregame/Login/UiMotd.h"

#include <filesystem>
#include <fstream>
#include <string>

int main() {
    std::wstring text = L"\xFEFF[ChatFilter]\r\nmarsh=Suppress,Word\r\n";
    const wchar_t * const conditions[] = {L"exact=LangEnglish LocEurope", L"partial=LocAmerica LocKorea LocJPN",
                                          L"exact=LangGerman\tLocEurope", L"partial=LangPolish LangRussian"};
    for (uint32_t n = 0; text.size() * sizeof(wchar_t) < 32 * 1024 - 256; ++n)
        text += L"[Notice " + std::to_wstring(n) + L"]\r\n" + conditions[n % 4] + L"\r\nheader=Notice " +
                std::to_wstring(n) + L"\r\ntext=\"Harbour news <a=1 text=https://a.example.invalid>here</a>\"\r\n";
    const std::filesystem::path path = std::filesystem::temp_directory_path() / L"ov_bench_motd.ini";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char *>(text.data()), std::streamsize(text.size() * sizeof(wchar_t)));
    }
    const std::wstring name = path.wstring();
    size_t shown = 0;
    const auto build = [&] {
        HProfile profile = ProfileCreate();
        ProfileLoadFile(profile, name.c_str());
        shown = UiMotdCollect({profile, UiMotdPlayerMask(0, 2), 0x30000000, 24, 28}).size();
        HandleClose(profile);
    };
    const auto load = [&] {
        HProfile profile = ProfileCreate();
        ProfileLoadFile(profile, name.c_str());
        HandleClose(profile);
    };
    build();
    std::printf("# message-of-the-day file of %zu bytes, %zu entries shown\n", text.size() * sizeof(wchar_t), shown);
    BenchCompareRate("motd_build", double(text.size() * sizeof(wchar_t)) / 1e6, "MB/s", build, load);
    std::filesystem::remove(path);
    return 0;
}
