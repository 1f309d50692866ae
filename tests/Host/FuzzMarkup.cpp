// Arbitrary mark-up through the parser and the layout pass, with the fixed-metric procedures
// and the framework, archive and material calls faked: no assertion, no out-of-bounds access,
// no NaN position, no handle left open, and every pass ends. The cases kept below run first.
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/Controls/Text/CtlTextMl.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Controls/CtlTextMlFake.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

// Handles are counted, never dereferenced: the pass must close what it opens.
int g_open;
HandleRec g_records[64];
size_t g_next;

HandleRec * FakeHandle() {
    ++g_open;
    return &g_records[g_next++ % 64];
}

void Check(bool condition, const char what[]) {
    if (!condition) {
        std::fprintf(stderr, "FuzzMarkup: %s\n", what);
        std::abort();
    }
}

bool Finite(const FrRect & r) {
    return std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) && std::isfinite(r.y1);
}

// Texts that found faults or that the checks name, each passed before the fuzzing starts.
const wchar_t * const KEPT[] = {
    L"abc<b",
    L"<c=#FF80",
    L"<c=0x123456789>x",
    L"<img=0 size=(4294967295,4294967295) artSize=(4294967295,1)>x<img=1 size=(4294967295,4294967295) "
    L"halign=right>y",
    L"<img fileId=4294967295 size=(8,8)><img fileId=6 size=(8,8) halign=center>z",
    L"<li><li><li><li><li><li><li><li><li><li><li><li><li><li><li><li><li><li><li><li>deep",
    L"<c=%n%n%s%s>%n<zz %n%s>",
    L"<a text=%n%s%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x%x>",
    L"<quote=4294967295>a<b>\n<p><brx>",
    L"a<p><p><p><p><p><p><p><p><p><p><p><p><p><p><p>b<li>c",
    L"<font=4294967295>a<font=$Big>b<font=7>c\n\n\n",
    L"<img=0 size=(32,32)>aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa<img=0 size=(32,32) halign=right "
    L"textFlow=0>bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    L"<img=0 size=(8,8) consumeV=1 halign=left><indent><indent><indent><indent><indent>x",
};

void OnePass(const std::wstring & text, const FrRect & rect, bool images) {
    HandleRec * materials[2] = {FakeHandle(), FakeHandle()};
    const int open = g_open;
    MlFakeRecord record;
    FrRect bounds;
    CtlTextMl::TextState base{};
    base.textStyle = -1;
    CtlTextMl::Markup(base, rect, 16, &bounds, text.c_str(), materials, 2, images ? MlFakeImageProc : nullptr,
                      MlFakeText, &record);
    Check(g_open == open, "a handle the pass opened is still open");
    Check(Finite(bounds), "bounds not finite");
    for (const MlFakeRun & run : record.runs)
        Check(Finite(run.area) && Finite(run.rect) && std::isfinite(run.penOut.x) && std::isfinite(run.penOut.y),
              "a run's position is not finite");
    for (const MlFakeImage & image : record.images)
        Check(Finite(image.rect) && std::isfinite(image.viewSize.x) && std::isfinite(image.viewPos.y),
              "an image's position is not finite");
    g_open -= 2;
}

void Passes(const std::wstring & text) {
    OnePass(text, {0, 0, 200, 200}, true);
    OnePass(text, {0, 0, 24, 20}, true);
    OnePass(text, {0, 0, 0, 0}, false);
    OnePass(text, {50, 50, 10, 10}, true);
}

} // namespace

// The framework: style 5 is 24 high, every other 16; "Big" is style 5.
int32_t FrFindTextStyle(const wchar_t name[]) {
    return std::wcscmp(name, L"Big") == 0 ? 5 : -1;
}

float FrGetStyleHeight(uint32_t style) {
    return style == 5 ? 24 : 16;
}

float FrSnapToPixel(float value) {
    return std::ceil(value);
}

// The archive holds the even file ids.
bool FileArchiveExists(HArchive, uint32_t id, uint8_t) {
    return id % 2 == 0;
}

void FileIdToName(uint32_t id, wchar_t name[FILE_NAME_CHARS]) {
    Check(id >= 1 && id <= FILE_MAX_ID, "file id out of range");
    name[0] = wchar_t(0x100 + id % 0xFF00);
    name[1] = wchar_t(0x100 + id / 0xFF00 % 0xFF00);
    name[2] = name[3] = 0;
}

HGrTexture GrTextureLoad(const wchar_t name[], uint32_t flags) {
    Check(name && name[0] && flags == 0x30, "texture load arguments");
    return FakeHandle();
}

HGrMaterial GrMaterialCreate(uint32_t count, HandleRec * const textures[], const uint32_t ops[], const uint32_t stageFlags[],
                             const int32_t *, const int32_t *, uint32_t creationFlags, uint32_t sortOrder) {
    Check(count == 1 && textures[0] && ops[0] == 7 && stageFlags[0] == 0x19A && creationFlags == 0x3E0 && !sortOrder,
          "material arguments");
    return FakeHandle();
}

HandleRec * HandleDuplicate(HandleRec * handle) {
    Check(handle != nullptr, "duplicate of null");
    return FakeHandle();
}

void HandleClose(HandleRec * handle) {
    Check(handle != nullptr, "close of null");
    --g_open;
}

int OsVsnprintfW(wchar_t buffer[], size_t size, const wchar_t format[], va_list args) {
    return std::vswprintf(buffer, size, format, args);
}

int OsVsnprintfA(char buffer[], size_t size, const char format[], va_list args) {
    return std::vsnprintf(buffer, size, format, args);
}

// Log lines are formatted by the pass; here they are only counted.
void LogPrintW(uint32_t level, const wchar_t format[], ...) {
    Check(level == LOG_LEVEL_ERROR && std::wcscmp(format, L"%ls") == 0, "log call");
    va_list args;
    va_start(args, format);
    const wchar_t * line = va_arg(args, const wchar_t *);
    va_end(args);
    Check(std::wcslen(line) < LOG_TEXT_CHARS, "log line too long");
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    CtlTextMl::BulletArtRecord() = {FakeHandle(), {16, 16}, {0, 0}, {16, 16}, {0, 3}};
    for (const wchar_t * text : KEPT)
        Passes(text);
    return 0;
}

// Bytes are units; 0xFF and the next two bytes are one unit of any value.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t * data, size_t size) {
    std::wstring text;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF && i + 2 < size) {
            text += wchar_t(data[i + 1] | data[i + 2] << 8);
            i += 2;
        } else {
            text += wchar_t(data[i]);
        }
    }
    Passes(text);
    return 0;
}
