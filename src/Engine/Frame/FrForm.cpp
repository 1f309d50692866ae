// Form files and registered forms: the form table sorted by name hash, the control records in
// load order, binding a form's controls to a frame's children, and what a control gives the
// rectangle computation.
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrRect.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Profile.h"
#include "Base/rtl/Str.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <unordered_set>

namespace IFrame {

// A control record, matched by name hash, or by child id for registered forms (bit 31).
struct FormControl {
    // The name hash, or the child id when bit 31 of `flags` is set.
    uint32_t key;
    // The form is kept by hash because its record moves whenever another form is inserted before
    // it.
    uint32_t formHash;
    uint32_t flags;
    int16_t  x, y;
    uint16_t width, height;
    uint16_t minWidth, minHeight;
};
static_assert(sizeof(FormControl) == 24);

namespace {

constexpr uint32_t CONTROL_BY_ID = 0x80000000u;
// The forms' first index and count are 16-bit.
constexpr size_t CONTROLS_MAX = 0xFFFF;
constexpr uint32_t FIELD_MAX = 0xFFFF;

// The controls of a form are contiguous: `count` records of the shared control table from `first`
// on.
struct FormRecord {
    uint32_t nameHash;
    uint16_t width, height;
    uint16_t first, count;
};
static_assert(sizeof(FormRecord) == 12);

struct Tables {
    TArray<FormRecord>  forms{21};
    TArray<FormControl> controls{10};
};

Tables & State() {
    static Tables s_tables;
    return s_tables;
}

// The result points into the table and is good until the next InsertForm, which can move the
// records.
FormRecord * FindForm(uint32_t hash) {
    TArray<FormRecord> & forms = State().forms;
    FormRecord * at = std::lower_bound(forms.begin(), forms.end(), hash,
                                       [](const FormRecord & f, uint32_t h) { return f.nameHash < h; });
    return at != forms.end() && at->nameHash == hash ? at : nullptr;
}

// A new form at its sorted place; its controls start at the current end.
FormRecord * InsertForm(uint32_t hash, uint16_t width, uint16_t height) {
    TArray<FormRecord> & forms = State().forms;
    const size_t at = size_t(std::lower_bound(forms.begin(), forms.end(), hash,
                                              [](const FormRecord & f, uint32_t h) { return f.nameHash < h; }) -
                             forms.begin());
    forms.Append(1);
    // With three forms and a place of 1, the count is now 4 and two records move from 1 to 2,
    // leaving a gap for the new one.
    forms.Move(at + 1, at, forms.Count() - 1 - at);
    forms[at] = {hash, width, height, uint16_t(State().controls.Count()), 0};
    return &forms[at];
}

uint32_t AnchorFlags(const wchar_t letters[]) {
    uint32_t flags = 0;
    for (const wchar_t * c = letters; *c; ++c) {
        // Setting bit 0x20 folds capitals to small letters, so "LT" and "lt" both give left and
        // top. Unknown letters are ignored.
        switch (*c | 0x20) {
        case 'b': flags |= FR_ANCHOR_BOTTOM; break;
        case 'l': flags |= FR_ANCHOR_LEFT; break;
        case 'r': flags |= FR_ANCHOR_RIGHT; break;
        case 't': flags |= FR_ANCHOR_TOP; break;
        case 's': flags |= FR_ANCHOR_SCREEN; break;
        default: break;
        }
    }
    return flags;
}

// Index 0 is the width and 1 the height. A missing or oversized value becomes 0, which the rest of
// the code takes as no default size.
uint16_t DefSizeValue(HProfile profile, const wchar_t section[], uint32_t index) {
    const uint32_t value = ProfileGetUnsigned(profile, section, L"DefSize", 0, index);
    return value > FIELD_MAX ? 0 : uint16_t(value);
}

// A control line read into a record; false (logged) when a value does not fit its field.
bool ReadControl(HProfile profile, const wchar_t section[], const wchar_t key[], FormControl * control) {
    // The values by index are x, y, width, height, anchor letters, minimum width and minimum
    // height; index 4 is the text read further down.
    const int32_t x = ProfileGetInt(profile, section, key, 0, 0);
    const int32_t y = ProfileGetInt(profile, section, key, 0, 1);
    const uint32_t sizes[4] = {ProfileGetUnsigned(profile, section, key, 0, 2),
                               ProfileGetUnsigned(profile, section, key, 0, 3),
                               ProfileGetUnsigned(profile, section, key, 0, 5),
                               ProfileGetUnsigned(profile, section, key, 0, 6)};
    constexpr int32_t low = std::numeric_limits<int16_t>::min(), high = std::numeric_limits<int16_t>::max();
    // The range is checked before narrowing, because the cast would turn an x of 40000 into
    // -25536. A rejected line leaves the record untouched.
    if (x < low || x > high || y < low || y > high ||
        std::any_of(std::begin(sizes), std::end(sizes), [](uint32_t v) { return v > FIELD_MAX; })) {
        LogPrintW(LOG_LEVEL_ERROR, L"Frame: Control '%ls' in form '%ls' has a value that does not fit its field.",
                  key, section);
        return false;
    }
    control->flags = AnchorFlags(ProfileGetString(profile, section, key, L"", 4));
    control->x = int16_t(x);
    control->y = int16_t(y);
    control->width = uint16_t(sizes[0]);
    control->height = uint16_t(sizes[1]);
    control->minWidth = uint16_t(sizes[2]);
    control->minHeight = uint16_t(sizes[3]);
    return true;
}

// The controls of one section; false once the control table is full.
bool LoadControls(HProfile profile, const wchar_t section[], uint32_t formHash, const FormRecord & form) {
    TArray<FormControl> & controls = State().controls;
    std::unordered_set<uint32_t> keys;
    bool room = true;
    HProfKeyEnum enumerator = ProfileKeyEnumCreate(profile, section);
    while (const wchar_t * key = ProfileKeyEnumNext(enumerator)) {
        // This key holds the size of the form itself and is not a control.
        if (!StrCmpIW(key, L"DefSize"))
            continue;
        if (controls.Count() == CONTROLS_MAX) {
            LogPrintW(LOG_LEVEL_ERROR, L"Frame: Form '%ls' passes %u controls in all; the rest are not loaded.",
                      section, unsigned(CONTROLS_MAX));
            room = false;
            break;
        }
        const uint32_t hash = StrHashIW(key);
        // The hash is recorded before the line is read, so a key whose values are rejected still
        // blocks a later key with the same hash.
        if (!keys.insert(hash).second) {
            LogPrintW(LOG_LEVEL_ERROR,
                      L"Frame: Control key '%ls' in form '%ls' hashes to the same value as another key in the same "
                      L"section.",
                      key, section);
            continue;
        }
        FormControl control{hash, formHash, 0, 0, 0, 0, 0, 0, 0};
        if (!ReadControl(profile, section, key, &control))
            continue;
        // Right, centred and stretched controls are placed relative to the form's own size, so
        // they need one; a control held on the left alone does not. The error is just logged and
        // the control is still added.
        if (!(control.flags & FR_ANCHOR_SCREEN)) {
            if ((control.flags & (FR_ANCHOR_LEFT | FR_ANCHOR_RIGHT)) != FR_ANCHOR_LEFT && !form.width)
                LogPrintW(LOG_LEVEL_ERROR, L"Control '%ls' in form '%ls' requires a non-zero 'DefSize' width value",
                          key, section);
            if ((control.flags & (FR_ANCHOR_BOTTOM | FR_ANCHOR_TOP)) != FR_ANCHOR_TOP && !form.height)
                LogPrintW(LOG_LEVEL_ERROR, L"Control '%ls' in form '%ls' requires a non-zero 'DefSize' height value",
                          key, section);
        }
        controls.Push(control);
    }
    HandleClose(enumerator);
    return room;
}

// The form must exist, as it does for a hash taken from a stored control or a bound frame.
const FormRecord & FormOfHash(uint32_t hash) {
    const FormRecord * form = FindForm(hash);
    ASSERT(form);
    return *form;
}

Vec2 RoundedScreen() {
    const FrRect screen = ScreenRect();
    return {float(MathRoundToInt(screen.x1)), float(MathRoundToInt(screen.y1))};
}

} // namespace

const FormControl * FormControlOf(const CFrame * frame) {
    // A negative index marks a frame that no form control is bound to.
    if (frame->form.control < 0)
        return nullptr;
    const TArray<FormControl> & controls = State().controls;
    ASSERT(size_t(frame->form.control) < controls.Count());
    return &controls[size_t(frame->form.control)];
}

Vec2 FormControlSize(const FormControl & control, Vec2 parentSize) {
    const FormRecord & form = FormOfHash(control.formHash);
    if (control.flags & FR_ANCHOR_SCREEN)
        parentSize = RoundedScreen();
    constexpr uint32_t across = FR_ANCHOR_LEFT | FR_ANCHOR_RIGHT, upDown = FR_ANCHOR_BOTTOM | FR_ANCHOR_TOP;
    // Anchored on both sides, a control keeps its margins: 100 wide in a form of 400 becomes 200
    // in a parent of 500, and 1 in a parent of 250, where the sum would be -50. A size of 0 is not
    // stretched and stays 0.
    float width = control.width, height = control.height;
    if (control.width && (control.flags & across) == across)
        width = std::max(1.0f, width + parentSize.x - form.width);
    if (control.height && (control.flags & upDown) == upDown)
        height = std::max(1.0f, height + parentSize.y - form.height);
    return {width, height};
}

Vec2 FormControlPosition(const FormControl & control, Vec2 size, Vec2 parentSize, Vec2 corner) {
    const FormRecord & form = FormOfHash(control.formHash);
    const bool screen = control.flags & FR_ANCHOR_SCREEN;
    const int32_t pw = MathRoundToInt(screen ? RoundedScreen().x : parentSize.x);
    const int32_t ph = MathRoundToInt(screen ? RoundedScreen().y : parentSize.y);
    const int32_t w = MathRoundToInt(size.x), h = MathRoundToInt(size.y);
    const int32_t fw = form.width, fh = form.height, cw = control.width, ch = control.height;
    int32_t x = 0, y = 0;
    // The left anchor wins over the right, since a control with both has already been stretched by
    // FormControlSize. With right alone the right margin is kept: x 290, width 100 and form 400
    // give 390 in a parent of 500, so the gap stays 10. With neither, the offset of the centres is
    // kept: x 150 gives 200 for the same sizes.
    if (control.flags & FR_ANCHOR_LEFT)
        x = control.x;
    else if (control.flags & FR_ANCHOR_RIGHT)
        x = pw + control.x + cw - fw - w;
    else
        x = cw / 2 + control.x + pw / 2 - fw / 2 - w / 2;
    if (control.flags & FR_ANCHOR_TOP)
        y = control.y;
    else if (control.flags & FR_ANCHOR_BOTTOM)
        y = ph + control.y + ch - fh - h;
    else
        y = ch / 2 + control.y + ph / 2 - fh / 2 - h / 2;
    // The position was worked out against the screen; taking off `corner` makes it relative to
    // that point.
    if (screen) {
        x -= MathRoundToInt(corner.x);
        y -= MathRoundToInt(corner.y);
    }
    return {float(x), float(y)};
}

Vec2 FormMinSize(const CFrame * frame) {
    const FrSize16 stored = frame->rect.minSize;
    Vec2 size{float(stored.width), float(stored.height)};
    // A stored 0 means not set, and each axis is filled in separately: a stored 80 by 0 with a
    // control minimum of 50 by 24 gives 80 by 24.
    if (stored.width && stored.height)
        return size;
    if (const FormControl * control = FormControlOf(frame)) {
        if (!stored.width)
            size.x = control->minWidth;
        if (!stored.height)
            size.y = control->minHeight;
    }
    return size;
}

Vec2 FormDefaultSize(const CFrame * frame) {
    // This hash value marks a frame without a form.
    if (frame->form.formHash == 0xFFFFFFFFu)
        return {0, 0};
    const FormRecord & form = FormOfHash(frame->form.formHash);
    return {float(form.width), float(form.height)};
}

#ifdef OV_DEV
// Frames keep their control indexes, so any that were bound must be gone or bound again before
// FormControlOf is asked about them.
void FormTestReset() {
    State().forms.Free();
    State().controls.Free();
}
#endif

} // namespace IFrame

void FrLoadFormFile(const wchar_t name[]) {
    using namespace IFrame;
    ASSERT(name);
    HProfile profile = ProfileCreate();
    if (!ProfileLoadFile(profile, name)) {
        // A name that maps to a non-zero file id is logged by that id, any other by its text.
        if (const uint32_t id = FileNameToId(name))
            LogPrintW(LOG_LEVEL_ERROR, L"Frame: Failed to load form file %#08x", unsigned(id));
        else
            LogPrintW(LOG_LEVEL_ERROR, L"Frame: Failed to load form file %ls", name);
        HandleClose(profile);
        return;
    }
    bool room = true;
    HProfSectionEnum sections = ProfileSectionEnumCreate(profile);
    while (const wchar_t * section = ProfileSectionEnumNext(sections)) {
        const uint32_t hash = StrHashIW(section);
        // The first form with a hash stays, also across files; a later section of the same name is
        // skipped whole.
        if (FindForm(hash)) {
            LogPrintW(LOG_LEVEL_ERROR, L"Frame: Form '%ls' hashes to same value as an existing form.", section);
            continue;
        }
        FormRecord * form = InsertForm(hash, DefSizeValue(profile, section, 0), DefSizeValue(profile, section, 1));
        // The pointer stays good through LoadControls, which adds controls but no forms.
        const size_t first = form->first;
        // Once the control table is full, later forms are still entered with their default size,
        // but with no controls.
        if (room)
            room = LoadControls(profile, section, hash, *form);
        // The count comes from how far the control table grew, so skipped and rejected lines are
        // not in it.
        FindForm(hash)->count = uint16_t(State().controls.Count() - first);
    }
    HandleClose(sections);
    HandleClose(profile);
}

// Binds the form's controls to the frame's children; id 0 means the root. Returns 0 for an unknown
// form, otherwise the index just past the form's controls: first 40 with 5 controls gives 45.
uint32_t FrApplyForm(FrameId id, const wchar_t name[]) {
    using namespace IFrame;
    ASSERT(name);
    CFrame * frame = id ? FrMsgGetFrame(id) : Root();
    ASSERT(frame);
    const FormRecord * form = FindForm(StrHashIW(name));
    if (!form)
        return 0;
    // Set even when no child matches, as FormDefaultSize reads the form's size through it.
    frame->form.formHash = form->nameHash;
    const TArray<FormControl> & controls = State().controls;
    for (uint32_t i = form->first; i < uint32_t(form->first) + form->count; ++i) {
        const FormControl & control = controls[i];
        CFrame * child = (control.flags & CONTROL_BY_ID) ? RelationFindById(frame, control.key)
                                                         : RelationFindByName(frame, control.key);
        // Controls without a matching child are passed over, and children the form does not
        // mention keep the control they had.
        if (!child)
            continue;
        // The child stores an index and not a pointer, so growth of the control table does not
        // disturb it. Marking it dirty has its rectangle worked out again with the new control.
        child->form.control = int32_t(i);
        MarkDirty(child);
    }
    return uint32_t(form->first) + form->count;
}

uint32_t FrRegisterForm(FrameId frame, const wchar_t name[], const uint32_t defaultSize[2], uint32_t count,
                        const FrFormRecord records[]) {
    using namespace IFrame;
    ASSERT(name && defaultSize && count && records);
    const uint32_t hash = StrHashIW(name);
    // The records and default size count on the first registration of a name; later calls ignore
    // them and just apply the stored form to another frame.
    if (!FindForm(hash)) {
        TArray<FormControl> & controls = State().controls;
        // Written as a subtraction so that a huge count cannot wrap around; the table does not
        // grow past CONTROLS_MAX.
        ASSERT(count <= CONTROLS_MAX - controls.Count());
        // The form goes in before its controls, because InsertForm takes the current end of the
        // control table as their start.
        FormRecord * form = InsertForm(hash, uint16_t(defaultSize[0]), uint16_t(defaultSize[1]));
        form->count = uint16_t(count);
        for (uint32_t i = 0; i < count; ++i) {
            const FrFormRecord & r = records[i];
            // Bit 31 is added here, so FrApplyForm looks these children up by id. Positions must
            // fit 16 signed bits and sizes 16 unsigned ones, as the casts keep no more.
            controls.Push({r.childId, hash, r.anchors | CONTROL_BY_ID, int16_t(r.x), int16_t(r.y), uint16_t(r.width),
                           uint16_t(r.height), uint16_t(r.minWidth), uint16_t(r.minHeight)});
        }
    }
    return FrApplyForm(frame, name);
}
