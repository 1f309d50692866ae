/*
 * Builds a window of slider rows and passes each change of a distance slider on to the sound
 * system. DlgDevSoundProc drives it: creation builds the rows and registers their layout, and a
 * child's notification goes to Changed, which stores the value, rewrites the row's label and, for
 * a distance, calls TellSound. The values live in file-level arrays, so they outlast the window
 * and a reopened one starts from them. A row takes three successive child ids, which is how a
 * slider's id leads back to its row and its array entry.
 */
#include "Ui/Shell/Development/DlgDevSound.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Controls/Scroll/CtlSlider.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Engine/Sound/Snd.h"
#include "Ui/Controls/Text/UiCtlTip.h"
#include "Ui/Shell/Development/DlgDevLiteral.h"
#include "Ui/Shell/Options/UiSlider.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace IDlgDevSound {
namespace {

constexpr uint32_t POPUP_STYLE = 0x20;
constexpr uint32_t LABEL_STYLE = 0x20000, FIRST_LABEL_STYLE = 0xa0000;
constexpr wchar_t  FORM[] = L"GmView-DlgDevSound";
constexpr int32_t  ROW_FIRST = 24, ROW_STEP = 24, ROW_HEIGHT = 24;
constexpr int32_t  NAME_X = 20, NAME_WIDTH = 64, SLIDER_X = 84, SLIDER_WIDTH = 256, VALUE_X = 340, VALUE_WIDTH = 64;
constexpr int32_t  DERIVED_WIDTH = 192, DIALOG_WIDTH = 404, BELOW_LAST_ROW = 12;
constexpr uint32_t DISTANCE_ROWS = 4;
constexpr int32_t  CATEGORY_LOWEST = -4000, CATEGORY_HIGHEST = 0;

enum Format { HUNDREDTHS, PER_CENT, FEET, SIGNED };

struct Distance {
    const wchar_t * name;
    CtlSliderRange  range;
    Format          format;
};
// The order is fixed: the index is the row, the index in s_distances and, times three, the row's
// first child id. ShowDerived and TellSound read s_distances by these positions. The ranges are in
// the stored whole numbers, so FallOff's 0 to 1000 reads as 0.00 to 10.00.
constexpr Distance DISTANCES[DISTANCE_ROWS] = {{L"FallOff", {0, 1000}, HUNDREDTHS},
                                               {L"MinDist", {0, 100}, PER_CENT},
                                               {L"MaxDist", {1, 10000}, PER_CENT},
                                               {L"DefDist", {1, 500}, FEET}};

struct Category {
    const wchar_t * name;
    uint32_t        id;
    int32_t         value;
};
Category s_categories[DLG_DEV_SOUND_CATEGORIES] = {
    {L"default", 0xd2fa8d3f, 0}, {L"fires", 0x3049771a, 0},   {L"watfall", 0x8c13aa79, 0}, {L"shrine", 0x31bdb362, 0},
    {L"skillb", 0x308ed5ef, 0},  {L"skills", 0x36b2355f, 0},  {L"skillw", 0x37d8d744, 0},  {L"axehit", 0x370b4b3e, 0},
    {L"hamhit", 0x370b57d9, 0},  {L"swohit", 0x370b5dd1, 0},  {L"arrhit", 0x370b6397, 0},  {L"maghit", 0x370b4d88, 0},
    {L"woosh", 0x302127fa, 0},   {L"plyvoc", 0x30fee5ee, 0},  {L"monvoc", 0x30fed186, 0},  {L"ambloop", 0xb0bdff3a, 0},
    {L"ambone", 0x31be8251, 0},  {L"feet", 0x30036023, 0},    {L"chamhit", 0xd204e481, 0}, {L"caxehit", 0xd203c294, 0},
    {L"cmaghit", 0xd203f73a, 0}, {L"carrhit", 0xd205f293, 0}, {L"speech", 0x32b8cbb6, 0},
};

// Fall-off in hundredths, the distances in per cent of the default distance, which is in feet.
int32_t  s_distances[DISTANCE_ROWS] = {100, 30, 1200, 90};
uint32_t s_open;

// The default distance is kept in feet but handed to the sound system in units: 90 feet become
// 1080.
constexpr float FEET_TO_UNITS = 12.0f;

// The formatted text must fit 64 characters with its terminator. The child must exist already, as
// it is looked up by id.
void SetText(FrameId dialog, uint32_t childId, const wchar_t format[], auto... values) {
    wchar_t text[64];
    StrPrintfW(text, std::size(text), format, values...);
    CtlTextSetText(FrGetChild(dialog, childId), reinterpret_cast<const wchar_t *>(DlgDevLiteral(text)));
}

// A row's value label, the row's third child.
void ShowValue(FrameId dialog, uint32_t first, int32_t value, Format format) {
    const uint32_t child = first + 2;
    switch (format) {
    case HUNDREDTHS: SetText(dialog, child, L"%.2f", double(value) * 0.01); return;
    case PER_CENT: SetText(dialog, child, L"%u%%", unsigned(value)); return;
    case FEET: SetText(dialog, child, L"%u'", unsigned(value)); return;
    case SIGNED: SetText(dialog, child, L"%d", int(value)); return;
    }
}

// The minimum and maximum are percentages of the default distance, so the product is scaled by
// 0.01: 90 feet at 30 per cent give 27.00', at 1200 per cent 1080.00'.
void ShowDerived(FrameId dialog) {
    const double def = s_distances[3], minimum = s_distances[1], maximum = s_distances[2];
    SetText(dialog, DLG_DEV_SOUND_DEF_MIN_TEXT, L"DefMinDist: %.2f'", def * minimum * 0.01);
    SetText(dialog, DLG_DEV_SOUND_DEF_MAX_TEXT, L"DefMaxDist: %.2f'", maximum * def * 0.01);
    LogPrintA(0, "DlgDevSound: DefMinDist: %.2f' DefMaxDist: %.2f'", def * minimum * 0.01, maximum * def * 0.01);
}

// All four parameters go together, whichever slider moved. The starting values are sent as 1.00,
// 0.30, 12.00 and 1080.00: the minimum and maximum stay factors of the default distance.
void TellSound() {
    const float fallOff = float(s_distances[0]) * 0.01f, minimum = float(s_distances[1]) * 0.01f,
                maximum = float(s_distances[2]) * 0.01f, def = float(s_distances[3]) * FEET_TO_UNITS;
    LogPrintA(0, "DlgDevSound: SndSet3DParams %.2f %.2f %.2f %.2f", double(fallOff), double(minimum),
              double(maximum), double(def));
    SndSet3DParams(fallOff, minimum, maximum, def);
}

// A row from its first child: name, slider and value label.
void AddRow(FrameId dialog, uint32_t first, const wchar_t name[], const CtlSliderRange & range, int32_t value,
            Format format) {
    // Only the very first row has 0 as its first id, so it alone gets the other label style; the
    // category rows begin at 14.
    const FrameId label = FrCreate(dialog, first ? LABEL_STYLE : FIRST_LABEL_STYLE, first, CtlTextProc, 0, nullptr);
    CtlTextSetText(label, reinterpret_cast<const wchar_t *>(DlgDevLiteral(name)));
    // The slider receives the range's address. For the categories that range is a local of Build,
    // so the address is good only until Build returns.
    const FrameId slider = FrCreate(dialog, 0, first + 1, UiSliderProc, reinterpret_cast<uintptr_t>(&range), name);
    // A negative category value passes through the unsigned parameter; Changed casts the notified
    // value back to int32_t to regain the sign.
    FrSendMessage(slider, CTL_SLIDER_SET_VALUE, uintptr_t(value), 0);
    FrCreate(dialog, LABEL_STYLE, first + 2, CtlTextProc, 0, nullptr);
    ShowValue(dialog, first, value, format);
}

// Rows of 24 from the top; the derived distances take the two rows after the four distances.
void RegisterForm(FrameId dialog) {
    std::vector<FrFormRecord> records;
    const uint32_t anchors = FR_ANCHOR_LEFT | FR_ANCHOR_TOP;
    int32_t y = ROW_FIRST;
    // Takes y by reference, so each call places its row at the height the loops have reached.
    auto addRow = [&](uint32_t first) {
        records.push_back({first, NAME_X, y, NAME_WIDTH, ROW_HEIGHT, anchors, 0, 0});
        records.push_back({first + 1, SLIDER_X, y, SLIDER_WIDTH, ROW_HEIGHT, anchors, 0, 0});
        records.push_back({first + 2, VALUE_X, y, VALUE_WIDTH, ROW_HEIGHT, anchors, 0, 0});
    };
    for (uint32_t row = 0; row < DISTANCE_ROWS; ++row, y += ROW_STEP)
        addRow(row * 3);
    // With four distance rows from 24 on, these two stand at 120 and 144, and the categories start
    // at 168.
    for (uint32_t child : {DLG_DEV_SOUND_DEF_MIN_TEXT, DLG_DEV_SOUND_DEF_MAX_TEXT}) {
        records.push_back({child, NAME_X, y, DERIVED_WIDTH, ROW_HEIGHT, anchors, 0, 0});
        y += ROW_STEP;
    }
    for (uint32_t i = 0; i < DLG_DEV_SOUND_CATEGORIES; ++i, y += ROW_STEP)
        addRow(DLG_DEV_SOUND_FIRST_CATEGORY + i * 3);
    // After the loop y is one step past the last row, so the step is taken off again: 23
    // categories from 168 leave y at 720, and the height is 720 - 24 + 12 = 708.
    const uint32_t size[2] = {DIALOG_WIDTH, uint32_t(y - ROW_STEP + BELOW_LAST_ROW)};
    FrRegisterForm(dialog, FORM, size, uint32_t(records.size()), records.data());
}

void Build(FrameId dialog) {
    FrSetCaption(dialog, DlgDevLiteral(L"DlgDevSound"));
    for (uint32_t row = 0; row < DISTANCE_ROWS; ++row)
        AddRow(dialog, row * 3, DISTANCES[row].name, DISTANCES[row].range, s_distances[row], DISTANCES[row].format);
    for (uint32_t child : {DLG_DEV_SOUND_DEF_MIN_TEXT, DLG_DEV_SOUND_DEF_MAX_TEXT})
        FrCreate(dialog, LABEL_STYLE, child, CtlTextProc, 0, nullptr);
    // Has to follow the creation of the two labels above, since it finds them by id.
    ShowDerived(dialog);
    constexpr CtlSliderRange categoryRange{CATEGORY_LOWEST, CATEGORY_HIGHEST};
    for (uint32_t i = 0; i < DLG_DEV_SOUND_CATEGORIES; ++i) {
        // The sound system keeps no value per category in this program: the window's own is shown.
        Category & category = s_categories[i];
        // Keeps the stored value within the slider's range, so that the label and the slider start
        // from the same number.
        category.value = std::clamp(category.value, CATEGORY_LOWEST, CATEGORY_HIGHEST);
        AddRow(dialog, DLG_DEV_SOUND_FIRST_CATEGORY + i * 3, category.name, categoryRange, category.value, SIGNED);
    }
    RegisterForm(dialog);
}

void Changed(FrameId dialog, const FrNotify & notify) {
    // Every move of a drag comes before its release: a check that sees this line has them all.
    if (notify.code == CTL_SLIDER_NOTIFY_RELEASED)
        LogPrintA(0, "DlgDevSound: slider %u released at %u", notify.childId, notify.value);
    if (notify.code != CTL_SLIDER_NOTIFY_CHANGED)
        return;
    const int32_t value = int32_t(notify.value);
    if (notify.childId >= DLG_DEV_SOUND_FIRST_CATEGORY) {
        // The division finds the row and the test below accepts only its slider. Id 18 gives index
        // 1 and first id 17, and 18 is 17 + 1, so it is the second category's slider; 17 and 19
        // give the same index but are its labels.
        const uint32_t index = (notify.childId - DLG_DEV_SOUND_FIRST_CATEGORY) / 3;
        const uint32_t first = DLG_DEV_SOUND_FIRST_CATEGORY + index * 3;
        if (index >= DLG_DEV_SOUND_CATEGORIES || notify.childId != first + 1)
            return;
        s_categories[index].value = value;
        ShowValue(dialog, first, value, SIGNED);
        return;
    }
    const uint32_t row = notify.childId / 3;
    // The derived labels, ids 12 and 13, divide to row 4 and are turned away here, before the
    // arrays are indexed.
    if (row >= DISTANCE_ROWS || notify.childId != row * 3 + 1)
        return;
    s_distances[row] = value;
    ShowValue(dialog, row * 3, value, DISTANCES[row].format);
    // The fall-off has no part in the derived distances, so row 0 leaves them as they are.
    if (row != 0)
        ShowDerived(dialog);
    // Reached for distance rows only: a category change has returned above, having altered just
    // the window's own value and label.
    TellSound();
}

} // namespace
} // namespace IDlgDevSound

void DlgDevSoundOpen(FrameId parent) {
    // The fixed child id is the guard against a second window under the same parent; under another
    // parent one can still open.
    if (FrGetChild(parent, DLG_DEV_SOUND_CHILD))
        return;
    FrCreate(parent, 0, DLG_DEV_SOUND_CHILD, DlgDevSoundProc, 0, L"DlgDevSound");
}

// Counts windows under all parents, raised on creation and lowered on destruction.
uint32_t DlgDevSoundCount() {
    return IDlgDevSound::s_open;
}

void DlgDevSoundProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IDlgDevSound;
    switch (msg->message) {
    // The style bit is added to whatever style the creator gave, and the base procedure is set
    // before the message goes on to FrDefaultProc, as every message does, handled here or not.
    case FR_MSG_PRECREATE: {
        auto & precreate = *reinterpret_cast<FrPrecreate *>(data);
        *precreate.style |= POPUP_STYLE;
        precreate.baseProc = UiCtlTipProc;
        break;
    }
    case FR_MSG_CREATE:
        ++s_open;
        Build(msg->frame);
        break;
    case FR_MSG_DESTROY:
        // The count is unsigned: lowering it from 0 would wrap to a huge number.
        ASSERT(s_open);
        --s_open;
        break;
    case FR_MSG_CHILD_NOTIFY: Changed(msg->frame, *reinterpret_cast<const FrNotify *>(data)); break;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
