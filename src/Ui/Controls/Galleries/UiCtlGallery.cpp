// The Galleries folder: development builds' control galleries.
// Development builds: the control galleries by name. Gallery frames trace their placements,
// the notifications they receive and their focus changes, for the screen checks.
#include "Ui/Controls/Galleries/UiCtlGallery.h"
#ifdef OV_DEV
#include "Ui/Controls/Galleries/UiCtlGalleryButtons.h"
#include "Ui/Controls/Galleries/UiCtlGalleryCustomise.h"
#include "Ui/Controls/Galleries/UiCtlGalleryComplete.h"
#include "Ui/Controls/Galleries/UiCtlGalleryDialogs.h"
#include "Ui/Controls/Galleries/UiCtlGalleryDistrict.h"
#include "Ui/Controls/Galleries/UiCtlGalleryEdits.h"
#include "Ui/Controls/Galleries/UiCtlGalleryFocus.h"
#include "Ui/Controls/Galleries/UiCtlGalleryIme.h"
#include "Ui/Controls/Galleries/UiCtlGalleryLists.h"
#include "Ui/Controls/Galleries/UiCtlGalleryMarkup.h"
#include "Ui/Controls/Galleries/UiCtlGalleryModels.h"
#include "Ui/Controls/Galleries/UiCtlGalleryPages.h"
#include "Ui/Controls/Galleries/UiCtlGalleryProgress.h"
#include "Ui/Controls/Galleries/UiCtlGalleryScroll.h"
#include "Ui/Controls/Galleries/UiCtlGallerySkins.h"
#include "Ui/Controls/Galleries/UiCtlGallerySliders.h"
#include "Ui/Controls/Galleries/UiCtlGalleryTable.h"
#include "Ui/Cards/UiCardGallery.h"
#include "Ui/Shell/Loading/LdFrameGallery.h"
#include "Ui/Pregame/Characters/UiChInfoGallery.h"
#include "Ui/Pregame/Creation/CrDollGallery.h"
#include "Ui/Pregame/Creation/CrStepsGallery.h"
#include "Ui/Pregame/Characters/UiChSelectorGallery.h"
#include "Ui/Skill/GmCreationPartsGallery.h"
#include "Ui/Game/Hud/GmHudPartsGallery.h"
#include "Ui/Shell/Errors/UiErrorGallery.h"
#include "Ui/Shell/Development/UiMenusGallery.h"
#include "Ui/Shell/Names/UiNameGallery.h"
#include "Ui/Shell/GameScreen/UiReconnectGallery.h"
#include "Ui/Shell/Tabards/UiTabardGallery.h"
#include "Base/rtl/Log.h"

#include <cwchar>

namespace IUiCtlGallery {
namespace {

struct CGallery {
    const wchar_t * name;
    void (*create)();
};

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
    {L"hudparts", GmHudPartsGalleryCreate},
};

} // namespace
} // namespace IUiCtlGallery

bool UiCtlGalleryCreate(const wchar_t name[]) {
    for (const IUiCtlGallery::CGallery & gallery : IUiCtlGallery::GALLERIES) {
        if (std::wcscmp(gallery.name, name) == 0) {
            LogPrintW(0, L"UiCtlGallery: gallery %ls", name);
            gallery.create();
            return true;
        }
    }
    LogPrintW(LOG_LEVEL_ERROR, L"No control gallery is named %ls", name);
    return false;
}
#endif
