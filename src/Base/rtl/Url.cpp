/*
 * Builds web addresses from page numbers and opens them through the system shell. A page number
 * selects a row, the row's kind selects an address pattern, and the configured site and language
 * fill it in. Caller text is percent-encoded before it enters a wiki address. Opening by page
 * number or by 8-bit text ends in UrlOpenW, which checks the scheme first. Sites and language are
 * shared state, so they need to be set before addresses are built.
 */
#include "Base/rtl/Url.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Os/OsShell.h"
#include "Os/OsStr.h"

#include <algorithm>
#include <string>

namespace IUrl {

// Neutral defaults until the configuration names the real sites.
const char * const kDefaultSites[URL_SITE_COUNT] = {
    "https://www.example.invalid",
    "https://account.example.invalid",
    "https://support.example.invalid",
    "https://wiki.example.invalid",
    "https://help.publisher.example.invalid",
    "https://secure.publisher.example.invalid",
    "https://support.product.example.invalid",
    "https://store.example.invalid",
    "https://newer.example.invalid",
};

// Set at start-up, before any page is opened.
std::string s_sites[URL_SITE_COUNT];

// The language number is the index here, and PasswordPage relies on the same numbering. Entry 0 is
// also the fallback for numbers out of range.
const char * const kLanguages[URL_LANGUAGE_COUNT] = {
    "en", "kr", "fr", "de", "it", "es", "cht", "chs", "jpn", "pl", "ru",
};
uint32_t s_language;

// Each kind stands for one address pattern in Format, which also decides whether the row's own
// site is used.
enum Kind : uint32_t {
    KIND_MAIN,
    KIND_ACCOUNT,
    KIND_NEWS,
    KIND_WHOLE,
    KIND_SUPPORT,
    KIND_WIKI,
    KIND_PASSWORD,
    KIND_NEWS_PARAM,
};

// What text means depends on the kind: a path piece, a news id or a wiki page name. For KIND_WHOLE
// it follows the site directly, so a path there brings its own leading slash.
struct Row {
    uint32_t     kind;
    UrlSite      site;  // kind 3 only: the site the path belongs to
    const char * text;
};

// The page number is the index, so inserting or reordering rows changes what existing numbers
// open. UrlGetSearch depends on row 20 being a wiki page.
const Row kRows[URL_PAGE_COUNT + 1] = {
    {KIND_MAIN, URL_SITE_MAIN, ""},  // not a page
    {KIND_SUPPORT, URL_SITE_MAIN, "3d-init-failure"},
    {KIND_SUPPORT, URL_SITE_MAIN, "unsupported-hardware"},
    {KIND_WIKI, URL_SITE_MAIN, "List_of_fansites"},
    {KIND_MAIN, URL_SITE_MAIN, ""},
    {KIND_WIKI, URL_SITE_MAIN, "Category:Guides"},
    {KIND_SUPPORT, URL_SITE_MAIN, "graphics-driver-failure"},
    {KIND_SUPPORT, URL_SITE_MAIN, "hardware-failure"},
    {KIND_SUPPORT, URL_SITE_MAIN, "networknews"},
    {KIND_SUPPORT, URL_SITE_MAIN, "new-player-faq"},
    {KIND_WHOLE, URL_SITE_ACCOUNT, ""},  // 10
    {KIND_ACCOUNT, URL_SITE_MAIN, "password-reset"},
    {KIND_WHOLE, URL_SITE_ACCOUNT, "/modals/change-pw"},
    {KIND_SUPPORT, URL_SITE_MAIN, "blocked-region"},
    {KIND_SUPPORT, URL_SITE_MAIN, "gold-buying"},
    {KIND_WHOLE, URL_SITE_PRODUCT_SUPPORT, "/hc/en-us/articles/100000000015"},
    {KIND_SUPPORT, URL_SITE_MAIN, "open-proxy"},
    {KIND_WHOLE, URL_SITE_PRODUCT_SUPPORT, "/hc"},
    {KIND_PASSWORD, URL_SITE_MAIN, ""},
    {KIND_WIKI, URL_SITE_MAIN, "Game_updates"},
    {KIND_WIKI, URL_SITE_MAIN, ""},  // 20: the search page
    {KIND_NEWS, URL_SITE_MAIN, "2"},
    {KIND_NEWS, URL_SITE_MAIN, "4"},
    {KIND_NEWS, URL_SITE_MAIN, "5"},
    {KIND_NEWS, URL_SITE_MAIN, "1"},
    {KIND_NEWS, URL_SITE_MAIN, "3"},
    {KIND_WHOLE, URL_SITE_MAIN, "/support/account_create-chs.html"},
    {KIND_WHOLE, URL_SITE_MAIN, "/support/account_create-jpn.html"},
    {KIND_WHOLE, URL_SITE_MAIN, "/support/account_create-kr.html"},
    {KIND_WHOLE, URL_SITE_STORE, ""},
    {KIND_WHOLE, URL_SITE_MAIN, "/support/account_create-cht.html"},  // 30
    {KIND_WHOLE, URL_SITE_MAIN, "/support/account_edit-chs.html"},
    {KIND_WHOLE, URL_SITE_MAIN, "/support/account_edit-jpn.html"},
    {KIND_WHOLE, URL_SITE_PUBLISHER_SECURE, "/cgi-bin/accountManagement.pl"},
    {KIND_WHOLE, URL_SITE_MAIN, "/support/account_edit-quilla.html"},
    {KIND_WHOLE, URL_SITE_MAIN, "/support/account_edit-cht.html"},
    {KIND_WHOLE, URL_SITE_MAIN, "/support/account_edit_password-cht.html"},
    {KIND_WHOLE, URL_SITE_PUBLISHER_SECURE, "/login"},
    {KIND_WHOLE, URL_SITE_NEWER_GAME, ""},
    {KIND_SUPPORT, URL_SITE_MAIN, "articles/100000000039-Error-Code-45"},
    {KIND_NEWS_PARAM, URL_SITE_MAIN, "11"},  // 40
    {KIND_NEWS_PARAM, URL_SITE_MAIN, "12"},
    {KIND_NEWS_PARAM, URL_SITE_MAIN, "13"},
    {KIND_NEWS_PARAM, URL_SITE_MAIN, "14"},
    {KIND_NEWS_PARAM, URL_SITE_MAIN, "15"},
    {KIND_NEWS_PARAM, URL_SITE_MAIN, "16"},
    {KIND_NEWS_PARAM, URL_SITE_MAIN, "17"},
    {KIND_NEWS_PARAM, URL_SITE_MAIN, "18"},
    {KIND_WHOLE, URL_SITE_STORE, ""},
    {KIND_NEWS_PARAM, URL_SITE_MAIN, "20"},
    {KIND_NEWS_PARAM, URL_SITE_MAIN, "21"},  // 50
    {KIND_NEWS_PARAM, URL_SITE_MAIN, "23"},
};

// Password help: languages with their own page, the rest share the default.
const char * PasswordPage(uint32_t language) {
    // These numbers index kLanguages: 1 gives "kr" and 8 gives "jpn", while 0 ("en") and 6 ("cht")
    // get the default page.
    switch (language) {
    case 1: case 2: case 3: case 4: case 5: case 8:
        return kLanguages[language];
    default:
        return "default";
    }
}

// Explicit ranges keep the answer independent of the locale; bytes from 0x80 up are never letters,
// so UTF-8 sequences get percent-encoded.
bool IsLetterOrDigit(unsigned char ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}

bool HasWebScheme(const wchar_t url[]) {
    return !StrCmpIW(url, L"http:", 5) || !StrCmpIW(url, L"https:", 6);
}

#ifdef OV_DEV
UrlTestOpener s_testOpener;
#endif

bool Open(const wchar_t url[]) {
#ifdef OV_DEV
    // In OV_DEV builds an installed opener takes the place of the shell, and its result is passed
    // on.
    if (s_testOpener)
        return s_testOpener(url);
#endif
    return OsShellOpen(url);
}

}  // namespace IUrl

// The text is copied, so the caller's buffer may go away afterwards. Null or an empty text brings
// the default site back.
void UrlSetSite(UrlSite site, const char base[]) {
    ASSERT(site < URL_SITE_COUNT);
    IUrl::s_sites[site] = base ? base : "";
}

// The pointer may refer to the stored string, so don't keep it across a UrlSetSite call for the
// same site.
const char * UrlGetSite(UrlSite site) {
    ASSERT(site < URL_SITE_COUNT);
    const std::string & base = IUrl::s_sites[site];
    return base.empty() ? IUrl::kDefaultSites[site] : base.c_str();
}

void UrlSetLanguage(uint32_t language) {
    // Clamping here keeps s_language a valid index, which lets its readers use it unchecked.
    IUrl::s_language = language < URL_LANGUAGE_COUNT ? language : 0;
}

const char * UrlGetLanguageCode() {
    return IUrl::kLanguages[IUrl::s_language];
}

namespace IUrl {

// `parameter` of a wiki page is already percent-encoded when `encoded` is set.
void Format(uint32_t page, const char parameter[], bool encoded, size_t size, char buffer[]) {
    // Row 0 is only a filler, so page numbers start at 1.
    ASSERT(page);
    ASSERT(page <= URL_PAGE_COUNT);
    ASSERT(parameter);
    ASSERT(size);
    ASSERT(buffer);
    const Row & row = kRows[page];
    const char * lang = UrlGetLanguageCode();
    switch (row.kind) {
    case KIND_MAIN:
        // An empty text drops its path segment; otherwise the address would have two slashes in a
        // row before the language.
        if (*row.text)
            StrPrintfA(buffer, size, "%s/%s/%s", UrlGetSite(URL_SITE_MAIN), row.text, lang);
        else
            StrPrintfA(buffer, size, "%s/%s", UrlGetSite(URL_SITE_MAIN), lang);
        break;
    case KIND_ACCOUNT:
        StrPrintfA(buffer, size, "%s/%s", UrlGetSite(URL_SITE_ACCOUNT), row.text);
        break;
    case KIND_NEWS:
    case KIND_NEWS_PARAM:
        ASSERT(row.kind == KIND_NEWS_PARAM || !*parameter);
        StrPrintfA(buffer, size, "%s/news/default.php?id=%s&lang=%s", UrlGetSite(URL_SITE_MAIN), row.text, lang);
        break;
    case KIND_WHOLE:
        // These addresses are fixed apart from the site, so a parameter would have no place in
        // them.
        ASSERT(!*parameter);
        StrPrintfA(buffer, size, "%s%s", UrlGetSite(row.site), row.text);
        break;
    case KIND_SUPPORT:
        ASSERT(!*parameter);
        // Language 0 is spelled "en-us" on this site, the others use their usual code. Page 9 in
        // language 2 ends in "/hc/fr/new-player-faq".
        StrPrintfA(buffer, size, "%s/hc/%s/%s", UrlGetSite(URL_SITE_SUPPORT), s_language ? lang : "en-us", row.text);
        break;
    case KIND_WIKI: {
        // The caller's text becomes part of the address: encoded, never taken as is.
        const char * pageName = *row.text ? row.text : "Main_Page";
        // A parameter replaces the row's own page name.
        if (*parameter && !encoded) {
            // Sized for the whole parameter: a long name must not come out as another page.
            std::string text(UrlEncodeBufferSize(parameter), '\0');
            UrlEncode(text.data(), parameter, text.size());
            // The string's length is that of the whole buffer; c_str() makes the text end at the
            // terminator UrlEncode wrote.
            StrPrintfA(buffer, size, "%s/wiki/%s", UrlGetSite(URL_SITE_WIKI), text.c_str());
        } else if (*parameter) {
            // Encoding again would spoil a ready parameter: the "?" and "=" of a search would turn
            // into %3F and %3D.
            StrPrintfA(buffer, size, "%s/wiki/%s", UrlGetSite(URL_SITE_WIKI), parameter);
        } else {
            StrPrintfA(buffer, size, "%s/wiki/%s", UrlGetSite(URL_SITE_WIKI), pageName);
        }
        break;
    }
    case KIND_PASSWORD:
        StrPrintfA(buffer, size, "%s/password-help/%s", UrlGetSite(URL_SITE_PUBLISHER_SUPPORT),
                   PasswordPage(s_language));
        break;
    default:
        FATAL("bad page kind");
    }
}

}  // namespace IUrl

// Takes the longest of all sites, so the result holds for whichever page is formatted next. A
// longer site set afterwards makes an earlier result too small.
size_t UrlFormatBufferSize(const char parameter[]) {
    ASSERT(parameter);
    size_t site = 0;
    for (uint32_t i = 0; i < URL_SITE_COUNT; ++i)
        site = std::max(site, StrLenA(UrlGetSite(UrlSite(i))));
    // The rows' fixed texts, paths and language codes stay far below URL_OPEN_BYTES.
    return site + URL_OPEN_BYTES + UrlEncodeBufferSize(parameter);
}

void UrlFormat(uint32_t page, const char parameter[], size_t size, char buffer[]) {
    IUrl::Format(page, parameter, false, size, buffer);
}

void UrlGet(uint32_t page, size_t size, char buffer[]) {
    UrlFormat(page, "", size, buffer);
}

void UrlGetSearch(const wchar_t term[], size_t size, char buffer[]) {
    ASSERT(term && *term);
    // Encoding works on bytes, so the term goes to UTF-8 first: U+00E9 becomes C3 A9 and then
    // "%C3%A9". Both strings are sized from their input before they are filled.
    std::string utf8(StrUtf8Size(term), '\0');
    StrWideToUtf8(utf8.data(), term, utf8.size());
    std::string encoded(UrlEncodeBufferSize(utf8.c_str()), '\0');
    UrlEncode(encoded.data(), utf8.c_str(), encoded.size());
    char search[URL_OPEN_BYTES];
    StrPrintfA(search, sizeof(search), "?search=%s", encoded.c_str());
    // The flag says that the term is encoded already, so the query marks around it stay as they
    // are.
    IUrl::Format(20, search, true, size, buffer);
}

void UrlEncode(char buffer[], const char text[], size_t size) {
    ASSERT(buffer && text && size);
    size_t used = 0;
    for (; *text; ++text) {
        unsigned char ch = static_cast<unsigned char>(*text);
        // Everything else is escaped, including "/", "?", "&" and "%", so the text can't add path
        // or query parts of its own.
        bool plain = IUrl::IsLetterOrDigit(ch) || ch == '_' || ch == ' ';
        size_t need = plain ? 1 : 3;
        // An escape is written whole or not at all, with room left for the terminator: one escaped
        // byte needs size 4.
        if (used + need >= size)
            break;
        if (ch == ' ') {
            buffer[used++] = '+';
        } else if (plain) {
            buffer[used++] = char(ch);
        } else {
            // "/" is 0x2F and comes out as "%2F".
            buffer[used++] = '%';
            buffer[used++] = StrHexDigit(ch >> 4);
            buffer[used++] = StrHexDigit(ch & 15);
        }
    }
    buffer[used] = 0;
}

bool UrlOpenId(uint32_t page) {
    char url[URL_OPEN_BYTES];
    UrlGet(page, sizeof(url), url);
    return UrlOpenA(url);
}

bool UrlOpenA(const char url[]) {
    ASSERT(url && *url);
    // Each UTF-16 unit uses up at least one byte, so the byte length plus a terminator is enough
    // room.
    std::wstring wide(StrLenA(url) + 1, L'\0');
    StrUtf8ToWide(wide.data(), url, wide.size());
    return UrlOpenW(wide.c_str());
}

// A refused address is logged as an error, and the caller gets false.
bool UrlCheckWebAddress(const wchar_t url[]) {
    if (IUrl::HasWebScheme(url))
        return true;
    LogPrintW(LOG_LEVEL_ERROR, L"Url: refusing to open '%ls'", url);
    return false;
}

bool UrlOpenW(const wchar_t url[]) {
    ASSERT(url && *url);
    // The order matters: a refused address never reaches the shell or the test opener.
    return UrlCheckWebAddress(url) && IUrl::Open(url);
}

#ifdef OV_DEV
// The opener is called only for addresses that have passed the scheme check.
void UrlTestSetOpener(UrlTestOpener opener) {
    IUrl::s_testOpener = opener;
}
#endif
