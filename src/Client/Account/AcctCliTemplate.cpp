// The template store's records and queries and the scan of the two folder trees.
#include "Client/Account/AcctCliTemplateStore.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Frame/Frame.h"
#include "Exe/ExeThread.h"
#include "Os/OsPath.h"

#include <algorithm>
#include <cwctype>
#include <cwchar>

using namespace AccountClient;

namespace IAcctCliTemplate {

// Keeps an index of the template files found under two folder trees, one per kind. A scan walks a
// kind's tree, cleans each relative path and adds folders and .txt files to two tables in the
// context's store. Each table owns its records by index and also finds them by a key of kind and
// case-folded name; both views must change together. Index 0 is never a record, and freed indices
// are used again. Queries step through a table with a cursor, and clearing a kind allows a new
// scan.
constexpr const wchar_t * ROOTS[2] = {L"Templates\\Skills", L"Templates\\Equipment"};
// A state of 0 means not scanned; any other value keeps a second scan from starting.
constexpr uint32_t SCANNING = 1;
constexpr uint32_t SCANNED = 2;
constexpr uint32_t SKIPPED = OS_FILE_ATTRIBUTE_HIDDEN | OS_FILE_ATTRIBUTE_SYSTEM | OS_FILE_ATTRIBUTE_REPARSE_POINT;

#ifdef OV_DEV
// While empty, the real data folder is used.
std::wstring s_documents;
#endif

// The backslash is kept because it separates folders. Every dot goes, so a cleaned name has
// neither an extension nor a ".." component.
bool Dropped(wchar_t c) {
    return c < 32 || std::wcschr(L".*:/<>|\"?", c);
}

// A component that names a device (CON, NUL, COM1, ...) opens the device, not a file.
bool IsDevice(std::wstring part) {
    // Windows ignores trailing blanks in a name, so "NUL " must count as NUL.
    while (!part.empty() && part.back() == L' ')
        part.pop_back();
    for (wchar_t & c : part)
        c = wchar_t(std::towupper(c));
    if (part == L"CON" || part == L"PRN" || part == L"AUX" || part == L"NUL")
        return true;
    // Takes COM1-COM9 and LPT1-LPT9 only; COM0 and COM10 are ordinary names.
    return part.size() == 4 && (!part.compare(0, 3, L"COM") || !part.compare(0, 3, L"LPT")) && part[3] >= L'1' &&
           part[3] <= L'9';
}

// Checks each component between backslashes, because a device name in the middle of a path counts
// as well.
bool NamesDevice(const wchar_t * path) {
    for (const wchar_t * part = path; *part;) {
        const wchar_t * end = part;
        while (*end && *end != L'\\')
            ++end;
        if (IsDevice(std::wstring(part, end)))
            return true;
        part = *end ? end + 1 : end;
    }
    return false;
}

// {name, kind} folded to one case.
std::wstring Key(const std::wstring & name, uint32_t kind) {
    // The leading digit keeps equal names of the two kinds apart: "PvP\Bolt" of kind 1 becomes
    // "1pvp\bolt".
    std::wstring key(1, wchar_t(L'0' + kind));
    for (wchar_t c : name)
        key += wchar_t(std::towlower(c));
    return key;
}

template <class T>
T & Get(TemplateTable<T> & table, uint32_t index) {
    ASSERT(index && index < table.records.size() && table.records[index]);
    return *table.records[index];
}

// The key must not be in the table yet, or its entry would move to the new record while the old
// one stayed; the scan looks it up first.
template <class T>
uint32_t Add(TemplateTable<T> & table, std::unique_ptr<T> record, const std::wstring & key) {
    uint32_t index;
    if (!table.freed.empty()) {
        // The index freed last is used first, so an index kept after a removal may later name
        // another record.
        index = table.freed.back();
        table.freed.pop_back();
    } else {
        // Slot 0 stays empty, so the first record gets index 1 and a cursor of 0 means "before the
        // first".
        if (table.records.empty())
            table.records.resize(1);
        index = uint32_t(table.records.size());
        table.records.emplace_back();
    }
    record->index = index;
    // The raw pointer is taken before the move; the record's address stays the same when its owner
    // changes.
    table.byKey[key] = record.get();
    table.records[index] = std::move(record);
    return index;
}

// The key entry goes first, as it points to the record about to be deleted. The slot stays as
// null, so the other indices do not shift.
template <class T>
void Remove(TemplateTable<T> & table, uint32_t index, const std::wstring & key) {
    table.byKey.erase(key);
    table.records[index].reset();
    table.freed.push_back(index);
}

// True when the text occurs in the name with no backslash after the occurrence.
bool Matches(const std::wstring & name, const wchar_t * text) {
    // The last occurrence decides, and the text is case-sensitive. In "PvP\Bolt", "Bolt" matches
    // and "PvP" does not; an empty text matches every name.
    const size_t at = name.rfind(text);
    return at != std::wstring::npos && name.find(L'\\', at) == std::wstring::npos;
}

// Starts after the cursor and moves it only on success. With matches at 1 and 4, a cursor of 0
// becomes 1, then 4, and the next call returns false and leaves it at 4.
template <class T, class N>
bool FindNext(TemplateTable<T> & table, uint32_t kind, const wchar_t * text, uint32_t * cursor, N name) {
    ASSERT(kind <= 1 && text && cursor);
    for (size_t i = size_t(*cursor) + 1; i < table.records.size(); ++i) {
        const T * record = table.records[i].get();
        if (record && record->kind == kind && Matches(name(*record), text)) {
            *cursor = uint32_t(i);
            return true;
        }
    }
    return false;
}

// Walks one kind's tree depth first and adds what it finds to the store. Paths are relative to the
// root throughout.
class CScan {
public:
    CScan(uint32_t kind, const wchar_t * root) : m_kind(kind), m_root(root) {}

    // Each folder's entries in name order, a sub-folder's contents right after it.
    void Walk(const std::wstring & relative, uint32_t depth) {
        std::wstring pattern = m_root + L"\\" + (relative.empty() ? L"" : relative + L"\\") + L"*";
        // A folder whose path is too long or that can't be opened is left out with its contents;
        // the scan goes on.
        if (pattern.size() >= OS_PATH_CHARS)
            return;
        std::vector<std::pair<std::wstring, bool>> entries;
        OsFindData data;
        OsHandle find = OsFindFirstFile(pattern.c_str(), &data);
        if (find == OS_INVALID_HANDLE)
            return;
        do {
            // Ensures an end before the name is read as a string.
            data.name[OS_PATH_CHARS - 1] = 0;
            const std::wstring name = data.name;
            // Links lead out of the tree; hidden and system entries are not the player's.
            if (name == L"." || name == L".." || data.attributes & SKIPPED)
                continue;
            entries.emplace_back(name, (data.attributes & OS_FILE_ATTRIBUTE_DIRECTORY) != 0);
        } while (OsFindNextFile(find, &data));
        // The entries are gathered first, so the handle is closed before the descent and only one
        // search is open at a time.
        OsFindClose(find);
        // This order sets the indices and decides which of two names that clean to the same text
        // is kept.
        std::sort(entries.begin(), entries.end());
        for (const auto & [name, folder] : entries) {
            const std::wstring path = relative.empty() ? name : relative + L"\\" + name;
            if (folder) {
                // The root's entries are at depth 0. At the limit a folder is neither recorded nor
                // entered.
                if (depth >= ACCTCLI_TEMPLATE_MAX_DEPTH)
                    continue;
                AddFolder(path);
                // Descends by the name on disk, not the cleaned one, and does so even when the
                // folder itself was not recorded.
                Walk(path, depth + 1);
            } else if (const wchar_t * extension = PathFindExtension(path.c_str()); !_wcsicmp(extension, L".txt")) {
                // The extension points into the path, so the difference is the length without it:
                // "PvP\Bolt.txt" is stored as "PvP\Bolt".
                AddTemplate(path.substr(0, size_t(extension - path.c_str())));
            }
        }
    }

private:
    void AddFolder(const std::wstring & path) {
        wchar_t clean[ACCTCLI_TEMPLATE_PATH_CHARS];
        if (!TemplateCleanName(path.c_str(), clean))
            return;
        TemplateTable<TemplateFolder> & folders = TemplateGetStore().folders;
        const std::wstring key = Key(clean, m_kind);
        if (!folders.byKey.count(key))
            Add(folders, std::make_unique<TemplateFolder>(TemplateFolder{0, clean, m_kind}), key);
    }

    void AddTemplate(const std::wstring & name) {
        wchar_t clean[ACCTCLI_TEMPLATE_PATH_CHARS];
        if (TemplateCleanName(name.c_str(), clean) && !TemplateFind(clean, m_kind))
            TemplateAdd(clean, m_kind);
    }

    uint32_t     m_kind;
    std::wstring m_root;
};

} // namespace IAcctCliTemplate

using namespace IAcctCliTemplate;

TemplateStore & AccountClient::TemplateGetStore() {
    return AcctCliGetContext()->templates;
}

// Writes the cleaned name to out, which needs ACCTCLI_TEMPLATE_PATH_CHARS units, and cuts what
// does not fit. False means the result is empty, starts with a backslash or names a device; out is
// terminated even then.
bool AccountClient::TemplateCleanName(const wchar_t * name, wchar_t * out) {
    ASSERT(name && out);
    while (*name && *name <= 32)
        ++name;
    while (*name == L'.')
        ++name;
    size_t n = 0;
    for (; *name && n < ACCTCLI_TEMPLATE_PATH_CHARS - 1; ++name)
        if (!Dropped(*name))
            out[n++] = *name;
    // Has to follow the filter, since dropping a character can expose a blank: "Bolt ?" first
    // becomes "Bolt ".
    while (n && out[n - 1] <= 32)
        --n;
    out[n] = 0;
    return n && out[0] != L'\\' && !NamesDevice(out);
}

TemplateRecord * AccountClient::TemplateFind(const std::wstring & name, uint32_t kind) {
    auto & byKey = TemplateGetStore().templates.byKey;
    const auto it = byKey.find(Key(name, kind));
    return it != byKey.end() ? it->second : nullptr;
}

uint32_t AccountClient::TemplateAdd(const std::wstring & name, uint32_t kind) {
    auto record = std::make_unique<TemplateRecord>();
    record->name = name;
    record->folder = 0;
    record->kind = kind;
    return Add(TemplateGetStore().templates, std::move(record), Key(name, kind));
}

void AccountClient::TemplateRemove(uint32_t index) {
    TemplateTable<TemplateRecord> & table = TemplateGetStore().templates;
    // The reference dies with the record, so only the index is used after the removal.
    const TemplateRecord & record = Get(table, index);
    Remove(table, index, Key(record.name, record.kind));
    TemplatePost(UI_MSG_TEMPLATE_LIST_CHANGED, index);
}

TemplateRecord & AccountClient::TemplateGet(uint32_t index) {
    return Get(TemplateGetStore().templates, index);
}

// The path needs room for ACCTCLI_TEMPLATE_PATH_CHARS units. When the full path does not fit,
// false is returned and only the root folder is left in it.
bool AccountClient::TemplateFilePath(uint32_t kind, const std::wstring & name, wchar_t path[]) {
    AcctCliTemplateGetRootPath(kind, path);
    std::wstring full = path;
    full += L"\\" + name;
    // A name that has an extension keeps it; "Bolt" becomes "Bolt.txt".
    if (!*PathFindExtension(name.c_str()))
        full += L".txt";
    if (full.size() >= ACCTCLI_TEMPLATE_PATH_CHARS)
        return false;
    std::wcscpy(path, full.c_str());
    return true;
}

void AccountClient::TemplatePost(uint32_t message, uint32_t value) {
    // The number itself travels as the pointer, so listeners must convert it and never dereference
    // it, unlike the payloads of AcctCliPost.
    FrBroadcastMessage(message, reinterpret_cast<const void *>(uintptr_t(value)), 0);
}

void AcctCliTemplateScanKind(uint32_t kind) {
    ASSERT(kind <= 1);
    TemplateStore & store = TemplateGetStore();
    if (store.state[kind])
        return;
    // Set before the walk, so a call made during it returns at once.
    store.state[kind] = SCANNING;
    wchar_t root[ACCTCLI_TEMPLATE_PATH_CHARS];
    AcctCliTemplateGetRootPath(kind, root);
    CScan(kind, root).Walk(L"", 0);
    // Set before the broadcast, so listeners already find the kind ready.
    store.state[kind] = SCANNED;
    TemplatePost(UI_MSG_TEMPLATE_FOLDERS_RESCANNED, kind);
}

void AcctCliTemplateClearKind(uint32_t kind) {
    ASSERT(kind <= 1);
    TemplateStore & store = TemplateGetStore();
    // Removal never shrinks the table, so counting upwards skips nothing. Each template removed is
    // announced; the folders below go silently.
    for (size_t i = 1; i < store.templates.records.size(); ++i)
        if (store.templates.records[i] && store.templates.records[i]->kind == kind)
            TemplateRemove(uint32_t(i));
    for (size_t i = 1; i < store.folders.records.size(); ++i) {
        const TemplateFolder * folder = store.folders.records[i].get();
        if (folder && folder->kind == kind)
            Remove(store.folders, uint32_t(i), Key(folder->path, kind));
    }
    store.state[kind] = 0;
}

bool AcctCliTemplateIsKindReady(uint32_t kind) {
    ASSERT(kind <= 1);
    return TemplateGetStore().state[kind] == SCANNED;
}

bool AcctCliTemplateFindByName(uint32_t kind, const wchar_t * text, uint32_t * cursor) {
    return FindNext(TemplateGetStore().templates, kind, text, cursor,
                    [](const TemplateRecord & r) -> const std::wstring & { return r.name; });
}

bool AcctCliTemplateFindFolderByName(uint32_t kind, const wchar_t * text, uint32_t * cursor) {
    return FindNext(TemplateGetStore().folders, kind, text, cursor,
                    [](const TemplateFolder & r) -> const std::wstring & { return r.path; });
}

const wchar_t * AcctCliTemplateGetName(uint32_t index) {
    const std::wstring & name = TemplateGet(index).name;
    // Gives the part after the last backslash as a pointer into the record, valid until the record
    // is removed.
    const size_t slash = name.rfind(L'\\');
    return name.c_str() + (slash == std::wstring::npos ? 0 : slash + 1);
}

const wchar_t * AcctCliTemplateGetFolderName(uint32_t folder) {
    return Get(TemplateGetStore().folders, folder).path.c_str();
}

uint32_t AcctCliTemplateGetFolder(uint32_t index) {
    return TemplateGet(index).folder;
}

uint32_t AcctCliTemplateGetKind(uint32_t index) {
    return TemplateGet(index).kind;
}

void AcctCliTemplateGetRootPath(uint32_t kind, wchar_t path[]) {
    ASSERT(kind <= 1 && path);
    wchar_t documents[ACCTCLI_TEMPLATE_PATH_CHARS];
    ExeGetDataFolder(ACCTCLI_TEMPLATE_PATH_CHARS, documents);
#ifdef OV_DEV
    // The override replaces the folder just fetched; wcsncpy may leave a long one unterminated, so
    // the last unit is set to 0.
    if (!s_documents.empty())
        std::wcsncpy(documents, s_documents.c_str(), ACCTCLI_TEMPLATE_PATH_CHARS - 1);
    documents[ACCTCLI_TEMPLATE_PATH_CHARS - 1] = 0;
#endif
    PathMake(path, ACCTCLI_TEMPLATE_PATH_CHARS, nullptr, documents, ROOTS[kind], nullptr);
}

#ifdef OV_DEV
void AcctCliTemplateTestSetDocuments(const wchar_t * folder) {
    s_documents = folder ? folder : L"";
}
#endif
