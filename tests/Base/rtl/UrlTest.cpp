/*
 * Checks address building, percent-encoding and the filter in front of the opener, then host name
 * formatting. The Url tests share a fixture that fills the module's global site table and language
 * before each test and undoes them after it, so expected strings can be written out in full.
 * Addresses that pass the filter land in a file-level vector through a recording opener. The
 * DnsName test runs without the fixture and sets and clears its two domains itself.
 */
#include "Base/rtl/DnsName.h"
#include "Base/rtl/Url.h"
#include "Support/TestAssert.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The sites the tests (and tools/url_pages.py) use.
const char * const kTestSites[URL_SITE_COUNT] = {
    "https://main.test", "https://account.test", "https://support.test", "http://wiki.test",
    "https://help.pub.test", "https://secure.pub.test", "https://psupport.test", "https://store.test",
    "https://newer.test",
};

class Url : public ::testing::Test {
protected:
    void SetUp() override {
        for (uint32_t site = 0; site < URL_SITE_COUNT; ++site)
            UrlSetSite(UrlSite(site), kTestSites[site]);
        UrlSetLanguage(0);
    }
    // Runs after a failed test as well, so the sites, language and recording opener of one test do
    // not carry into the next.
    void TearDown() override {
        for (uint32_t site = 0; site < URL_SITE_COUNT; ++site)
            UrlSetSite(UrlSite(site), nullptr);
        UrlSetLanguage(0);
        UrlTestSetOpener(nullptr);
    }
};

// The returned string copies the buffer up to its terminator, so nothing refers to the local array
// after the return.
std::string Get(uint32_t page, const char parameter[] = "") {
    char buffer[URL_OPEN_BYTES];
    UrlFormat(page, parameter, sizeof(buffer), buffer);
    return buffer;
}

std::vector<std::wstring> g_opened;
bool RecordOpen(const wchar_t url[]) {
    g_opened.push_back(url);
    return true;
}

}  // namespace

// Every page in every language, one line each, for tools/url_pages.py to compare (which runs it
// explicitly; left out of plain runs so its hundreds of lines do not hide a failure).
TEST_F(Url, DISABLED_AllPagesGolden) {
    for (uint32_t language = 0; language < URL_LANGUAGE_COUNT; ++language) {
        UrlSetLanguage(language);
        // Pages count from 1 while languages count from 0; page 0 asserts, as SearchAndParameters
        // checks.
        for (uint32_t page = 1; page <= URL_PAGE_COUNT; ++page)
            std::printf("URL %u %u %s\n", page, language, Get(page).c_str());
    }
}

TEST_F(Url, Encode) {
    struct Case {
        const char * text;
        // The size includes the terminator. "ab" and "%2F" take 5 bytes and the terminator a
        // sixth, so size 5 drops the whole escape instead of leaving half of it.
        size_t       size;
        const char * encoded;
    } cases[] = {
        {"a /c", 64, "a+%2Fc"},
        {"Zz09_-.~", 64, "Zz09_%2D%2E%7E"},
        {"\xc3\xa9", 64, "%C3%A9"},
        {"ab/", 5, "ab"},     // "%2F" does not fit beside the terminator
        {"ab/", 6, "ab%2F"},
        {"abc", 1, ""},
        {"", 4, ""},
    };
    for (const Case & c : cases) {
        char buffer[64];
        // Filled with a nonzero byte, so a missing terminator shows up in the comparison.
        std::memset(buffer, 'x', sizeof(buffer));
        UrlEncode(buffer, c.text, c.size);
        EXPECT_STREQ(buffer, c.encoded) << c.text << " " << c.size;
    }
}

TEST_F(Url, SearchAndParameters) {
    char buffer[URL_OPEN_BYTES];
    UrlGetSearch(L" ", sizeof(buffer), buffer);
    EXPECT_STREQ(buffer, "http://wiki.test/wiki/?search=+");
    // U+00E9 becomes the two UTF-8 bytes C3 A9, and each is escaped on its own.
    UrlGetSearch(L"a&b \u00e9", sizeof(buffer), buffer);
    EXPECT_STREQ(buffer, "http://wiki.test/wiki/?search=a%26b+%C3%A9");

    // A wiki page's caller text is encoded; kind 7 news ignores its parameter.
    EXPECT_EQ(Get(3, "x/../?y=1"), "http://wiki.test/wiki/x%2F%2E%2E%2F%3Fy%3D1");
    EXPECT_EQ(Get(40, "anything"), "https://main.test/news/default.php?id=11&lang=en");

    // Language 11 yields "en", the code language 0 gave in the news address above.
    UrlSetLanguage(11);
    EXPECT_STREQ(UrlGetLanguageCode(), "en");
    UrlSetLanguage(10);
    EXPECT_STREQ(UrlGetLanguageCode(), "ru");

    // Bounded: a short buffer is cut and terminated.
    UrlFormat(4, "", 10, buffer);
    // Ten bytes hold nine characters and the terminator.
    EXPECT_STREQ(buffer, "https://m");

    EXPECT_ASSERTS(Get(0));
    EXPECT_ASSERTS(Get(52));
    // Unlike page 40, which drops its parameter, these three pages assert on a parameter that is
    // not empty.
    EXPECT_ASSERTS(Get(21, "x"));  // news
    EXPECT_ASSERTS(Get(10, "x"));  // whole address
    EXPECT_ASSERTS(Get(1, "x"));   // support article
    EXPECT_ASSERTS(UrlFormat(4, nullptr, sizeof(buffer), buffer));
}

TEST_F(Url, OpenOnlyWebAddresses) {
    UrlTestSetOpener(RecordOpen);
    g_opened.clear();
    EXPECT_TRUE(UrlOpenId(4));
    EXPECT_TRUE(UrlOpenA("HTTP://host.test/a"));
    EXPECT_TRUE(UrlOpenW(L"https://host.test/b"));
    for (const wchar_t * refused : {L"file:///c:/windows/system32/calc.exe", L"c:\\windows\\notepad.exe",
                                    L"javascript:alert(1)", L"httpx://host", L"http", L"\\\\server\\share"})
        EXPECT_FALSE(UrlOpenW(refused)) << refused;
    EXPECT_FALSE(UrlOpenA("mailto:a@b.test"));
    // Comparing the whole list also shows that no refused address reached the opener, and that an
    // upper-case scheme is accepted and passed on unchanged.
    EXPECT_EQ(g_opened, (std::vector<std::wstring>{L"https://main.test/en", L"HTTP://host.test/a",
                                                    L"https://host.test/b"}));
    EXPECT_ASSERTS(UrlOpenW(L""));
    EXPECT_ASSERTS(UrlOpenA(""));
}

TEST(DnsName, Format) {
    DnsNameSetDomain(0, L"maker.test");
    DnsNameSetDomain(1, L"pub.test");
    struct Case {
        // Suffix 1 is left out (7 and 1 give "auth7") unless DNS_NAME_ALWAYS_SUFFIX is set (12 and
        // 1 give "auth12.1"). The last row uses the largest uint32_t, which a signed conversion
        // would print as -1.
        uint32_t        domain, number, suffix, flags;
        const wchar_t * name;
    } cases[] = {
        {0, 7, 1, 0, L"auth7.maker.test"},
        {0, 7, 2, 0, L"auth7.2.maker.test"},
        {1, 0, 1, DNS_NAME_TRAILING_DOT, L"auth0.pub.test."},
        {1, 12, 1, DNS_NAME_ALWAYS_SUFFIX, L"auth12.1.pub.test"},
        {0, 4294967295u, 0, 3, L"auth4294967295.0.maker.test."},
    };
    for (const Case & c : cases) {
        wchar_t name[64];
        DnsNameFormat(c.domain, L"auth", c.number, c.suffix, 64, name, c.flags);
        EXPECT_STREQ(name, c.name);
    }
    // Eight characters leave room for seven and the terminator, which cuts the name inside the
    // domain.
    wchar_t shortName[8];
    DnsNameFormat(0, L"auth", 1, 1, 8, shortName, 0);
    EXPECT_STREQ(shortName, L"auth1.m");
    EXPECT_ASSERTS(DnsNameFormat(2, L"auth", 1, 1, 8, shortName, 0));

    DnsNameSetDomain(0, nullptr);
    DnsNameSetDomain(1, nullptr);
    // A cleared domain reads back as a placeholder name, not as null.
    EXPECT_STREQ(DnsNameGetDomain(0), L"net.example.invalid");
}
