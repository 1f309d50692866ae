// Until the sound cache exists, a request finds its entry among those a test registered by
// name, and the entry's data is ready at once; other names leave the handle without a sound.
#include "Engine/Sound/SndSound.h"

#include <cwctype>
#include <map>
#include <string>

namespace ISnd {

std::wstring Lower(const wchar_t name[]) {
    std::wstring text(name);
    for (wchar_t & c : text)
        c = wchar_t(std::towlower(c));
    return text;
}

std::map<std::wstring, CSndCache *> & TestEntries() {
    static std::map<std::wstring, CSndCache *> s_entries;
    return s_entries;
}

} // namespace ISnd

void SndCacheRequest(const wchar_t name[], CSoundHandle * handle, uint32_t flags, SndPlayParams * request) {
    const auto found = ISnd::TestEntries().find(ISnd::Lower(name));
    if (found == ISnd::TestEntries().end())
        return;
    CSndCache * entry = found->second;
    auto * sound = new CSoundImp(entry, handle, flags, *request);
    if (entry->GetFlags() & SND_FLAG_STREAMED) {
        if (!sound->StartStream())
            return;
    }
    if (entry->HasScript())
        sound->StartScript();
    else if (!sound->Start())
        SndSoundDelete(sound);
}

#ifdef OV_DEV
void SndDevSetTestEntry(const wchar_t name[], CSndCache * entry) {
    if (entry)
        ISnd::TestEntries()[ISnd::Lower(name)] = entry;
    else
        ISnd::TestEntries().erase(ISnd::Lower(name));
}
#endif
