// Host names of the authentication and file servers.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t DNS_NAME_TRAILING_DOT  = 1u << 0;  // fully qualified: a final "."
constexpr uint32_t DNS_NAME_ALWAYS_SUFFIX = 1u << 1;  // ".<suffix>" even for suffix 1

constexpr uint32_t DNS_DOMAIN_COUNT = 2;  // 0 the maker's network, 1 the publisher's

// Stores a copy of the domain; null restores the placeholder default.
void            DnsNameSetDomain(uint32_t domainIndex, const wchar_t domain[]);
const wchar_t * DnsNameGetDomain(uint32_t domainIndex);

// prefix, number, [".suffix"], ".", domain, ["."]
void DnsNameFormat(uint32_t domainIndex, const wchar_t prefix[], uint32_t number, uint32_t suffixNumber,
                   size_t size, wchar_t output[], uint32_t flags);
