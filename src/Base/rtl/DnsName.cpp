/*
 * Builds server host names from a prefix, numbers and one of a fixed set of domains. The domains
 * are shared, unlocked state: the setter fills them first, and formatting reads them through the
 * getter, which falls back to the defaults.
 */
#include "Base/rtl/DnsName.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Str.h"

#include <string>

namespace IDnsName {

// Neutral defaults until the configuration names the real networks.
const wchar_t * const kDefaultDomains[DNS_DOMAIN_COUNT] = {
    L"net.example.invalid",
    L"net.publisher.example.invalid",
};

// Set at start-up, before any server name is built.
std::wstring s_domains[DNS_DOMAIN_COUNT];

}  // namespace IDnsName

void DnsNameSetDomain(uint32_t domainIndex, const wchar_t domain[]) {
    ASSERT(domainIndex < DNS_DOMAIN_COUNT);
    IDnsName::s_domains[domainIndex] = domain ? domain : L"";
}

const wchar_t * DnsNameGetDomain(uint32_t domainIndex) {
    ASSERT(domainIndex < DNS_DOMAIN_COUNT);
    const std::wstring & domain = IDnsName::s_domains[domainIndex];
    // An empty string counts as unset, just like null. The returned pointer to a stored domain
    // holds only until that domain is set again.
    return domain.empty() ? IDnsName::kDefaultDomains[domainIndex] : domain.c_str();
}

void DnsNameFormat(uint32_t domainIndex, const wchar_t prefix[], uint32_t number, uint32_t suffixNumber,
                   size_t size, wchar_t output[], uint32_t flags) {
    ASSERT(domainIndex < DNS_DOMAIN_COUNT);
    ASSERT(prefix && output && size);
    wchar_t suffix[16] = L"";
    // Suffix 1 is normally left out: prefix "a", number 3 gives "a3." and the domain, while suffix
    // 2 gives "a3.2." and the domain.
    if (suffixNumber != 1 || (flags & DNS_NAME_ALWAYS_SUFFIX))
        StrPrintfW(suffix, 16, L".%d", int(suffixNumber));
    StrPrintfW(output, size, L"%ls%u%ls.%ls%ls", prefix, unsigned(number), suffix, DnsNameGetDomain(domainIndex),
               (flags & DNS_NAME_TRAILING_DOT) ? L"." : L"");
}
