// Development builds: the downloader's archive of a test's own.
#include "Net/Game/Download/DnArchive.h"
#ifdef OV_DEV
#include "Base/rtl/DnsName.h"
#include "Base/rtl/File.h"
#include "Net/Game/Download/Dn.h"
#include "Net/Game/Files/Fc.h"
#include "Net/Game/Files/FcInternal.h"

// The reset and the path must come before the open, which reads the path. The port is stored
// through the archive's own file object, so it has to wait until the open has succeeded.
bool DnArchiveTestOpen(const wchar_t path[], uint32_t fileServerPort) {
    DnTestReset();
    DnArchiveTestSetPath(path);
    if (!DnArchiveOpen(true))
        return false;
    if (fileServerPort) {
        DnsNameSetDomain(FC_DNS_DOMAIN, L"localhost");
        FcSrvSavePort(static_cast<CExeFile *>(FileGetObject(DnArchiveGet())), fileServerPort);
    }
    return true;
}

void DnArchiveTestClose() {
    if (DnArchiveIsOpen())
        DnArchiveClose();
    // Cleared after the close, so later opens use the normal path.
    DnArchiveTestSetPath(nullptr);
    DnTestReset();
}
#endif
