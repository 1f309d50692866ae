// The account client's build-template files: skill and equipment templates kept as code files in
// two folder trees under the documents folder, listed, loaded, saved, renamed and deleted, with a
// notification for every change.
#pragma once
#include "Client/Account/AcctTemplate.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

enum : uint32_t {
    UI_MSG_TEMPLATE_SAVED            = 0x10000002,  // the new template's index
    UI_MSG_TEMPLATE_LIST_CHANGED     = 0x10000003,  // the removed template's index
    UI_MSG_TEMPLATE_FOLDERS_RESCANNED = 0x10000004, // the kind
    UI_MSG_TEMPLATE_STORE_CHANGED    = 0x10000005,  // the saved template's index
};

enum : uint32_t {
    ACCTCLI_TEMPLATE_SKILL     = 0,
    ACCTCLI_TEMPLATE_EQUIPMENT = 1,
};

// Status codes of the file operations.
enum : uint32_t {
    ACCTCLI_TEMPLATE_INVALID = 0,   // the file holds no valid code
    ACCTCLI_TEMPLATE_NO_NAME = 1,   // the name is empty after cleaning, or leaves the root
    ACCTCLI_TEMPLATE_IO      = 2,   // the file could not be read, written or deleted
    ACCTCLI_TEMPLATE_OK      = 3,
};

constexpr uint32_t ACCTCLI_TEMPLATE_PATH_CHARS = 260;
// The scan goes at most this many folders below a kind's root.
constexpr uint32_t ACCTCLI_TEMPLATE_MAX_DEPTH = 16;

namespace AccountClient {

struct TemplateFolder {
    uint32_t     index;
    std::wstring path;   // relative to the kind's root
    uint32_t     kind;
};

struct TemplateRecord {
    uint32_t     index;
    std::wstring name;     // the file's path relative to the root, without extension
    uint32_t     folder;   // always 0
    uint32_t     kind;
    uint32_t     cache[50];   // the skill or equipment record; all zero until loaded or saved
};

// Records addressed by small indexes (0 unused; freed ones reused last-freed first) and hashed by a
// case-folded key.
template <class T>
struct TemplateTable {
    std::vector<std::unique_ptr<T>>         records;   // by index
    std::vector<uint32_t>                   freed;
    std::unordered_map<std::wstring, T *>   byKey;
};

struct TemplateStore {
    uint32_t                        state[2] = {};   // 0 not scanned, 1 scanning, 2 scanned
    TemplateTable<TemplateFolder>   folders;
    TemplateTable<TemplateRecord>   templates;
};

} // namespace AccountClient

void AcctCliTemplateScanKind(uint32_t kind);
void AcctCliTemplateClearKind(uint32_t kind);
bool AcctCliTemplateIsKindReady(uint32_t kind);
// The next template (folder) of the kind after *cursor whose name holds the text in its last part.
bool AcctCliTemplateFindByName(uint32_t kind, const wchar_t * text, uint32_t * cursor);
bool AcctCliTemplateFindFolderByName(uint32_t kind, const wchar_t * text, uint32_t * cursor);
// The part of the name after its last backslash.
const wchar_t * AcctCliTemplateGetName(uint32_t index);
const wchar_t * AcctCliTemplateGetFolderName(uint32_t folder);
uint32_t        AcctCliTemplateGetFolder(uint32_t index);
uint32_t        AcctCliTemplateGetKind(uint32_t index);
void            AcctCliTemplateGetRootPath(uint32_t kind, wchar_t path[ACCTCLI_TEMPLATE_PATH_CHARS]);

bool AcctCliTemplateLoadSkill(uint32_t index, AcctSkillTemplate * out, uint32_t * status);
bool AcctCliTemplateLoadEquipment(uint32_t index, AcctEquipmentTemplate * out, uint32_t * status);
bool AcctCliTemplateSaveSkill(uint32_t folder, const wchar_t * name, const AcctSkillTemplate & tmpl,
                              uint32_t * status);
bool AcctCliTemplateSaveEquipment(uint32_t folder, const wchar_t * name, const AcctEquipmentTemplate & tmpl,
                                  uint32_t * status);
void AcctCliTemplateRename(uint32_t index, const wchar_t * name, uint32_t * status);
bool AcctCliTemplateDelete(uint32_t index, uint32_t * status);
// 0 a skill code, 1 an equipment code, 2 neither.
uint32_t AcctCliTemplateHandleChatText(const wchar_t * text);

// The template codes; the status may be null.
void AcctCliEncodeSkillTemplate(const AcctSkillTemplate & tmpl, wchar_t code[], uint32_t codeChars);
void AcctCliEncodeEquipmentTemplate(const AcctEquipmentTemplate & tmpl, wchar_t code[], uint32_t codeChars);
bool AcctCliDecodeSkillTemplate(const wchar_t code[], AcctSkillTemplate * tmpl, uint32_t * status);
bool AcctCliDecodeEquipmentTemplate(const wchar_t code[], AcctEquipmentTemplate * tmpl, uint32_t * status);
bool AcctCliFixSkillTemplateSecondary(AcctSkillTemplate * tmpl);
bool AcctCliSkillTemplateUsesSecondary(const AcctSkillTemplate & tmpl);

#ifdef OV_DEV
// Test seam: the documents folder the roots lie in (null: the program's data folder again).
void AcctCliTemplateTestSetDocuments(const wchar_t * folder);
#endif
