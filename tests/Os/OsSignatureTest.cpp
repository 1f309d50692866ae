// Signature checks on files that tools/signature_check.py signed with test certificates; it runs
// this program once signed with the "program" certificate and once unsigned. Without its
// environment the cases are skipped.
#include "Os/OsSignature.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

struct SignCase {
    const wchar_t * file;
    OsSignatureResult signedProgram;    // the result when this program is signed
    OsSignatureResult unsignedProgram;  // the result when it is not
};

const SignCase CASES[] = {
    {L"unsigned.dll", OS_SIGNATURE_UNSIGNED, OS_SIGNATURE_UNSIGNED},
    {L"signed.dll", OS_SIGNATURE_TRUSTED, OS_SIGNATURE_NO_PIN},
    {L"other.dll", OS_SIGNATURE_OTHER_SIGNER, OS_SIGNATURE_NO_PIN},
    {L"tampered.dll", OS_SIGNATURE_INVALID, OS_SIGNATURE_INVALID},
    {L"missing.dll", OS_SIGNATURE_UNREADABLE, OS_SIGNATURE_UNREADABLE},
};

class OsSignature : public ::testing::Test {
protected:
    void SetUp() override {
        const wchar_t * folder = _wgetenv(L"OV_SIGN_FOLDER");
        const wchar_t * program = _wgetenv(L"OV_SIGN_PROGRAM");
        if (!folder || !program)
            GTEST_SKIP() << "run by tools/signature_check.py";
        m_folder = folder;
        m_signed = std::wstring(program) == L"signed";
    }
    void TearDown() override {
#ifdef OV_DEV
        OsSignatureAllowUnsigned(false);
#endif
    }
    std::wstring Path(const wchar_t file[]) const { return m_folder + L"\\" + file; }

    std::wstring m_folder;
    bool m_signed = false;
};

} // namespace

TEST_F(OsSignature, ComparesTheSignerWithTheProgramsCertificate) {
    for (const SignCase & c : CASES) {
        OsSignatureResult result{};
        const bool may = OsSignatureMayLoad(Path(c.file).c_str(), &result);
        EXPECT_EQ(result, m_signed ? c.signedProgram : c.unsignedProgram) << c.file;
        EXPECT_EQ(result, OsSignatureCheck(Path(c.file).c_str())) << c.file;
        // Only a file signed with the program's own certificate, and only when the program is signed.
        EXPECT_EQ(may, m_signed && result == OS_SIGNATURE_TRUSTED) << c.file;
    }
}

#ifdef OV_DEV
TEST_F(OsSignature, DevelopmentSettingAcceptsUnsignedFilesOnlyInAnUnsignedProgram) {
    OsSignatureAllowUnsigned(true);
    for (const SignCase & c : CASES) {
        OsSignatureResult result{};
        const bool may = OsSignatureMayLoad(Path(c.file).c_str(), &result);
        if (m_signed) {
            // A signed program keeps the pin whatever the setting.
            EXPECT_EQ(may, result == OS_SIGNATURE_TRUSTED) << c.file;
        } else {
            // Unsigned files and intact signatures; never a changed or unreadable file.
            EXPECT_EQ(may, result == OS_SIGNATURE_UNSIGNED || result == OS_SIGNATURE_NO_PIN) << c.file;
            EXPECT_NE(result, OS_SIGNATURE_TRUSTED) << c.file;
        }
    }
    EXPECT_EQ(OsSignatureMayLoad(Path(L"unsigned.dll").c_str()), !m_signed);
    OsSignatureAllowUnsigned(false);
    EXPECT_FALSE(OsSignatureMayLoad(Path(L"unsigned.dll").c_str()));
}
#endif
