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

// Each entry's comment is its description in the README (tools/options_text.py).
constexpr CGallery GALLERIES[] = {
    // A focus container whose panels Tab and Shift+Tab walk.
    {L"focus", UiCtlGalleryFocusCreate},
    // Engine and product buttons, a check box, a radio row, a text and a picture.
    {L"buttons", UiCtlGalleryButtonsCreate},
    // A scrolling view over coloured bands.
    {L"scroll", UiCtlGalleryScrollCreate},
    // A mark-up text with bullets, a picture and a link.
    {L"markup", UiCtlGalleryMarkupCreate},
    // A titled, resizable window with message boxes over it.
    {L"dialogs", UiCtlGalleryDialogsCreate},
    // The product's name, password and input-method edit boxes with a tooltip, and a framed panel that its close
    // button removes.
    {L"edits", UiCtlGalleryEditsCreate},
    // Two lists of selectable rows.
    {L"lists", UiCtlGalleryListsCreate},
    // The product's input-method candidate list and reading window.
    {L"ime", UiCtlGalleryImeCreate},
    // A list of three columns with a header and 60 rows coloured by row.
    {L"table", UiCtlGalleryTableCreate},
    // A keyboard drop list near the screen's bottom, its pop-up opening above it, and a tab control of three pages.
    {L"pages", UiCtlGalleryPagesCreate},
    // The product's view, scroll bars, list, drop list, tab pages, links and expand button.
    {L"skins", UiCtlGallerySkinsCreate},
    // An error box with a text of links over a container, under the root as the screens' dialogs are.
    {L"errors", UiErrorGalleryCreate},
    // An engine progress bar with its percent label and the product's bars at 0, 50 and 100 percent and one running up.
    {L"progress", UiCtlGalleryProgressCreate},
    // A horizontal and a vertical slider.
    {L"sliders", UiCtlGallerySlidersCreate},
    // A window with its place handle, moved and resized by dragging the handle and nudged by the arrow keys, and a
    // drop-down menu.
    {L"customise", UiCtlGalleryCustomiseCreate},
    // The district selector in travel mode over made-up territories and counts.
    {L"district", UiCtlGalleryDistrictCreate},
    // The auto-complete edit near the screen's bottom with a group header, a divider, a statistic, a shy text, a
    // labelled edit and a selection ring.
    {L"complete", UiCtlGalleryCompleteCreate},
    // The character information panels of three made-up characters.
    {L"chinfo", UiChInfoGalleryCreate},
    // The reconnect question with its three-second countdown, opened afresh when declined.
    {L"reconnect", UiReconnectGalleryCreate},
    // The loading screen over the whole window with a map's loading picture, or with -devmap the rendered view of that
    // map.
    {L"loading", LdFrameGalleryCreate},
    // The 3-D card chooser with five cards rising onto their arc, chosen by the arrow keys and the mouse.
    {L"cards", UiCardGalleryCreate},
    // A character name entry whose rule lines tick and cross as a name is typed.
    {L"names", UiNameGalleryCreate},
    // The character list selector with live portraits of three characters and an empty slot.
    {L"chselector", UiChSelectorGalleryCreate},
    // Character creation's step bar over the campaign, profession, sex, appearance, body and name steps, with live
    // previews.
    {L"crsteps", CrStepsGalleryCreate},
    // The controls the creation steps host: four character dolls, an item image and a picker of the eight creation
    // dyes.
    {L"creationparts", GmCreationPartsGalleryCreate},
    // Character creation's equipment doll at the body step, with its download indicator and the item colour pickers.
    {L"crdoll", CrDollGalleryCreate},
    // Guild tabard views of made-up designs.
    {L"tabards", UiTabardGalleryCreate},
    // A drop-down menu whose entries have icons, a section with its title bar and a re-authentication panel.
    {L"menus", UiMenusGalleryCreate},
    // A 3-D model view of a catalogue box under a coloured light, turned by its button, and a guild web link.
    {L"models", UiCtlGalleryModelsCreate},
    // The HUD parts: a mission status line with its panel and three buttons, and a character action button whose menu opens below it.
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
