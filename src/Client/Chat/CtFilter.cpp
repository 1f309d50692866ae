// Chat filter lists: "ChatFilter.ini" in the documents folder (looked at no more than once a
// second, loaded again only when it grew) and the message-of-the-day lists of archive file 10.
#include "Client/Chat/CtFilter.h"
#include "Client/Chat/CtInternal.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Profile.h"
#include "Base/rtl/Time.h"
#include "Const/ConstFilterChat.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Os/OsPath.h"

#include <cwchar>
#include <string>
#include <vector>

namespace ICtFilter {

constexpr wchar_t kSection[] = L"ChatFilter";
constexpr wchar_t kFileName[] = L"ChatFilter.ini";
constexpr uint32_t kMotdFile = 10;
constexpr uint32_t kRefreshMs = 1000;

struct Phrase {
    bool         wholeWord;
    std::wstring text;  // ASCII letters in lower case
};

struct ListPair {
    std::vector<Phrase> censor;
    std::vector<Phrase> suppress;
};

struct State {
    ListPair user;
    bool     userLoaded = false;
    uint32_t checkedAt = 0;
    uint64_t userSize = 0;
    ListPair motd;
    bool     motdLoaded = false;
    // The file's path, found once: asking Windows for the folder costs more than the search.
    std::wstring path;
};

State & TheState() {
    static State state;
    return state;
}

wchar_t Lower(wchar_t c) {
    return c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c;
}

bool IsBoundary(wchar_t c) {
    return std::wcschr(L" \",-.:;<>", c) != nullptr;
}

bool EqualsNoCase(const wchar_t a[], const wchar_t b[]) {
    for (; *a && *b; ++a, ++b)
        if (Lower(*a) != Lower(*b))
            return false;
    return *a == *b;
}

// The section's keys into the pair; keys of other actions, empty keys and keys of boundary
// characters alone are left out.
void ReadLists(HProfile profile, ListPair * pair) {
    pair->censor.clear();
    pair->suppress.clear();
    HProfKeyEnum keys = ProfileKeyEnumCreate(profile, kSection);
    while (const wchar_t * key = ProfileKeyEnumNext(keys)) {
        const wchar_t * action = ProfileGetRaw(profile, kSection, key, 0);
        std::vector<Phrase> * list = nullptr;
        if (!action || !action[0] || EqualsNoCase(action, L"Censor"))
            list = &pair->censor;
        else if (EqualsNoCase(action, L"Suppress"))
            list = &pair->suppress;
        else
            continue;
        bool meaningful = false;
        for (const wchar_t * c = key; *c; ++c)
            meaningful = meaningful || !IsBoundary(*c);
        if (!meaningful)
            continue;
        const wchar_t * mode = ProfileGetRaw(profile, kSection, key, 1);
        Phrase phrase{mode && EqualsNoCase(mode, L"Word"), key};
        for (wchar_t & c : phrase.text)
            c = Lower(c);
        list->push_back(std::move(phrase));
    }
    HandleClose(keys);
}

// Reads a filter file (a disk path or an encoded archive name); false when it cannot be read.
bool LoadFile(const wchar_t path[], ListPair * pair) {
    HProfile profile = ProfileCreate();
    const bool read = ProfileLoadFile(profile, path);
    if (read)
        ReadLists(profile, pair);
    HandleClose(profile);
    return read;
}

// The first occurrence of the phrase in the lower-cased text, when it counts: npos otherwise.
size_t Find(const std::wstring & lower, const Phrase & phrase) {
    const size_t at = lower.find(phrase.text);
    if (at == std::wstring::npos || !phrase.wholeWord)
        return at;
    const size_t end = at + phrase.text.size();
    if ((at > 0 && !IsBoundary(lower[at - 1])) || (end < lower.size() && !IsBoundary(lower[end])))
        return std::wstring::npos;
    return at;
}

uint32_t ApplyPair(const ListPair & pair, wchar_t text[]) {
    if (pair.censor.empty() && pair.suppress.empty())
        return 0;
    std::wstring lower(text);
    for (wchar_t & c : lower)
        c = Lower(c);
    for (const Phrase & phrase : pair.suppress) {
        if (Find(lower, phrase) != std::wstring::npos) {
            text[0] = 0;
            return 1;
        }
    }
    for (const Phrase & phrase : pair.censor) {
        const size_t at = Find(lower, phrase);
        if (at == std::wstring::npos)
            continue;
        for (size_t i = at; i < at + phrase.text.size(); ++i)
            text[i] = lower[i] = L'-';
    }
    return 0;
}

void RefreshUser(State & s) {
    const uint32_t now = TimeGetMs();
    if (s.userLoaded && int32_t(now - s.checkedAt) < int32_t(kRefreshMs))
        return;
    s.checkedAt = now;
    if (s.path.empty()) {
        wchar_t folder[OS_PATH_CHARS];
        CtGetDocumentsFolder(folder, OS_PATH_CHARS);
        if (!folder[0])
            return;
        wchar_t path[OS_PATH_CHARS];
        PathMake(path, OS_PATH_CHARS, nullptr, folder, kFileName, nullptr);
        s.path = path;
    }
    const wchar_t * path = s.path.c_str();
    TArray<PathFindEntry> found;
    PathFindFiles(found, path, PATH_FILE);
    if (found.Count() != 1)
        return;
    const uint64_t size = found[0].size;
    if (s.userLoaded && size <= s.userSize)
        return;
    ListPair pair;
    if (!LoadFile(path, &pair))
        return;
    s.user = std::move(pair);
    s.userLoaded = true;
    s.userSize = size;
}

void LoadMotd(State & s) {
    if (s.motdLoaded || GcGetMotdId() != 0)
        return;
    s.motdLoaded = true;
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(kMotdFile, name);
    if (!LoadFile(name, &s.motd))
        LogPrintA(LOG_LEVEL_INFO, "Failed to load message of the day file.");
}

} // namespace ICtFilter

using namespace ICtFilter;

uint32_t CtFilterApply(uint32_t level, wchar_t text[]) {
    ASSERT(text);
    ConstFilterChatText(text, level);
    State & s = TheState();
    RefreshUser(s);
    uint32_t suppressed = s.userLoaded ? ApplyPair(s.user, text) : 0;
    if (level != 0) {
        LoadMotd(s);
        suppressed |= ApplyPair(s.motd, text);
    }
    return suppressed;
}

#ifdef OV_DEV
void CtFilterTestReset() {
    TheState() = State{};
}
#endif
