// The install list as built for each Windows family, and the texts the installer writes.
#include "App/Inst.h"
#include "App/InstAction.h"
#include "App/InstMediaCenter.h"
#include "InstTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every shell folder is "F<id in hex>" on drive X.
bool FakeFolder(uint32_t folder, size_t size, wchar_t out[]) {
    // It succeeds for every id, so the lists below never show what happens when a folder is
    // missing. The id stays readable in the path: 0x8017 gives X:\F8017.
    swprintf(out, size, L"X:\\F%x", unsigned(folder));
    return true;
}

// Stands in for the running system, so the lists come out the same on any machine. The three flags
// select the Windows family, and the setup path comes back as the registry's Src value.
InSystem FakeSystem(bool win9x, bool beforeVista, bool mediaCenter) {
    return {win9x, beforeVista, mediaCenter, FakeFolder, L"D:\\disc\\OvSetup.exe"};
}

// One line per action: kind, scope, target, name and value.
std::vector<std::wstring> Lines(const InActionList & list) {
    std::vector<std::wstring> lines;
    for (const auto & action : list) {
        const InActionInfo info = action->Info();
        wchar_t scope[8];
        // The scope is printed in hex, so the "d" and "e" in the expected lines are 13 and 14.
        swprintf(scope, 8, L"%x", unsigned(action->Scope()));
        lines.push_back(std::to_wstring(int(info.kind)) + L" " + scope + L" " + info.target + L"|" + info.name +
                        L"|" + info.value);
    }
    return lines;
}

// Builds a line in the same form as Lines, taking the number from the enum so that renumbering the
// kinds breaks no expectation. The rest must hold both bars even when name and value are empty, as
// in "X:\F8019||".
std::wstring L_(InActionKind kind, const wchar_t scope[], const std::wstring & rest) {
    return std::to_wstring(int(kind)) + L" " + scope + L" " + rest;
}

const wchar_t PROGRAM[] = L"C:\\Games\\Orvalis\\Ov.exe";
const std::wstring PRODUCT = L"Software\\Tallomer\\Orvalis";
const std::wstring UNINSTALL = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvalis";

} // namespace

TEST(InstBuild, WindowsNtWithBytes) {
    InstTestInit();
    const uint8_t bytes[4] = {'M', 'Z', 0, 0};
    InActionList list;
    // The bytes go to Ov.tmp, while the registry's Path and the shortcuts name PROGRAM, so the two
    // paths must not be mixed up.
    InBuildActionsFor(FakeSystem(false, false, false), list, PROGRAM, L"C:\\Games\\Orvalis\\Ov.tmp", bytes, 4);
    using K = InActionKind;
    // The order is part of the expectation: a folder stands before the files put in it, and a
    // registry key, written as a line with no value name, before its values. Each registry line
    // comes twice, with scope 1 for HKLM and scope 2 for HKCU.
    const std::vector<std::wstring> expected = {
        L_(K::Folder, L"0", L"C:\\Games\\Orvalis||"),
        L_(K::ProgramFile, L"0", L"C:\\Games\\Orvalis\\Ov.tmp||"),
        L_(K::RegString, L"1", L"HKLM\\Software\\Tallomer\\||"),
        L_(K::RegString, L"2", L"HKCU\\Software\\Tallomer\\||"),
        L_(K::RegString, L"1", L"HKLM\\" + PRODUCT + L"|Path|" + PROGRAM),
        L_(K::RegString, L"2", L"HKCU\\" + PRODUCT + L"|Path|" + PROGRAM),
        L_(K::RegString, L"1", L"HKLM\\" + PRODUCT + L"|Src|D:\\disc\\OvSetup.exe"),
        L_(K::RegString, L"2", L"HKCU\\" + PRODUCT + L"|Src|D:\\disc\\OvSetup.exe"),
        L_(K::FolderOwn, L"5", L"X:\\F8017\\Orvalis||"),
        L_(K::Shortcut, L"5", L"X:\\F8017\\Orvalis\\Orvalis.lnk||" + std::wstring(PROGRAM)),
        L_(K::WebShortcut, L"5", L"X:\\F8017\\Orvalis\\Orvalis Web Site.url||https://www.example.invalid"),
        L_(K::WebShortcut, L"5",
           L"X:\\F8017\\Orvalis\\Orvalis Support Web Site.url||https://support.example.invalid"),
        L_(K::FolderOwn, L"6", L"X:\\F8002\\Orvalis||"),
        L_(K::Shortcut, L"6", L"X:\\F8002\\Orvalis\\Orvalis.lnk||" + std::wstring(PROGRAM)),
        L_(K::WebShortcut, L"6", L"X:\\F8002\\Orvalis\\Orvalis Web Site.url||https://www.example.invalid"),
        L_(K::WebShortcut, L"6",
           L"X:\\F8002\\Orvalis\\Orvalis Support Web Site.url||https://support.example.invalid"),
        L_(K::FolderKept, L"d", L"X:\\F8019||"),
        L_(K::Shortcut, L"d", L"X:\\F8019\\Orvalis.lnk||" + std::wstring(PROGRAM)),
        L_(K::FolderKept, L"e", L"X:\\F8010||"),
        L_(K::Shortcut, L"e", L"X:\\F8010\\Orvalis.lnk||" + std::wstring(PROGRAM)),
        L_(K::RegString, L"1", L"HKLM\\" + UNINSTALL + L"||"),
        L_(K::RegString, L"2", L"HKCU\\" + UNINSTALL + L"||"),
        L_(K::RegString, L"1", L"HKLM\\" + UNINSTALL + L"|DisplayName|Orvalis"),
        L_(K::RegString, L"2", L"HKCU\\" + UNINSTALL + L"|DisplayName|Orvalis"),
        L_(K::RegString, L"1", L"HKLM\\" + UNINSTALL + L"|UninstallString|\"" + PROGRAM + L"\" -uninstall"),
        L_(K::RegString, L"2", L"HKCU\\" + UNINSTALL + L"|UninstallString|\"" + PROGRAM + L"\" -uninstall"),
    };
    // Comparing the whole list also catches an extra action, such as a Games Explorer entry or a
    // DeleteFiles line, which must not appear when bytes are given.
    EXPECT_EQ(Lines(list), expected);
}

TEST(InstBuild, WithoutBytesGamesExplorerAndCleanUpComeIn) {
    InstTestInit();
    InActionList list;
    // A null pointer with size 0 means no program bytes, and the target is then the program's own
    // path.
    InBuildActionsFor(FakeSystem(false, false, false), list, PROGRAM, PROGRAM, nullptr, 0);
    const std::vector<std::wstring> lines = Lines(list);
    const std::wstring ge = L"X:\\F8023\\Microsoft\\Windows\\GameExplorer\\{715A8E3D-2B0C-464F-9A61-D42783E51FB0}";
    using K = InActionKind;
    // After the registry's Src values: the Games Explorer entry first, then its task folders.
    const std::vector<std::wstring> games = {
        L_(K::GamesExplorer, L"d", std::wstring(PROGRAM) + L"||"),
        L_(K::Folder, L"d", ge + L"\\PlayTasks\\0\\||"),
        L_(K::Shortcut, L"d", ge + L"\\PlayTasks\\0\\Play.lnk||" + PROGRAM),
        L_(K::Folder, L"d", ge + L"\\SupportTasks\\0\\||"),
        L_(K::Shortcut, L"d", ge + L"\\SupportTasks\\0\\Orvalis Web Site.lnk||https://www.example.invalid"),
    };
    // This has to be an ASSERT: the iterators below reach element 8 + 5 = 13, and a shorter list
    // would be read past its end.
    ASSERT_GT(lines.size(), 8 + games.size());
    EXPECT_EQ(std::vector<std::wstring>(lines.begin() + 8, lines.begin() + 8 + long(games.size())), games);
    const std::vector<std::wstring> last = {
        L_(K::DeleteFiles, L"0", L"C:\\Games\\Orvalis\\Ov.dat||"),
        L_(K::DeleteFiles, L"0", L"C:\\Games\\Orvalis\\Ov.tmp||"),
        L_(K::DeleteFiles, L"0", L"C:\\Games\\Orvalis\\*.log||"),
    };
    // The clean-up must close the list, so it is compared from the end and does not depend on how
    // many shortcuts come before it.
    EXPECT_EQ(std::vector<std::wstring>(lines.end() - 3, lines.end()), last);
    // No upgrade keys from Windows 6 on, no Media Center without it.
    for (const std::wstring & line : lines) {
        EXPECT_EQ(line.find(L"GDFBinaryPath"), std::wstring::npos);
        EXPECT_EQ(line.find(L".mcl"), std::wstring::npos);
    }
}

TEST(InstBuild, OlderWindowsAndMediaCenter) {
    InstTestInit();
    InActionList list;
    // Called directly, without the folder and registry actions that InBuildActionsFor puts first,
    // so the indexes below count from the first task folder.
    InAddGameExplorerActions(FakeSystem(false, true, true), list, PROGRAM);
    const std::vector<std::wstring> lines = Lines(list);
    using K = InActionKind;
    // No Games Explorer entry before Windows 6; two roots of six task actions each.
    EXPECT_EQ(lines[0].substr(0, 2), std::to_wstring(int(K::Folder)) + L" ");
    const std::wstring mc = L"X:\\F8016\\Programs\\Accessories\\Media Center\\Media Center Programs";
    // The two roots of six actions take indexes 0 to 11, so Media Center starts at 12.
    EXPECT_EQ(lines[12], L_(K::Folder, L"5", mc + L"||"));
    // This shortcut lies in the game's folder, not in a menu, and adds -mce. Its path is the one
    // that MediaCenterLinkText below passes as the Run target.
    EXPECT_EQ(lines[13], L_(K::Shortcut, L"5", L"C:\\Games\\Orvalis\\Orvalis.lnk||" + std::wstring(PROGRAM) +
                                                   L" -mce"));
    EXPECT_EQ(lines[14], L_(K::WriteFile, L"5", mc + L"\\Orvalis.mcl||"));
    EXPECT_EQ(lines[15], L_(K::WriteFile, L"5", mc + L"\\Orvalis.jpg||"));
    const std::wstring guid = L"{715A8E3D-2B0C-464F-9A61-D42783E51FB0}";
    const std::wstring upgrade = L"Software\\Microsoft\\Windows\\CurrentVersion\\GameUX\\GamesToFindOnWindowsUpgrade\\";
    // Twelve task actions and four for Media Center leave four more, 20 in all.
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines[16], L_(K::RegString, L"1", L"HKLM\\" + upgrade + guid + L"|GDFBinaryPath|" + PROGRAM));
    EXPECT_EQ(lines[17], L_(K::RegString, L"1", L"HKLM\\" + upgrade + guid + L"|GameInstallPath|C:\\Games\\Orvalis"));
    // Under the user root the same key path sits below Software\Classes, unlike the machine
    // root's.
    EXPECT_EQ(lines[18], L_(K::RegString, L"2", L"HKCU\\Software\\Classes\\" + upgrade + guid + L"|GDFBinaryPath|" +
                                                    PROGRAM));
}

TEST(InstBuild, Windows9xFolders) {
    InstTestInit();
    InActionList list;
    // The program's name merely serves as one byte of data; a non-null pointer is enough to choose
    // the list with bytes.
    InBuildActionsFor(FakeSystem(true, true, false), list, PROGRAM, PROGRAM, PROGRAM, 1);
    std::vector<std::wstring> links;
    for (const auto & action : list) {
        // Web shortcuts have a kind of their own and are not collected here.
        if (action->Info().kind == InActionKind::Shortcut)
            links.push_back(action->Info().target);
    }
    // Two links remain of the four that the NT list has. The folder ids are 2 and 10 where NT uses
    // 8002 and 8010, and only the first link gets a subfolder of its own.
    EXPECT_EQ(links, (std::vector<std::wstring>{L"X:\\F2\\Orvalis\\Orvalis.lnk", L"X:\\F10\\Orvalis.lnk"}));
}

TEST(InstBuild, MediaCenterLinkText) {
    const std::string text = InMediaCenterLink("Orvalis", L"C:\\Games\\Orvalis\\Orvalis.lnk");
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // beginning of the text.
    EXPECT_EQ(text.rfind("<application\r\n\tTitle = \"Orvalis\"\r\n\tID = \"\"\r\n\tRun = "
                         "\"C:\\Games\\Orvalis\\Orvalis.lnk\"\r\n",
                         0),
              0u);
    // The space before each line end is part of the expected text. The image name is that of the
    // Orvalis.jpg written next to the .mcl file.
    EXPECT_NE(text.find("\tStartImage = \"Orvalis.jpg\" \r\n\tThumbnailImage = \"Orvalis.jpg\" \r\n"), std::string::npos);
    EXPECT_NE(text.find("\tCompanyName = \"Tallomer\"\r\n"), std::string::npos);
    // The tail is 4 + 14 + 2 = 20 characters, counting each CR and LF.
    EXPECT_EQ(text.substr(text.size() - 20), "/>\r\n</application>\r\n");
    // The built-in image is a JPEG.
    ASSERT_GT(IN_MEDIA_CENTER_IMAGE_SIZE, 4u);
    // FF D8 is the marker that opens every JPEG file.
    EXPECT_EQ(IN_MEDIA_CENTER_IMAGE[0], 0xFF);
    EXPECT_EQ(IN_MEDIA_CENTER_IMAGE[1], 0xD8);
}

TEST(InstSelfDelete, ScriptTextEscapesAndRefuses) {
    // Windows does not delete a running program's file, so the script repeats del until the file
    // is gone. Only then can rmdir succeed, as it removes empty folders only, and the script
    // deletes itself last because nothing after that could be read.
    EXPECT_EQ(InSelfDeleteScript(L"C:\\G\\Ov.exe", L"C:\\G", L"C:\\T\\_uninov$.bat"),
              ":l\r\ndel \"C:\\G\\Ov.exe\"\r\nif exist \"C:\\G\\Ov.exe\" goto l\r\nrmdir \"C:\\G\"\r\n"
              "del \"C:\\T\\_uninov$.bat\"\r\n");
    // A percent sign is doubled, so the command processor expands no variable in a path.
    EXPECT_EQ(InSelfDeleteScript(L"C:\\100%windir%\\Ov.exe", L"C:\\100%windir%", L"C:\\T\\s.bat"),
              ":l\r\ndel \"C:\\100%%windir%%\\Ov.exe\"\r\nif exist \"C:\\100%%windir%%\\Ov.exe\" goto l\r\n"
              "rmdir \"C:\\100%%windir%%\"\r\ndel \"C:\\T\\s.bat\"\r\n");
    // A quote could end the argument early; a character without an 8-bit form could become a wildcard.
    EXPECT_EQ(InSelfDeleteScript(L"C:\\a\" & del C:\\x\\Ov.exe", L"C:\\a", L"C:\\T\\s.bat"), "");
    // Here the quote is in the script's own path, which goes into the last del line and so needs
    // the same check as the program's path.
    EXPECT_EQ(InSelfDeleteScript(L"C:\\G\\Ov.exe", L"C:\\G", L"C:\\T\\\"s.bat"), "");
    // The hex escape ends at the backslash, so the name is the single character 4E2D, in both the
    // program path and the folder.
    EXPECT_EQ(InSelfDeleteScript(L"C:\\\x4e2d\\Ov.exe", L"C:\\\x4e2d", L"C:\\T\\s.bat"), "");
}
