// Stands in for the connection layer's preference upload and territory queries until it is built.
#include "Net/Game/GcPrefs.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Net/Game/GcAccountInternal.h"

namespace IGcPrefs {

constexpr int32_t MULTI_LANGUAGE_TERRITORY = 2;
const uint32_t DISTRICT_LANGUAGES[] = {0, 2, 3, 4, 5, 9, 10};

#ifdef OV_DEV
GcTestUploadHook s_uploadHook;
#endif

} // namespace IGcPrefs

// Uploads nothing itself: the size is logged, a development build also passes the bytes to the
// hook if one is set, and the result is always 1.
int32_t GcUploadPrefs(uint32_t size, const void * bytes) {
    // Null bytes are accepted only together with size 0.
    ASSERT(size <= GC_PREFS_MAX_BYTES && (bytes || !size));
    LogPrintA(0, "GcUploadPrefs(%u)", size);
#ifdef OV_DEV
    if (IGcPrefs::s_uploadHook)
        IGcPrefs::s_uploadHook(size, bytes);
#endif
    return 1;
}

// Returns the language itself when territory 2 lists it, else 0: territory 2 gives 5 for 5 and 0
// for 6. Language 0 is listed as well, so a result of 0 does not tell the cases apart.
uint32_t GcGetDistrictLanguage(int32_t territory, uint32_t language) {
    if (territory != IGcPrefs::MULTI_LANGUAGE_TERRITORY)
        return 0;
    for (uint32_t district : IGcPrefs::DISTRICT_LANGUAGES)
        if (district == language)
            return language;
    return 0;
}

#ifdef OV_DEV
void GcTestSetUploadHook(GcTestUploadHook hook) {
    IGcPrefs::s_uploadHook = hook;
}

void GcTestSetAccountTerritory(int32_t territory) {
    IGcAccount::TheState().accountTerritory = territory;
}
#endif
