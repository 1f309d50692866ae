/*
 * Decides whether a file may be loaded by comparing the certificate that signed it with the one
 * that signed the running program. Verify gets the verdict of WinVerifyTrust and a copy of the
 * signer certificate. OsSignatureCheck applies it to the given file and compares the copy with
 * OwnPin, which holds the program's own certificate. OsSignatureMayLoad reduces the result to yes
 * or no.
 */
#include "Os/OsSignature.h"
#include "Os/OsPath.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>
#include <windows.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

namespace IOsSignature {

struct Verified {
    // Holds 0 when the signature verifies; the signer can still be empty if its certificate could
    // not be read.
    LONG status = 0;
    std::vector<uint8_t> signer;  // the signer certificate's encoded bytes
};

// The certificate that signed the running program; empty when it is unsigned or its
// signature does not verify (then nothing can be trusted).
struct Pin {
    bool pinned = false;
    std::vector<uint8_t> certificate;
};

std::atomic<bool> s_allowUnsigned;

Verified Verify(const wchar_t path[]) {
    WINTRUST_FILE_INFO file{};
    file.cbStruct = sizeof(file);
    file.pcwszFilePath = path;
    WINTRUST_DATA data{};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    // Keeps the verification state open so that the signer can be read from it, which is why a
    // closing call must follow.
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = WTD_REVOCATION_CHECK_NONE;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    HWND noWindow = static_cast<HWND>(INVALID_HANDLE_VALUE);
    Verified out;
    out.status = WinVerifyTrust(noWindow, &action, &data);
    if (out.status == 0) {
        CRYPT_PROVIDER_DATA * provider = WTHelperProvDataFromStateData(data.hWVTStateData);
        CRYPT_PROVIDER_SGNR * signer = provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
        if (signer && signer->csCertChain > 0 && signer->pasCertChain && signer->pasCertChain[0].pCert) {
            const CERT_CONTEXT * cert = signer->pasCertChain[0].pCert;
            // The bytes are copied because the certificate belongs to the state that is closed
            // below. Entry 0 of the chain is the signer's own certificate.
            out.signer.assign(cert->pbCertEncoded, cert->pbCertEncoded + cert->cbCertEncoded);
        }
    }
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(noWindow, &action, &data);
    return out;
}

const Pin & OwnPin() {
    static Pin pin;
    static std::once_flag once;
    // Runs once per process, and other threads wait for it. A failure is kept as well: the pin
    // then stays unset until the program ends.
    std::call_once(once, [] {
        wchar_t own[OS_PATH_CHARS];
        if (!PathGetExeFile(own, OS_PATH_CHARS))
            return;
        Verified verified = Verify(own);
        // Must come before the move below, which empties the signer.
        pin.pinned = verified.status == 0 && !verified.signer.empty();
        pin.certificate = std::move(verified.signer);
    });
    return pin;
}

} // namespace IOsSignature

using namespace IOsSignature;

OsSignatureResult OsSignatureCheck(const wchar_t path[]) {
    const DWORD attributes = GetFileAttributesW(path);
    // Checked first, so a missing file or a folder counts as unreadable and not as a bad
    // signature.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return OS_SIGNATURE_UNREADABLE;
    Verified verified = Verify(path);
    if (verified.status == LONG(TRUST_E_NOSIGNATURE))
        return OS_SIGNATURE_UNSIGNED;
    if (verified.status != 0)
        return OS_SIGNATURE_INVALID;
    if (verified.signer.empty())
        return OS_SIGNATURE_UNREADABLE;
    const Pin & pin = OwnPin();
    // Reached only by a file whose own signature verified, so this result speaks about the running
    // program, not the file.
    if (!pin.pinned)
        return OS_SIGNATURE_NO_PIN;
    // Whole encoded certificates are compared, so a renewed certificate of the same publisher
    // counts as another signer.
    return verified.signer == pin.certificate ? OS_SIGNATURE_TRUSTED : OS_SIGNATURE_OTHER_SIGNER;
}

bool OsSignatureMayLoad(const wchar_t path[], OsSignatureResult * result) {
    const OsSignatureResult checked = OsSignatureCheck(path);
    if (result)
        *result = checked;
    if (checked == OS_SIGNATURE_TRUSTED)
        return true;
    // The exception needs both a program without a pin and the switch. Even then, invalid and
    // unreadable files are refused.
    return !OwnPin().pinned && s_allowUnsigned &&
           (checked == OS_SIGNATURE_UNSIGNED || checked == OS_SIGNATURE_NO_PIN);
}

const char * OsSignatureResultName(OsSignatureResult result) {
    switch (result) {
    case OS_SIGNATURE_TRUSTED: return "trusted";
    case OS_SIGNATURE_UNSIGNED: return "unsigned";
    case OS_SIGNATURE_INVALID: return "signature invalid";
    case OS_SIGNATURE_OTHER_SIGNER: return "signed by another certificate";
    case OS_SIGNATURE_NO_PIN: return "program unsigned";
    case OS_SIGNATURE_UNREADABLE: return "unreadable";
    }
    return "?";
}

#ifdef OV_DEV
void OsSignatureAllowUnsigned(bool allow) {
    s_allowUnsigned = allow;
}
#endif
