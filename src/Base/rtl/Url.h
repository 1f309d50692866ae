// Web pages opened in the default browser, by page number, and their addresses.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t URL_PAGE_COUNT = 51;      // pages are numbered 1-51
constexpr uint32_t URL_LANGUAGE_COUNT = 11;  // 0 "en" ... 10 "ru"
constexpr size_t   URL_OPEN_BYTES = 256;

// The sites the pages live on. Their base addresses (no trailing "/") are settings.
enum UrlSite : uint32_t {
    URL_SITE_MAIN,              // the product's main site
    URL_SITE_ACCOUNT,           // the maker's account site
    URL_SITE_SUPPORT,           // the maker's support articles
    URL_SITE_WIKI,              // the product's wiki
    URL_SITE_PUBLISHER_SUPPORT, // the publisher's support pages (password help)
    URL_SITE_PUBLISHER_SECURE,  // the publisher's secure site
    URL_SITE_PRODUCT_SUPPORT,   // the product's own support site
    URL_SITE_STORE,             // the product's store
    URL_SITE_NEWER_GAME,        // a page of the maker's newer game
    URL_SITE_COUNT,
};

// Stores a copy of the base address; null restores the placeholder default.
void         UrlSetSite(UrlSite site, const char base[]);
const char * UrlGetSite(UrlSite site);

// Anything outside 0-10 selects 0 (English).
void         UrlSetLanguage(uint32_t language);
const char * UrlGetLanguageCode();

// The page's address into buffer (bounded, always terminated).
// A buffer of UrlFormatBufferSize bytes holds any page's address with that parameter whole.
size_t UrlFormatBufferSize(const char parameter[]);
void UrlFormat(uint32_t page, const char parameter[], size_t size, char buffer[]);
void UrlGet(uint32_t page, size_t size, char buffer[]);
// The wiki search page for a non-empty term.
void UrlGetSearch(const wchar_t term[], size_t size, char buffer[]);
// Letters, digits and "_" stay, a blank becomes "+", other bytes "%XX". Stops before an
// encoded character that does not fit; always terminates.
void UrlEncode(char buffer[], const char text[], size_t size);

// Only http: and https: addresses are opened; others are refused with a log line.
// True for an http: or https: address; false, with the log line, for any other.
bool UrlCheckWebAddress(const wchar_t url[]);
bool UrlOpenId(uint32_t page);
bool UrlOpenA(const char url[]);
bool UrlOpenW(const wchar_t url[]);

#ifdef OV_DEV
// Test seam: addresses go to `opener` instead of the shell while it is set.
using UrlTestOpener = bool (*)(const wchar_t url[]);
void UrlTestSetOpener(UrlTestOpener opener);
#endif
