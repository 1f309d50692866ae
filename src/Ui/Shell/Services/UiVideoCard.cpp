/*
 * Decides at start-up whether to go on with the installed video card, by matching its vendor and
 * device ids against two tables. The order of the tests sets how often the player is asked: the
 * first table is searched before the remembered device id is compared, the second only after. Both
 * lead to the same question, whose answer becomes the result.
 */
#include "Ui/Shell/Services/UiVideoCard.h"
#include "Ui/Shell/Services/UiPrefs.h"
#include "App/Alert.h"
#include "App/PrApi.h"
#include "Base/rtl/Log.h"
#include "Const/Const.h"
#include "Os/OsWindow.h"

namespace IUiVideoCard {

// PCI ids, ranges inclusive.
struct CardRange {
    uint16_t vendor;
    uint16_t first;
    uint16_t last;
};

constexpr uint16_t VENDOR_A = 0x1002;
constexpr uint16_t VENDOR_N = 0x10DE;
constexpr uint16_t VENDOR_I = 0x8086;
constexpr uint16_t VENDOR_S = 0x5333;

constexpr CardRange ALWAYS_REFUSED[] = {
    {VENDOR_N, 0x0020, 0x0020}, {VENDOR_N, 0x0028, 0x002D}, {VENDOR_N, 0x002E, 0x002F},
    {VENDOR_N, 0x00A0, 0x00A0}, {VENDOR_S, 0x8A26, 0x8A26}, {VENDOR_S, 0x8D04, 0x8D04},
};
// The vendor 0x5333 is not listed, so its cards outside the first table are treated as those of an
// unknown vendor.
constexpr uint16_t KNOWN_VENDORS[] = {VENDOR_A, VENDOR_N, VENDOR_I};
constexpr CardRange REFUSED_ON_FIRST_SIGHT[] = {
    {VENDOR_A, 0x4337, 0x4337}, {VENDOR_A, 0x4C59, 0x4C5A}, {VENDOR_A, 0x4C57, 0x4C57},
    {VENDOR_A, 0x5159, 0x515A}, {VENDOR_A, 0x5144, 0x5144}, {VENDOR_A, 0x5157, 0x5157},
    {VENDOR_I, 0x7800, 0x7800}, {VENDOR_I, 0x7120, 0x712A}, {VENDOR_I, 0x1132, 0x1132},
    {VENDOR_I, 0x2562, 0x2562}, {VENDOR_I, 0x3582, 0x3582}, {VENDOR_I, 0x2572, 0x2572},
    {VENDOR_N, 0x0100, 0x010F}, {VENDOR_N, 0x0110, 0x011F}, {VENDOR_N, 0x0150, 0x015F},
};

constexpr PrefValueId PREF_LAST_DEVICE = 12;
constexpr uint32_t TEXT_UNSUPPORTED_CARD = 57;
constexpr uint32_t TEXT_CONTINUE = 56;
constexpr uint32_t PAGE_UNSUPPORTED_CARD = 2;

template <size_t N>
bool InRanges(const CardRange (&ranges)[N], uint32_t vendor, uint32_t device) {
    for (const CardRange & range : ranges)
        if (range.vendor == vendor && device >= range.first && device <= range.last)
            return true;
    return false;
}

bool IsKnownVendor(uint32_t vendor) {
    for (uint16_t known : KNOWN_VENDORS)
        if (known == vendor)
            return true;
    return false;
}

// The player decides; a card kept has to validate again once its window is back.
int Warn(HGrDevice device) {
    const OsWindow window = GrDeviceGetWindow(device);
    // The window is restored only when the player goes on; after a refusal it stays minimised.
    OsWindowMinimize(window);
    const int answer = AlertAsk(ConstGetEmbeddedText(TEXT_UNSUPPORTED_CARD), ConstGetEmbeddedText(TEXT_CONTINUE),
                                PAGE_UNSUPPORTED_CARD);
    if (!answer)
        return 0;
    OsWindowRestore(window);
    // A yes still becomes 0 when the device fails to validate.
    return GrDeviceValidate(device) ? answer : 0;
}

} // namespace IUiVideoCard

int UiCheckVideoCard(HGrDevice device) {
    using namespace IUiVideoCard;
    const uint32_t deviceId = GrDeviceGetOption(device, GR_OPT_DEVICE_ID);
    const uint32_t vendor = GrDeviceGetOption(device, GR_OPT_VENDOR_ID);
#ifdef OV_DEV
    LogPrintA(0, "trace ui card vendor 0x%04x device 0x%04x last 0x%04x", vendor, deviceId,
              UiPrefValue(PREF_LAST_DEVICE));
#endif
    if (InRanges(ALWAYS_REFUSED, vendor, deviceId))
        return Warn(device);
    // In a playback this reads the preference's default and the store below does nothing, so no
    // card is remembered.
    if (deviceId == UiPrefValue(PREF_LAST_DEVICE))
        return 1;
    // Stored before the question, so a card counts as seen whatever the answer. Vendor 0x8086 with
    // device 0x7125 lies in 0x7120-0x712A: the first start stores 0x7125 and asks, the next
    // returns 1 at the comparison above.
    UiPrefSetValue(PREF_LAST_DEVICE, deviceId);
    if (!IsKnownVendor(vendor) || InRanges(REFUSED_ON_FIRST_SIGHT, vendor, deviceId))
        return Warn(device);
    return 1;
}
