#include "App/Diag.h"
#include "Base/rtl/DnsName.h"
#include "Base/rtl/EdError.h"

#include <string>

namespace IDiagHosts {

// Neutral defaults until the configuration names the real hosts.
const wchar_t * const DEFAULTS[DIAG_HOST_COUNT] = {
    L"checkip.example.invalid",
    L"diag.example.invalid",
    nullptr,  // a file server of the server domain
    nullptr,  // the authentication server of the server domain
    L"gateway.example.invalid",
    L"trace.example.invalid",
};

std::wstring s_hosts[DIAG_HOST_COUNT];

} // namespace IDiagHosts

void DiagSetHost(DiagHost which, const wchar_t host[]) {
    ASSERT(which < DIAG_HOST_COUNT);
    IDiagHosts::s_hosts[which] = host ? host : L"";
}

const wchar_t * DiagGetHost(DiagHost which) {
    using namespace IDiagHosts;
    ASSERT(which < DIAG_HOST_COUNT);
    std::wstring & host = s_hosts[which];
    if (!host.empty())
        return host.c_str();
    if (DEFAULTS[which])
        return DEFAULTS[which];
    // Built each time: the server domain may change.
    static thread_local wchar_t built[DIAG_HOST_COUNT][256];
    DnsNameFormat(0, which == DIAG_HOST_FILE_SERVER ? L"File" : L"auth", 1, 1, 256, built[which], 0);
    return built[which];
}
