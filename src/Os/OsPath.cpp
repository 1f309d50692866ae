/*
 * Takes paths apart, joins them and compares them as text, without asking the file system. Both
 * '\' and '/' separate components on input, while joined paths come out with '\'. The searching
 * functions return pointers into the caller's string, so these live only as long as it does. The
 * joining ones fill the caller's buffer through a small writer that keeps it terminated at each
 * step and remembers overflow.
 */
#include "Os/OsPath.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Str.h"

namespace IOsPath {

constexpr size_t kPartChars = 256;  // name and extension of a split

inline bool IsSeparator(wchar_t ch) { return ch == L'\\' || ch == L'/'; }
inline bool IsDriveLetter(const wchar_t path[]) {
    // Setting bit 0x20 folds upper case to lower: 'C', 0x43, becomes 'c', 0x63. path[1] is read
    // only after a letter, so an empty path is not read past its terminator.
    wchar_t letter = wchar_t(path[0] | 0x20);
    return letter >= L'a' && letter <= L'z' && path[1] == L':';
}
inline bool IsUnc(const wchar_t path[]) { return IsSeparator(path[0]) && IsSeparator(path[1]); }

void CopyRange(wchar_t dst[], const wchar_t * begin, const wchar_t * end, size_t size) {
    if (!dst)
        return;
    size_t count = size_t(end - begin);
    // The range need not end in a terminator, so the limit, which counts one, has to stop the
    // copy: 3 characters pass 4, and 300 characters into a buffer of 256 pass 256.
    StrCopyW(dst, begin, (count < size ? count : size - 1) + 1);
}

const wchar_t * ComponentEnd(const wchar_t * p) {
    while (*p && !IsSeparator(*p))
        ++p;
    return p;
}

// Appends to a bounded buffer, turning '/' into '\'; remembers whether anything was cut.
class CPathWriter {
public:
    CPathWriter(wchar_t out[], size_t size) : m_out(out), m_size(size) { m_out[0] = 0; }
    void Put(wchar_t ch) {
        // One place is kept for the terminator, so a size of 4 holds three characters.
        if (m_length + 1 >= m_size) {
            m_cut = true;
            return;
        }
        m_out[m_length++] = ch == L'/' ? L'\\' : ch;
        m_out[m_length] = 0;
    }
    void Put(const wchar_t * text) {
        for (; *text; ++text)
            Put(*text);
    }
    wchar_t Last() const { return m_length ? m_out[m_length - 1] : 0; }
    bool Cut() const { return m_cut; }
private:
    wchar_t * m_out;
    size_t m_size;
    size_t m_length = 0;
    bool m_cut = false;
};

} // namespace IOsPath

using IOsPath::IsSeparator;

// For \\srv\share\dir the result points at \dir, separator included; a path that is not UNC comes
// back from its start.
const wchar_t * PathSkipUncRoot(const wchar_t path[]) {
    ASSERT(path);
    if (!IOsPath::IsUnc(path))
        return path;
    const wchar_t * p = IOsPath::ComponentEnd(path + 2);  // server
    if (*p)
        p = IOsPath::ComponentEnd(p + 1);  // share
    return p;
}

void PathSplit(const wchar_t path[], wchar_t drive[], wchar_t folder[], wchar_t name[], wchar_t extension[]) {
    ASSERT(path);
    ASSERT(drive != path && folder != path && name != path && extension != path);
    ASSERT(!drive || (drive != folder && drive != name && drive != extension));
    ASSERT(!folder || (folder != name && folder != extension));
    ASSERT(!name || name != extension);

    const wchar_t * driveEnd = IOsPath::IsUnc(path) ? PathSkipUncRoot(path)
                             : IOsPath::IsDriveLetter(path) ? path + 2 : path;
    const wchar_t * folderEnd = driveEnd;
    const wchar_t * end = driveEnd;
    for (; *end; ++end) {
        if (IsSeparator(*end))
            folderEnd = end + 1;
    }
    // Starting at the end leaves the extension empty when the name has no dot, and dots in folder
    // names are not looked at: C:\a.b\c.d.txt splits into C:, \a.b\, c.d and .txt.
    const wchar_t * dot = end;
    for (const wchar_t * p = folderEnd; p < end; ++p) {
        if (*p == L'.')
            dot = p;
    }
    IOsPath::CopyRange(drive, path, driveEnd, OS_PATH_CHARS);
    IOsPath::CopyRange(folder, driveEnd, folderEnd, OS_PATH_CHARS);
    IOsPath::CopyRange(name, folderEnd, dot, IOsPath::kPartChars);
    IOsPath::CopyRange(extension, dot, end, IOsPath::kPartChars);
}

void PathMake(wchar_t out[], size_t size, const wchar_t drive[], const wchar_t folder[], const wchar_t name[],
              const wchar_t extension[]) {
    ASSERT(out && size);
    ASSERT(out != drive && out != folder && out != name && out != extension);
    IOsPath::CPathWriter writer(out, size);
    if (drive && *drive) {
        ASSERT(!IsSeparator(drive[StrLenW(drive) - 1]));
        writer.Put(drive);
    }
    if (folder && *folder) {
        writer.Put(folder);
        if (!IsSeparator(folder[StrLenW(folder) - 1]))
            writer.Put(L'\\');
    }
    // One leading separator is dropped, since a folder written above already ends in one.
    if (name && *name)
        writer.Put(IsSeparator(*name) ? name + 1 : name);
    if (extension && *extension) {
        if (*extension != L'.')
            writer.Put(L'.');
        writer.Put(extension);
    }
}

const wchar_t * PathNextComponent(const wchar_t path[]) {
    ASSERT(path);
    const wchar_t * end = IOsPath::ComponentEnd(path);
    return *end ? end + 1 : end;
}

size_t PathCommonPrefix(const wchar_t a[], const wchar_t b[]) {
    ASSERT(a && b);
    size_t shared = 0;
    size_t components = 0;
    const wchar_t * pa = a;
    const wchar_t * pb = b;
    for (;;) {
        const wchar_t * ea = IOsPath::ComponentEnd(pa);
        const wchar_t * eb = IOsPath::ComponentEnd(pb);
        size_t length = size_t(ea - pa);
        // Whole components have to match, apart from case: C:\a\b and C:\a\bc share only C:\a,
        // length 4.
        if (length != size_t(eb - pb) || (length && StrCmpIW(pa, pb, length)))
            break;
        shared = size_t(ea - a);
        ++components;
        if (!*ea || !*eb)
            break;
        pa = ea + 1;
        pb = eb + 1;
    }
    // A drive alone counts with its separator.
    if (components == 1 && shared == 2 && IOsPath::IsDriveLetter(a) && IsSeparator(a[2]) && IsSeparator(b[2]))
        return 3;
    return shared;
}

bool PathMakeRelative(wchar_t out[], uint32_t fromFlags, const wchar_t from[], uint32_t, const wchar_t to[],
                      size_t size) {
    ASSERT(out && size && from && to);
    ASSERT(out != from && out != to);
    out[0] = 0;
    wchar_t fromFolder[OS_PATH_CHARS];
    if (fromFlags & PATH_FOLDER)
        StrCopyW(fromFolder, from, OS_PATH_CHARS);
    else
        IOsPath::CopyRange(fromFolder, from, PathFindFileName(from), OS_PATH_CHARS);

    size_t shared = PathCommonPrefix(fromFolder, to);
    if (!shared)
        return false;

    IOsPath::CPathWriter writer(out, size);
    for (const wchar_t * p = fromFolder + shared; *p; p = PathNextComponent(p)) {
        if (IsSeparator(*p))
            continue;  // no component here
        if (writer.Last())
            writer.Put(L'\\');
        writer.Put(L"..");
    }
    if (!writer.Last())
        writer.Put(L".");
    const wchar_t * rest = to + shared;
    while (IsSeparator(*rest))
        ++rest;
    if (*rest) {
        writer.Put(L'\\');
        writer.Put(rest);
    }
    // A cut path would name something else, so the caller gets an empty string and false.
    if (writer.Cut()) {
        out[0] = 0;
        return false;
    }
    return true;
}

bool PathIsRelative(const wchar_t path[]) {
    ASSERT(path);
    // C:x counts as not relative, although Windows resolves it against the drive's current folder;
    // an empty path counts as relative.
    return !IsSeparator(path[0]) && !IOsPath::IsDriveLetter(path);
}

const wchar_t * PathFindFileName(const wchar_t path[]) {
    ASSERT(path);
    // Starting behind the UNC root keeps \\srv\share from giving its share as a file name; the
    // result there is empty. Counting the colon as a separator makes C:x.txt give x.txt.
    const wchar_t * name = PathSkipUncRoot(path);
    for (const wchar_t * p = name; *p; ++p) {
        if (IsSeparator(*p) || *p == L':')
            name = p + 1;
    }
    return name;
}

const wchar_t * PathFindExtension(const wchar_t path[]) {
    const wchar_t * name = PathFindFileName(path);
    const wchar_t * dot = StrChrReverseW(name, L'.');
    // Without a dot the result is the terminator, so callers can use it as the end of the name
    // either way, as OsPatchSibling does.
    return dot ? dot : name + StrLenW(name);
}
