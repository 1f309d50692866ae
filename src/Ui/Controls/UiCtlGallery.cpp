// Development builds: the control galleries by name. Gallery frames trace their placements,
// the notifications they receive and their focus changes, for the screen checks.
#include "Ui/Controls/UiCtlGallery.h"
#ifdef OV_DEV
#include "Ui/Controls/UiCtlGalleryButtons.h"
#include "Ui/Controls/UiCtlGalleryCustomise.h"
#include "Ui/Controls/UiCtlGalleryComplete.h"
#include "Ui/Controls/UiCtlGalleryDialogs.h"
#include "Ui/Controls/UiCtlGalleryDistrict.h"
#include "Ui/Controls/UiCtlGalleryEdits.h"
#include "Ui/Controls/UiCtlGalleryFocus.h"
#include "Ui/Controls/UiCtlGalleryIme.h"
#include "Ui/Controls/UiCtlGalleryLists.h"
#include "Ui/Controls/UiCtlGalleryMarkup.h"
#include "Ui/Controls/UiCtlGalleryModels.h"
#include "Ui/Controls/UiCtlGalleryPages.h"
#include "Ui/Controls/UiCtlGalleryProgress.h"
#include "Ui/Controls/UiCtlGalleryScroll.h"
#include "Ui/Controls/UiCtlGallerySkins.h"
#include "Ui/Controls/UiCtlGallerySliders.h"
#include "Ui/Controls/UiCtlGalleryTable.h"
#include "Ui/Cards/UiCardGallery.h"
#include "Ui/LdFrameGallery.h"
#include "Ui/Pregame/UiChInfoGallery.h"
#include "Ui/Pregame/CrDollGallery.h"
#include "Ui/Pregame/CrStepsGallery.h"
#include "Ui/Pregame/UiChSelectorGallery.h"
#include "Ui/Skill/GmCreationPartsGallery.h"
#include "Ui/UiErrorGallery.h"
#include "Ui/UiMenusGallery.h"
#include "Ui/UiNameGallery.h"
#include "Ui/UiReconnectGallery.h"
#include "Ui/UiTabardGallery.h"
#include "Base/rtl/Log.h"

#include <cwchar>

namespace IUiCtlGallery {
namespace {

// The creators take nothing and return nothing, so a true from UiCtlGalleryCreate means that a
// name matched, not that the gallery's frames were built successfully.
struct CGallery {
    const wchar_t * name;
    void (*create)();
};

// A new gallery needs its header included above and a row here. The order of the rows has no
// effect as long as the names differ; of two equal names only the first would ever be found. A
// name need not resemble its function: "loading" runs LdFrameGalleryCreate.
constexpr CGallery GALLERIES[] = {
    {L"focus", UiCtlGalleryFocusCreate},
    {L"buttons", UiCtlGalleryButtonsCreate},
    {L"scroll", UiCtlGalleryScrollCreate},
    {L"markup", UiCtlGalleryMarkupCreate},
    {L"dialogs", UiCtlGalleryDialogsCreate},
    {L"edits", UiCtlGalleryEditsCreate},
    {L"lists", UiCtlGalleryListsCreate},
    {L"ime", UiCtlGalleryImeCreate},
    {L"table", UiCtlGalleryTableCreate},
    {L"pages", UiCtlGalleryPagesCreate},
    {L"skins", UiCtlGallerySkinsCreate},
    {L"errors", UiErrorGalleryCreate},
    {L"progress", UiCtlGalleryProgressCreate},
    {L"sliders", UiCtlGallerySlidersCreate},
    {L"customise", UiCtlGalleryCustomiseCreate},
    {L"district", UiCtlGalleryDistrictCreate},
    {L"complete", UiCtlGalleryCompleteCreate},
    {L"chinfo", UiChInfoGalleryCreate},
    {L"reconnect", UiReconnectGalleryCreate},
    {L"loading", LdFrameGalleryCreate},
    {L"cards", UiCardGalleryCreate},
    {L"names", UiNameGalleryCreate},
    {L"chselector", UiChSelectorGalleryCreate},
    {L"crsteps", CrStepsGalleryCreate},
    {L"creationparts", GmCreationPartsGalleryCreate},
    {L"crdoll", CrDollGalleryCreate},
    {L"tabards", UiTabardGalleryCreate},
    {L"menus", UiMenusGalleryCreate},
    {L"models", UiCtlGalleryModelsCreate},
};

} // namespace
} // namespace IUiCtlGallery

// The name must be a terminated string and not null, since wcscmp reads it directly. An empty name
// matches no row and ends in the error line.
bool UiCtlGalleryCreate(const wchar_t name[]) {
    for (const IUiCtlGallery::CGallery & gallery : IUiCtlGallery::GALLERIES) {
        // The match is exact and case-sensitive: "focus" finds the first row, while "Focus" or
        // "focus2" runs through the whole table and fails.
        if (std::wcscmp(gallery.name, name) == 0) {
            // Logged before the creator runs, so this line stands ahead of whatever the gallery
            // traces while it is built. The %ls form states the wide string outright, because a
            // bare %s in a wide format differs between platforms.
            LogPrintW(0, L"UiCtlGallery: gallery %ls", name);
            gallery.create();
            return true;
        }
    }
    LogPrintW(LOG_LEVEL_ERROR, L"No control gallery is named %ls", name);
    return false;
}
#endif
