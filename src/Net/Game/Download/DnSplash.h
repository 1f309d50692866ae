// The splash window of the start-up update and the update sequence behind it.
#pragma once
#include "Net/Game/Download/Dn.h"
#include "Net/Game/Files/Fc.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// A splash window: updated every round of the sequence with the connection state and counters.
class CDnSplash {
public:
    virtual ~CDnSplash() = default;
    // False once the window was closed or an error page acknowledged.
    virtual bool Update(uint32_t state, const FcStats & stats) = 0;
    // True when the update may be applied (the page that shows the download is up).
    virtual bool Ready() const = 0;
    // False while no window could be made.
    virtual bool Opened() const = 0;
    // The install splash's "Unable To Install" page.
    virtual void ShowInstallFailed() {}
    virtual void Repaint() = 0;
};

std::unique_ptr<CDnSplash> DnCreateSimpleSplash();
// folder: the install folder (260 characters), which the folder page may change.
std::unique_ptr<CDnSplash> DnCreateInstallSplash(wchar_t folder[]);

// The line of the simple splash for a phase: "Downloading ..." with kilobytes below 1,024,000
// bytes and megabytes from there on.
void DnFormatPhase(uint32_t phase, uint32_t bytes, uint32_t rate, char out[], size_t size);

// The reason DnGetStopReason gives (null: none); DnOpen and DnRunUpdate set it.
void DnSetStopReason(const char reason[]);
bool DnRunUpdate(bool installMode, bool fullDownload, bool discInstall, const wchar_t patchArgument[]);
bool DnApplyUpdate(uint32_t buildFileId, const wchar_t patchArgument[]);
void DnSplashClose();
