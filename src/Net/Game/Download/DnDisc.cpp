// Disc install: the archives of the installation discs are copied into the data archive.
#include "Net/Game/Download/DnArchive.h"
#include "Net/Game/Download/DnDlg.h"
#include "Base/rtl/InText.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Profile.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"
#include "Exe/ExeFile.h"
#include "Os/OsPath.h"
#include "Os/OsThread.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace IDnDisc {

constexpr uint32_t TEXT_INSTALLING = 24;
constexpr uint32_t TEXT_INSERT = 25;
constexpr uint32_t TEXT_VIRUS = 26;
constexpr uint32_t TEXT_OK = 13;
constexpr uint32_t ID_PERCENT = 2;
constexpr uint32_t ID_OK = 1;
constexpr uint32_t PROGRESS_MS = 500;
constexpr const wchar_t * SECTION = L"CDROM";

#ifdef OV_DEV
std::wstring s_testFolder;
// Tells an empty test folder, which means no disc is registered, from no test folder at all.
bool s_testFolderSet;
DnDiscTestPrompt s_testPrompt;
#endif

// What a disc's description says.
struct Disc {
    // The two byte counts are this disc's share and the whole set's. Disc numbers run from 1 to
    // count, and the chapter has to be the same on each disc of a set.
    uint32_t bytes, totalBytes, number, count, chapter;
};

// What CopyProgress needs to turn one disc's progress into that of the whole set: the bytes of the
// discs before it, its own bytes and the set's total.
struct Copy {
    CDnDialog * window;
    uint64_t earlier, discBytes, total;
    uint32_t lastMs;
    bool shownOnce;
};

void ShowInstallPage(CDnDialog & window) {
    window.ClearControls();
    window.AddPageBase();
    window.Add({DnText(0, {28, 234, 484, 254}, DN_LIGHT, ALERT_TEXT_BOLD, ConstGetEmbeddedText(TEXT_INSTALLING)),
                DnPercentBar(ID_PERCENT, {28, 254, 484, 278}, DN_GREY, DN_LIGHT),
                DnText(0, {56, 310, 484, 350}, DN_LIGHT, ALERT_TEXT_WRAP | ALERT_TEXT_BOLD,
                       ConstGetEmbeddedText(TEXT_VIRUS))});
}

// The prompt for disc n on the install window; true when it was answered, false when closed.
bool AskForDisc(CDnDialog & window, uint32_t disc) {
#ifdef OV_DEV
    if (s_testPrompt)
        return s_testPrompt(disc);
#endif
    char text[256];
    // The embedded text is itself the format, so it must take exactly one unsigned number.
    std::snprintf(text, sizeof(text), ConstGetEmbeddedText(TEXT_INSERT), disc);
    window.ClearControls();
    window.AddPageBase();
    window.Add({DnText(0, {28, 250, 484, 300}, DN_LIGHT, ALERT_TEXT_WRAP | ALERT_TEXT_HEIGHT_22, text),
                DnButton(ID_OK, {350, 308, 484, 332}, DN_GREY, DN_LIGHT, true, ConstGetEmbeddedText(TEXT_OK))});
    bool answered = false;
    // Pump returns false once the window is closed, which ends the wait without an answer.
    while (!answered && window.Pump()) {
        answered = window.TakeCommand() == ID_OK;
        if (!answered)
            OsSleep(DN_PUMP_MS);
    }
    if (!answered)
        return false;
    // The prompt removed the percent bar, which CopyProgress sets by id, so the install page has
    // to come back before copying.
    ShowInstallPage(window);
    return true;
}

bool LoadDisc(const std::wstring & folder, Disc * disc) {
    HProfile profile = ProfileCreate();
    const std::wstring path = folder + L"..\\CDROM.ini";
    const bool loaded = ProfileLoadFile(profile, path.c_str());
    if (loaded) {
        // Bytes and Disc each hold two values, told apart by the last argument.
        disc->bytes = ProfileGetUnsigned(profile, SECTION, L"Bytes", 1, 0);
        disc->totalBytes = ProfileGetUnsigned(profile, SECTION, L"Bytes", 1, 1);
        disc->number = ProfileGetUnsigned(profile, SECTION, L"Disc", 1, 0);
        disc->count = ProfileGetUnsigned(profile, SECTION, L"Disc", 1, 1);
        disc->chapter = ProfileGetUnsigned(profile, SECTION, L"Chapter", 0, 0);
    }
    HandleClose(profile);
    return loaded;
}

// A description that cannot be right stops the install with a message naming it.
bool CheckDisc(const Disc & disc, const Disc & first, uint64_t earlier) {
    const char * fault = nullptr;
    // Disc 3 of 2 is refused, and so is a disc larger than its set or one that follows discs
    // already filling the first disc's total. The last test also makes that total nonzero, which
    // CopyProgress relies on when it divides by it.
    if (!disc.count || !disc.number || disc.number > disc.count)
        fault = "disc number out of range";
    else if (!disc.totalBytes || disc.bytes > disc.totalBytes || earlier >= first.totalBytes)
        fault = "byte counts out of range";
    if (!fault)
        return true;
    char text[256];
    std::snprintf(text, sizeof(text), "Invalid installation disc\n\nThe disc's CDROM.ini is not valid (%s: disc %u of %u).",
                  fault, disc.number, disc.count);
    LogPrintA(LOG_LEVEL_ERROR, "%s", text);
    DnErrorBox(text);
    return false;
}

// Returns 1 to go on and 0 to stop the copy, which happens once the window has been closed.
int CopyProgress(void * data, uint64_t done, uint64_t total) {
    auto * copy = static_cast<Copy *>(data);
    // Real time: the install runs inside one event handler, where the context's clock stands still.
    const uint32_t now = TimeGetRealMs();
    // The first call for a disc is shown at once, later ones at most every 500 ms. The unsigned
    // difference stays right when the clock wraps around.
    if (copy->shownOnce && now - copy->lastMs < PROGRESS_MS)
        return 1;
    copy->shownOnce = true;
    copy->lastMs = now;
    const double part = total ? double(done) / double(total) : 1.0;
    // With 400 of 1000 bytes on earlier discs and a disc of 600 half copied, this gives 30 + 40 =
    // 70 percent.
    const double percent = (part * double(copy->discBytes) / double(copy->total) +
                            double(copy->earlier) / double(copy->total)) * 100.0;
    copy->window->SetValue(ID_PERCENT, uint32_t(std::min(percent, 100.0)));
    return copy->window->Pump() ? 1 : 0;
}

std::wstring DiscArchivePath(const std::wstring & folder, uint32_t number) {
    wchar_t name[OS_PATH_CHARS];
    // Disc 1 has the plain name; later discs add their number before the extension, such as 2.dat
    // for the second.
    if (number > 1)
        StrPrintfW(name, OS_PATH_CHARS, L"%ls%u.dat", AppGetShortName(), number);
    else
        StrPrintfW(name, OS_PATH_CHARS, L"%ls.dat", AppGetShortName());
    return folder + name;
}

bool DiscFolder(std::wstring * folder) {
    // Starts empty, so a path left unwritten reads as no disc folder.
    wchar_t path[OS_PATH_CHARS] = {};
#ifdef OV_DEV
    if (s_testFolderSet)
        StrCopyW(path, s_testFolder.c_str(), OS_PATH_CHARS);
    else
#endif
        InGetCdPath(path, OS_PATH_CHARS);
    if (!path[0])
        return false;
    *folder = path;
    // The other functions append names directly to the folder, so it must end in a separator.
    if (folder->back() != L'\\' && folder->back() != L'/')
        *folder += L'\\';
    return true;
}

// Copies every disc; false when cancelled or a description is wrong.
bool InstallDiscs(CDnDialog & window, const std::wstring & folder, uint32_t * chapter) {
    Disc first{};
    uint64_t earlier = 0;
    for (uint32_t i = 1;; ++i) {
        Disc disc{};
        // Repeats until the description is that of disc i from the first disc's chapter. It is
        // read again after each prompt, since another disc may be in by then.
        for (;;) {
            if (!LoadDisc(folder, &disc)) {
                if (!AskForDisc(window, i))
                    return false;
                continue;
            }
            if (i == 1) {
                // Set on each pass for disc 1, so if a wrong disc was in at the start, the right
                // one replaces it as the reference for the set.
                first = disc;
                *chapter = disc.chapter;
            }
            // Runs before the number is compared, so an invalid description ends the install
            // instead of prompting for another disc.
            if (!CheckDisc(disc, first, earlier))
                return false;
            if (disc.number == i && disc.chapter == first.chapter)
                break;
            if (!AskForDisc(window, i))
                return false;
        }
        HArchive source = nullptr;
        // An archive that does not open is handled like a missing disc: ask, then try again.
        for (;;) {
            uint32_t error = 0;
            source = FileOpenArchive(DiscArchivePath(folder, i).c_str(), FILE_OPEN_READ | FILE_OPEN_READONLY, &error,
                                     nullptr);
            if (source)
                break;
            if (!AskForDisc(window, i))
                return false;
        }
        auto * from = static_cast<CExeFile *>(FileGetObject(source));
        TArray<ArchiveListRecord> listing;
        ExeFileListEntries(from, &listing);
        bool cancelled = false;
        Copy copy{&window, earlier, disc.bytes, first.totalBytes, 0, false};
        if (listing.Count())
            ExeFileCopyEntries(from, static_cast<CExeFile *>(FileGetObject(DnArchiveGet())), &listing, CopyProgress,
                               &copy, &cancelled);
        // Closed before the cancel test, so that both ways out release the disc's archive.
        HandleClose(source);
        if (cancelled)
            return false;
        // The first disc's count decides how many discs are copied.
        if (i >= first.count)
            return true;
        earlier += disc.bytes;
    }
}

} // namespace IDnDisc

// The data archive must already be open, as InstallDiscs gets it through DnArchiveGet.
bool DnDiscInstall() {
    using namespace IDnDisc;
    std::wstring folder;
    if (!DiscFolder(&folder))
        return true;
    CDnDialog window;
    if (!window.Create())
        return false;
    ShowInstallPage(window);
    window.Pump();
    uint32_t chapter = 0;
    const bool installed = InstallDiscs(window, folder, &chapter);
    // The chapter is recorded after the last disc, so a cancelled install does not mark it as
    // installed.
    if (installed)
        InSetChapterInstalled(chapter);
    window.Destroy();
    return installed;
}

#ifdef OV_DEV
// An empty string and null differ: empty makes the install succeed with nothing to do, null goes
// back to the registered folder.
void DnDiscTestSetFolder(const wchar_t folder[]) {
    IDnDisc::s_testFolderSet = folder != nullptr;
    IDnDisc::s_testFolder = folder ? folder : L"";
}

// Null brings back the prompt in the window.
void DnDiscTestSetPrompt(DnDiscTestPrompt prompt) {
    IDnDisc::s_testPrompt = prompt;
}
#endif
