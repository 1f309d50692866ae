// Stands in for the constant tables until they are built: the crash reporter keeps its
// own English texts, the alerts and the installer have theirs, other texts are empty and no
// string id is secure; the default key map binds slots 0-63 to made-up actions 128-191.
#include "Const/Const.h"
#include "Base/rtl/EdError.h"

#include <iterator>

namespace IConstStandIn {

// The installer's texts in English; the web addresses are settings with placeholder defaults.
const char * const INSTALLER_TEXTS[] = {
    "Orvalis",
    "&Location",
    "&Folders",
    "Select installation folder",
    "Invalid folder name",
    "Error: unable to create folder.",
    "OK",
    "Cancel",
    "C:\\Program Files",
    "Orvalis Web Site",
    "Orvalis Support Web Site",
    "https://www.example.invalid/",
    "https://support.example.invalid/",
    "The location you've chosen to install Orvalis is on a disk that doesn't have enough free space.\n"
    "    Required:  %u MB\n    Available: %u MB\n\n"
    "Please choose an alternate location or free additional disk space to proceed with installation.",
    "Uninstall Successful",
};

} // namespace IConstStandIn

const char * ConstGetEmbeddedText(uint32_t id) {
    ASSERT(id < CONST_EMBEDDED_TEXTS);
    if (id >= CONST_TEXT_INSTALLER && id < CONST_TEXT_INSTALLER + std::size(IConstStandIn::INSTALLER_TEXTS))
        return IConstStandIn::INSTALLER_TEXTS[id - CONST_TEXT_INSTALLER];
    if (id >= CONST_TEXT_CRASH_REPORTER && id < CONST_TEXT_CRASH_REPORTER + 10)
        return EdGetText(id - CONST_TEXT_CRASH_REPORTER);
    switch (id) {
    case CONST_TEXT_ALERT_TITLE: return "Orvalis";
    case CONST_TEXT_ALERT_YES:   return "Yes";
    case CONST_TEXT_ALERT_NO:    return "No";
    case CONST_TEXT_ALERT_OK:    return "OK";
    }
    return "";
}

const uint32_t * ConstGetSecureStringMask() {
    static const uint32_t s_words[(100298 + 31) / 32] = {};
    return s_words;
}

const uint32_t * ConstGetDefaultKeyMap() {
    struct KeyMap {
        uint32_t actions[117];
        constexpr KeyMap() : actions() {
            for (uint32_t slot = 0; slot < 64; ++slot)
                actions[slot] = 128 + slot;
        }
    };
    static constexpr KeyMap s_map;
    return s_map.actions;
}
