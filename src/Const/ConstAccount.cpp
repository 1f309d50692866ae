// Account features, billing states and countries.
#include "Const/ConstAccount.h"
#include "Base/rtl/EdError.h"
#include "Text/Text.h"

namespace IConstAccount {

// Maps small indices for account features, store states and countries to text ids, short codes or
// encoded texts. States and countries use the index twice, once into a code table and once as an
// offset from a first text id, so table order and text order must stay in step. Those lookups
// answer null past the end, while the feature lookup asserts its range.
constexpr TextId STATE_TEXT_FIRST = 40400;
// Country 12, L"CA", has text 203 + 12 = 215; the last one, 195, has 398.
constexpr TextId COUNTRY_TEXT_FIRST = 203;

// Three characters hold two letters and the terminator. Inserting an entry shifts the text of
// every later state: L"CA" is index 5 and so text 40405. Too few entries would still compile and
// leave empty codes at the end.
const wchar_t STATE_CODES[CONST_STORE_STATES][3] = {
    L"AL", L"AK", L"AS", L"AZ", L"AR", L"CA", L"CZ", L"CO", L"CT", L"DE", L"DC", L"FL", L"GA", L"GU", L"HI", L"ID",
    L"IL", L"IN", L"IA", L"KS", L"KY", L"LA", L"ME", L"MP", L"MD", L"MA", L"MI", L"MN", L"MS", L"MO", L"MT", L"NE",
    L"NV", L"NH", L"NJ", L"NM", L"NY", L"NC", L"ND", L"OH", L"OK", L"OR", L"PA", L"PR", L"RI", L"SC", L"SD", L"TN",
    L"TX", L"UT", L"VT", L"VI", L"VA", L"WA", L"WV", L"WI", L"WY", L"AE", L"AA", L"AP", L"Ot",
};

// Some codes occur twice: the list keeps the order the country texts follow.
const wchar_t COUNTRY_CODES[CONST_COUNTRIES][3] = {
    L"AF", L"AL", L"DZ", L"AD", L"AR", L"AU", L"AT", L"BY", L"BE", L"BA", L"BR", L"BG", L"CA", L"CL", L"CN", L"CO",
    L"CR", L"HR", L"CY", L"CZ", L"DK", L"EC", L"EG", L"SV", L"EE", L"FO", L"FI", L"FR", L"DE", L"GI", L"GR", L"GL",
    L"HK", L"HU", L"IS", L"IN", L"ID", L"IE", L"IL", L"IT", L"JP", L"JO", L"KP", L"KR", L"LV", L"LB", L"LI", L"LT",
    L"LU", L"MK", L"MY", L"MT", L"MX", L"MD", L"MC", L"MA", L"NL", L"NZ", L"NO", L"PK", L"PE", L"PH", L"PL", L"PT",
    L"PR", L"RO", L"RU", L"SM", L"SA", L"RS", L"SG", L"SK", L"SI", L"ZA", L"ES", L"SE", L"CH", L"TW", L"TH", L"TR",
    L"UM", L"UA", L"AE", L"GB", L"US", L"VA", L"VE", L"ME", L"AO", L"AG", L"AM", L"AW", L"AZ", L"BS", L"BH", L"BD",
    L"BB", L"BZ", L"BJ", L"BM", L"BO", L"BW", L"BN", L"BF", L"BI", L"KH", L"CM", L"CV", L"KY", L"TD", L"CG", L"CU",
    L"DJ", L"DM", L"DO", L"ET", L"FK", L"FJ", L"GF", L"PF", L"GA", L"GM", L"GH", L"GD", L"GP", L"GT", L"GN", L"GY",
    L"HT", L"AN", L"HN", L"IR", L"IQ", L"CI", L"JM", L"KZ", L"KE", L"KW", L"KG", L"LA", L"LS", L"LY", L"MO", L"MG",
    L"MW", L"MV", L"MQ", L"MR", L"MU", L"YT", L"MN", L"MZ", L"MM", L"NA", L"NP", L"AN", L"NC", L"NI", L"NE", L"NG",
    L"OM", L"PA", L"PG", L"PY", L"QA", L"RW", L"LC", L"SV", L"SN", L"SC", L"SK", L"SO", L"LK", L"KN", L"LC", L"VC",
    L"SD", L"SR", L"PF", L"TJ", L"TZ", L"AU", L"TG", L"TO", L"TT", L"TN", L"TM", L"TV", L"UG", L"UY", L"UZ", L"VU",
    L"VN", L"YE", L"ZM", L"ZW",
};

} // namespace IConstAccount

TextId ConstGetAccountFeatureText(uint32_t feature) {
    ASSERT(feature < CONST_ACCOUNT_FEATURES);
    // The ids follow no formula: features 4 and 5 map to 2077 and 2076, and 2 shares its text with
    // 44. A feature in range but not listed gets CONST_TEXT_NONE.
    switch (feature) {
    case 1:  return 2073;
    case 2:
    case 44: return 2074;
    case 3:
    case 45: return 2075;
    case 4:  return 2077;
    case 5:  return 2076;
    case 36: return 78987;
    }
    return CONST_TEXT_NONE;
}

const wchar_t * ConstGetStoreStateCode(uint32_t state) {
    return state < CONST_STORE_STATES ? IConstAccount::STATE_CODES[state] : nullptr;
}

// The code cannot serve as a unique key back to the index, since L"AU" stands at both 5 and 181.
const wchar_t * ConstGetCountryCode(uint32_t country) {
    return country < CONST_COUNTRIES ? IConstAccount::COUNTRY_CODES[country] : nullptr;
}

const uint16_t * ConstGetStoreStateText(uint32_t state) {
    // The range check matters because the sum would otherwise name an unrelated text: state 61
    // would give 40461.
    return state < CONST_STORE_STATES ? TextEncodeId(IConstAccount::STATE_TEXT_FIRST + state) : nullptr;
}

const uint16_t * ConstGetCountryText(uint32_t country) {
    return country < CONST_COUNTRIES ? TextEncodeId(IConstAccount::COUNTRY_TEXT_FIRST + country) : nullptr;
}
