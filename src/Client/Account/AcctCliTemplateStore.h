// What the template store's files share.
#pragma once
#include "Client/Account/AcctCliModel.h"

namespace AccountClient {

TemplateStore & TemplateGetStore();
// The cleaned name into out (ACCTCLI_TEMPLATE_PATH_CHARS); false when nothing usable is left, or it
// would leave the root (a leading backslash: rooted, or a share) or name a device.
bool TemplateCleanName(const wchar_t * name, wchar_t * out);
// The record of {name, kind} with folder 0, or null.
TemplateRecord * TemplateFind(const std::wstring & name, uint32_t kind);
// Adds a record with an empty cache; its index.
uint32_t TemplateAdd(const std::wstring & name, uint32_t kind);
void     TemplateRemove(uint32_t index);
TemplateRecord & TemplateGet(uint32_t index);
// The template's file: the root, the name and ".txt" when the name has no extension; false when too long.
bool TemplateFilePath(uint32_t kind, const std::wstring & name, wchar_t path[ACCTCLI_TEMPLATE_PATH_CHARS]);
void TemplatePost(uint32_t message, uint32_t value);

} // namespace AccountClient
