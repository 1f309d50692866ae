// The start-up update sequence: the servers' build against this program's, the new program
// fetched and handed to self-patching, or the start-up file set fetched; behind a splash window.
#include "Net/Game/Download/DnSplash.h"
#include "Net/Game/Download/DnArchive.h"
#include "Net/Game/Download/DnDlg.h"
#include "App/Inst.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/InFolder.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Str.h"
#include "Const/ConstView.h"
#include "Os/OsPatch.h"
#include "Os/OsPath.h"
#include "Os/OsSignature.h"
#include "Os/OsSystem.h"
#include "Os/OsThread.h"

#include <string>
#include <vector>

namespace IDnUpdate {

// The sleep is the loop's increment in DnRunUpdate, so the first round starts at once and a
// continue still waits before the next round.
constexpr uint32_t ROUND_MS = 10;
constexpr uint32_t START_SET = 0;
constexpr uint32_t FC_CLASS_URGENT = 2;
constexpr uint32_t ACCESS_DENIED = 4;
constexpr const char * REFUSED_TEXT =
    "Update Refused\n\nThe program downloaded as an update could not be verified as a newer build from the "
    "maker of this copy. It was not started.";

// An update runs CheckBuild, FetchBuild, WaitBuild, Apply. A current program runs CheckBuild,
// DiscInstall, FetchSet, WaitSet, Done. No step follows Failed: the loop stays in it until the
// splash window's Update returns false.
enum class Step { CheckBuild, FetchBuild, WaitBuild, Apply, DiscInstall, FetchSet, WaitSet, Done, Failed };

// Created late in a round when null, so a step may close it to show a dialog and the same or the
// next round opens a new one.
std::unique_ptr<CDnSplash> s_splash;
// Filled only in install mode, before the loop starts; Install builds its target path from it.
wchar_t s_folder[OS_PATH_CHARS];
// Kept from DnRunUpdate's argument so that DnApplyUpdate can choose between installing the image
// and running it.
bool s_installMode;
// Only the pointer is kept, so the text must outlive every reader; string literals do.
const char * s_stopReason;

// Whether files can be made beside the program; the access error class when not.
uint32_t ProbeBesideProgram() {
    wchar_t own[OS_PATH_CHARS];
    if (!PathGetExeFile(own, OS_PATH_CHARS))
        return ACCESS_DENIED;
    // The second name is tried only when the first cannot be opened; one success is enough.
    for (const wchar_t * extension : {L"tmp", L"000"}) {
        const std::wstring probe = OsPatchSibling(own, extension);
        OsHandle file = OsPatchOpenFile(probe.c_str(), true, 0);
        if (file == OS_INVALID_HANDLE)
            continue;
        OsCloseHandle(file);
        OsSetFileUserAccess(probe.c_str(), false);
        return 0;
    }
    return ACCESS_DENIED;
}

// A request's state, read once more when the file cache turned idle meanwhile.
uint32_t RequestState(uint32_t request) {
    // Commit first: it scans and sweeps the requests, so the state read next reflects files whose
    // storing has just ended.
    FcArchiveCommit();
    uint32_t state = FcGetRequestState(request);
    FcStats stats{};
    // The two queries take the file cache's lock separately, so the request can finish between
    // them. If the cache reports idle, the first answer is stale and is read again.
    if (state != FC_STATE_DONE && FcGetStats(&stats) == FC_STATE_DONE)
        state = FcGetRequestState(request);
    return state;
}

// A waiting step: on when the request is done, failed when no server can be found.
Step AfterWait(uint32_t state, Step waiting, Step next) {
    // Connection states other than these two keep the waiting step, so a slow connection is not a
    // failure.
    return state == FC_STATE_NO_SERVER ? Step::Failed : state == FC_STATE_DONE ? next : waiting;
}

// The new program may start only when its signature is the running program's signer's.
bool MayStart(const wchar_t path[]) {
    OsSignatureResult result = OS_SIGNATURE_UNREADABLE;
    if (OsSignatureMayLoad(path, &result))
        return true;
    LogPrintA(LOG_LEVEL_ERROR, "Update refused: the new program's signature is %s", OsSignatureResultName(result));
    return false;
}

// Copies the stored build into memory. The build must already be in the archive, as a missing one
// asserts; an empty or unreadable one returns false.
bool ReadBuild(uint32_t buildFileId, std::vector<uint8_t> * bytes) {
    uint32_t error = 0;
    HFile file = FileOpenStream(nullptr, buildFileId, 0, FILE_OPEN_READ, &error);
    ASSERTMSG(file, "Program build missing from the archive");
    uint32_t size = 0;
    const uint8_t * data = FileRead(file, &size);
    // Decided before the data is freed below, since the pointer may not be used after that.
    const bool read = data && size;
    if (read)
        bytes->assign(data, data + size);
    if (data)
        FileFreeData(file, data);
    HandleClose(file);
    return read;
}

// The splash goes first so that it does not stand beside the error box; DnRunUpdate's next round
// makes a new one.
void Refuse() {
    DnSplashClose();
    DnErrorBox(REFUSED_TEXT);
}

// Install mode: the build goes to the chosen folder's program file.
bool Install(const std::vector<uint8_t> & image) {
    wchar_t target[OS_PATH_CHARS], name[OS_PATH_CHARS];
    StrPrintfW(name, OS_PATH_CHARS, L"%ls.exe", AppGetShortName());
    PathCombine(target, s_folder, name, OS_PATH_CHARS);
    return InRunSelfUpdate(image.data(), image.size(), target, false);
}

// Install mode with an older build on the servers: this program is installed in its place.
bool InstallRunningProgram() {
    wchar_t own[OS_PATH_CHARS];
    std::vector<uint8_t> image;
    // Any failure to find or read the own program file, or an empty image, counts as a failed
    // installation.
    if (!PathGetExeFile(own, OS_PATH_CHARS) || !OsPatchReadFile(own, &image) || image.empty())
        return false;
    return Install(image);
}

} // namespace IDnUpdate

void DnSplashClose() {
    IDnUpdate::s_splash.reset();
}

// Returns true when the image was installed or handed to OsPatchRun, after which DnRunUpdate ends.
// False means the build could not be read, was refused or could not be installed.
bool DnApplyUpdate(uint32_t buildFileId, const wchar_t patchArgument[]) {
    using namespace IDnUpdate;
    (void)patchArgument;
    std::vector<uint8_t> image;
    if (!ReadBuild(buildFileId, &image))
        return false;
    wchar_t own[OS_PATH_CHARS];
    PathGetExeFile(own, OS_PATH_CHARS);
    // The image is checked as the file it becomes: written beside the program under the mutex
    // that the next generation waits on.
    OsPatchLock();
    const std::wstring written = OsPatchWriteImage(own, image.data(), image.size());
    // An empty path means that nothing was written, so the signature check is reached only with a
    // real file.
    if (written.empty() || !MayStart(written.c_str())) {
        if (!written.empty())
            OsPatchWriteFile(written.c_str(), nullptr, 0, 0);
        // Unlocked before Refuse, whose error box would otherwise hold the mutex for as long as it
        // is shown.
        OsPatchUnlock();
        Refuse();
        return false;
    }
    // Here the file beside the program served only the signature check; Install takes the bytes
    // from memory and needs no lock.
    if (s_installMode) {
        OsPatchWriteFile(written.c_str(), nullptr, 0, 0);
        OsPatchUnlock();
        return Install(image);
    }
    // Called with the mutex still held, unlike the two exits above.
    OsPatchRun(nullptr, 0, written.c_str(), false);
    return true;
}

const char * DnGetStopReason() {
    return IDnUpdate::s_stopReason;
}

void DnSetStopReason(const char reason[]) {
    IDnUpdate::s_stopReason = reason;
}

// Returns true only when the start-up set is complete and the program should go on. False covers a
// failure, a closed window, a program handed over and a finished full download, so false alone
// does not mean an error.
bool DnRunUpdate(bool installMode, bool fullDownload, bool discInstall, const wchar_t patchArgument[]) {
    using namespace IDnUpdate;
    s_installMode = installMode;
    s_stopReason = nullptr;
    if (installMode) {
        if (!InRequireAdmin())
            return false;
        InFolderChooseDefault(OS_PATH_CHARS, s_folder);
    }
    const uint32_t own = ConstGetBuildFileId();
    Step step = Step::CheckBuild;
    uint32_t request = 0;
    uint32_t build = 0;
    bool installOwn = false;  // the servers' build is older than this one
    for (;; OsSleep(ROUND_MS)) {
        // Steps that only start something leave this value, and the splash then shows a lookup.
        uint32_t state = FC_STATE_LOOKUP;
        switch (step) {
        case Step::CheckBuild:
            FcArchiveCommit();
            state = FcGetBuildId(&build);
            if (state == FC_STATE_NO_SERVER) {
                step = Step::Failed;
            } else if (state == FC_STATE_DONE) {
                // The probe runs only when the builds differ. A denied probe matters only in
                // install mode, where administrator rights are asked for again.
                if (build != own && ProbeBesideProgram() == ACCESS_DENIED && installMode &&
                    !InRequireAdmin())
                    return false;
                // With own build 0x20: servers' 0x10 installs this program in install mode and is
                // refused otherwise; 0x20 is fetched in install mode and otherwise goes on to the
                // file set; 0x30 is fetched in both.
                if (installMode && build < own) {
                    LogPrintA(LOG_LEVEL_ERROR, "The servers' build %#x is older than %#x: this one is installed",
                              build, own);
                    installOwn = true;
                    step = Step::Apply;
                } else if (!installMode && build <= own) {
                    if (build != own) {
                        LogPrintA(LOG_LEVEL_ERROR, "Update refused: the servers' build %#x is older than %#x", build,
                                  own);
                        Refuse();
                    }
                    step = Step::DiscInstall;
                } else {
                    step = Step::FetchBuild;
                }
            }
            break;
        case Step::FetchBuild:
            // FcRequestBuild asserts a known build id, which CheckBuild has obtained before this
            // step can be reached.
            request = FcRequestBuild();
            step = Step::WaitBuild;
            break;
        case Step::WaitBuild:
            state = RequestState(request);
            step = AfterWait(state, step, Step::Apply);
            break;
        case Step::DiscInstall:
            if (discInstall || installMode) {
                DnSplashClose();
                if (!DnDiscInstall())
                    return false;
            }
            step = Step::FetchSet;
            break;
        case Step::FetchSet: {
            uint32_t count = 0;
            const uint32_t * ids = ConstGetManifest(START_SET, &count);
            // With FC_REQ_ALL the expansion lists the whole manifest and the ids given here are
            // not used.
            request = FcRequestFiles(ids, count, FC_CLASS_URGENT | (fullDownload ? uint32_t(FC_REQ_ALL) : 0u));
            step = Step::WaitSet;
            break;
        }
        case Step::WaitSet:
            state = RequestState(request);
            step = AfterWait(state, step, Step::Done);
            break;
        case Step::Apply:
        case Step::Done:
            // Both steps report completion; Apply keeps doing so each round until the splash is
            // ready.
            state = FC_STATE_DONE;
            break;
        case Step::Failed:
            state = FC_STATE_NO_SERVER;
            break;
        }
        if (!s_splash)
            s_splash = installMode ? DnCreateInstallSplash(s_folder) : DnCreateSimpleSplash();
        FcStats stats{};
        FcGetStats(&stats);
        if (!s_splash->Update(state, stats)) {
            // A window closed by the user is the user's choice; the others are failures.
            if (!s_splash->Opened())
                s_stopReason = "the downloader's window cannot be opened (is the display reachable?)";
            else if (step == Step::Failed && !s_stopReason)
                s_stopReason = "no file server can be reached (Unable To Connect)";
            DnSplashClose();
            return false;
        }
        if (step == Step::Apply && s_splash->Ready()) {
            // After a successful hand-over or installation this program must not go on, hence
            // false.
            if (installOwn ? InstallRunningProgram() : DnApplyUpdate(build, patchArgument))
                return false;
            if (!installMode) {
                // Refused: this program goes on with its own build.
                step = Step::DiscInstall;
                continue;
            }
            s_splash->ShowInstallFailed();
            s_stopReason = "the program could not be installed";
            step = Step::Failed;
        }
        if (step == Step::Done) {
            s_splash->Repaint();
            // A full download ends here with false and sets no stop reason.
            return !fullDownload;
        }
    }
}
