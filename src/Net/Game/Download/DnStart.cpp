/*
 * Takes the downloader through its life around the application context. DnOpen must run before the
 * context exists, DnStart while it does and DnShutdown after it is gone, as their assertions
 * demand. DnOpen opens the archive, which DnStart hands to the file client before running the
 * update. DnShutdown stops the client before it closes that archive.
 */
#include "Net/Game/Download/Dn.h"
#include "Net/Game/Download/DnArchive.h"
#include "Net/Game/Download/DnDlg.h"
#include "Net/Game/Download/DnSplash.h"
#include "Net/Game/Download/DnTrack.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Prop.h"
#include "Os/OsInstance.h"
#include "Os/OsPatch.h"

namespace IDnStart {

constexpr uint32_t TEXT_ALREADY_RUNNING = 11;

// DnStart can return before FcStart when the downloader is disabled; this keeps FcStop paired with
// a start.
bool s_started;

} // namespace IDnStart

bool DnOpen() {
    ASSERT(!PropGetContext());
    // The temporary copy of a self-update ends here once it has started the real program.
    if (!OsPatchCleanup()) {
        DnArchiveOpen(false);
        return false;
    }
    uint32_t notFound = 0;
    if (OsActivateExistingInstance(DnGetTitle(), &notFound)) {
        DnSetStopReason("another copy of the program is running");
        if (notFound)
            DnErrorBox(ConstGetEmbeddedText(IDnStart::TEXT_ALREADY_RUNNING));
        DnArchiveOpen(false);
        return false;
    }
    return DnArchiveOpen(true);
}

bool DnStart(bool installMode, bool fullDownload, bool discInstall, const wchar_t patchArgument[],
             uint32_t nameFlags) {
    ASSERT(PropGetContext() && PropIsInteractive());
    if (!DnIsEnabled())
        return true;
    FcStart(DnArchiveGet(), nameFlags);
    // Set before the update runs, so DnShutdown also stops the client after a failed update.
    IDnStart::s_started = true;
    DnSetMode(0);
    return DnRunUpdate(installMode, fullDownload, discInstall, patchArgument);
}

void DnShutdown() {
    ASSERT(!PropGetContext());
    DnSplashClose();
    if (IDnStart::s_started) {
        IDnStart::s_started = false;
        FcStop();
    }
    DnArchiveClose();
    DnFreeTracked();
}

void DnCloseSplash() {
    DnSplashClose();
}
