// Named sound categories and their file: one profile section per category, loaded at start.
#include "Engine/Sound/SndCategory.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Profile.h"
#include "Engine/Sound/SndInternal.h"
#include "Os/OsStr.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <unordered_map>

namespace ISnd {

// Keeps one table of category objects by key, filled from profile sections at start; a lookup
// through SndCategoryGet adds any key still missing. A section's values go into its category,
// whose voice limit then moves between two bounds as the engine's voice scale changes. Whether a
// file was loaded decides what an unlisted key starts with: the built-in limits or zeros. Pointers
// handed out last until SndCategoryFreeAll clears the table.
constexpr uint32_t DEFAULT_KEY = 0xD2FA8D3F;
constexpr uint32_t MUSIC_KEY = 0x300A2B5B;
constexpr size_t NAME_BYTES = 8;
// Without a file every category gets these.
constexpr int32_t BUILT_IN_MIN = 4;
constexpr int32_t BUILT_IN_MAX = 12;
constexpr int32_t BUILT_IN_LIMIT = 8;
// Play flags a file may not give: no handle, the envelopes (they need points) and the internal states.
constexpr uint32_t SOUND_TYPE_REFUSED = 0xE0380040;
constexpr uint32_t LAST_VOLUME_CATEGORY = 4;
constexpr int32_t LAST_3D_MODE = 2;

// With a file loaded, a key that has no section keeps these zeros, so its voice limit is 0.
struct CategoryValues {
    int32_t  volume = 0;
    int32_t  effects = 0;
    int32_t  minSounds = 0;
    int32_t  maxSounds = 0;
    uint32_t soundType = 0;
    int32_t  mode3d = 0;
    int32_t  solo = 0;
    int32_t  mute = 0;
};

class CSndCategoryImp final : public CSndCategory {
public:
    explicit CSndCategoryImp(uint32_t key) : m_key(key) {}

    int32_t      GetVolume() const override { return m_values.volume; }
    int32_t      GetEffects() const override { return m_values.effects; }
    int32_t      GetVoiceLimit() const override { return m_voiceLimit; }
    int32_t      GetPlayingCount() const override { return m_playing; }
    void         AddPlaying() override { ++m_playing; }
    void         RemovePlaying() override { --m_playing; }
    uint32_t     GetSoundType() const override { return m_values.soundType; }
    int32_t      Get3DMode() const override { return m_values.mode3d; }
    int32_t      GetSolo() const override { return m_values.solo; }
    int32_t      GetMute() const override { return m_values.mute; }
    const char * GetName() const override { return m_name; }

    uint32_t Key() const { return m_key; }
    const CategoryValues & Values() const { return m_values; }

    // Starts the limit at the upper bound, from which the UpdateLimit call in LoadSection measures
    // its step. The playing count is left alone, so loading a section again does not upset
    // AddPlaying and RemovePlaying pairs. All 8 bytes of the name must be readable.
    void Set(const CategoryValues & values, const char name[NAME_BYTES]) {
        m_values = values;
        m_voiceLimit = values.maxSounds;
        std::memcpy(m_name, name, NAME_BYTES);
        m_name[NAME_BYTES - 1] = 0;
    }

    void SetBuiltIn() {
        m_values.minSounds = BUILT_IN_MIN;
        m_values.maxSounds = BUILT_IN_MAX;
        m_voiceLimit = BUILT_IN_LIMIT;
    }

    // Follows the voice scale, but a step of one is not taken, so the limit does not flicker.
    void UpdateLimit(bool someSolo, float scale) {
        // One solo category silences those that are not solo, and mute wins even over solo. Zero
        // is set directly, past the step rule below.
        if ((someSolo && !m_values.solo) || m_values.mute) {
            m_voiceLimit = 0;
            return;
        }
        const double low = m_values.minSounds;
        const double high = m_values.maxSounds;
        // Bounds 4 and 8 with a scale of 0.5 give 6, so a limit of 8 drops to 6; a scale of 0.75
        // gives 7 and leaves the 8 in place.
        const double n = std::round(low + double(scale) * (high - low));
        // A file may give MinSounds above MaxSounds, and std::clamp needs its bounds in order. A
        // scale outside 0 to 1 ends at the nearer bound.
        const int64_t limit = int64_t(std::clamp(n, std::min(low, high), std::max(low, high)));
        if (std::abs(limit - int64_t(m_voiceLimit)) > 1)
            m_voiceLimit = int32_t(limit);
    }

private:
    uint32_t       m_key;
    CategoryValues m_values;
    int32_t        m_playing = 0;
    int32_t        m_voiceLimit = 0;
    char           m_name[NAME_BYTES] = {};
};

struct Categories {
    std::unordered_map<uint32_t, std::unique_ptr<CSndCategoryImp>> table;
    bool someSolo = false;
    bool noFile = true;
};

Categories & CategoryState() {
    static Categories s_categories;
    return s_categories;
}

CSndCategoryImp * Get(uint32_t key) {
    Categories & c = CategoryState();
    // A new key gets an empty slot here, filled right below. The object sits behind its own
    // pointer, so its address survives growth of the table.
    std::unique_ptr<CSndCategoryImp> & slot = c.table[key];
    if (!slot) {
        slot = std::make_unique<CSndCategoryImp>(key);
        if (c.noFile)
            slot->SetBuiltIn();
    }
    return slot.get();
}

// The play flags of a section, with what a file may not set taken out.
uint32_t ReadSoundType(HProfile profile, const wchar_t section[]) {
    uint32_t type = uint32_t(ProfileGetInt(profile, section, L"SoundType", 0, 0));
    // The other bits are kept: 0x41 is logged and goes on as 0x01.
    if (type & SOUND_TYPE_REFUSED) {
        LogPrintW(LOG_LEVEL_ERROR, L"Sound: Category '%ls' SoundType drops the flags %#x", section,
                  type & SOUND_TYPE_REFUSED);
        type &= ~SOUND_TYPE_REFUSED;
    }
    if ((type & SND_FLAG_CATEGORY_MASK) > LAST_VOLUME_CATEGORY) {
        LogPrintW(LOG_LEVEL_ERROR, L"Sound: Category '%ls' SoundType volume category %u read as 0", section,
                  type & SND_FLAG_CATEGORY_MASK);
        type &= ~SND_FLAG_CATEGORY_MASK;
    }
    return type;
}

void LoadSection(HProfile profile, const wchar_t section[]) {
    CategoryValues values;
    values.volume = ProfileGetInt(profile, section, L"Volume", 0, 0);
    // A section without Effects gets -10000, unlike the 0 of a category that has no section.
    values.effects = ProfileGetInt(profile, section, L"Effects", -10000, 0);
    values.minSounds = ProfileGetInt(profile, section, L"MinSounds", 4, 0);
    values.maxSounds = ProfileGetInt(profile, section, L"MaxSounds", 8, 0);
    values.soundType = ReadSoundType(profile, section);
    values.mode3d = ProfileGetInt(profile, section, L"3DMode", 0, 0);
    if (values.mode3d < 0 || values.mode3d > LAST_3D_MODE)
        values.mode3d = 0;
    values.solo = ProfileGetInt(profile, section, L"Solo", 0, 0);
    values.mute = ProfileGetInt(profile, section, L"Mute", 0, 0);
    char name[NAME_BYTES] = {};
    OsToAnsi(name, section, int(NAME_BYTES));
    // Names with the same key share one category, and the later section replaces the earlier one's
    // values.
    CSndCategoryImp * category = Get(SndNameKey(section));
    category->Set(values, name);
    Categories & c = CategoryState();
    if (values.solo)
        c.someSolo = true;
    // Categories loaded before the first solo section keep their limit until
    // SndCategoryUpdateLimits runs.
    category->UpdateLimit(c.someSolo, State().voiceScale);
}

} // namespace ISnd

void SndLoadCategories(const wchar_t name[]) {
    using namespace ISnd;
    SND_TRACE("SndLoadCategories(%#x)", name ? NameWord(name) : 0);
    Categories & c = CategoryState();
    c.noFile = false;
    if (!name || !name[0]) {
        // Categories made from now on get the built-in limits; those already in the table keep
        // theirs.
        c.noFile = true;
        return;
    }
    HProfile profile = ProfileCreate();
    if (!ProfileLoadFile(profile, name)) {
        LogPrintW(LOG_LEVEL_ERROR, L"Sound: Failed to load category init file %ls", FileNameText(name).c_str());
        c.noFile = true;
        HandleClose(profile);
        return;
    }
    HProfSectionEnum sections = ProfileSectionEnumCreate(profile);
    while (const wchar_t * section = ProfileSectionEnumNext(sections)) {
        // Seven characters and the ending zero fill the name buffer. A longer section is skipped
        // whole and the rest still load.
        if (std::wcslen(section) > NAME_BYTES - 1) {
            LogPrintW(LOG_LEVEL_ERROR, L"Sound: Category name '%ls' is longer than seven characters", section);
            continue;
        }
        LoadSection(profile, section);
    }
    HandleClose(sections);
    HandleClose(profile);
}

CSndCategory * SndCategoryGet(uint32_t key) {
    return ISnd::Get(key);
}

CSndCategory * SndCategoryFind(uint32_t key) {
    auto & table = ISnd::CategoryState().table;
    const auto found = table.find(key);
    // Unknown keys share the default category, with its playing count and limit. It is made here
    // if need be, so the result is not null.
    return found != table.end() ? found->second.get() : ISnd::Get(ISnd::DEFAULT_KEY);
}

uint32_t SndCategoryDefaultKey() {
    return ISnd::DEFAULT_KEY;
}

uint32_t SndCategoryMusicKey() {
    return ISnd::MUSIC_KEY;
}

// Has to run after the voice scale changes, since storing the scale moves no limit by itself.
void SndCategoryUpdateLimits() {
    ISnd::Categories & c = ISnd::CategoryState();
    for (auto & entry : c.table)
        entry.second->UpdateLimit(c.someSolo, ISnd::State().voiceScale);
}

// A new start begins without a solo category.
void SndCategoryFreeAll() {
    ISnd::CategoryState().table.clear();
    ISnd::CategoryState().someSolo = false;
}

#ifdef OV_DEV
void SndDevSetVoiceScale(float scale) {
    ISnd::State().voiceScale = scale;
}

bool SndDevSomeSolo() {
    return ISnd::CategoryState().someSolo;
}

void SndDevForEachCategory(void (*visit)(const CSndCategory & category, int32_t minSounds, int32_t maxSounds)) {
    for (auto & entry : ISnd::CategoryState().table)
        visit(*entry.second, entry.second->Values().minSounds, entry.second->Values().maxSounds);
}
#endif
