/*
 * Writes and removes registry values as install actions. CRegValue does the common part: Do
 * creates the key, and Undo deletes the value and then tries to delete the key. CRegString and
 * CRegNumber supply the typed Write and Present that it calls. An action with a null name concerns
 * the key alone.
 */
#include "App/InstAction.h"
#include "Os/OsPath.h"

namespace IInstActionReg {

class CRegValue : public InAction {
public:
    // A null name and an empty one both leave m_name empty, so m_named keeps them apart: the empty
    // name still writes a value, the null one does not.
    CRegValue(OsRegKey root, const wchar_t key[], const wchar_t name[], uint32_t scope)
        : InAction(scope), m_root(root), m_key(key), m_name(name ? name : L""), m_named(name != nullptr) {}

    bool Do() override {
        OsRegKey key = OsRegCreateKey(m_root, m_key.c_str(), OS_REG_ALL);
        // Without a name the created key is the whole job; otherwise the value must be written
        // too. When that write fails, the key stays until Undo.
        bool ok = key && (!m_named || Write(key));
        OsRegCloseKey(key);
        return ok;
    }

    bool Undo() override {
        bool ok = true;
        if (m_named) {
            OsRegKey key = OsRegOpenKey(m_root, m_key.c_str(), OS_REG_ALL);
            // Three outcomes count as removed: the key does not open, the delete works, or the
            // value is not there anyway. The first matters when several actions share a key, as
            // the Undo of one may already have deleted it.
            ok = !key || OsRegDeleteValue(key, m_name.c_str()) || !Present(key);
            OsRegCloseKey(key);
        }
        // A key that still holds sub-keys of others stays.
        OsRegDeleteKey(m_root, m_key.c_str());
        return ok;
    }

protected:
    virtual bool Write(OsRegKey key) const = 0;
    virtual bool Present(OsRegKey key) const = 0;

    InActionInfo Describe(InActionKind kind, std::wstring value) const {
        // A root other than the machine's is shown as HKCU.
        std::wstring root = m_root == OsRegLocalMachine() ? L"HKLM\\" : L"HKCU\\";
        return {kind, root + m_key, m_name, std::move(value)};
    }

    const wchar_t * Name() const { return m_name.c_str(); }

private:
    OsRegKey m_root;
    std::wstring m_key;
    std::wstring m_name;
    bool m_named;
};

class CRegString : public CRegValue {
public:
    CRegString(OsRegKey root, const wchar_t key[], const wchar_t name[], const wchar_t text[], uint32_t scope)
        : CRegValue(root, key, name, scope), m_text(text ? text : L"") {}
    InActionInfo Info() const override { return Describe(InActionKind::RegString, m_text); }

private:
    bool Write(OsRegKey key) const override { return OsRegSetString(key, Name(), m_text.c_str()); }
    bool Present(OsRegKey key) const override {
        wchar_t text[OS_PATH_CHARS];
        OsRegQueryString(key, Name(), OS_PATH_CHARS, text);
        return text[0] != 0;
    }
    std::wstring m_text;
};

class CRegNumber : public CRegValue {
public:
    CRegNumber(OsRegKey root, const wchar_t key[], const wchar_t name[], uint32_t number, uint32_t scope)
        : CRegValue(root, key, name, scope), m_number(number) {}
    InActionInfo Info() const override { return Describe(InActionKind::RegNumber, std::to_wstring(m_number)); }

private:
    bool Write(OsRegKey key) const override { return OsRegSetDword(key, Name(), m_number); }
    bool Present(OsRegKey key) const override {
        uint32_t number;
        return OsRegQueryDword(key, Name(), &number);
    }
    uint32_t m_number;
};

} // namespace IInstActionReg

std::unique_ptr<InAction> InNewRegString(OsRegKey root, const wchar_t key[], const wchar_t name[],
                                         const wchar_t text[], uint32_t scope) {
    return std::make_unique<IInstActionReg::CRegString>(root, key, name, text, scope);
}

std::unique_ptr<InAction> InNewRegNumber(OsRegKey root, const wchar_t key[], const wchar_t name[], uint32_t number,
                                         uint32_t scope) {
    return std::make_unique<IInstActionReg::CRegNumber>(root, key, name, number, scope);
}
