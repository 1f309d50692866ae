// The order of the address page's country list: the "none" entry and the favoured countries
// first, the others by name.
#include "Ui/Pregame/Account/ActCreate.h"

#include "Base/rtl/Str.h"
#include "Const/ConstAccount.h"

#include <cwchar>
#include <iterator>

namespace IActCrCountries {
namespace {

constexpr const wchar_t * FIRST[] = {L"__", L"CA", L"FR", L"DE", L"IT", L"ES", L"GB", L"US"};
constexpr uint32_t        OTHERS = std::size(FIRST);

uint32_t Rank(int32_t value) {
    const wchar_t * code = value == ACT_CR_COUNTRY_NONE ? L"__" : ConstGetCountryCode(uint32_t(value));
    for (uint32_t i = 0; code && i < OTHERS; ++i)
        if (!std::wcscmp(code, FIRST[i]))
            return i;
    return OTHERS;
}

int CompareFolded(const wchar_t a[], const wchar_t b[]) {
    for (;; ++a, ++b) {
        const wchar_t x = StrCharToLower(*a), y = StrCharToLower(*b);
        if (x != y || !x)
            return x < y ? -1 : x > y ? 1 : 0;
    }
}

} // namespace
} // namespace IActCrCountries

int ActCrCountryOrder(const wchar_t a[], int32_t valueA, const wchar_t b[], int32_t valueB) {
    using namespace IActCrCountries;
    const uint32_t rankA = Rank(valueA), rankB = Rank(valueB);
    if (rankA != rankB)
        return rankA > rankB;
    return rankA == OTHERS && CompareFolded(a, b) > 0;
}
