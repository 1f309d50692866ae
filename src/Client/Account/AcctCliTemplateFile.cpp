// Loading, saving, renaming and deleting template files, the chat-text test and the forwards to
// the template codes.
#include "Client/Account/AcctCliTemplateStore.h"

#include "Base/rtl/EdError.h"
#include "Const/ConstSkill.h"
#include "Os/OsFileRead.h"
#include "Os/OsPath.h"
#include "Os/OsStr.h"

#include <cstring>
#include <cwchar>
#include <string>

using namespace AccountClient;

namespace IAcctCliTemplateFile {

// Far above any code; a larger file is not a template.
constexpr size_t MAX_FILE_BYTES = 4096;
// Far above the longest code (an equipment set of seven items with three upgrades each).
constexpr uint32_t CODE_CHARS = 256;

// Receives the status when a caller of the decode functions passes null. Both decoders share it
// and nothing here reads it back.
uint32_t s_ignored;

uint32_t * StatusOf(uint32_t * status) {
    return status ? status : &s_ignored;
}

// The text's bits, in the ANSI code page as the codes are spelled.
void TextBits(const wchar_t * text, TArray<uint8_t> * bits) {
    // Room for four bytes per wide character and the terminator: a text of 10 characters gets 41
    // bytes.
    std::vector<char> ansi(std::wcslen(text) * 4 + 1);
    OsToAnsi(ansi.data(), text, int(ansi.size()));
    AcctTemplateBase64ToBits(bits, ansi.data());
}

// Empties the slots whose skill may not be used. The range test comes before the table lookup, so
// a number at or above CONST_SKILL_NONE is cleared without being looked up.
void DropUnusableSkills(AcctSkillTemplate * tmpl) {
    for (uint32_t & skill : tmpl->skills)
        if (skill && (skill >= CONST_SKILL_NONE || ConstGetSkill(skill)->usable != 1))
            skill = 0;
}

// Has the signature Load expects of its read callback. The skills are filtered only after the
// whole code has been accepted; a rejected code returns false with whatever was read so far left
// in the template.
bool ReadSkill(AcctSkillTemplate * tmpl, BitReader * reader) {
    if (!AcctTemplateReadSkill(tmpl, reader))
        return false;
    DropUnusableSkills(tmpl);
    return true;
}

// The cached template, or the file read into the cache; the status as the load left it.
template <class T>
bool Load(uint32_t index, uint32_t kind, bool (*read)(T *, BitReader *), T * out, uint32_t * status) {
    // T must match the kind, be plain data and fit the record's 50 cache words, since templates go
    // in and out of the cache by memcpy.
    ASSERT(out && status);
    *status = ACCTCLI_TEMPLATE_OK;
    // Cleared up front, so every failure below leaves the caller an all-zero template.
    std::memset(out, 0, sizeof *out);
    TemplateRecord & record = TemplateGet(index);
    ASSERT(record.kind == kind);
    // The first cache word doubles as the loaded mark. A cached template is returned without
    // touching the disk, so it loads even when its file is gone; one whose first word is zero is
    // read from the file again.
    if (!record.cache[0]) {
        wchar_t path[ACCTCLI_TEMPLATE_PATH_CHARS];
        std::vector<uint8_t> bytes;
        // A path that does not fit and a file that cannot be read give the same status.
        if (!TemplateFilePath(kind, record.name, path) || !OsReadWholeFile(path, MAX_FILE_BYTES, &bytes)) {
            *status = ACCTCLI_TEMPLATE_IO;
            return false;
        }
        // The file holds no terminator, and the base-64 reader takes a C string.
        bytes.push_back(0);
        TArray<uint8_t> bits;
        AcctTemplateBase64ToBits(&bits, reinterpret_cast<const char *>(bytes.data()));
        BitReader reader;
        BitReaderInitArray(&reader, bits);
        T tmpl{};
        // Decoded into a local first, so a half-read template never reaches the cache or the
        // caller.
        if (!read(&tmpl, &reader)) {
            std::memset(record.cache, 0, sizeof record.cache);
            *status = ACCTCLI_TEMPLATE_INVALID;
            return false;
        }
        std::memcpy(record.cache, &tmpl, sizeof tmpl);
    }
    std::memcpy(out, record.cache, sizeof *out);
    return true;
}

// Writes the code file (refusing to replace unless asked) and files the template under the cleaned
// name, telling the windows which record changed.
template <class T>
bool Save(uint32_t folder, const wchar_t * name, uint32_t kind, void (*encode)(const T &, wchar_t[], uint32_t),
          const T & tmpl, bool replace, uint32_t * status) {
    // Folder 0 is the only one accepted; subfolders are expressed through the name itself.
    ASSERT(folder == 0 && name && status);
    *status = ACCTCLI_TEMPLATE_OK;
    wchar_t clean[ACCTCLI_TEMPLATE_PATH_CHARS];
    if (!TemplateCleanName(name, clean)) {
        *status = ACCTCLI_TEMPLATE_NO_NAME;
        return false;
    }
    // The code's characters are all of the alphabet: one byte each in the file.
    wchar_t wide[CODE_CHARS];
    encode(tmpl, wide, CODE_CHARS);
    const std::string code(wide, wide + std::wcslen(wide));
    wchar_t path[ACCTCLI_TEMPLATE_PATH_CHARS];
    // The tests run in this order and stop at the first failure: the path must fit, the file must
    // be absent unless replacing, the directories must exist or be created, and only then is the
    // file written. The store is changed after all of that, so a failed save leaves the records as
    // they were.
    const bool written = TemplateFilePath(kind, clean, path) && (replace || !PathFileExists(path)) &&
                         PathCreateDirectory(path, PATH_CREATE_PARENTS | PATH_CREATE_FILE_PATH) == PATH_CREATE_OK &&
                         OsWriteWholeFile(path, code.data(), code.size());
    if (!written) {
        *status = ACCTCLI_TEMPLATE_IO;
        return false;
    }
    // A name already in the store keeps its record and index and only gets new contents. The whole
    // cache is cleared first, so no words of the former contents remain behind the copied
    // template.
    if (TemplateRecord * record = TemplateFind(clean, kind)) {
        std::memset(record->cache, 0, sizeof record->cache);
        std::memcpy(record->cache, &tmpl, sizeof tmpl);
        TemplatePost(UI_MSG_TEMPLATE_STORE_CHANGED, record->index);
        return true;
    }
    // A name new to the store gets a record, with its cache filled before the message goes out, so
    // a receiver can load the index at once.
    const uint32_t index = TemplateAdd(clean, kind);
    std::memcpy(TemplateGet(index).cache, &tmpl, sizeof tmpl);
    TemplatePost(UI_MSG_TEMPLATE_SAVED, index);
    return true;
}

// The template saved under the new name from its cache (loaded first when empty).
template <class T>
bool SaveAs(uint32_t index, const wchar_t * name, uint32_t kind, bool (*read)(T *, BitReader *),
            void (*encode)(const T &, wchar_t[], uint32_t), uint32_t * status) {
    // Save is called without leave to replace, so an existing file under the new name makes this
    // fail with ACCTCLI_TEMPLATE_IO. The status is that of the last step that ran.
    T tmpl{};
    return Load(index, kind, read, &tmpl, status) && Save(0, name, kind, encode, tmpl, false, status);
}

} // namespace IAcctCliTemplateFile

using namespace IAcctCliTemplateFile;

bool AcctCliTemplateLoadSkill(uint32_t index, AcctSkillTemplate * out, uint32_t * status) {
    return Load(index, ACCTCLI_TEMPLATE_SKILL, ReadSkill, out, status);
}

bool AcctCliTemplateLoadEquipment(uint32_t index, AcctEquipmentTemplate * out, uint32_t * status) {
    return Load(index, ACCTCLI_TEMPLATE_EQUIPMENT, AcctTemplateReadEquipment, out, status);
}

// Replaces an existing file of that name without asking, unlike a rename.
bool AcctCliTemplateSaveSkill(uint32_t folder, const wchar_t * name, const AcctSkillTemplate & tmpl,
                              uint32_t * status) {
    return Save(folder, name, ACCTCLI_TEMPLATE_SKILL, AcctTemplateEncodeSkill, tmpl, true, status);
}

bool AcctCliTemplateSaveEquipment(uint32_t folder, const wchar_t * name, const AcctEquipmentTemplate & tmpl,
                                  uint32_t * status) {
    return Save(folder, name, ACCTCLI_TEMPLATE_EQUIPMENT, AcctTemplateEncodeEquipment, tmpl, true, status);
}

// Works as a copy followed by a delete. After a rename to a different name the template lives
// under another record, so the old index must no longer be used. If the copy succeeds but the
// delete fails, both templates remain and the status is that of the delete.
void AcctCliTemplateRename(uint32_t index, const wchar_t * name, uint32_t * status) {
    ASSERT(name && status);
    // Saving under its own name (its file gone) must not delete what was just written.
    const TemplateRecord & record = TemplateGet(index);
    wchar_t clean[ACCTCLI_TEMPLATE_PATH_CHARS];
    // Compares records rather than texts, so a name that only cleans to the current one still
    // counts as unchanged.
    const bool same = TemplateCleanName(name, clean) && TemplateFind(clean, record.kind) == &record;
    const bool saved = record.kind == ACCTCLI_TEMPLATE_SKILL
                           ? SaveAs(index, name, ACCTCLI_TEMPLATE_SKILL, ReadSkill, AcctTemplateEncodeSkill, status)
                           : SaveAs(index, name, ACCTCLI_TEMPLATE_EQUIPMENT, AcctTemplateReadEquipment,
                                    AcctTemplateEncodeEquipment, status);
    if (saved && !same)
        AcctCliTemplateDelete(index, status);
}

bool AcctCliTemplateDelete(uint32_t index, uint32_t * status) {
    ASSERT(status);
    *status = ACCTCLI_TEMPLATE_OK;
    const TemplateRecord & record = TemplateGet(index);
    wchar_t path[ACCTCLI_TEMPLATE_PATH_CHARS];
    // The file goes first. If it cannot be deleted, the record stays, so the store does not lose a
    // template that is still on disk.
    if (!TemplateFilePath(record.kind, record.name, path) || !PathDeleteFile(path)) {
        *status = ACCTCLI_TEMPLATE_IO;
        return false;
    }
    TemplateRemove(index);
    return true;
}

// Decodes the text only to classify it; both templates are scratch and are thrown away. A text
// that has the right kind but breaks a validity rule counts as neither.
uint32_t AcctCliTemplateHandleChatText(const wchar_t * text) {
    ASSERT(text);
    TArray<uint8_t> bits;
    TextBits(text, &bits);
    BitReader reader;
    BitReaderInitArray(&reader, bits);
    AcctSkillTemplate skill;
    AcctEquipmentTemplate equipment;
    return AcctTemplateReadAny(&skill, &equipment, &reader);
}

void AcctCliEncodeSkillTemplate(const AcctSkillTemplate & tmpl, wchar_t code[], uint32_t codeChars) {
    AcctTemplateEncodeSkill(tmpl, code, codeChars);
}

void AcctCliEncodeEquipmentTemplate(const AcctEquipmentTemplate & tmpl, wchar_t code[], uint32_t codeChars) {
    AcctTemplateEncodeEquipment(tmpl, code, codeChars);
}

// Works on the text alone: no record, cache or file is involved, and a null status is allowed
// here, whereas the load functions assert on one.
bool AcctCliDecodeSkillTemplate(const wchar_t code[], AcctSkillTemplate * tmpl, uint32_t * status) {
    return AcctTemplateDecodeSkill(code, tmpl, StatusOf(status));
}

bool AcctCliDecodeEquipmentTemplate(const wchar_t code[], AcctEquipmentTemplate * tmpl, uint32_t * status) {
    return AcctTemplateDecodeEquipment(code, tmpl, StatusOf(status));
}

bool AcctCliFixSkillTemplateSecondary(AcctSkillTemplate * tmpl) {
    return AcctTemplateFixSecondary(tmpl);
}

bool AcctCliSkillTemplateUsesSecondary(const AcctSkillTemplate & tmpl) {
    return AcctTemplateUsesSecondary(tmpl);
}
