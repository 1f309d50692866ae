/*
 * Makes the install actions that create and remove links: shell shortcuts (.lnk), web shortcuts
 * (.url) and the program's Games Explorer entry. The factories at the end hand each action out as
 * an InAction, whose Do creates, Undo takes away and Info describes. Both link classes fix their
 * full path in the constructor through LinkPath, so Do, Undo and Info work on the same file.
 */
#include "App/InstAction.h"
#include "Os/OsInstall.h"
#include "Os/OsPath.h"

namespace IInstActionLink {

std::wstring LinkPath(const wchar_t folder[], const wchar_t name[], const wchar_t extension[]) {
    std::wstring path = folder;
    if (!path.empty() && path.back() != L'\\')
        path += L'\\';
    return path + name + extension;
}

// A link that is already gone counts as deleted: when the delete fails, only a path that still has
// attributes makes this false.
bool DeleteLink(const std::wstring & path) {
    return PathDeleteFile(path.c_str()) || OsGetFileAttributes(path.c_str()) == OS_INVALID_FILE_ATTRIBUTES;
}

class CShortcut : public InAction {
public:
    CShortcut(const wchar_t folder[], const wchar_t name[], const wchar_t target[], const wchar_t arguments[],
              uint32_t scope)
        : InAction(scope), m_folder(folder), m_path(LinkPath(folder, name, L".lnk")), m_target(target),
          m_arguments(arguments ? arguments : L""), m_hasArguments(arguments != nullptr) {}
    bool Do() override {
        if (!OsCreateShellLink(m_path.c_str(), m_target.c_str(), m_hasArguments ? m_arguments.c_str() : nullptr))
            return false;
        if (Scope() & IN_SCOPE_NOTIFY)
            OsNotifyFolderChanged(m_folder.c_str());
        return true;
    }
    // Unless the runner has called SetDone, this removes nothing and reports success, so rolling
    // back a failed Do leaves a file at that path alone.
    bool Undo() override { return !Done() || DeleteLink(m_path); }
    InActionInfo Info() const override {
        return {InActionKind::Shortcut, m_path, {}, m_hasArguments ? m_target + L" " + m_arguments : m_target};
    }

private:
    std::wstring m_folder, m_path, m_target, m_arguments;
    // Keeps null apart from an empty string: null arguments go to OsCreateShellLink as null, and
    // Info then adds no blank after the target.
    bool m_hasArguments;
};

class CWebShortcut : public InAction {
public:
    CWebShortcut(const wchar_t folder[], const wchar_t name[], const char address[], uint32_t scope)
        : InAction(scope), m_path(LinkPath(folder, name, L".url")), m_address(address) {}
    bool Do() override { return OsCreateUrlLink(m_path.c_str(), m_address.c_str()); }
    bool Undo() override { return DeleteLink(m_path); }
    InActionInfo Info() const override {
        return {InActionKind::WebShortcut, m_path, {}, std::wstring(m_address.begin(), m_address.end())};
    }

private:
    std::wstring m_path;
    std::string m_address;
};

class CGamesExplorer : public InAction {
public:
    CGamesExplorer(const OsGuid & instance, const wchar_t programPath[], uint32_t scope)
        : InAction(scope), m_instance(instance), m_program(programPath) {}
    // Creates nothing and succeeds; the work of this action lies in Undo.
    bool Do() override { return true; }
    bool Undo() override {
        // Without Games Explorer (older Windows, or none at all) there is nothing to remove.
        OsGamesExplorerRemove(m_instance);
        return true;
    }
    InActionInfo Info() const override { return {InActionKind::GamesExplorer, m_program, {}, {}}; }

private:
    OsGuid m_instance;
    std::wstring m_program;
};

} // namespace IInstActionLink

std::unique_ptr<InAction> InNewShortcut(const wchar_t folder[], const wchar_t name[], const wchar_t target[],
                                        const wchar_t arguments[], uint32_t scope) {
    return std::make_unique<IInstActionLink::CShortcut>(folder, name, target, arguments, scope);
}

std::unique_ptr<InAction> InNewWebShortcut(const wchar_t folder[], const wchar_t name[], const char address[],
                                           uint32_t scope) {
    return std::make_unique<IInstActionLink::CWebShortcut>(folder, name, address, scope);
}

std::unique_ptr<InAction> InNewGamesExplorer(const OsGuid & instance, const wchar_t programPath[], uint32_t scope) {
    return std::make_unique<IInstActionLink::CGamesExplorer>(instance, programPath, scope);
}
