// Authenticode signatures of files the program runs or loads: a file is trusted only when its
// signature is intact and its signer certificate is the very certificate that signed the
// running program (the certificates are compared, not their names: an intact signature alone
// says nothing about who made the file).
#pragma once
#include <cstdint>

enum OsSignatureResult : uint32_t {
    OS_SIGNATURE_TRUSTED = 0,       // intact, signed with the program's own certificate
    OS_SIGNATURE_UNSIGNED = 1,      // the file carries no signature
    OS_SIGNATURE_INVALID = 2,       // a signature that does not verify (the file changed after signing)
    OS_SIGNATURE_OTHER_SIGNER = 3,  // intact, but signed with another certificate
    OS_SIGNATURE_NO_PIN = 4,        // intact, but the running program has no signature to compare with
    OS_SIGNATURE_UNREADABLE = 5,    // the file cannot be read, or its signer certificate not found
};

// Verifies the file's signature (WinVerifyTrust) and compares its signer certificate with the
// running program's. The program's own certificate is read once.
OsSignatureResult OsSignatureCheck(const wchar_t path[]);

// The load policy: true when the file may be loaded or run. A signed program takes only files
// that are trusted. An unsigned program (a development build) takes nothing, unless the
// development setting allows unsigned files: then it takes every file that is unsigned or
// whose signature is intact. The check's result goes to `result` when it is not null.
bool OsSignatureMayLoad(const wchar_t path[], OsSignatureResult * result = nullptr);

// A short name of a result for log lines.
const char * OsSignatureResultName(OsSignatureResult result);

#ifdef OV_DEV
// Development setting: an unsigned program may load unsigned files. Off unless start-up turns
// it on; a shipping build has no such setting and always refuses.
void OsSignatureAllowUnsigned(bool allow);
#endif
