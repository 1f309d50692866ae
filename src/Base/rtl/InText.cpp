/*
 * Holds the installer's texts, title, product key and instance GUID in static storage, filled once
 * by InInit and then handed out by the getters. A non-empty product key is the mark that InInit
 * has run.
 */
#include "Base/rtl/InText.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Str.h"
#include "Os/OsStrFile.h"

namespace IInText {

constexpr wchar_t VENDOR_KEY[] = L"Software\\Tallomer\\";

// Borrowed pointers: the strings must outlive every use of InGetText.
const char * s_texts[IN_TEXTS];
wchar_t s_title[OS_PATH_CHARS];
wchar_t s_productKey[OS_PATH_CHARS];
OsGuid s_instance;

} // namespace IInText

void InInit(const char * const texts[IN_TEXTS], const OsGuid & instance) {
    using namespace IInText;
    ASSERT(texts && !s_productKey[0]);
    for (uint32_t i = 0; i < IN_TEXTS; ++i) {
        ASSERT(texts[i]);
        s_texts[i] = texts[i];
    }
    s_instance = instance;
    OsToWide(s_title, s_texts[IN_TEXT_TITLE], OS_PATH_CHARS);
    // Filled last, so InIsInitialized turns true after the texts, GUID and title are set.
    StrPrintfW(s_productKey, OS_PATH_CHARS, L"%ls%ls", VENDOR_KEY, AppGetDisplayName());
}

bool InIsInitialized() {
    return IInText::s_productKey[0] != 0;
}

const char * InGetText(uint32_t index) {
    ASSERT(index < IN_TEXTS && IInText::s_texts[index]);
    return IInText::s_texts[index];
}

void InGetTextW(uint32_t index, size_t size, wchar_t out[]) {
    ASSERT(out && size);
    OsToWide(out, InGetText(index), int(size));
}

// Empty before InInit; unlike InGetProductKey, this does not assert.
const wchar_t * InGetTitle() {
    return IInText::s_title;
}

const OsGuid & InGetInstanceGuid() {
    return IInText::s_instance;
}

const wchar_t * InGetProductKey() {
    ASSERT(InIsInitialized());
    return IInText::s_productKey;
}

const wchar_t * InGetVendorKey() {
    return IInText::VENDOR_KEY;
}
